// Helpers for tests that drive toolkit windows on a real X server: a shown window with a
// render area, key presses and clicks sent as the server would deliver them, pumping the
// queue the way the main loop does, and reading pixels back. Include after the test
// framework and the project's headers (the X11 headers define macros such as None and Bool).
#pragma once

#include "platform/accelerator.h"
#include "platform/dialog_template.h"
#include "platform/native_x11.h"
#include "platform/time.h"
#include "platform/window.h"

#include <X11/keysym.h>

#include <cstdint>

namespace xtest {

// A shown toolkit window of the given client size whose render area uses the screen's
// default visual; null when that fails.
inline PlWindow ShownWindowWithRenderArea(int width, int height, PlWindowProc proc) {
    PlWindowDesc desc;
    desc.clientWidth = width;
    desc.clientHeight = height;
    desc.proc = proc;
    PlWindow w = PlCreateWindow(desc);
    if (!w) return nullptr;
    PlShowWindow(w, PL_SHOW_NORMAL);
    Display* dpy = PlX11Display();
    XVisualInfo want{};
    want.visualid = XVisualIDFromVisual(DefaultVisual(dpy, PlX11Screen()));
    int n = 0;
    XVisualInfo* vi = XGetVisualInfo(dpy, VisualIDMask, &want, &n);
    const bool ok = vi && PlX11SetRenderVisual(w, *vi);
    if (vi) XFree(vi);
    if (!ok) {
        PlDestroyWindow(w);
        return nullptr;
    }
    return w;
}

// A key press for the X window over the connection dpy, as the server would deliver it
// (state: modifier mask such as Mod1Mask for Alt); the event is returned for a release.
inline XEvent SendKeyPress(Display* dpy, ::Window w, KeySym sym, unsigned state = 0) {
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = dpy;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(dpy);
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(dpy, sym);
    e.xkey.state = state;
    XSendEvent(dpy, w, True, KeyPressMask, &e);
    XFlush(dpy);
    return e;
}

// A key press and release for the X window (state: modifier mask such as Mod1Mask for Alt).
inline void SendKey(::Window w, KeySym sym, unsigned state = 0) {
    Display* dpy = PlX11Display();
    XEvent e = SendKeyPress(dpy, w, sym, state);
    e.xkey.type = KeyRelease;
    XSendEvent(dpy, w, True, KeyReleaseMask, &e);
    XFlush(dpy);
}

// The top-level X window that holds w.
inline ::Window TopLevelOf(::Window w) {
    Display* dpy = PlX11Display();
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return w;
        if (children) XFree(children);
        if (parent == root || parent == 0) return w;
        w = parent;
    }
}

// A left click at (x, y) of the X window, delivered as the server does: to the top-level
// window (the toolkit's child windows select no pointer events) in its coordinates.
inline void SendClick(::Window w, int x, int y) {
    Display* dpy = PlX11Display();
    const ::Window top = TopLevelOf(w);
    ::Window child = 0;
    int rx = 0, ry = 0, tx = 0, ty = 0;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), x, y, &rx, &ry, &child);
    XTranslateCoordinates(dpy, w, top, x, y, &tx, &ty, &child);
    w = top;
    XEvent e{};
    e.xbutton.type = ButtonPress;
    e.xbutton.display = dpy;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow(dpy);
    e.xbutton.same_screen = True;
    e.xbutton.x = tx;
    e.xbutton.y = ty;
    e.xbutton.x_root = rx;
    e.xbutton.y_root = ry;
    e.xbutton.button = Button1;
    XSendEvent(dpy, w, True, ButtonPressMask, &e);
    e.xbutton.type = ButtonRelease;
    e.xbutton.state = Button1Mask;
    XSendEvent(dpy, w, True, ButtonReleaseMask, &e);
    XFlush(dpy);
}

// Where the X window's (0, 0) lies on the screen.
inline void RootPosition(::Window w, int* x, int* y) {
    ::Window child = 0;
    XTranslateCoordinates(PlX11Display(), w, DefaultRootWindow(PlX11Display()), 0, 0, x, y, &child);
}

// One pass over the queue in the main loop's order: the dialog step, the accelerators, then
// translation and dispatch.
inline void PumpOnce(PlWindow dialog, PlWindow window, const PlAccelerator* table, int count) {
    PlMessage m;
    while (PlPeekMessage(&m)) {
        if (PlIsDialogMessage(dialog, m)) continue;
        if (PlTranslateAccelerator(window, table, count, m)) continue;
        PlTranslateMessage(m);
        PlDispatchMessage(m);
    }
}

// Pumps until done() or the time runs out; returns done().
template <class Done>
bool PumpUntil(Done done, PlWindow dialog = nullptr, PlWindow window = nullptr, const PlAccelerator* table = nullptr,
               int count = 0, uint32_t ms = 2000) {
    const uint32_t start = PlTickMs();
    while (!done() && PlTickMs() - start < ms) {
        PumpOnce(dialog, window, table, count);
        PlSleepMs(5);
    }
    return done();
}

// Pumps for a fixed time (for checking that something does not happen).
inline void PumpFor(uint32_t ms, PlWindow dialog = nullptr, PlWindow window = nullptr,
                    const PlAccelerator* table = nullptr, int count = 0) {
    PumpUntil([] { return false; }, dialog, window, table, count, ms);
}

// The pixel at (x, y) of the X window as 0xRRGGBB (a 24-bit TrueColor screen).
inline uint32_t PixelAt(XImage* image, int x, int y) {
    return static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
}

}  // namespace xtest
