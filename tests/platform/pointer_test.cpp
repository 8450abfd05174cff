// Real pointer input on the render area and a real resize against the X server. The pointer
// is the server's one, and a click lands on whatever window lies under it, so this runs
// alone.
#include <gtest/gtest.h>

#include "platform/time.h"
#include "platform/window.h"
#include "tests/platform/x_test_support.h"

#include <cstdlib>
#include <string>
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

const PlMessage* Last(uint32_t message) {
    for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it)
        if (it->message == message) return &*it;
    return nullptr;
}

// Real pointer input through the X server's test extension (xdotool), at positions inside
// the X window w.
void Pointer(::Window w, const std::string& actions) {
    const std::string command = "xdotool mousemove --window " + std::to_string(w) + " " + actions;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Mouse buttons and motion on the render area arrive as their messages with the position
// relative to the area; a real resize of the window gives the new client size.
TEST(Backend, MousePressDragReleaseAndAResizeBecomeMessages) {
    ASSERT_TRUE(PlOpenDisplay()) << "needs an X display";
    Display* dpy = PlX11Display();
    g_seen.clear();
    PlWindow w = xtest::ShownWindowWithRenderArea(320, 240, Record);
    ASSERT_NE(w, nullptr);
    const ::Window area = PlX11RenderDrawable(w);
    PlPumpEvents();

    Pointer(area, "40 30 mousedown 1");
    ASSERT_TRUE(PumpUntil(WM_LBUTTONDOWN));
    EXPECT_EQ(Last(WM_LBUTTONDOWN)->lParam, MakeLParam(40, 30));
    EXPECT_TRUE(Last(WM_LBUTTONDOWN)->wParam & MK_LBUTTON);
    g_seen.clear();
    Pointer(area, "55 20");
    ASSERT_TRUE(PumpUntil(WM_MOUSEMOVE));
    EXPECT_EQ(Last(WM_MOUSEMOVE)->lParam, MakeLParam(55, 20));
    EXPECT_TRUE(Last(WM_MOUSEMOVE)->wParam & MK_LBUTTON) << "a drag carries the held button";
    Pointer(area, "60 25 mouseup 1");
    ASSERT_TRUE(PumpUntil(WM_LBUTTONUP));
    EXPECT_EQ(Last(WM_LBUTTONUP)->lParam, MakeLParam(60, 25));
    Pointer(area, "7 9 mousedown 3");
    ASSERT_TRUE(PumpUntil(WM_RBUTTONDOWN));
    EXPECT_EQ(Last(WM_RBUTTONDOWN)->lParam, MakeLParam(7, 9));
    Pointer(area, "8 9 mouseup 3");
    ASSERT_TRUE(PumpUntil(WM_RBUTTONUP));

    g_seen.clear();
    XResizeWindow(dpy, xtest::TopLevelOf(area), 400, 300);
    XFlush(dpy);
    ASSERT_TRUE(PumpUntil(WM_SIZE));
    EXPECT_EQ(Last(WM_SIZE)->lParam, MakeLParam(400, 300));
    int cw = 0, ch = 0;
    PlGetClientSize(w, &cw, &ch);
    EXPECT_EQ(cw, 400);
    EXPECT_EQ(ch, 300);
    PlDestroyWindow(w);
}

}  // namespace
