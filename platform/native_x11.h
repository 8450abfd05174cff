// X11 view of a platform window, for the window module that sets up GLX on it.
//
// A toolkit window's render area has no X window until it is given a visual:
// PlX11SetRenderVisual creates it with that visual (the pixel format), below the band
// that the menu bar takes, and maps it. It fails when the window already has one or the
// server refuses the visual. PlX11RenderDrawable is that X window (0 before).
#pragma once

#include "platform/window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

Display* PlX11Display();  // null until PlOpenDisplay succeeded
int PlX11Screen();
bool PlX11SetRenderVisual(PlWindow window, const XVisualInfo& visual);
::Window PlX11RenderDrawable(PlWindow window);
// The X window of a toolkit window or a dialog while it is shown (0 otherwise): the whole
// top-level window with its menu band, or the dialog's own window (screenshots, tests).
::Window PlX11WindowOf(PlWindow window);
