// The "Enter a value" dialog: a modal box that asks for a whole number.
//
// Contract:
//  - ValueDialogRun shows dialog 104 centred over `owner` with `initial` written in its field
//    ("%d"); only digits can be typed. OK gives the field read by PanelParseInt, Cancel (or
//    Escape, or the close box) gives -1, as does a dialog that cannot be shown.
//  - PanelParseInt: an optional "-" or "+", then decimal digits up to the first other
//    character; no digits gives 0; white space is not skipped. A number beyond the int range
//    gives the nearest end of the range. Pure; allocates nothing.
#pragma once

#include "platform/dialog_template.h"

enum : int { VALUE_ID_EDIT = 1006 };

extern const PlDialogTemplate VALUE_DIALOG;  // dialog 104

int ValueDialogRun(PlWindow owner, int initial);
int PanelParseInt(const char* text);
