// Modal message boxes. PlMessageBox shows the box over its owner and runs a nested event
// loop until it is answered; the main loop does not run meanwhile. A responder installed
// with PlSetMessageBoxResponder answers instead of the user (tests), and without an open
// display a box cannot be shown and is answered with the negative choice (No / OK). A null
// caption is the default caption "Error".
#pragma once

#include "platform/window.h"

enum : uint32_t {
    PL_MB_OK = 0x0,
    PL_MB_YESNO = 0x4,
    PL_MB_ICONERROR = 0x10,
    PL_MB_ICONWARNING = 0x30,
};
enum { PL_IDOK = 1, PL_IDCANCEL = 2, PL_IDYES = 6, PL_IDNO = 7 };

int PlMessageBox(PlWindow owner, const char* text, const char* caption, uint32_t type);

using PlMessageBoxResponder = int (*)(const char* text, const char* caption, uint32_t type, void* context);
void PlSetMessageBoxResponder(PlMessageBoxResponder responder, void* context);
