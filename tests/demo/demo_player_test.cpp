// The demo player: number syntax, timed dispatch on a hand-moved clock, the base key
// handlers and lines that a hand-written or damaged demo may hold.
#include "demo/demo_player.h"

#include <sys/stat.h>
#include <cmath>
#include <cstring>

#include "platform/window.h"
#include "tests/demo/demo_test_util.h"

namespace {

using demotest::Calls;
using demotest::CLogDemo;
using demotest::g_tick;

TEST(DemoNumbers, ParseInt) {
    struct Row {
        const char* text;
        int32_t value;
    };
    // Parsing stops at the first character that is no digit, and a leading space counts as one, so
    // " 5" gives 0. Too large values wrap modulo 2^32: 4294967297 is 2^32 + 1 and gives 1.
    const Row rows[] = {
        {"0", 0},
        {"0001532", 1532},
        {"-45", -45},
        {"+7", 7},
        {"12ab", 12},
        {"", 0},
        {"-", 0},
        {"+", 0},
        {"abc", 0},
        {" 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", INT32_MIN},
        {"4294967297", 1},
    };
    for (const Row& r : rows) EXPECT_EQ(CDemoPlayer::ParseInt(r.text), r.value) << '"' << r.text << '"';
    EXPECT_EQ(CDemoPlayer::ParseInt(nullptr), 0);
}

TEST(DemoNumbers, ParseFloat) {
    struct Row {
        const char* text;
        double value;
    };
    // A comma serves as decimal point too. An exponent mark without digits is dropped, so "5e" is
    // 5, while "e5" has no mantissa and gives 0.
    const Row rows[] = {
        {"0.5", 0.5},
        {"0,5", 0.5},
        {"+2.25", 2.25},
        {"-1.5", -1.5},
        {"3.", 3.0},
        {".25", 0.25},
        {"1e3", 1000.0},
        {"1E3", 1000.0},
        {"1.5e-2", 0.015},
        {"2e+10", 2e10},
        {"2e20", 2e20},
        {"-3e-11", -3e-11},
        {"5e", 5.0},
        {"12x", 12.0},
        {"1.2064", 1.2064},
        {"1e-05", 1e-05},
        {"1.23457e+06", 1.23457e+06},
        {"", 0.0},
        {"-", 0.0},
        {"+", 0.0},
        {"abc", 0.0},
        {"e5", 0.0},
    };
    for (const Row& r : rows) {
        const double got = CDemoPlayer::ParseFloat(r.text);
        // The tolerance is relative, so rows with the value 0 must match exactly.
        EXPECT_NEAR(got, r.value, std::fabs(r.value) * 1e-12) << '"' << r.text << '"';
    }
    // DATA hands the value on as a float: the six recorded digits come back as that float.
    EXPECT_EQ(static_cast<float>(CDemoPlayer::ParseFloat("1.2064")), 1.2064f);
    EXPECT_EQ(static_cast<float>(CDemoPlayer::ParseFloat("-0.379397")), -0.379397f);
    EXPECT_EQ(CDemoPlayer::ParseFloat(nullptr), 0.0);
}

TEST(DemoNumbers, CommandWordsAreLittleEndianWordsOfTheirBytes) {
    // The first letter is the lowest byte: D is 0x44, A 0x41, T 0x54 and A 0x41, which gives
    // 0x41544144.
    EXPECT_EQ(DEMO_WORD_DATA, 0x41544144u);
    EXPECT_EQ(DemoTokenWord("DATAX"), DEMO_WORD_DATA);
    EXPECT_EQ(DemoTokenWord("KEY"), 0x0059454Bu) << "a three-letter word ends in its NUL";
    // The bytes after the NUL count as zero, whatever lies behind the string in memory.
    EXPECT_EQ(DemoTokenWord("K"), 0x0000004Bu);
    EXPECT_EQ(DemoTokenWord(""), 0u);
}

class DemoStep : public demotest::DemoFiles {
protected:
    // Starts playing `text` with the clock origin at `start`.
    void Play(const std::string& text, uint32_t start = 50000) {
        // The tick must be set before the start, because StartPlayback takes it as the origin of
        // the demo's time stamps.
        g_tick = start;
        ASSERT_EQ(m_demo.StartPlayback(Write("demo.txt", text).c_str()), 0) << m_demo.GetErrorText();
        ASSERT_EQ(m_demo.StartTick(), start);
    }
    // One step at `elapsed` milliseconds after the origin; returns what it dispatched.
    Calls StepAt(uint32_t elapsed) {
        // The origin is read anew at each call, so after a REST the elapsed time counts from the
        // restart. The unsigned sum may wrap past 2^32.
        g_tick = m_demo.StartTick() + elapsed;
        m_demo.Step();
        // Take hands over the calls logged since the previous Take, so each step is compared on
        // its own.
        return m_demo.Take();
    }

    CLogDemo m_demo;
};

TEST_F(DemoStep, LinesWaitForTheirTimeAndAllDueLinesGoInOneStep) {
    Play("0001000 KEYD 38\r\n0001005 KEYU 38\r\n0002000 DATA 4 -0.111144\r\n0002000 WMSG 273 40008 0\n");
    EXPECT_EQ(StepAt(0), Calls{});
    EXPECT_EQ(StepAt(999), Calls{});
    EXPECT_EQ(StepAt(1005), (Calls{"KEYD 38", "KEYU 38"}));
    EXPECT_EQ(StepAt(1999), Calls{});
    // The value has passed through a float and is logged with nine digits, hence -0.111143999 for
    // the -0.111144 in the file.
    EXPECT_EQ(StepAt(2000), (Calls{"DATA 4 -0.111143999", "WMSG 273 40008 0"}));
    EXPECT_TRUE(m_demo.IsPlaying());
}

TEST_F(DemoStep, FirstLineDueWhenTheClockHasWrapped) {
    Play("0001000 KEYD 38\n", 0xFFFFFF00u);  // the tick wraps 256 ms after the start
    // The tick is now 743, far below the origin. The unsigned difference is still 999, so the line
    // has to wait; comparing the ticks themselves would go wrong here.
    EXPECT_EQ(StepAt(999), Calls{});
    EXPECT_EQ(StepAt(1000), Calls{"KEYD 38"});
}

TEST_F(DemoStep, RestRestartsTheClock) {
    const char* demo = "0000000 INTR intro.tga\n0005000 REST\n0001000 KEYD 38\n";
    // Also on a clock that moves on while the step runs: the restart takes a later tick
    // than the step's own, and the next line must still wait its full time.
    for (uint32_t step : {0u, 1u}) {
        SCOPED_TRACE(step ? "running clock" : "still clock");
        // The clock stands still while Play runs, since Play expects the origin to equal the start
        // tick exactly.
        demotest::g_tickStep = 0;
        Play(demo);
        demotest::g_tickStep = step;
        EXPECT_EQ(StepAt(0), Calls{"INTR intro.tga"});
        EXPECT_EQ(StepAt(4999), Calls{});
        EXPECT_EQ(StepAt(5000), Calls{"REST"});
        // If the step compared its own earlier tick with the later origin, the unsigned difference
        // would wrap to a huge number and the KEYD line would go out together with REST.
        EXPECT_EQ(StepAt(999), Calls{}) << "counted from the restart";
        EXPECT_EQ(StepAt(1000), Calls{"KEYD 38"});
    }
}

TEST_F(DemoStep, UnknownWordHaltsPlaybackForGood) {
    Play("0000000 RSET\n0000000 KEYD 38\n");
    // 54455352 is RSET with R (0x52) as the lowest byte. The KEYD line behind it is due as well
    // but stays blocked.
    EXPECT_EQ(StepAt(0), Calls{"OTHER 54455352"});
    EXPECT_EQ(StepAt(100), Calls{"OTHER 54455352"}) << "offered again, from its first token";
    EXPECT_EQ(StepAt(1000000), Calls{"OTHER 54455352"});
    EXPECT_TRUE(m_demo.IsPlaying());
}

TEST_F(DemoStep, HandlerThatStopsPlaybackEndsTheStep) {
    Play("0000000 WMSG 273 40012 0\n0000000 KEYD 38\n");
    // The KEYD line is due at the same time, so its absence shows that the step checks for a stop
    // between two lines.
    EXPECT_EQ(StepAt(0), Calls{"WMSG 273 40012 0"});
    EXPECT_FALSE(m_demo.IsPlaying());
    EXPECT_EQ(StepAt(10), Calls{});
}

// The demo played is the file as it was at the start: lines added meanwhile (a recording of
// the same file) are never played, and once the last line is consumed the playback has
// ended: the file stays open until the owner stops it, and nothing more is dispatched.
TEST_F(DemoStep, PlaysTheFileAsItWasAtTheStartAndEndsAfterItsLastLine) {
    const std::string path = Write("demo.txt", "0000000 KEYD 38\r\n0001000 KEYU 38\r\n");
    ASSERT_EQ(m_demo.StartPlayback(path.c_str()), 0);
    EXPECT_EQ(StepAt(0), Calls{"KEYD 38"});
    EXPECT_EQ(m_demo.Outcome(), DEMO_PLAYING) << "a line is still to come";
    Write("demo.txt", "0001000 KEYD 38\r\n0002000 KEYD 40\r\n", "ab");
    EXPECT_EQ(StepAt(1000), Calls{"KEYU 38"}) << "the appended KEYD 38 is not played";
    EXPECT_EQ(m_demo.Outcome(), DEMO_ENDED);
    EXPECT_TRUE(m_demo.IsPlaying());
    EXPECT_EQ(StepAt(5000), Calls{});
    m_demo.StopPlayback();
    EXPECT_FALSE(m_demo.IsPlaying());
    // A new start reads the file as it is by then, and plays again.
    ASSERT_EQ(m_demo.StartPlayback(path.c_str()), 0);
    EXPECT_EQ(m_demo.Outcome(), DEMO_PLAYING);
    EXPECT_EQ(StepAt(2000), (Calls{"KEYD 38", "KEYU 38", "KEYD 38", "KEYD 40"}));
    EXPECT_EQ(m_demo.Outcome(), DEMO_ENDED);
    // An empty demo has ended at its first step.
    Play("");
    EXPECT_EQ(StepAt(0), Calls{});
    EXPECT_EQ(m_demo.Outcome(), DEMO_ENDED);
}

// A DATA line whose camera value is not a finite number of sensible size never reaches the
// camera: the playback stops at it, and the text names the file, the line and the value.
TEST_F(DemoStep, DataLineWithAnAbsurdCameraValueIsRefusedWithItsLine) {
    struct Row {
        const char* name;
        const char* line;
        const char* reason;
    };
    const Row rows[] = {
        {"beyond the float range", "0002000 DATA 2 1e39", "camera value 2 is not a finite number"},
        {"far outside the field", "0002000 DATA 4 -2e5", "camera value 4 is beyond +-10000"},
        {"an angle beyond the limit", "0002000 DATA 0 10001", "camera value 0 is beyond +-10000"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Play(std::string("0000000 DATA 3 4.9\r\n\r\n") + r.line + "\r\n0002000 KEYD 38\r\n");
        EXPECT_EQ(StepAt(2000), Calls{"DATA 3 4.9000001"}) << "nothing from the refused line, nor after it";
        EXPECT_EQ(m_demo.Outcome(), DEMO_REFUSED);
        ASSERT_NE(m_demo.GetErrorText(), nullptr);
        const std::string text = m_demo.GetErrorText();
        EXPECT_NE(text.find(Path("demo.txt") + " line 3 (" + r.line + ")"), std::string::npos) << text;
        EXPECT_NE(text.find(r.reason), std::string::npos) << text;
        EXPECT_EQ(StepAt(9000), Calls{});
        EXPECT_TRUE(m_demo.IsPlaying());
    }
    // Values at the limit, and indices that set nothing, are played.
    Play("0 DATA 2 10000\n0 DATA 0 -10000\n0 DATA 7 1e39\n");
    EXPECT_EQ(StepAt(0), (Calls{"DATA 2 10000", "DATA 0 -10000", "DATA 7 inf"}));
    EXPECT_EQ(m_demo.Outcome(), DEMO_ENDED);
}

TEST_F(DemoStep, StartingAgainDropsThePendingLine) {
    Play("0009000 KEYD 37\n");
    // This step reads the KEYD 37 line and holds it until 9000. Left in place by the next start,
    // it would keep KEYD 38 from going out at 0.
    EXPECT_EQ(StepAt(0), Calls{});
    Play("0000000 KEYD 38\n");
    EXPECT_EQ(StepAt(0), Calls{"KEYD 38"});
}

// Lines outside what the recorder writes: every row is played to its end in one step.
TEST_F(DemoStep, DamagedAndHandWrittenLines) {
    // The text is a std::string so that a row can hold a NUL byte.
    struct Row {
        const char* name;
        std::string text;
        Calls calls;
    };
    // At 600 characters the blank line is longer than one 511-character piece, so it arrives in
    // two.
    const std::string longBlank(600, ' ');
    // An unknown word ends its row, as playback halts there. In the tab row the first token is
    // "0\tKEYD", so "38" becomes the command word: 0x33 and 0x38 give 00003833. In the NUL row the
    // line ends after "KE", and the KEYD 37 line is not reached.
    const std::vector<Row> rows = {
        {"empty and blank lines", "\n  \r\n\r\n" + longBlank + "\n0000000 KEYD 38", {"KEYD 38"}},
        {"time stamp alone", "0000010\n0000020 \r\n0000030 KEYD 38\n", {"KEYD 38"}},
        {"DATA without arguments", "0 DATA\n0 DATA 3\n", {"DATA 0 0", "DATA 3 0"}},
        {"WMSG short of arguments", "0 WMSG 273\n", {"WMSG 273 0 0"}},
        {"KEYD and KEYU without key", "0 KEYD\n0 KEYU\n", {"KEYD 0", "KEYU 0"}},
        {"INTR without path", "0 INTR\n0 INTR a.tga b\n", {"INTR (none)", "INTR a.tga"}},
        {"longer word starting with DATA", "0 DATAX 2 3.5\n", {"DATA 2 3.5"}},
        {"three-letter word", "0 KEY 38\n", {"OTHER 0059454b"}},
        {"tab is part of a token", "0\tKEYD 38\n", {"OTHER 00003833"}},
        {"LF only and extra spaces", "0   KEYD   39  \n0 KEYU 39", {"KEYD 39", "KEYU 39"}},
        {"bad time stamp reads as 0", "x1 KEYD 40\n", {"KEYD 40"}},
        {"decreasing time stamps", "0000900 KEYD 1\n0000500 KEYD 2\n", {"KEYD 1", "KEYD 2"}},
        {"NUL inside a line", std::string("0 KE\0YD 38\n0 KEYD 37\n", 21), {"OTHER 0000454b"}},
        // 505 spaces and "000000" fill the first 511-character piece: a time stamp alone.
        {"line longer than 511 characters", std::string(505, ' ') + "0000000 KEYD 38\n", {"KEYD 38"}},
        // The first piece ends inside "34"; the "4" left over is a time stamp alone.
        {"piece boundary inside a token", "0 WMSG 1 2 " + std::string(499, ' ') + "34\n", {"WMSG 1 2 3"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Play(r.text);
        // The highest time stamp in the rows is 900, so at 1000 every line is due.
        EXPECT_EQ(StepAt(1000), r.calls);
        EXPECT_TRUE(m_demo.IsPlaying());
    }
}

TEST_F(DemoStep, FailedStartSaysWhichFile) {
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // plain open would hang the test.
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {Path("missing.txt"), m_dir, fifo};
    for (const std::string& path : paths) {
        // A playback is running when the bad path is tried. The failed start must end it, and its
        // KEYD line must not turn up in the step below.
        Play("0 KEYD 38\n");
        EXPECT_EQ(m_demo.StartPlayback(path.c_str()), 1) << path;
        EXPECT_FALSE(m_demo.IsPlaying());
        ASSERT_NE(m_demo.GetErrorText(), nullptr);
        EXPECT_EQ(std::string(m_demo.GetErrorText()), path + " <- failed to open for reading");
        EXPECT_EQ(StepAt(0), Calls{});
    }
}

// The base player posts keys into the platform queue and consumes every other line.
TEST_F(DemoStep, BaseHandlersPostKeysAndIgnoreTheRest) {
    PlClearQueue();
    PlWindow window = PlCreateMessageWindow(PlDefWindowProc);
    // The player names no window for its keys; they arrive at the one that has the focus.
    PlSetFocus(window);
    CDemoPlayer demo;
    g_tick = 0;
    ASSERT_EQ(
        demo.StartPlayback(Write("demo.txt", "0 DATA 0 1\n0 WMSG 16 0 0\n0 INTR x\n0 KEYD 38\n0 KEYU 38\n").c_str()),
        0);
    demo.Step();
    PlMessage m;
    ASSERT_TRUE(PlPeekMessage(&m));
    EXPECT_EQ(m.window, window);
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, 38u);
    EXPECT_FALSE(static_cast<uint32_t>(m.lParam) & KEY_LPARAM_EXTENDED) << "a press carries no flags";
    ASSERT_TRUE(PlPeekMessage(&m));
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_EQ(m.wParam, 38u);
    EXPECT_TRUE(static_cast<uint32_t>(m.lParam) & KEY_LPARAM_EXTENDED) << "a release is marked extended";
    // The press and the release were the whole queue: the DATA, WMSG and INTR lines posted
    // nothing, not even message 16.
    EXPECT_FALSE(PlPeekMessage(&m));
    EXPECT_FALSE(PlIsKeyDown(38));
    EXPECT_TRUE(demo.IsPlaying());
    PlDestroyWindow(window);
}

// Stopping a playback releases what it holds: every key it pressed and has not released,
// keypad digits and keys out of the recorder's set included, and nothing else.
TEST_F(DemoStep, ReleaseHeldKeysReleasesWhatThePlaybackStillHolds) {
    PlClearQueue();
    PlWindow window = PlCreateMessageWindow(PlDefWindowProc);
    PlSetFocus(window);
    CDemoPlayer demo;
    g_tick = 0;
    // Keys 98, 38 and 65 go down and 38 comes up again. Codes 300 and -4 lie outside the 0 to 255
    // of virtual keys, and 101 is released without a press, so 65 and 98 remain held.
    ASSERT_EQ(demo.StartPlayback(Write("demo.txt",
                                       "0 KEYD 98\n0 KEYD 38\n0 KEYD 65\n0 KEYU 38\n0 KEYD 300\n"
                                       "0 KEYD -4\n0 KEYU 101\n")
                                     .c_str()),
              0);
    demo.Step();
    PlMessage m;
    // The playback's own messages are drained first, so that what is read after the stop can come
    // only from the release.
    while (PlPeekMessage(&m)) {
    }
    EXPECT_TRUE(PlIsKeyDown(98));
    EXPECT_TRUE(PlIsKeyDown(65));
    EXPECT_FALSE(PlIsKeyDown(38));
    EXPECT_TRUE(demo.IsKeyHeldByPlayback(98));
    EXPECT_FALSE(demo.IsKeyHeldByPlayback(38)) << "released by the demo itself";
    demo.StopPlayback();
    demo.ReleaseHeldKeys();
    std::vector<uint32_t> released;
    while (PlPeekMessage(&m)) {
        EXPECT_EQ(m.message, WM_KEYUP);
        released.push_back(static_cast<uint32_t>(m.wParam));
    }
    // The releases come in ascending key code, not in the order of the presses, where 98 was
    // first. Codes 300 and -4 leave no trace.
    EXPECT_EQ(released, (std::vector<uint32_t>{65, 98}));
    EXPECT_FALSE(PlIsKeyDown(98)) << "the keypad digit no longer moves the camera";
    EXPECT_FALSE(PlIsKeyDown(65));
    // The first call also clears the record of held keys, so this one finds nothing to post.
    demo.ReleaseHeldKeys();
    EXPECT_FALSE(PlPeekMessage(&m)) << "nothing is released twice";
    PlDestroyWindow(window);
}

}  // namespace
