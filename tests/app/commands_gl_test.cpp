// The menu commands of the application on a real window: the render switches and their
// check marks, the accelerator step, Record and Play, Objects, and the control panel (the
// course of a playback is in playback_gl_test.cpp).
#include "app/my_app.h"

#include "panel/panel.h"
#include "panel/value_dialog.h"
#include "platform/dialog_template.h"
#include "platform/dialogs.h"
#include "platform/menu.h"
#include "platform/time.h"
#include "resources/resource_ids.h"
#include "tests/app/app_test_support.h"
#include "tests/app/scripted_app.h"
#include "view/camera.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using apptest::Answer;
using apptest::Box;
using apptest::CScriptedApp;
using apptest::PROGRAM;
using apptest::ReadFile;
using apptest::RunScript;
using apptest::ScratchFolder;
using apptest::Tick;
using apptest::WriteFile;

TEST(Commands, SwitchesToggleTheirFlagsAndTheCheckMarksFollow) {
    RunScript([](CScriptedApp& app) {
        EXPECT_FALSE(app.Checked(ID_RENDER_WIREFRAME));
        EXPECT_TRUE(app.Checked(ID_RENDER_GEOMORPHING));
        EXPECT_TRUE(app.Checked(ID_RENDER_LIGHT));
        EXPECT_FALSE(app.Checked(ID_RENDER_UI));
        EXPECT_FALSE(app.Checked(ID_RENDER_CULL));
        EXPECT_FALSE(app.m_cullOffscreen) << "every tank is drawn at start";
        EXPECT_FALSE(PlIsWindowVisible(app.m_panel)) << "the panel is hidden at start";

        // A row gives the command and the whole state expected after it. The rows build on each
        // other: wireframe, set by the first, stays true until "W again", so a row cannot be moved
        // or dropped alone.
        struct Step {
            const char* what;
            WParam wParam;
            bool wireframe, geomorphing;
            int lightOffset;
            bool panel;
            bool cull;
        };
        // The geomorphing row carries 1 in the high word, as an accelerator does, and must still
        // be recognised by its low word. Command 40099 must leave all five values as the row
        // before left them.
        const Step steps[] = {
            {"W", ID_RENDER_WIREFRAME, true, true, 0, false, false},
            {"G, from an accelerator (high word set)", ID_RENDER_GEOMORPHING | (1u << 16), true, false, 0, false,
             false},
            {"L: unlit", ID_RENDER_LIGHT, true, false, 2, false, false},
            {"L again: lit", ID_RENDER_LIGHT, true, false, 0, false, false},
            {"U", ID_RENDER_UI, true, false, 0, true, false},
            {"cull", ID_RENDER_CULL, true, false, 0, true, true},
            {"a command nobody names", 40099, true, false, 0, true, true},
            {"W again", ID_RENDER_WIREFRAME, false, false, 0, true, true},
            {"U again", ID_RENDER_UI, false, false, 0, false, true},
            {"cull again", ID_RENDER_CULL, false, false, 0, false, false},
        };
        for (const Step& s : steps) {
            // The menu mark, the member and the panel's visibility are compared after each
            // command, so a flag that changes without its mark is caught at the row that did it.
            PlSendMessage(app.m_window, WM_COMMAND, s.wParam, 0);
            EXPECT_EQ(app.m_wireframe, s.wireframe) << s.what;
            EXPECT_EQ(app.m_geomorphing, s.geomorphing) << s.what;
            EXPECT_EQ(app.m_lightOffset, s.lightOffset) << s.what;
            EXPECT_EQ(app.m_showPanel, s.panel) << s.what;
            EXPECT_EQ(app.m_cullOffscreen, s.cull) << s.what;
            EXPECT_EQ(app.Checked(ID_RENDER_CULL), s.cull) << s.what;
            EXPECT_EQ(app.Checked(ID_RENDER_WIREFRAME), s.wireframe) << s.what;
            EXPECT_EQ(app.Checked(ID_RENDER_GEOMORPHING), s.geomorphing) << s.what;
            // The light mark runs opposite to the number: offset 0 is lit and checked, offset 2 is
            // unlit and unchecked.
            EXPECT_EQ(app.Checked(ID_RENDER_LIGHT), s.lightOffset == 0) << s.what;
            EXPECT_EQ(app.Checked(ID_RENDER_UI), s.panel) << s.what;
            EXPECT_EQ(PlIsWindowVisible(app.m_panel), s.panel) << s.what;
        }
    });
}

TEST(Commands, LetterKeysOnTheRenderWindowRunTheirCommandsInTheLoop) {
    RunScript([](CScriptedApp& app) {
        PlSetFocus(app.m_window);
        // The key is posted because accelerators are looked up as the loop takes messages from the
        // queue. A sent key would go straight to the window procedure and pass them by.
        PlPostMessage(app.m_window, WM_KEYDOWN, 'W', 0);
        app.OnePass();
        EXPECT_TRUE(app.m_wireframe);
        EXPECT_TRUE(app.Checked(ID_RENDER_WIREFRAME));
        PlPostMessage(app.m_window, WM_KEYDOWN, 'L', 0);
        app.OnePass();
        EXPECT_EQ(app.m_lightOffset, 2);
        PlPostMessage(app.m_window, WM_KEYDOWN, 'Q', 0);  // not in the table
        app.OnePass();
        EXPECT_TRUE(app.m_wireframe);
        EXPECT_EQ(app.m_lightOffset, 2);
    });
}

TEST(Commands, RecordWritesTheStartCameraThenKeysAndSwitchesAsTheyHappen) {
    // The clock now moves only when the script writes to Tick(), which makes the times in the
    // recording exact.
    PlSetTickSource(apptest::FakeTick);
    RunScript([](CScriptedApp& app) {
        // Recorded times count from the moment Record was given, so later ticks are set relative
        // to this one.
        const uint32_t start = Tick();
        app.Command(ID_DEMO_RECORD);
        EXPECT_TRUE(app.Checked(ID_DEMO_RECORD));
        // 1532 ms after the start becomes the stamp 0001532, padded to seven digits.
        Tick() = start + 1532;
        PlSendMessage(app.m_window, WM_KEYDOWN, VK_UP, 0);
        Tick() = start + 2210;
        PlSendMessage(app.m_window, WM_KEYUP, VK_UP, 0);
        PlSendMessage(app.m_window, WM_KEYDOWN, 'A', 0);  // not a recorded key
        Tick() = start + 4210;
        app.Command(ID_RENDER_WIREFRAME);
        Tick() = start + 4300;
        app.Command(ID_RENDER_CULL);
        // The second Record command ends the recording and is not itself written: the last line
        // expected is the cull switch at 4300.
        app.Command(ID_DEMO_RECORD);
        EXPECT_FALSE(app.Checked(ID_DEMO_RECORD));
        // DATA 0 and 1 are the pitch and yaw, 2 to 4 the position, all stamped 0. In the lines
        // after them 38 is VK_UP, and 273 is WM_COMMAND followed by the command number, 40008 for
        // wireframe and 40015 for culling.
        EXPECT_EQ(ReadFile("demo.txt"),
                  "0000000 DATA 0 1.2064\r\n"
                  "0000000 DATA 1 -0.379397\r\n"
                  "0000000 DATA 2 4.75433\r\n"
                  "0000000 DATA 3 4.91093\r\n"
                  "0000000 DATA 4 -0.111144\r\n"
                  "0001532 KEYD 38\r\n"
                  "0002210 KEYU 38\r\n"
                  "0004210 WMSG 273 40008 0\r\n"
                  "0004300 WMSG 273 40015 0\r\n");
    });
    // The tick source is global, so the fake one must not stay for the next test.
    PlSetTickSource(nullptr);
}

TEST(Commands, PlayWithoutADemoShowsThePlayersTextAndStaysOff) {
    Box box;
    PlSetMessageBoxResponder(Answer, &box);
    RunScript([](CScriptedApp& app) {
        app.Command(ID_DEMO_PLAY);
        EXPECT_FALSE(app.m_demo.IsPlaying());
        EXPECT_FALSE(app.Checked(ID_DEMO_PLAY));
    });
    PlSetMessageBoxResponder(nullptr, nullptr);
    // Checked after the application has ended, so a second box during shutdown would count as
    // well.
    EXPECT_EQ(box.calls, 1);
    EXPECT_EQ(box.text, "demo.txt <- failed to open for reading");
    // Only the icon bit is tested, since the type can hold button flags too.
    EXPECT_TRUE(box.type & PL_MB_ICONERROR);
}

TEST(Commands, PlayReplaysKeysAndSwitchesAndStoppingReleasesTheArrows) {
    PlSetTickSource(apptest::FakeTick);
    RunScript([](CScriptedApp& app) {
        // Four moments, 0, 10, 15 and 20 ms, all due in the one step below. The DATA lines end in
        // a bare line feed, so both line endings have to be read.
        WriteFile("demo.txt",
                  "0000000 KEYD 38\r\n0000010 WMSG 273 40008 0\r\n0000015 WMSG 273 40015 0\r\n"
                  "0000020 DATA 0 0.5\n0000020 DATA 1 0.25\n");
        // The figures get values other than zero first, so that the sum of 0 below shows Play
        // clearing them.
        app.m_shownFps = 9.0f;
        app.m_trianglesPerSecond = 9.0f;
        app.m_drawsPerSecond = 9.0f;
        PlSetFocus(app.m_window);
        app.Command(ID_DEMO_PLAY);
        ASSERT_TRUE(app.m_demo.IsPlaying());
        EXPECT_TRUE(app.Checked(ID_DEMO_PLAY));
        EXPECT_EQ(app.m_shownFps + app.m_trianglesPerSecond + app.m_drawsPerSecond, 0.0f);
        // At 20 ms the last lines are exactly due, and a single Step must work through everything
        // up to them in order.
        Tick() += 20;
        app.m_demo.Step();
        EXPECT_TRUE(app.m_wireframe) << "the played command ran within the step";
        EXPECT_TRUE(app.m_cullOffscreen) << "the played cull switch ran within the step";
        EXPECT_TRUE(app.Checked(ID_RENDER_CULL));
        EXPECT_FLOAT_EQ(app.m_pitch, 0.5f);
        EXPECT_FLOAT_EQ(app.m_yaw, 0.25f);
        EXPECT_FALSE(PlIsKeyDown(VK_UP)) << "a played key arrives through the queue";
        app.Drain();
        EXPECT_TRUE(PlIsKeyDown(VK_UP));
        // The same command stops a running playback.
        app.Command(ID_DEMO_PLAY);
        EXPECT_FALSE(app.m_demo.IsPlaying());
        EXPECT_FALSE(app.Checked(ID_DEMO_PLAY));
        // The release of the arrow keys travels through the queue like the played press did, so it
        // shows only after this.
        app.Drain();
        EXPECT_FALSE(PlIsKeyDown(VK_UP)) << "stopping releases the arrow keys";
    });
    PlSetTickSource(nullptr);
}

// One scripted answer to the value dialog: shown receives what the dialog offered, while text and
// button are what the responder types and clicks.
struct ValueAnswer {
    std::string shown;
    const char* text;
    int button;
};
// The offered text is read before it is replaced, since afterwards the edit field would only give
// back the answer. The click comes last because it ends the dialog with whatever the field then
// holds.
void AnswerValue(PlWindow dialog, void* context) {
    ValueAnswer* a = static_cast<ValueAnswer*>(context);
    char text[256];
    PlGetDlgItemText(dialog, VALUE_ID_EDIT, text, sizeof text);
    a->shown = text;
    PlSetDlgItemText(dialog, VALUE_ID_EDIT, a->text);
    PlClickDlgButton(dialog, a->button);
}

TEST(Commands, ObjectsRecreatesTheFieldWithTheNumberGivenAndCancelKeepsIt) {
    RunScript([](CScriptedApp& app) {
        ValueAnswer ok{"", "250", PL_IDOK};
        PlSetDialogResponder(AnswerValue, &ok);
        app.Command(ID_OBJECTS);
        // The dialog opens with the current count: 7000 at the start, and 250 the second time,
        // after the first answer was taken.
        EXPECT_EQ(ok.shown, "7000");
        EXPECT_EQ(app.m_tanks.count, 250);
        // The 12 is typed and then cancelled, so a count of 12 below would mean that the dialog
        // passes its text on regardless of the button.
        ValueAnswer cancel{"", "12", PL_IDCANCEL};
        PlSetDialogResponder(AnswerValue, &cancel);
        app.Command(ID_OBJECTS);
        EXPECT_EQ(cancel.shown, "250");
        EXPECT_EQ(app.m_tanks.count, 250);
        ValueAnswer none{"", "0", PL_IDOK};
        PlSetDialogResponder(AnswerValue, &none);
        app.Command(ID_OBJECTS);
        EXPECT_EQ(app.m_tanks.count, 0) << "0 leaves an empty field";
        // The responder's context points at the locals of this script, so it is removed before
        // they go out of scope.
        PlSetDialogResponder(nullptr, nullptr);
    });
}

// Reads a panel control as the user sees it, so the tests compare the number's written form
// ("0.04") and not only its value.
std::string Field(PlWindow panel, int id) {
    char text[256];
    PlGetDlgItemText(panel, id, text, sizeof text);
    return text;
}

// Apply takes the numbers, refuses a field that holds none with a message box (the field
// keeps its value), gives the keys back to the scene, and the tanks follow the curve.
TEST(Commands, PanelShowsTheCurveAndApplySetsEveryTankToOneLevel) {
    Box box;
    PlSetMessageBoxResponder(Answer, &box);
    RunScript([](CScriptedApp& app) {
        EXPECT_EQ(Field(app.m_panel, PANEL_ID_ALPHA), "1");
        EXPECT_EQ(Field(app.m_panel, PANEL_ID_BETA), "0.04");
        EXPECT_EQ(Field(app.m_panel, PANEL_ID_ETA), "15");
        app.Command(ID_RENDER_UI);
        app.Command(ID_RENDER_GEOMORPHING);  // every tank shows the window of its λ
        PlSetFocus(app.m_panel);
        PlSetDlgItemText(app.m_panel, PANEL_ID_ALPHA, "0");
        PlSetDlgItemText(app.m_panel, PANEL_ID_BETA, "-1");
        PlSetDlgItemText(app.m_panel, PANEL_ID_GAMMA, "abc");
        ASSERT_TRUE(PlClickDlgButton(app.m_panel, PL_IDOK));
        app.OnePass();
        EXPECT_EQ(app.m_alpha, 0.0f);
        EXPECT_EQ(app.m_beta, -1.0f);
        EXPECT_EQ(app.m_gamma, 1.0f) << "the refused field keeps its value";
        EXPECT_EQ(Field(app.m_panel, PANEL_ID_GAMMA), "1");
        EXPECT_EQ(PlGetFocus(), app.m_window) << "the keys are the scene's again";
        app.OnFrame();  // the update gives λ = 0
        app.OnFrame();  // drawn at it
        const int32_t coarsest = app.m_model.records.tail.node->payload.count;
        int others = 0, nearest = 0;
        for (TankList::NodeRef c = app.m_tanks.head; c.node; c = c.node->next) {
            // A tank whose measured point lies between the eye and the near plane is as near
            // as a tank gets: λ = 1, whatever the curve.
            if (c.node->payload.lod == 1.0f) {
                ++nearest;
                continue;
            }
            others += c.node->payload.baseCount != coarsest;
        }
        EXPECT_EQ(others, 0) << "every other tank at the coarsest window";
        EXPECT_LT(nearest, 50);
    });
    PlSetMessageBoxResponder(nullptr, nullptr);
    EXPECT_EQ(box.calls, 1);
    EXPECT_NE(box.text.find("\"abc\" is not a number"), std::string::npos) << box.text;
}

// What a recording holds of the look drag and of a held key: DATA 0 and 1 with the new
// angles at every mouse move of a drag, and one KEYD line per auto-repeat.
TEST(Commands, RecordKeepsTheLookDragAndEveryAutoRepeat) {
    PlSetTickSource(apptest::FakeTick);
    RunScript([](CScriptedApp& app) {
        const uint32_t start = Tick();
        app.Command(ID_DEMO_RECORD);
        // The five camera lines can be read while the recording still runs, which means they are
        // in the file as soon as Record returns. They serve as the expected beginning of the
        // finished file.
        const std::string camera = ReadFile("demo.txt");
        Tick() = start + 100;
        PlSendMessage(app.m_window, WM_LBUTTONDOWN, 0, MakeLParam(100, 100));
        // The move changes both coordinates, 10 to the right and 5 up, so that both angles must
        // differ from their start values.
        PlSendMessage(app.m_window, WM_MOUSEMOVE, 0, MakeLParam(110, 95));
        const float pitch = app.m_pitch, yaw = app.m_yaw;
        EXPECT_NE(pitch, APP_START_PITCH);
        EXPECT_NE(yaw, APP_START_YAW);
        PlSendMessage(app.m_window, WM_LBUTTONUP, 0, MakeLParam(110, 95));
        PlSendMessage(app.m_window, WM_MOUSEMOVE, 0, MakeLParam(150, 150));  // no drag: nothing
        Tick() = start + 200;
        // Three presses without a release between them are what a held key sends. VK_NUMPAD8 is
        // 104, so three equal KEYD lines are expected.
        for (int i = 0; i < 3; ++i) PlSendMessage(app.m_window, WM_KEYDOWN, VK_NUMPAD8, 0);
        Tick() = start + 300;
        PlSendMessage(app.m_window, WM_KEYUP, VK_NUMPAD8, 0);
        app.Command(ID_DEMO_RECORD);
        char drag[128];
        // The expected lines are built from the angles the application really reached, printed
        // with %g like the recorded ones, so the test does not depend on the mouse sensitivity.
        std::snprintf(drag, sizeof drag, "0000100 DATA 0 %g\r\n0000100 DATA 1 %g\r\n", static_cast<double>(pitch),
                      static_cast<double>(yaw));
        EXPECT_EQ(ReadFile("demo.txt"), camera + drag +
                                            "0000200 KEYD 104\r\n0000200 KEYD 104\r\n0000200 KEYD 104\r\n"
                                            "0000300 KEYU 104\r\n");
    });
    PlSetTickSource(nullptr);
}

// Record never touches the demo being played, whether the user gives it or the demo does
// (the R key, or the command itself): a message box says why, and the playback goes on.
TEST(Commands, RecordIsRefusedWhileADemoPlays) {
    PlSetTickSource(apptest::FakeTick);
    struct Case {
        const char* what;
        const char* line;  // a demo line that asks for Record, or null for the menu
    } cases[] = {
        {"the menu", nullptr},
        {"a played R key", "0000010 KEYD 82\r\n"},
        {"a played Record command", "0000010 WMSG 273 40011 0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box box;
        PlSetMessageBoxResponder(Answer, &box);
        std::string demo;
        RunScript([&](CScriptedApp& app) {
            // The line under test is due at 10 ms and the up key only at 500 ms. The first advance
            // of 20 ms therefore plays the request for Record and leaves the key over, to show
            // later that playback went on.
            demo = std::string("0000000 DATA 0 0.5\r\n") + (c.line ? c.line : "") + "0000500 KEYD 38\r\n";
            WriteFile("demo.txt", demo);
            PlSetFocus(app.m_window);
            app.Command(ID_DEMO_PLAY);
            ASSERT_TRUE(app.m_demo.IsPlaying());
            Tick() += 20;
            // A played R key needs the full pass, because it becomes the Record command only
            // through the accelerators. A played WMSG runs within the step itself.
            if (c.line)
                app.OnePass();  // the step plays the line; a key reaches the accelerators in the queue
            else
                app.Command(ID_DEMO_RECORD);
            app.Drain();
            EXPECT_FALSE(app.m_demo.IsRecording());
            EXPECT_FALSE(app.Checked(ID_DEMO_RECORD));
            EXPECT_TRUE(app.m_demo.IsPlaying());
            EXPECT_TRUE(app.Checked(ID_DEMO_PLAY));
            EXPECT_EQ(ReadFile("demo.txt"), demo) << "the demo being played keeps its bytes";
            // The clock is now at 520 ms, past the key line at 500.
            Tick() += 500;
            app.m_demo.Step();
            app.Drain();
            EXPECT_TRUE(PlIsKeyDown(VK_UP)) << "the rest of the demo plays";
            // Stopping and draining releases the up key, so the next case does not begin with it
            // held.
            app.Command(ID_DEMO_PLAY);
            app.Drain();
        });
        PlSetMessageBoxResponder(nullptr, nullptr);
        EXPECT_EQ(box.calls, 1);
        EXPECT_NE(box.text.find("recording now would overwrite it"), std::string::npos) << box.text;
        EXPECT_TRUE(box.type & PL_MB_ICONERROR);
    }
    PlSetTickSource(nullptr);
}

// A recording that cannot be made (a directory named demo.txt) or kept (a full disk) says
// why in a message box, and Record stays unchecked.
TEST(Commands, RecordThatCannotWriteSaysSoAndStaysUnchecked) {
    // The two cases fail at different points. A directory cannot be opened for writing, while
    // /dev/full opens normally and then fails each write with "No space left on device".
    struct Case {
        const char* what;
        const char* target;  // what demo.txt is, or null for a directory
        const char* text;
    } cases[] = {
        {"a directory", nullptr, "demo.txt <- cannot record: Is a directory"},
        {"a full disk", "/dev/full", "demo.txt <- the recording stopped: cannot write: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box box;
        PlSetMessageBoxResponder(Answer, &box);
        RunScript([&](CScriptedApp& app) {
            // The obstacle is put in place inside the script, so demo.txt appears in this run's
            // scratch folder before Record opens it.
            if (c.target)
                ASSERT_EQ(symlink(c.target, "demo.txt"), 0);
            else
                ASSERT_EQ(mkdir("demo.txt", 0700), 0);
            app.Command(ID_DEMO_RECORD);
            // The full disk has to be noticed while the camera lines are written, since recording
            // is already off when the command returns.
            EXPECT_FALSE(app.m_demo.IsRecording());
            EXPECT_FALSE(app.Checked(ID_DEMO_RECORD));
            PlSendMessage(app.m_window, WM_KEYDOWN, VK_UP, 0);  // nothing recorded, nothing told
        });
        PlSetMessageBoxResponder(nullptr, nullptr);
        // One box for the failed Record and none for the key sent after it.
        EXPECT_EQ(box.calls, 1);
        EXPECT_EQ(box.text, c.text);
        EXPECT_TRUE(box.type & PL_MB_ICONERROR);
    }
}

// Home (menu, or the Home key on the render window) puts the start camera back, and a
// recording keeps it as the five DATA lines of the start.
TEST(Commands, HomeReturnsToTheStartCameraAndIsRecorded) {
    PlSetTickSource(apptest::FakeTick);
    RunScript([](CScriptedApp& app) {
        EXPECT_EQ(PlCheckMenuItem(app.m_window, ID_CAMERA_HOME, false), 0) << "the menu has the item";
        const uint32_t start = Tick();
        app.Command(ID_DEMO_RECORD);
        const std::string camera = ReadFile("demo.txt");
        // Moves all five camera values away from the start, to 40 up to 44. This way of setting
        // them leaves no line in the recording, as the file compared at the end shows.
        for (int i = 0; i < 5; ++i) app.SetCameraValue(i, 40.0f + static_cast<float>(i));
        PlSetFocus(app.m_window);
        Tick() = start + 2500;
        PlPostMessage(app.m_window, WM_KEYDOWN, VK_HOME, 0);
        app.OnePass();
        EXPECT_EQ(app.m_pitch, APP_START_PITCH);
        EXPECT_EQ(app.m_yaw, APP_START_YAW);
        EXPECT_EQ(app.m_position.x, APP_START_POSITION.x);
        EXPECT_EQ(app.m_position.y, APP_START_POSITION.y);
        EXPECT_EQ(app.m_position.z, APP_START_POSITION.z);
        // The orientation matrix is kept beside the angles, so Home has to rebuild it as well.
        // Otherwise the angles would read right while the view still pointed the old way.
        const Mat3 start3 = FlyOrientation(APP_START_PITCH, APP_START_YAW);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(app.m_orientation.m[i], start3.m[i]) << i;
        app.SetCameraValue(2, 9.0f);
        app.Command(ID_CAMERA_HOME);
        EXPECT_EQ(app.m_position.x, APP_START_POSITION.x);
        app.Command(ID_DEMO_RECORD);
        // Builds the expected Home lines from the start lines by changing each stamp from 0000000
        // to 0002500. The search resumes 7 characters on, past the stamp just replaced.
        std::string again = camera;
        for (size_t at = 0; (at = again.find("0000000", at)) != std::string::npos; at += 7)
            again.replace(at, 7, "0002500");
        // The start camera, then the Home key, then the menu command. The clock did not move
        // between the last two, so their lines are identical.
        EXPECT_EQ(ReadFile("demo.txt"), camera + again + again);
    });
    PlSetTickSource(nullptr);
}

// Objects refuses a field the program cannot draw and says where the limit is.
TEST(Commands, ObjectsRefusesMoreTanksThanTheLimitAndKeepsTheField) {
    // One above the limit, the largest 32-bit int, and a number that does not fit in one, which
    // must be refused too and not wrap round to a small count.
    for (const char* typed : {"100001", "2147483647", "99999999999"}) {
        SCOPED_TRACE(typed);
        Box box;
        PlSetMessageBoxResponder(Answer, &box);
        RunScript([&](CScriptedApp& app) {
            ValueAnswer ok{"", typed, PL_IDOK};
            PlSetDialogResponder(AnswerValue, &ok);
            app.Command(ID_OBJECTS);
            PlSetDialogResponder(nullptr, nullptr);
            EXPECT_EQ(app.m_tanks.count, 7000);
        });
        PlSetMessageBoxResponder(nullptr, nullptr);
        EXPECT_EQ(box.calls, 1);
        // The full stop belongs to the search text, so a limit with further digits, such as
        // 1000000, would not match.
        EXPECT_NE(box.text.find("at most 100000."), std::string::npos) << box.text;
    }
    // The other side of the boundary: exactly 100000 is accepted and no box appears.
    Box box;
    PlSetMessageBoxResponder(Answer, &box);
    RunScript([](CScriptedApp& app) {
        ValueAnswer ok{"", "100000", PL_IDOK};
        PlSetDialogResponder(AnswerValue, &ok);
        app.Command(ID_OBJECTS);
        PlSetDialogResponder(nullptr, nullptr);
        EXPECT_EQ(app.m_tanks.count, APP_TANK_COUNT_MAX) << "the limit itself is taken";
    });
    PlSetMessageBoxResponder(nullptr, nullptr);
    EXPECT_EQ(box.calls, 0);
}

// LOD_CURVE gives the start curve, which the panel shows; a malformed one ends the start.
TEST(Commands, LodCurveFromTheEnvironmentReachesThePanel) {
    // Set before the run, since the curve is read during start-up. Values such as 0.125 and 1.5
    // are exact in binary, which allows plain equality below.
    setenv("LOD_CURVE", "0.5,0.125,2,10,1.5", 1);
    RunScript([](CScriptedApp& app) {
        EXPECT_EQ(app.m_alpha, 0.5f);
        EXPECT_EQ(app.m_beta, 0.125f);
        EXPECT_EQ(app.m_gamma, 2.0f);
        EXPECT_EQ(app.m_eta, 10.0f);
        EXPECT_EQ(app.m_omega, 1.5f);
        EXPECT_EQ(Field(app.m_panel, PANEL_ID_ALPHA), "0.5");
        EXPECT_EQ(Field(app.m_panel, PANEL_ID_BETA), "0.125");
        EXPECT_EQ(Field(app.m_panel, PANEL_ID_GAMMA), "2");
        EXPECT_EQ(Field(app.m_panel, PANEL_ID_ETA), "10");
        EXPECT_EQ(Field(app.m_panel, PANEL_ID_OMEGA), "1.5");
    });
    setenv("LOD_CURVE", "1,0.04,nan,15,0", 1);
    {
        // RunScript cannot be used here because it expects Run to return 0. The script only
        // reports a failure, as the start must end before the loop is reached.
        ScratchFolder scratch;
        CScriptedApp app;
        app.m_script = [](CScriptedApp&) { ADD_FAILURE() << "started with a malformed curve"; };
        EXPECT_EQ(app.Run(&PROGRAM, nullptr), 1);
        ASSERT_NE(GetErrorText(), nullptr);
        EXPECT_STREQ(GetErrorText(), "LOD_CURVE=1,0.04,nan,15,0 <- gamma is not a number");
    }
    // Later tests in this process expect the built-in start curve.
    unsetenv("LOD_CURVE");
}

}  // namespace
