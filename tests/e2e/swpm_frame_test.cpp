// swpm_demo on the test's X server: what its render area shows (white background, lit
// tanks, black grid, the statistics text), its title and closing report, and the end of a
// start-up whose model file is missing. These tests read the screen, so they run alone.
#include <gtest/gtest.h>

#include "tests/e2e/program_runner.h"
#include "tests/e2e/reference_text.h"
#include "tests/e2e/screen_capture.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace e2e;

// A mask over an image, rows from the top.
struct Mask {
    int w = 0, h = 0;
    std::vector<bool> on;
    bool at(int x, int y) const { return on[static_cast<size_t>(y) * w + x]; }
    int count() const {
        int n = 0;
        for (bool b : on) n += b;
        return n;
    }
};

// Pixels of the mask that are not black in the screenshot.
int TextMisses(const Image& shot, const Mask& text) {
    int misses = 0;
    for (int y = 0; y < shot.h; ++y)
        for (int x = 0; x < shot.w; ++x)
            if (text.at(x, y) && !IsBlack(shot.at(x, y))) ++misses;
    return misses;
}

TEST(SwpmFrameTest, ShowsLitTanksGridAndStatisticsThenClosesWithTheReport) {
    Display* dpy = OpenTestDisplay();
    ASSERT_NE(dpy, nullptr) << "needs an X display";
    Child c = Start(SWPM_DEMO_PATH, nullptr, "t72_");
    ChildReaper reaper{c};
    ASSERT_GT(c.pid, 0);

    // The title carries the frame rate once the first second has been measured; by then
    // at least one frame has been presented.
    const Window top = WaitForTitle(dpy, c, "Timedemo: SWPM - FPS: ", 30000);
    ASSERT_NE(top, 0u) << c.output;
    EXPECT_TRUE(std::regex_match(NameOf(dpy, top), std::regex("Timedemo: SWPM - FPS: [0-9]+\\.[0-9]")))
        << NameOf(dpy, top);
    const Window area = RenderArea(dpy, top);
    ASSERT_NE(area, 0u);
    Image shot;
    ASSERT_TRUE(Grab(dpy, area, &shot));

    SendDeleteWindow(dpy, top);
    const int status = WaitExit(c, 30000);
    XCloseDisplay(dpy);
    EXPECT_EQ(status, 0) << c.output;

    // The report: six phase shares, each a percentage of the frame time, of disjoint phases.
    bool onlyCrLf = false;
    const std::vector<std::string> lines = SplitCrLf(c.output, &onlyCrLf);
    ASSERT_EQ(lines.size(), 7u) << c.output;
    double sum = 0.0;
    const std::regex share("  [A-Za-z]+:\t([0-9]+\\.[0-9])%");
    for (int i = 1; i <= 6; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, share)) << lines[i];
        const double v = std::stod(m[1].str());
        EXPECT_GE(v, 0.0) << lines[i];
        EXPECT_LE(v, 100.0) << lines[i];
        sum += v;
    }
    EXPECT_LT(sum, 100.0) << c.output;

    // Every pixel is background, black (grid or text) or a lit tank.
    const int w = shot.w, h = shot.h;
    const long total = static_cast<long>(w) * h;
    long white = 0, lit = 0, other = 0, gridBlack = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb& p = shot.at(x, y);
            if (IsWhite(p)) {
                ++white;
            } else if (IsLitTank(p)) {
                ++lit;
            } else if (IsBlack(p)) {
                // The four statistics lines stay within 150 columns from the right and
                // 130 rows from the top; black anywhere else is the ground grid.
                if (!(x >= w - 152 && y < 130)) ++gridBlack;
            } else {
                ++other;
            }
        }
    EXPECT_GT(white, total / 10) << "white background";
    EXPECT_GT(lit, total / 10) << "lit tanks";
    EXPECT_GT(gridBlack, 300) << "grid lines";
    EXPECT_EQ(other, 0) << "pixels in none of the frame's colours";

    // The first statistics line reads "Instances: 7000": every pixel of that text, drawn
    // the same way, is black on screen, and a different count would not match.
    Mask instances, wrongCount;
    std::string error;
    for (Mask* m : {&instances, &wrongCount}) {
        m->w = w;
        m->h = h;
    }
    ASSERT_TRUE(RenderStatisticsText(w, h, "Instances: 7000", &instances.on, &error)) << error;
    ASSERT_TRUE(RenderStatisticsText(w, h, "Instances: 7001", &wrongCount.on, &error)) << error;
    EXPECT_GT(instances.count(), 200);
    EXPECT_EQ(TextMisses(shot, instances), 0);
    EXPECT_GT(TextMisses(shot, wrongCount), 0);
}

TEST(SwpmStartupTest, MissingModelFileEndsStartUpWithTheLoaderTextAfterTheWindowWasCreated) {
    Display* dpy = OpenTestDisplay();
    ASSERT_NE(dpy, nullptr) << "needs an X display";
    // Top-level windows created from now on are reported to this connection.
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    Child c = Start(SWPM_DEMO_PATH, nullptr, nullptr);  // no model files
    ChildReaper reaper{c};
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(WaitExit(c, 30000), 1);
    // The loader's text first (the words after it are the start-up hint); no report after a
    // failed start.
    EXPECT_EQ(c.output.rfind("ERROR: unable to open VB: ", 0), 0u) << c.output;
    EXPECT_EQ(c.output.find("\r\n"), c.output.size() - 2) << c.output;

    XSync(dpy, False);
    bool renderWindow = false;
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(dpy) &&
            e.xcreatewindow.width == 700 && e.xcreatewindow.height >= 700)
            renderWindow = true;
    }
    XCloseDisplay(dpy);
    EXPECT_TRUE(renderWindow) << "the 700 x 700 window was created before the model was read";
}

}  // namespace
