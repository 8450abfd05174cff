// Both programs start, show their title and frame rate, end on the window manager's close
// request with the closing report, and fail cleanly without an X server.
#include <gtest/gtest.h>

#include "tests/e2e/program_runner.h"
#include "tests/support/unused_display.h"

#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace e2e;

struct Program {
    const char* path;
    const char* title;
    const char* modelPrefix;  // model files the program reads at start-up
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.title; }

class ProgramTest : public ::testing::TestWithParam<Program> {};

TEST_P(ProgramTest, RunsShowsItsFrameRateAndClosesWithTheReport) {
    Display* dpy = OpenTestDisplay();
    ASSERT_NE(dpy, nullptr) << "needs an X display";
    Child c = Start(GetParam().path, nullptr, GetParam().modelPrefix);
    ChildReaper reaper{c};
    ASSERT_GT(c.pid, 0);

    const std::string title = GetParam().title;
    Window w = WaitForTitle(dpy, c, title, 20000);
    ASSERT_NE(w, 0u) << "no window titled " << title << "; output: " << c.output;
    // The main loop runs: the frame rate appears in the title.
    w = WaitForTitle(dpy, c, title + " - FPS: ", 20000);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(std::regex_match(NameOf(dpy, w), std::regex(title + " - FPS: [0-9]+\\.[0-9]")));

    SendDeleteWindow(dpy, w);
    const int status = WaitExit(c, 20000);
    XCloseDisplay(dpy);
    EXPECT_EQ(status, 0) << c.output;

    bool onlyCrLf = false;
    const std::vector<std::string> lines = SplitCrLf(c.output, &onlyCrLf);
    EXPECT_TRUE(onlyCrLf) << "every line ends with CR LF:\n" << c.output;
    ASSERT_EQ(lines.size(), 7u) << c.output;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(".+ [0-9]+Mhz execution time: [0-9]+\\.[0-9]{2} sec")))
        << lines[0];
    const char* phases[] = {"SetupMorph", "SetupBase", "RenderMorph", "RenderBase", "UpdateTanks", "SwapBuffers"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(lines[1 + i].find(phases[i]), std::string::npos) << lines[1 + i];
        EXPECT_EQ(lines[1 + i].back(), '%') << lines[1 + i];
    }
}

TEST_P(ProgramTest, WithoutAnXServerPrintsTheErrorLineAndExitsWithOne) {
    // A display number with no server behind it.
    const std::string unused = testsupport::UnusedDisplayName();
    ASSERT_FALSE(unused.empty());
    Child c = Start(GetParam().path, unused.c_str(), GetParam().modelPrefix);
    ChildReaper reaper{c};
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(WaitExit(c, 20000), 1);
    EXPECT_EQ(c.output, "ERROR: cannot open display => failed to create render window\r\n");
}

// Started in a folder without its model: the loader's text, then which file is missing from
// which folder and how to start the program right.
TEST_P(ProgramTest, StartedOutsideTheModelFolderSaysWhereItLookedAndHowToStart) {
    Child c = Start(GetParam().path, nullptr, nullptr);
    ChildReaper reaper{c};
    ASSERT_GT(c.pid, 0);
    const std::string dir = c.dir;
    EXPECT_EQ(WaitExit(c, 30000), 1);
    const std::string run = std::string(GetParam().title) == "Timedemo: SWPM" ? "swpm" : "dlod";
    const std::string want =
        std::string("ERROR: unable to open VB: no readable ") + GetParam().modelPrefix + "vb.txt in " + dir + " (";
    EXPECT_EQ(c.output.rfind(want, 0), 0u) << c.output;
    EXPECT_NE(c.output.find("bash scripts/run.sh --open " + run + "\r\n"), std::string::npos) << c.output;
}

INSTANTIATE_TEST_SUITE_P(Both, ProgramTest,
                         ::testing::Values(Program{SWPM_DEMO_PATH, "Timedemo: SWPM", "t72_"},
                                           Program{DLOD_DEMO_PATH, "Timedemo: DLOD", "t72d_"}),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return std::string(info.param.title).substr(10);
                         });

}  // namespace
