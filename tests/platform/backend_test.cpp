// The toolkit backend against a real X server: size, title and close requests and keys
// become window messages.
#include <gtest/gtest.h>

#include "platform/time.h"
#include "platform/window.h"
// Last: the X11 headers define macros (None, Bool) that clash with the test framework.
#include <X11/keysym.h>
#include "platform/native_x11.h"
#include "tests/platform/x_test_support.h"

#include <vector>

namespace {

std::vector<PlMessage> g_seen;

LResult Record(PlWindow w, uint32_t m, WParam wp, LParam lp) {
    g_seen.push_back(PlMessage{w, m, wp, lp, 0, 0});
    return 0;
}

bool Saw(uint32_t message) {
    for (const PlMessage& m : g_seen)
        if (m.message == message) return true;
    return false;
}

::Window TopLevelOf(Display* dpy, ::Window w) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, w, &root, &parent, &children, &n);
    if (children) XFree(children);
    return parent;
}

// Pumps until the message arrives or two seconds pass.
bool PumpUntil(uint32_t message) {
    const uint32_t start = PlTickMs();
    while (!Saw(message) && PlTickMs() - start < 2000) {
        PlMessage m;
        while (PlPeekMessage(&m)) PlDispatchMessage(m);
        PlSleepMs(5);
    }
    return Saw(message);
}

TEST(Backend, SizeTitleAndCloseBecomeMessages) {
    ASSERT_TRUE(PlOpenDisplay()) << "needs an X display";
    Display* dpy = PlX11Display();
    g_seen.clear();

    PlWindowDesc desc;
    desc.clientWidth = 320;
    desc.clientHeight = 240;
    desc.proc = Record;
    PlWindow w = PlCreateWindow(desc);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(g_seen.empty()) << "the size is sent during creation";
    EXPECT_EQ(g_seen[0].message, WM_SIZE);
    EXPECT_EQ(g_seen[0].lParam, MakeLParam(320, 240));

    PlShowWindow(w, PL_SHOW_NORMAL);
    XVisualInfo want{};
    want.visualid = XVisualIDFromVisual(DefaultVisual(dpy, PlX11Screen()));
    int n = 0;
    XVisualInfo* vi = XGetVisualInfo(dpy, VisualIDMask, &want, &n);
    ASSERT_NE(vi, nullptr);
    EXPECT_TRUE(PlX11SetRenderVisual(w, *vi));
    EXPECT_FALSE(PlX11SetRenderVisual(w, *vi)) << "a visual is set once";
    XFree(vi);
    const ::Window drawable = PlX11RenderDrawable(w);
    ASSERT_NE(drawable, 0u);
    EXPECT_EQ(PlGetFocus(), w) << "the new render area takes the keyboard focus";

    PlSetWindowTitle(w, "Backend test");
    PlPumpEvents();
    const ::Window top = TopLevelOf(dpy, drawable);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(dpy, top, &name));
    EXPECT_STREQ(name, "Backend test");
    XFree(name);

    // The window manager's close request.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = top;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, top, False, NoEventMask, &e);
    XFlush(dpy);
    EXPECT_TRUE(PumpUntil(WM_CLOSE));
    EXPECT_TRUE(PlIsWindow(w)) << "a close request does not destroy the window";

    PlDestroyWindow(w);
    EXPECT_FALSE(PlIsWindow(w));
}

// A movement key still held when the render area loses the keyboard focus is released
// through the queue: its key-up arrives and the key state no longer holds it.
TEST(Backend, KeysHeldWhenTheFocusLeavesAreReleased) {
    ASSERT_TRUE(PlOpenDisplay()) << "needs an X display";
    Display* dpy = PlX11Display();
    g_seen.clear();
    PlClearQueue();

    PlWindow w = xtest::ShownWindowWithRenderArea(64, 64, Record);
    ASSERT_NE(w, nullptr);
    PlSetFocus(w);
    PlPumpEvents();

    // The Up arrow goes down in the render area, as the server would deliver it.
    const ::Window drawable = PlX11RenderDrawable(w);
    xtest::SendKeyPress(dpy, drawable, XK_Up);
    ASSERT_TRUE(PumpUntil(WM_KEYDOWN));
    EXPECT_TRUE(PlIsKeyDown(VK_UP));

    // The focus goes elsewhere before the key comes up (the release goes to that window).
    PlSetFocus(nullptr);
    EXPECT_TRUE(PumpUntil(WM_KEYUP));
    EXPECT_FALSE(PlIsKeyDown(VK_UP));
    int ups = 0;
    for (const PlMessage& m : g_seen) ups += m.message == WM_KEYUP && m.wParam == VK_UP;
    EXPECT_EQ(ups, 1);

    PlDestroyWindow(w);
}

}  // namespace
