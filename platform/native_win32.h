// Win32 view of a platform window, for the window module that sets the pixel format and
// makes the WGL context on it: the window handle of a toolkit window (its client area is the
// render area), or null for a message-only window.
#pragma once

#include "platform/window.h"

#include <windows.h>

HWND PlWin32Window(PlWindow window);
