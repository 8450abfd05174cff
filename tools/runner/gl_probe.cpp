// lodglprobe: prints the GL vendor, renderer and version that the display in DISPLAY gives
// a plain double-buffered RGBA context (a legacy one, as the programs ask for), one
// "NAME=value" line each. Exit status 1 with an "ERROR: " line when there is no display or
// no such context.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace {

const char* Text(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "unknown";
}

int Fail(const char* what) {
    std::printf("ERROR: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return Fail("cannot open display");
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1, None};
    XVisualInfo* visual = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    if (!visual) return Fail("the display offers no double-buffered RGBA visual");
    XSetWindowAttributes wa = {};
    wa.colormap = XCreateColormap(dpy, RootWindow(dpy, visual->screen), visual->visual, AllocNone);
    const Window w = XCreateWindow(dpy, RootWindow(dpy, visual->screen), 0, 0, 8, 8, 0, visual->depth, InputOutput,
                                   visual->visual, CWColormap, &wa);
    GLXContext context = glXCreateContext(dpy, visual, nullptr, True);
    int status = 0;
    if (!context || !glXMakeCurrent(dpy, w, context)) {
        status = Fail("cannot make a GL context current");
    } else {
        std::printf("GL_VENDOR=%s\nGL_RENDERER=%s\nGL_VERSION=%s\n", Text(GL_VENDOR), Text(GL_RENDERER),
                    Text(GL_VERSION));
        glXMakeCurrent(dpy, None, nullptr);
    }
    if (context) glXDestroyContext(dpy, context);
    XDestroyWindow(dpy, w);
    XFreeColormap(dpy, wa.colormap);
    XFree(visual);
    XCloseDisplay(dpy);
    return status;
}
