// A small GLX window with a current legacy context for the view tests.
// Skips (through the caller's GTEST_SKIP) when no X display can be opened.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

// Owns one X connection, window, colormap and context for the length of a test. Construction stops
// at the first failure that it checks and leaves later handles at zero, so a caller must see ok()
// return true before making GL calls.
class TestGlWindow {
public:
    TestGlWindow(int width, int height) : width_(width), height_(height) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        // GLX reads name and value pairs up to None. The depth and red sizes are minimums, so the
        // chosen configuration may offer more than 16 depth bits.
        static const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                         GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
                                         GLX_DEPTH_SIZE, 16, GLX_RED_SIZE, 8, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), attributes, &count);
        if (!configs || count == 0) return;
        XVisualInfo* visual = glXGetVisualFromFBConfig(display_, configs[0]);
        Window root = RootWindow(display_, visual->screen);
        XSetWindowAttributes swa = {};
        // The colormap has to be made for the same visual as the window; with another visual the
        // server rejects XCreateWindow with BadMatch.
        swa.colormap = colormap_ = XCreateColormap(display_, root, visual->visual, AllocNone);
        window_ = XCreateWindow(display_, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                                visual->visual, CWColormap, &swa);
        XMapWindow(display_, window_);
        XSync(display_, False);
        context_ = glXCreateNewContext(display_, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(visual);
        XFree(configs);
        if (context_ && glXMakeCurrent(display_, window_, context_)) {
            ok_ = true;
            glViewport(0, 0, width, height);
        }
    }
    // The context is released before it is destroyed, and the connection closes last because each
    // call before it still needs display_.
    ~TestGlWindow() {
        if (!display_) return;
        glXMakeCurrent(display_, None, nullptr);
        if (context_) glXDestroyContext(display_, context_);
        if (window_) XDestroyWindow(display_, window_);
        if (colormap_) XFreeColormap(display_, colormap_);
        XCloseDisplay(display_);
    }
    // A copy would hold the same handles and free them a second time.
    TestGlWindow(const TestGlWindow&) = delete;
    TestGlWindow& operator=(const TestGlWindow&) = delete;

    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    Colormap colormap_ = 0;
    GLXContext context_ = nullptr;
    bool ok_ = false;
    int width_, height_;
};
