// dlod_demo on the test's X server: lit tanks on the white ground with the frame rate in
// its title, a closing report in which both passes took time, the history line once when
// the history file is missing, and the loader's text when the level file is.
#include <gtest/gtest.h>

#include "tests/e2e/program_runner.h"
#include "tests/e2e/screen_capture.h"

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace e2e;

// The share of a phase in the closing report ("  RenderBase:\t12.3%"), or -1.
double PhaseShare(const std::vector<std::string>& lines, const std::string& phase) {
    const std::regex share("  " + phase + ":\t([0-9]+\\.[0-9])%");
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, share)) return std::stod(m[1].str());
    }
    return -1.0;
}

// Runs the program until the title shows the frame rate, takes a screenshot when asked,
// and closes it; returns the exit status.
int RunUntilFrameRate(Child& c, Image* shot) {
    Display* dpy = OpenTestDisplay();
    if (!dpy) return -2;
    const Window top = WaitForTitle(dpy, c, "Timedemo: DLOD - FPS: ", 30000);
    EXPECT_NE(top, 0u) << c.output;
    if (top) {
        EXPECT_TRUE(std::regex_match(NameOf(dpy, top), std::regex("Timedemo: DLOD - FPS: [0-9]+\\.[0-9]")))
            << NameOf(dpy, top);
        if (shot) {
            const Window area = RenderArea(dpy, top);
            EXPECT_NE(area, 0u);
            EXPECT_TRUE(area && Grab(dpy, area, shot));
        }
        SendDeleteWindow(dpy, top);
    }
    const int status = WaitExit(c, 30000);
    XCloseDisplay(dpy);
    return status;
}

TEST(DlodFrameTest, ShowsLitTanksAndClosesWithAReportOfBothPasses) {
    Child c = Start(DLOD_DEMO_PATH, nullptr, "t72d_");
    ChildReaper reaper{c};
    ASSERT_GT(c.pid, 0);
    Image shot;
    EXPECT_EQ(RunUntilFrameRate(c, &shot), 0) << c.output;

    // The default model loads with every merge target: nothing before the report.
    bool onlyCrLf = false;
    const std::vector<std::string> lines = SplitCrLf(c.output, &onlyCrLf);
    EXPECT_TRUE(onlyCrLf) << c.output;
    ASSERT_EQ(lines.size(), 7u) << c.output;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(".+ [0-9]+Mhz execution time: [0-9]+\\.[0-9]{2} sec")));
    // Geomorphing is on: the morph pass draws the tanks, the base pass its empty draws.
    EXPECT_GT(PhaseShare(lines, "RenderMorph"), 0.0) << c.output;
    EXPECT_GT(PhaseShare(lines, "RenderBase"), 0.0) << c.output;

    // Every pixel is background, black (grid or text) or a lit tank.
    ASSERT_GT(shot.w, 0);
    const long total = static_cast<long>(shot.w) * shot.h;
    long white = 0, lit = 0, other = 0;
    for (const Rgb& p : shot.px) {
        if (IsWhite(p))
            ++white;
        else if (IsLitTank(p))
            ++lit;
        else if (!IsBlack(p))
            ++other;
    }
    EXPECT_GT(white, total / 10) << "white background";
    EXPECT_GT(lit, total / 10) << "lit tanks";
    // A screenshot of a window that keeps being redrawn now and then catches a single pixel
    // in none of the colours (seen about once in twenty runs); more than a few is a fault.
    EXPECT_LE(other, 4) << "pixels in none of the frame's colours";
}

TEST(DlodStartupTest, WithoutTheHistoryFileSaysSoOnceAndRuns) {
    Child c = Start(DLOD_DEMO_PATH, nullptr, "t72d_", "t72d_ds.txt");
    ChildReaper reaper{c};
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(RunUntilFrameRate(c, nullptr), 0) << c.output;
    bool onlyCrLf = false;
    const std::vector<std::string> lines = SplitCrLf(c.output, &onlyCrLf);
    EXPECT_TRUE(onlyCrLf) << c.output;
    ASSERT_EQ(lines.size(), 8u) << c.output;
    EXPECT_EQ(lines[0], "Loader: simplification history is not available");
    EXPECT_NE(lines[1].find("execution time"), std::string::npos) << lines[1];
}

TEST(DlodStartupTest, WithoutTheLevelFileEndsStartUpWithTheLoaderText) {
    Child c = Start(DLOD_DEMO_PATH, nullptr, "t72d_", "t72d_dlod.txt");
    ChildReaper reaper{c};
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(WaitExit(c, 30000), 1);
    // The loader's text, then which file is missing from which folder (one line).
    EXPECT_EQ(c.output.rfind("ERROR: unable to open DLOD IB: no readable t72d_dlod.txt in ", 0), 0u) << c.output;
    EXPECT_EQ(c.output.find("\r\n"), c.output.size() - 2) << c.output;
}

}  // namespace
