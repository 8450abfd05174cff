// The recorder: the exact bytes of a recording, its time stamps, and a recording played back.
#include "demo/demo_player.h"

#include "tests/demo/demo_test_util.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

namespace {

using demotest::Calls;
using demotest::CLogDemo;
using demotest::g_tick;

// Drives a real CDemoPlayer against the hand-moved g_tick and compares the text file it writes
// byte for byte. Stamps are tick differences, so a test sets g_tick before StartRecording and
// again before a Record call that should carry a later time. The base fixture supplies a scratch
// directory and installs the fake clock, which stands still between assignments. The last test
// feeds a recording to CLogDemo, which logs what Step hands out.
class DemoRecorder : public demotest::DemoFiles {};

// The start camera, the up arrow pressed and released, and wireframe toggled.
void RecordExample(CDemoPlayer& demo, const std::string& path, uint32_t start) {
    // Set before StartRecording, because the stamps count from the tick read there; the same bytes
    // result whatever start is.
    g_tick = start;
    demo.StartRecording(path.c_str());
    demo.RecordData(0, 1.2063959f);
    demo.RecordData(1, -0.3793969f);
    demo.RecordData(2, 4.754331f);
    demo.RecordData(3, 4.910934f);
    demo.RecordData(4, -0.1111437f);
    g_tick = start + 1532;
    demo.RecordKeyDown(38);
    g_tick = start + 2210;
    demo.RecordKeyUp(38);
    g_tick = start + 4210;
    demo.RecordWindowMessage(273, 40008, 0);
    demo.StopRecording();
}

// The five DATA lines share stamp 0 because the clock stands still while they are recorded. Floats
// keep six significant digits, so 1.2063959 becomes 1.2064.
const char EXAMPLE[] =
    "0000000 DATA 0 1.2064\r\n"
    "0000000 DATA 1 -0.379397\r\n"
    "0000000 DATA 2 4.75433\r\n"
    "0000000 DATA 3 4.91093\r\n"
    "0000000 DATA 4 -0.111144\r\n"
    "0001532 KEYD 38\r\n"
    "0002210 KEYU 38\r\n"
    "0004210 WMSG 273 40008 0\r\n";

TEST_F(DemoRecorder, ExampleRecordingBytes) {
    CDemoPlayer demo;
    const std::string path = Path("demo.txt");
    // Path only builds the name and notes it for removal, so a file found here could only come
    // from the player.
    demo.RecordKeyDown(37);  // not recording: nothing, and no file
    EXPECT_EQ(Read(path), "(missing)");
    RecordExample(demo, path, 123456);
    EXPECT_FALSE(demo.IsRecording());
    demo.RecordKeyUp(37);  // after the stop: nothing
    EXPECT_EQ(Read(path), EXAMPLE);
}

TEST_F(DemoRecorder, TimeStamps) {
    struct Row {
        uint32_t start, at;
        const char* line;
    };
    // A stamp is at minus start, padded to at least seven digits. 10001000 - 1000 = 10000000 needs
    // eight and is not cut. The subtraction is unsigned, so 0x10 - 0xFFFFFFF0 gives 32 across the
    // wrap.
    const Row rows[] = {
        {1000, 1000, "0000000 KEYD 38\r\n"},
        {1000, 10000999, "9999999 KEYD 38\r\n"},
        {1000, 10001000, "10000000 KEYD 38\r\n"},
        {0xFFFFFFF0u, 0x10u, "0000032 KEYD 38\r\n"},  // the tick wrapped
    };
    for (const Row& r : rows) {
        CDemoPlayer demo;
        // The rows share one file name, so a match with a single line also shows that
        // StartRecording discards the previous content.
        const std::string path = Path("stamp.txt");
        g_tick = r.start;
        demo.StartRecording(path.c_str());
        g_tick = r.at;
        demo.RecordKeyDown(38);
        demo.StopRecording();
        EXPECT_EQ(Read(path), r.line);
    }
}

TEST_F(DemoRecorder, PlaybackStartedDuringRecordingResetsTheSharedClock) {
    CDemoPlayer demo;
    const std::string path = Path("rec.txt");
    g_tick = 1000;
    demo.StartRecording(path.c_str());
    g_tick = 5000;
    // An empty demo is enough: starting it moves the start tick from 1000 to 5000, so the key at
    // 5250 is stamped 250 and not 4250.
    ASSERT_EQ(demo.StartPlayback(Write("demo.txt", "").c_str()), 0);
    g_tick = 5250;
    demo.RecordKeyDown(39);
    demo.StopRecording();
    EXPECT_EQ(Read(path), "0000250 KEYD 39\r\n");
}

TEST_F(DemoRecorder, FailedStartSaysWhyRecordsNothingAndTheNextStartTriesAgain) {
    CDemoPlayer demo;
    // Built without Path, since nothing is created that TearDown would have to remove.
    const std::string missing = m_dir + "/no/such/dir/demo.txt";
    EXPECT_EQ(demo.StartRecording(missing.c_str()), 1);
    EXPECT_FALSE(demo.IsRecording());
    ASSERT_NE(demo.GetRecordError(), nullptr);
    EXPECT_EQ(std::string(demo.GetRecordError()), missing + " <- cannot record: No such file or directory");
    EXPECT_EQ(demo.RecordKeyDown(38), 0) << "nothing is recorded, and that is no failure";
    const std::string folder = Path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(demo.StartRecording(folder.c_str()), 1) << "a directory named like the demo";
    EXPECT_EQ(std::string(demo.GetRecordError()), folder + " <- cannot record: Is a directory");
    rmdir(folder.c_str());
    const std::string path = Path("demo.txt");
    // The same player is used again after two failed starts, so neither may leave state behind
    // that blocks this one.
    EXPECT_EQ(demo.StartRecording(path.c_str()), 0);
    EXPECT_TRUE(demo.IsRecording());
    demo.RecordKeyDown(40);
    demo.StopRecording();
    EXPECT_EQ(Read(path), "0000000 KEYD 40\r\n");
}

// A full disk: the failed write stops the recording and says so, and each later call does
// nothing.
TEST_F(DemoRecorder, WriteThatFailsStopsTheRecordingAndSaysSo) {
    CDemoPlayer demo;
    // On Linux this device opens normally and fails writes with ENOSPC, so the start succeeds and
    // the first record call reports the error. The line must therefore reach the file within that
    // call instead of waiting in a buffer.
    ASSERT_EQ(demo.StartRecording("/dev/full"), 0);
    EXPECT_EQ(demo.RecordData(0, 1.0f), 1);
    EXPECT_FALSE(demo.IsRecording());
    ASSERT_NE(demo.GetRecordError(), nullptr);
    EXPECT_EQ(std::string(demo.GetRecordError()),
              "/dev/full <- the recording stopped: cannot write: No space left on device");
    // Returns 0 because the recording has already stopped; the failure is reported once, by the
    // call that hit it.
    EXPECT_EQ(demo.RecordKeyDown(37), 0);
}

// A write cut short by the file-size limit (as by a disk that fills in the middle of a line):
// the file keeps its whole lines only, so its playback holds no half-written KEYU.
TEST_F(DemoRecorder, CutWriteLeavesOnlyWholeLines) {
    const std::string path = Path("demo.txt");
    CDemoPlayer demo;
    ASSERT_EQ(demo.StartRecording(path.c_str()), 0);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write over the limit fail with an
    // error the recorder can handle, so this must come before the limit is lowered.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 40;  // two lines of 17 bytes fit, the third is cut after 6
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are kept and checked later, because the limit holds for the whole process and an
    // assertion that returned here would leave it lowered.
    const int first = demo.RecordKeyDown(37);
    const int second = demo.RecordKeyUp(37);
    const int third = demo.RecordKeyDown(38);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 1) << "the third line does not fit";
    EXPECT_FALSE(demo.IsRecording());
    // The 6 bytes of the third line that fitted are gone again: 2 * 17 = 34 bytes remain of the 40
    // allowed.
    EXPECT_EQ(Read(path), "0000000 KEYD 37\r\n0000000 KEYU 37\r\n");
}

TEST_F(DemoRecorder, RecordingPlaysBackAtItsTimes) {
    const std::string path = Path("demo.txt");
    {
        CDemoPlayer recorder;
        RecordExample(recorder, path, 777);
    }
    CLogDemo player;
    g_tick = 9000;
    // Recorded from tick 777 and played from 9000: lines fall due relative to the playback's own
    // start.
    ASSERT_EQ(player.StartPlayback(path.c_str()), 0);
    player.Step();
    const Calls camera = player.Take();
    ASSERT_EQ(camera.size(), 5u);
    EXPECT_EQ(camera[0], "DATA 0 1.20640004") << "the recorded six digits, as a float";
    // One tick before the KEYD stamped 1532, so nothing may be handed out yet.
    g_tick = 9000 + 1531;
    player.Step();
    EXPECT_EQ(player.Take(), Calls{});
    // The clock jumps past 1532 straight to 2210, and a single Step delivers both overdue lines in
    // file order.
    g_tick = 9000 + 2210;
    player.Step();
    EXPECT_EQ(player.Take(), (Calls{"KEYD 38", "KEYU 38"}));
    g_tick = 9000 + 4210;
    player.Step();
    EXPECT_EQ(player.Take(), Calls{"WMSG 273 40008 0"});
}

}  // namespace
