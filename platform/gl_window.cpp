/*
 * Builds a GLX window step by step, storing the display, colormap and window in the caller's
 * record as each is made, so that a later failure can pass the half-filled record to
 * PlGlWindowClose. Opening starts by closing what the record held, so the record must be
 * initialised before its first use. Records only borrow their display: the connections belong to a
 * process-wide list, which is used without locking.
 */
#include "platform/gl_window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace {

Display* Dpy(void* p) { return static_cast<Display*>(p); }

// Errors raised by the server while the context is being made (for example a refused
// context) would otherwise end the process through Xlib's default handler.
int g_xError = 0;
// Returning lets Xlib carry on, so the caller has to look at g_xError afterwards. A later error
// overwrites an earlier one.
int RecordXError(Display*, XErrorEvent* ev) {
    g_xError = ev->error_code;
    return 0;
}

// One connection per display name, kept open until the process ends.
struct KeptDisplay {
    std::string name;
    Display* display;
};
std::vector<KeptDisplay>& KeptDisplays() {
    static std::vector<KeptDisplay> kept;
    return kept;
}

// Names are compared as text, so ":0" and ":0.0" get separate connections. A failed open is not
// kept, and the next call tries again.
Display* OpenKeptDisplay(const char* name) {
    for (const KeptDisplay& k : KeptDisplays())
        if (k.name == name) return k.display;
    Display* dpy = XOpenDisplay(name);
    if (dpy != nullptr) KeptDisplays().push_back(KeptDisplay{name, dpy});
    return dpy;
}

}  // namespace

int PlGlWindowOpen(const char* displayName, int width, int height, bool depthBuffer, bool map, PlGlWindow* out,
                   PlGlWindowError& error) {
    PlGlWindowClose(out);
    if (width <= 0 || height <= 0) {
        error.set("window size must be positive");
        return 1;
    }
    const char* name = displayName ? displayName : XDisplayName(nullptr);
    if (name == nullptr || name[0] == '\0') {
        error.set("DISPLAY is not set");
        return 1;
    }
    Display* dpy = OpenKeptDisplay(name);
    if (dpy == nullptr) {
        error.set("cannot open display %s", name);
        return 1;
    }
    out->display = dpy;

    // GLX_RGBA and GLX_DOUBLEBUFFER stand alone, while each size takes the number after it as a
    // minimum. None ends the list.
    int withDepth[] = {
        GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE,
        8,        GLX_DEPTH_SIZE,   16,           None};
    int plain[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1, None};
    XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), depthBuffer ? withDepth : plain);
    if (vi == nullptr) {
        error.set(depthBuffer ? "no RGBA double-buffered visual with a depth buffer"
                              : "no RGBA double-buffered visual");
        PlGlWindowClose(out);
        return 1;
    }

    const Window root = RootWindow(dpy, vi->screen);
    out->colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
    // The chosen visual may differ from the root's, and then the inherited colormap and border
    // would make XCreateWindow fail with BadMatch. StructureNotifyMask brings the MapNotify
    // awaited below.
    XSetWindowAttributes swa{};
    swa.colormap = out->colormap;
    swa.border_pixel = 0;
    swa.event_mask = StructureNotifyMask | ExposureMask;
    out->window = XCreateWindow(dpy, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                vi->depth, InputOutput, vi->visual, CWColormap | CWBorderPixel | CWEventMask, &swa);
    if (map) {
        XStoreName(dpy, out->window, "lod gl window");
        XMapWindow(dpy, out->window);
        // Wait until the window is mapped so that the drawable has its size.
        for (;;) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && ev.xmap.window == out->window) break;
        }
    }

    g_xError = 0;
    int (*oldHandler)(Display*, XErrorEvent*) = XSetErrorHandler(RecordXError);
    GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
    // X errors arrive asynchronously. The sync brings in a refusal while RecordXError is still
    // installed; without it the error could reach the old handler.
    XSync(dpy, False);
    XSetErrorHandler(oldHandler);
    XFree(vi);
    // A non-null context proves little, since the server's refusal may only show in g_xError. Such
    // a context is not in the record yet, so it is destroyed here.
    if (ctx == nullptr || g_xError != 0) {
        if (ctx != nullptr) glXDestroyContext(dpy, ctx);
        error.set("cannot create a GLX context");
        PlGlWindowClose(out);
        return 1;
    }
    // Stored before it is made current, so that PlGlWindowClose also frees it if that fails.
    out->context = ctx;
    if (!glXMakeCurrent(dpy, out->window, ctx)) {
        error.set("cannot make the GLX context current");
        PlGlWindowClose(out);
        return 1;
    }
    out->width = width;
    out->height = height;
    return 0;
}

void PlGlWindowClose(PlGlWindow* w) {
    Display* dpy = Dpy(w->display);
    if (dpy != nullptr) {
        if (w->context != nullptr) {
            // A context that is still current would only be marked for destruction, so it is
            // released first.
            glXMakeCurrent(dpy, None, nullptr);
            glXDestroyContext(dpy, static_cast<GLXContext>(w->context));
        }
        if (w->window != 0) XDestroyWindow(dpy, w->window);
        if (w->colormap != 0) XFreeColormap(dpy, w->colormap);
        XSync(dpy, False);
    }
    *w = PlGlWindow{};
}

void PlGlWindowSwap(const PlGlWindow& w) {
    if (w.context != nullptr) glXSwapBuffers(Dpy(w.display), w.window);
}
