/*
 * Finds a program's window by asking the X server for each window's process id, map state and
 * name. RunFindWindowOf drives the other lookups. Each lookup has its own result for a failed
 * request, so a window that vanishes between two calls is passed over, provided that the handler
 * set by RunOpenDisplay is in place.
 */
#include "tools/runner/run_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <deque>

namespace {

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

Display* RunOpenDisplay(const char* name) {
    // Xlib keeps one error handler for the whole process, so this affects every display connection
    // in it.
    XSetErrorHandler(IgnoreXError);
    return XOpenDisplay(name);
}

long RunWindowPid(Display* dpy, Window w) {
    // True asks for the atom only if it exists already; None then means that no window can carry
    // the property.
    const Atom property = XInternAtom(dpy, "_NET_WM_PID", True);
    if (property == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(dpy, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data != nullptr) {
        // Xlib hands over items of format 32 as longs, even where a long has 64 bits.
        if (type == XA_CARDINAL && format == 32 && items == 1) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

std::string RunWindowName(Display* dpy, Window w) {
    char* name = nullptr;
    std::string s;
    if (XFetchName(dpy, w, &name) && name) {
        s = name;
        XFree(name);
    }
    return s;
}

bool RunWindowViewable(Display* dpy, Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
}

Window RunFindWindowOf(Display* dpy, Window from, long pid, const std::string& prefix, bool viewableOnly) {
    std::deque<Window> queue{from};
    while (!queue.empty()) {
        const Window w = queue.front();
        queue.pop_front();
        if (RunWindowPid(dpy, w) == pid && (!viewableOnly || RunWindowViewable(dpy, w))) {
            const std::string name = RunWindowName(dpy, w);
            if (!name.empty() && name.rfind(prefix, 0) == 0) return w;
        }
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        // A window that is gone has no children to add; the walk goes on with the rest of the
        // queue.
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) continue;
        for (unsigned i = 0; i < n; ++i) queue.push_back(children[i]);
        if (children) XFree(children);
    }
    return 0;
}
