// The menu, accelerator and dialog tables as a resource script for the Windows resource
// compiler, and the system's style bits of the template dialogs.
//
// Contract:
//  - The script functions write one resource each, with the given identifier, in the
//    syntax of the resource compiler (windres): a MENU (HELP marks the right-aligned bar
//    entries), ACCELERATORS of plain virtual keys (VIRTKEY, NOINVERT) and a DIALOGEX with
//    the 8-point "MS Shell Dlg" font, one CONTROL per template control and the style bits
//    below. Texts are written as wide strings, characters beyond ASCII as \x escapes, so
//    the script is plain ASCII. A table the menu module refuses gives an empty text.
//  - PlDialogStyle and PlControlStyle are the style bits the Win32 backend creates the
//    dialog with; the compiled resource then holds exactly the template the backend builds,
//    which is how the backend recognises a dialog resource as the template's.
//  - Pure; the strings are allocated.
#pragma once

#include "platform/accelerator.h"
#include "platform/dialog_template.h"
#include "platform/menu.h"

#include <cstdint>
#include <string>

uint32_t PlDialogStyle(const PlDialogTemplate& dialogTemplate, bool modal);
uint32_t PlControlStyle(const PlDialogControl& control);
// The control's window class: "STATIC", "EDIT" or "BUTTON" (as the resource compiler stores
// a class name, in capitals).
const char* PlControlClass(PlControlKind kind);

std::string PlMenuScript(uint32_t id, const PlMenuItem* items);
std::string PlAcceleratorScript(uint32_t id, const PlAccelerator* table, int count);
std::string PlDialogScript(uint32_t id, const PlDialogTemplate& dialogTemplate);
