#include "tests/support/gl_test_context.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lodtest {

namespace {

Display* Dpy(void* p) { return static_cast<Display*>(p); }

// Errors raised by the server while the context is being made (for example a refused
// context) would otherwise end the process through Xlib's default handler.
int g_xError = 0;
int RecordXError(Display*, XErrorEvent* ev) {
    g_xError = ev->error_code;
    return 0;
}

// One display connection per display name, kept open until the process ends: closing
// the last connection unloads the GL driver, after which the leak checker can no longer
// name (and so cannot suppress) the driver's own allocations.
struct KeptDisplay {
    std::string name;
    Display* display;
};
std::vector<KeptDisplay>& KeptDisplays() {
    static std::vector<KeptDisplay> kept;
    return kept;
}

Display* OpenKeptDisplay(const char* name) {
    for (const KeptDisplay& k : KeptDisplays())
        if (k.name == name) return k.display;
    Display* dpy = XOpenDisplay(name);
    if (dpy != nullptr) KeptDisplays().push_back(KeptDisplay{name, dpy});
    return dpy;
}

}  // namespace

GlTestContext::~GlTestContext() { Close(); }

bool GlTestContext::Open(int width, int height) {
    Close();
    m_error.clear();
    if (width <= 0 || height <= 0) {
        m_error = "window size must be positive";
        return false;
    }
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        m_error = "DISPLAY is not set (run under Xvfb, e.g. through scripts/test.sh)";
        return false;
    }
    Display* dpy = OpenKeptDisplay(name);
    if (dpy == nullptr) {
        m_error = std::string("cannot open display ") + name;
        return false;
    }
    m_display = dpy;
    int screen = DefaultScreen(dpy);

    int attribs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE,
                     8,        GLX_DEPTH_SIZE,   16,           None};
    XVisualInfo* vi = glXChooseVisual(dpy, screen, attribs);
    if (vi == nullptr) {
        m_error = "no RGBA double-buffered visual with a depth buffer";
        Close();
        return false;
    }

    Window root = RootWindow(dpy, vi->screen);
    m_colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
    XSetWindowAttributes swa{};
    swa.colormap = m_colormap;
    swa.border_pixel = 0;
    swa.event_mask = StructureNotifyMask | ExposureMask;
    m_window = XCreateWindow(dpy, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, vi->depth,
                             InputOutput, vi->visual, CWColormap | CWBorderPixel | CWEventMask, &swa);
    XStoreName(dpy, m_window, "lod gl test");
    XMapWindow(dpy, m_window);
    // Wait until the window is mapped so the drawable has its size.
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && ev.xmap.window == m_window) break;
    }

    g_xError = 0;
    int (*oldHandler)(Display*, XErrorEvent*) = XSetErrorHandler(RecordXError);
    GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
    XSync(dpy, False);
    XSetErrorHandler(oldHandler);
    XFree(vi);
    if (ctx == nullptr || g_xError != 0) {
        if (ctx != nullptr) glXDestroyContext(dpy, ctx);
        m_error = "cannot create a GLX context";
        Close();
        return false;
    }
    m_context = ctx;
    if (!glXMakeCurrent(dpy, m_window, ctx)) {
        m_error = "cannot make the GLX context current";
        Close();
        return false;
    }
    m_width = width;
    m_height = height;
    glViewport(0, 0, width, height);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    return true;
}

void GlTestContext::Close() {
    Display* dpy = Dpy(m_display);
    if (dpy != nullptr) {
        if (m_context != nullptr) {
            glXMakeCurrent(dpy, None, nullptr);
            glXDestroyContext(dpy, static_cast<GLXContext>(m_context));
        }
        if (m_window != 0) XDestroyWindow(dpy, m_window);
        if (m_colormap != 0) XFreeColormap(dpy, m_colormap);
        XSync(dpy, False);
    }
    m_display = nullptr;
    m_context = nullptr;
    m_window = 0;
    m_colormap = 0;
    m_width = m_height = 0;
}

std::vector<uint8_t> GlTestContext::ReadBackBuffer() const {
    std::vector<uint8_t> pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4u);
    if (!isOpen()) return pixels;
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void GlTestContext::ReadBackPixel(int x, int y, uint8_t rgba[4]) const {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    if (!isOpen()) return;
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void GlTestContext::SwapBuffers() const {
    if (isOpen()) glXSwapBuffers(Dpy(m_display), m_window);
}

}  // namespace lodtest
