// A playback through the application on a real window: the keys it held released when it
// stops, the intro and REST, Play while recording, the end after the demo's last line, a
// refused camera line and the time a message box stays open.
#include "app/my_app.h"

#include "platform/dialogs.h"
#include "platform/time.h"
#include "resources/resource_ids.h"
#include "tests/app/app_test_support.h"
#include "tests/app/scripted_app.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using apptest::Answer;
using apptest::Box;
using apptest::CScriptedApp;
using apptest::ReadFile;
using apptest::RunScript;
using apptest::Tick;
using apptest::WriteFile;

// Stopping a playback leaves no key down that the playback pressed: a keypad digit would
// otherwise keep the camera moving.
TEST(Commands, StoppingAPlaybackReleasesEveryKeyItHeld) {
    PlSetTickSource(apptest::FakeTick);
    RunScript([](CScriptedApp& app) {
        WriteFile("demo.txt", "0000000 KEYD 98\r\n0000000 KEYD 105\r\n0000000 KEYD 37\r\n0000000 KEYU 105\r\n");
        PlSetFocus(app.m_window);
        app.Command(ID_DEMO_PLAY);
        Tick() += 10;
        app.m_demo.Step();
        app.Drain();
        EXPECT_TRUE(PlIsKeyDown(VK_NUMPAD2));
        EXPECT_TRUE(PlIsKeyDown(VK_LEFT));
        const Vec3 before = app.m_position;
        app.Command(ID_DEMO_PLAY);
        app.Drain();
        EXPECT_FALSE(PlIsKeyDown(VK_NUMPAD2));
        EXPECT_FALSE(PlIsKeyDown(VK_LEFT));
        app.m_frameMs = 100.0f;
        app.MoveByKeys();
        EXPECT_EQ(app.m_position.x, before.x);
        EXPECT_EQ(app.m_position.y, before.y);
        EXPECT_EQ(app.m_position.z, before.z);
    });
    PlSetTickSource(nullptr);
}

// REST through the application's own player: the intro goes and the clock restarts at the
// REST line, so the next line counts from it.
TEST(Commands, PlayedIntroAndRestShowHideAndRestartTheClock) {
    PlSetTickSource(apptest::FakeTick);
    RunScript([](CScriptedApp& app) {
        WriteFile("demo.txt", "0000000 INTR no-such-picture.tga\r\n0001000 REST\r\n0000500 WMSG 273 40008 0\r\n");
        const uint32_t start = Tick();
        app.Command(ID_DEMO_PLAY);
        app.m_demo.Step();
        EXPECT_TRUE(app.m_introShown);
        EXPECT_EQ(app.m_introTexture, 0u) << "no picture: the frame shows the notice";
        Tick() = start + 1000;
        app.m_demo.Step();
        EXPECT_FALSE(app.m_introShown);
        EXPECT_FALSE(app.m_wireframe) << "500 ms after the REST, not after the start";
        Tick() = start + 1499;
        app.m_demo.Step();
        EXPECT_FALSE(app.m_wireframe);
        Tick() = start + 1500;
        app.m_demo.Step();
        EXPECT_TRUE(app.m_wireframe);
        app.Command(ID_DEMO_PLAY);
    });
    PlSetTickSource(nullptr);
}

// Play while recording plays demo.txt as it was when Play was given: the replayed keys are
// recorded again (the recording goes on), but never read back, and the playback ends
// after the last line it had.
TEST(Commands, PlayDuringRecordPlaysTheDemoOnceAndEnds) {
    PlSetTickSource(apptest::FakeTick);
    RunScript([](CScriptedApp& app) {
        const uint32_t start = Tick();
        PlSetFocus(app.m_window);
        app.Command(ID_DEMO_RECORD);
        Tick() = start + 100;
        PlSendMessage(app.m_window, WM_KEYDOWN, VK_UP, 0);
        Tick() = start + 200;
        PlSendMessage(app.m_window, WM_KEYUP, VK_UP, 0);
        const std::string recorded = ReadFile("demo.txt");
        const uint32_t played = Tick();
        app.Command(ID_DEMO_PLAY);
        ASSERT_TRUE(app.m_demo.IsPlaying());
        std::string after;
        for (int pass = 0; pass < 40; ++pass) {
            Tick() = played + 100 + 20 * static_cast<uint32_t>(pass);
            app.OnePass();
            if (pass == 20) after = ReadFile("demo.txt");
        }
        EXPECT_FALSE(app.m_demo.IsPlaying()) << "ended after the last line it had";
        EXPECT_FALSE(app.Checked(ID_DEMO_PLAY));
        EXPECT_TRUE(app.m_demo.IsRecording()) << "the recording goes on";
        const std::string now = ReadFile("demo.txt");
        EXPECT_EQ(now, after) << "nothing replayed after the end";
        ASSERT_EQ(now.compare(0, recorded.size(), recorded), 0);
        const std::string added = now.substr(recorded.size());
        size_t keyDowns = 0;
        for (size_t at = 0; (at = added.find("KEYD 38", at)) != std::string::npos; ++at) ++keyDowns;
        EXPECT_EQ(keyDowns, 1u) << "the one replayed press, recorded once:\n" << added;
        app.Command(ID_DEMO_RECORD);
    });
    PlSetTickSource(nullptr);
}

// A playback that passes its demo's last line ends the run as Play does: Play unchecked, the
// keys released, and the results file closed at the next statistics update. A demo whose
// last line closes the program ends with the program instead.
TEST(Commands, PlaybackEndsAfterTheDemosLastLine) {
    PlSetTickSource(apptest::FakeTick);
    RunScript([](CScriptedApp& app) {
        WriteFile("demo.txt", "0000000 KEYD 38\r\n0001500 KEYU 200\r\n");
        PlSetFocus(app.m_window);
        const uint32_t start = Tick();
        app.Command(ID_DEMO_PLAY);
        Tick() = start + 1000;
        app.OnePass();
        app.OnFrame();
        EXPECT_NE(app.m_results.file, nullptr) << "the run's results are open";
        EXPECT_TRUE(PlIsKeyDown(VK_UP));
        Tick() = start + 1499;
        app.OnePass();
        EXPECT_TRUE(app.Checked(ID_DEMO_PLAY)) << "a line is still to come";
        Tick() = start + 1500;
        app.OnePass();
        EXPECT_FALSE(app.m_demo.IsPlaying());
        EXPECT_FALSE(app.Checked(ID_DEMO_PLAY));
        app.Drain();
        EXPECT_FALSE(PlIsKeyDown(VK_UP)) << "the key the demo held is released";
        Tick() = start + 2600;
        app.OnFrame();
        EXPECT_EQ(app.m_results.file, nullptr) << "closed at the next statistics update";
        const size_t lines = ReadFile("results.txt").size();
        EXPECT_GT(lines, 0u);
        Tick() = start + 3700;
        app.OnFrame();
        EXPECT_EQ(ReadFile("results.txt").size(), lines) << "no more results after the end";
    });
    RunScript([](CScriptedApp& app) {
        WriteFile("demo.txt", "0000000 KEYD 38\r\n0000100 WMSG 16 0 0\r\n");
        const uint32_t start = Tick();
        app.Command(ID_DEMO_PLAY);
        Tick() = start + 100;
        app.OnePass();  // the close request ends this pass's queue
        EXPECT_TRUE(app.m_demo.IsPlaying()) << "the program ends with its playback";
        EXPECT_TRUE(app.Checked(ID_DEMO_PLAY));
        app.Command(ID_DEMO_PLAY);
    });
    PlSetTickSource(nullptr);
}

// A DATA line that would put the camera at infinity (or absurdly far) is refused: the
// playback stops there, a message box and the console name the line, and the camera keeps
// the values it had.
TEST(Commands, PlaybackRefusesANonFiniteCameraAndSaysWhichLine) {
    PlSetTickSource(apptest::FakeTick);
    Box box;
    PlSetMessageBoxResponder(Answer, &box);
    RunScript([](CScriptedApp& app) {
        WriteFile("demo.txt", "0000000 DATA 2 1.5\r\n0000100 DATA 2 1e39\r\n0000100 DATA 3 2.5\r\n");
        const uint32_t start = Tick();
        app.Command(ID_DEMO_PLAY);
        Tick() = start + 100;
        app.OnePass();
        EXPECT_FALSE(app.m_demo.IsPlaying());
        EXPECT_FALSE(app.Checked(ID_DEMO_PLAY));
        EXPECT_EQ(app.m_position.x, 1.5f);
        EXPECT_EQ(app.m_position.y, APP_START_POSITION.y) << "nothing after the refused line";
    });
    PlSetMessageBoxResponder(nullptr, nullptr);
    EXPECT_EQ(box.calls, 1);
    EXPECT_NE(box.text.find("demo.txt line 2 (0000100 DATA 2 1e39)"), std::string::npos) << box.text;
    PlSetTickSource(nullptr);
}

// The time a message box stays open during a playback is left out: of the statistics
// interval, of the pass time and of the demo's clock (the next line keeps its distance).
int AnswerAfterFiveSeconds(const char*, const char*, uint32_t, void* context) {
    ++*static_cast<int*>(context);
    Tick() += 5000;
    return PL_IDOK;
}

TEST(Commands, TimeAMessageBoxIsOpenIsLeftOutOfThePlayback) {
    PlSetTickSource(apptest::FakeTick);
    int boxes = 0;
    PlSetMessageBoxResponder(AnswerAfterFiveSeconds, &boxes);
    RunScript([](CScriptedApp& app) {
        WriteFile("demo.txt", "0000000 DATA 0 0.5\r\n0000500 WMSG 273 40008 0\r\n");
        const uint32_t start = Tick();
        app.Command(ID_DEMO_PLAY);
        Tick() = start + 20;
        app.OnePass();
        const uint32_t lastFps = app.m_lastFpsTick, curTick = app.m_curTick;
        app.Command(ID_DEMO_RECORD);  // refused with a box that stays open 5 s
        EXPECT_EQ(app.m_lastFpsTick, lastFps + 5000);
        EXPECT_EQ(app.m_curTick, curTick + 5000);
        Tick() = start + 5020 + 470;
        app.OnePass();
        EXPECT_LT(app.m_frameMs, 1000.0f) << "the pass time leaves the box out";
        EXPECT_FALSE(app.m_wireframe) << "the line 500 ms on waits its 500 ms of playback";
        Tick() = start + 5020 + 480;
        app.OnePass();
        EXPECT_TRUE(app.m_wireframe);
    });
    PlSetMessageBoxResponder(nullptr, nullptr);
    EXPECT_EQ(boxes, 1);
    PlSetTickSource(nullptr);
}

}  // namespace
