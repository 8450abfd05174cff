// The "Enter a value" dialog: a modal box that asks for a whole number.
//
// Contract:
//  - ValueDialogRun shows dialog 104 centred over `owner` with `initial` written in its field
//    ("%d") under the line "Number of tanks (1–100000)"; only digits can be typed, and a
//    refused key says so in the dialog. OK gives the field read by PanelParseInt when
//    ValueTextIsNumber holds; any other text (pasted) is refused with a message box and
//    the field shows `initial` again. Cancel (or Escape, or the close box) gives -1, as
//    does a dialog that cannot be shown.
//  - ValueTextIsNumber: an optional sign and digits, spaces around them allowed; a blank
//    text (read as 0) passes too.
//  - PanelParseInt: an optional "-" or "+", then decimal digits up to the first other
//    character; no digits gives 0; white space is not skipped. A number beyond the int range
//    gives the nearest end of the range. Pure; allocates nothing.
#pragma once

#include "platform/dialog_template.h"

enum : int { VALUE_ID_EDIT = 1006, VALUE_ID_LABEL = 1007, VALUE_ID_HINT = 1008 };

extern const PlDialogTemplate VALUE_DIALOG;  // dialog 104

int ValueDialogRun(PlWindow owner, int initial);
int PanelParseInt(const char* text);
bool ValueTextIsNumber(const char* text);
