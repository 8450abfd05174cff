// Shared between the platform's window core and its toolkit backend; not for other modules.
#pragma once

#include "platform/window.h"

#include <string>

struct PlToolkitWindow;  // the backend's part of a window

struct PlWindowRec {
    PlWindowProc proc = nullptr;
    void* userData = nullptr;
    int clientWidth = 0;
    int clientHeight = 0;
    bool sizeKnown = false;  // a WM_SIZE has been sent
    bool visible = false;
    uint32_t style = 0;
    std::string title;
    PlToolkitWindow* toolkit = nullptr;  // null for message-only windows
};

// Core side, called by the backend.
// Records a new client size and sends WM_SIZE when it differs from the last one sent.
void PlNoteClientSize(PlWindow window, int width, int height);
// The render area gained or lost the toolkit's keyboard focus.
void PlNoteFocus(PlWindow window, bool focused);

// Backend side, called by the core.
bool PlBackendCreate(PlWindow window, const PlWindowDesc& desc);
void PlBackendDestroy(PlWindow window);
void PlBackendSetTitle(PlWindow window, const char* title);
void PlBackendShow(PlWindow window, PlShow how);
void PlBackendForeground(PlWindow window);
void PlBackendFocus(PlWindow window);  // null: no render area keeps the focus
void PlBackendPump();

// Queues an input message built by the backend (with its typed character).
void PlPostInput(const PlMessage& message);

// A WM_CTLCOLORDLG result made by PlDialogBrush: true and its colour; false for any other.
bool PlDialogBrushColor(LResult brush, uint8_t* red, uint8_t* green, uint8_t* blue);
