// What the screen shows of the message box: the error icon. Reads the screen, so it runs
// alone.
#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "platform/window.h"
// Last: the X11 headers define macros that clash with the test framework.
#include "tests/platform/x_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

LResult Ignore(PlWindow, uint32_t, WParam, LParam) { return 0; }

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool Viewable(Display* dpy, ::Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

// The error box shows its icon: a helper process looks at the screen while the box is up
// (red pixels where the icon goes), then presses Enter.
TEST(MessageBoxScreen, ErrorBoxShowsItsIcon) {
    ASSERT_TRUE(PlOpenDisplay()) << "needs an X display";
    PlWindow window = xtest::ShownWindowWithRenderArea(320, 240, Ignore);
    ASSERT_NE(window, nullptr);
    const char* caption = "Icon test";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy) _exit(3);
        XSetErrorHandler(IgnoreXError);               // the box goes away while it is being pressed
        for (int tries = 0; tries < 1200; ++tries) {  // 30 s: a loaded machine maps it late
            usleep(25000);
            ::Window root = 0, parent = 0, *kids = nullptr;
            unsigned n = 0;
            XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n);
            ::Window box = 0;
            for (unsigned i = 0; i < n && !box; ++i) {
                char* name = nullptr;
                if (XFetchName(dpy, kids[i], &name) && name) {
                    if (!std::strcmp(name, caption)) box = kids[i];
                    XFree(name);
                }
            }
            if (kids) XFree(kids);
            if (!box) continue;
            XWindowAttributes a{};
            XGetWindowAttributes(dpy, box, &a);
            if (a.map_state != IsViewable) continue;
            usleep(200000);  // drawn by now
            XImage* image = XGetImage(dpy, box, 0, 0, 70, 70, AllPlanes, ZPixmap);
            int red = 0;
            for (int y = 0; image && y < 70; ++y)
                for (int x = 0; x < 70; ++x) {
                    const uint32_t p = xtest::PixelAt(image, x, y);
                    red += (p >> 16) > 180 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60;
                }
            if (image) XDestroyImage(image);
            // Enter until the box is gone: a key that comes before the box reads keys is lost,
            // and the box would then wait for ever.
            for (int presses = 0; presses < 100 && Viewable(dpy, box); ++presses) {
                xtest::SendKeyPress(dpy, box, XK_Return);
                usleep(200000);
            }
            _exit(red > 300 ? 0 : 2);
        }
        _exit(4);
    }
    EXPECT_EQ(PlMessageBox(window, "unable to open", caption, PL_MB_ICONERROR | PL_MB_OK), PL_IDOK);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no red icon, 3: no display, 4: no box found";
    PlDestroyWindow(window);
}

}  // namespace
