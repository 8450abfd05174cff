// What the frame writes once per second: "results.txt" while a demo plays, and the console
// trace after key 1. The real application on a real window, in a scratch folder that links
// the default model files, with a tick the test moves by hand.
#include "app/my_app.h"

#include "platform/time.h"
#include "tests/app/app_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

using apptest::ReadFile;
using apptest::ScratchFolder;

uint32_t g_tick = 800000;
uint32_t FakeTick() { return g_tick; }

// Frames of 600 ms each, so the figures are updated at every second frame; the test
// decides for each frame whether a demo is playing.
class CResultsProbe : public CMyApp {
public:
    explicit CResultsProbe(std::vector<bool> playing) : m_playing(std::move(playing)) {}
    bool IsDemoPlaying() const override { return m_frame < m_playing.size() && m_playing[m_frame]; }
    void OnFrame() override {
        g_tick += 600;
        const uint32_t before = m_lastFpsTick;
        CMyApp::OnFrame();
        if (m_lastFpsTick != before) {
            Update u;
            u.frame = m_frame;
            u.open = m_results.file != nullptr;
            struct stat st {};
            // Only a regular file is read: a device in its place would read forever.
            const bool regular = stat("results.txt", &st) == 0 && S_ISREG(st.st_mode);
            u.results = regular ? ReadFile("results.txt") : "";
            u.tick = m_curTick;
            u.lod = m_tanks.payloadAt(0).lod;
            u.triangles = m_trianglesPerSecond;
            u.fps = m_shownFps;
            m_updates.push_back(u);
        }
        if (++m_frame >= m_playing.size()) PlPostMessage(m_window, WM_APP_QUIT, 0, 0);
    }

    struct Update {
        size_t frame;
        bool open;
        std::string results;
        uint32_t tick;
        float lod, triangles, fps;
    };
    std::vector<bool> m_playing;
    size_t m_frame = 0;
    std::vector<Update> m_updates;
};

std::string ResultsLine(float triangles, float fps) {
    char line[128];
    std::snprintf(line, sizeof line, "%lf\t%lf\r\n", static_cast<double>(triangles), static_cast<double>(fps));
    return line;
}

const GlInitSettings PROGRAM{0, 0, 700, 700, 16, 0, 8};

TEST(FrameOutputs, ResultsFileFollowsThePlayingState) {
    ScratchFolder scratch;
    PlSetTickSource(FakeTick);
    // Updates come at frames 1, 3, 5 and 7: playing, playing, stopped, playing again.
    CResultsProbe app({true, true, true, true, false, false, true, true});
    ASSERT_EQ(app.Run(&PROGRAM, nullptr), 0) << (GetErrorText() ? GetErrorText() : "");
    PlSetTickSource(nullptr);
    ASSERT_EQ(app.m_updates.size(), 4u);
    const auto& u = app.m_updates;
    for (size_t i : {0u, 1u, 3u}) EXPECT_TRUE(u[i].open) << i;
    EXPECT_FALSE(u[2].open) << "the file is closed once no demo plays";
    const std::string first = ResultsLine(u[0].triangles, u[0].fps), second = ResultsLine(u[1].triangles, u[1].fps);
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9]+\\.[0-9]{6}\t[0-9]+\\.[0-9]{6}\r\n"))) << first;
    EXPECT_GT(u[1].triangles, 0.0f);
    EXPECT_EQ(u[0].results, first);
    EXPECT_EQ(u[1].results, first + second);
    EXPECT_EQ(u[2].results, first + second) << "closing keeps what was written";
    EXPECT_EQ(u[3].results, ResultsLine(u[3].triangles, u[3].fps)) << "a new playback starts the file anew";
}

TEST(FrameOutputs, ConsoleTraceWritesTheTickAndTheFirstTanksLodOncePerSecond) {
    ScratchFolder scratch;
    PlSetTickSource(FakeTick);
    CResultsProbe app(std::vector<bool>(6, false));
    app.m_consoleTrace = true;
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    FILE* capture = std::fopen("stdout.txt", "w+b");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), STDOUT_FILENO);
    const int result = app.Run(&PROGRAM, nullptr);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(capture);
    PlSetTickSource(nullptr);
    ASSERT_EQ(result, 0) << (GetErrorText() ? GetErrorText() : "");
    ASSERT_EQ(app.m_updates.size(), 3u);
    std::string expected;
    for (const auto& u : app.m_updates) {
        char line[128];
        std::snprintf(line, sizeof line, "%lu %f\r\n", static_cast<unsigned long>(u.tick), u.lod);
        expected += line;
    }
    EXPECT_EQ(ReadFile("stdout.txt"), expected);
    EXPECT_EQ(ReadFile("results.txt"), "") << "no demo played";
}

// Standard output of a run of the probe, captured into a file.
struct RunOutput {
    int result;
    std::string printed;
};
RunOutput RunCapturingStdout(CResultsProbe& app) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    FILE* capture = std::fopen("stdout.txt", "w+b");
    EXPECT_NE(capture, nullptr);
    if (!capture) return {1, ""};
    dup2(fileno(capture), STDOUT_FILENO);
    const int result = app.Run(&PROGRAM, nullptr);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(capture);
    return {result, ReadFile("stdout.txt")};
}

// A results file that cannot be created (a directory in its place) or written (a full
// disk): the run says so once per playback on the console and goes on playing.
TEST(FrameOutputs, ResultsThatCannotBeKeptAreToldOncePerPlayback) {
    struct Case {
        const char* what;
        const char* target;  // what "results.txt" is made of
        const char* error;
    } cases[] = {
        {"a directory", nullptr, "ERROR: results.txt <- cannot write the results: Is a directory\r\n"},
        {"a full disk", "/dev/full",
         "ERROR: results.txt <- the results stopped after 0 bytes: cannot write: No space left on device\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        if (c.target)
            ASSERT_EQ(symlink(c.target, "results.txt"), 0);
        else
            ASSERT_EQ(mkdir("results.txt", 0700), 0);
        PlSetTickSource(FakeTick);
        // Updates at frames 1, 3, 5 (playing), 7 (stopped), 9 and 11 (playing again).
        CResultsProbe app({true, true, true, true, true, true, false, false, true, true, true, true});
        const RunOutput out = RunCapturingStdout(app);
        PlSetTickSource(nullptr);
        ASSERT_EQ(out.result, 0) << (GetErrorText() ? GetErrorText() : "");
        ASSERT_EQ(app.m_updates.size(), 6u);
        EXPECT_EQ(out.printed, std::string(c.error) + c.error) << "once for each of the two playbacks";
        for (const auto& u : app.m_updates) EXPECT_FALSE(u.open);
        EXPECT_GT(app.m_updates[5].fps, 0.0f) << "the run went on";
    }
}

}  // namespace
