// The benchmark application's input handling and its loop, on a message-only window.
#include "app/my_app.h"

#include "platform/time.h"
#include "platform/window.h"
#include "view/camera.h"

#include <gtest/gtest.h>

namespace {

TEST(MyApp, RecordedKeysAreArrowsAndKeypadDigits) {
    for (uint32_t vk : {37u, 38u, 39u, 40u, 96u, 97u, 105u}) EXPECT_TRUE(IsRecordedKey(vk)) << vk;
    for (uint32_t vk : {36u, 41u, 49u, 95u, 106u, 65u}) EXPECT_FALSE(IsRecordedKey(vk)) << vk;
}

TEST(MyApp, MainKeyboardOneTogglesTheTraceKeypadOneDoesNot) {
    CMyApp app;
    EXPECT_STREQ(app.GetTitle(), "Timedemo: SWPM");
    EXPECT_FALSE(app.OnMessage(nullptr, WM_KEYDOWN, VK_1, 0));
    EXPECT_TRUE(app.m_consoleTrace);
    EXPECT_FALSE(app.OnMessage(nullptr, WM_KEYDOWN, VK_NUMPAD1, 0));
    EXPECT_FALSE(app.OnMessage(nullptr, WM_KEYUP, VK_1, 0));
    EXPECT_TRUE(app.m_consoleTrace);
    app.OnMessage(nullptr, WM_KEYDOWN, VK_1, 0);
    EXPECT_FALSE(app.m_consoleTrace);
}

TEST(MyApp, QuitEndsTheLoopBeforeAnotherFrame) {
    CMyApp app;
    PlClearQueue();
    app.m_window = PlCreateMessageWindow(AppWindowProc);
    PlSetUserData(app.m_window, &app);
    app.m_frameCount = 0;
    PlPostMessage(app.m_window, WM_KEYDOWN, VK_1, 0);
    PlSendMessage(app.m_window, WM_CLOSE, 0, 0);  // posts the quit message
    PlPostMessage(app.m_window, WM_KEYDOWN, VK_1, 0);
    app.MessageLoop();
    EXPECT_TRUE(app.m_consoleTrace) << "the key before the quit was dispatched, the one after was not";
    EXPECT_EQ(app.m_frameCount, 0u) << "no frame was drawn";
    EXPECT_EQ(PlQueuedMessageCount(), 1);
    PlDestroyWindow(app.m_window);
}

// An application on a message-only window: messages reach it through the shell's procedure.
struct MessageWindowApp {
    explicit MessageWindowApp(CMyApp& app) : app(app) {
        PlClearQueue();
        app.m_window = PlCreateMessageWindow(AppWindowProc);
        PlSetUserData(app.m_window, &app);
    }
    ~MessageWindowApp() {
        PlReleaseCapture();
        PlSetFocus(nullptr);
        PlDestroyWindow(app.m_window);
        PlClearQueue();
    }
    CMyApp& app;
};

void ExpectOrientationOf(const CMyApp& app) {
    const Mat3 expected = FlyOrientation(app.m_pitch, app.m_yaw);
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(app.m_orientation.m[i], expected.m[i]) << i;
}

TEST(MyApp, LeftDragTurnsTheFlyCameraAMilliradianAPixelWhileCaptured) {
    CMyApp app;
    MessageWindowApp w(app);
    app.m_pitch = 1.0f;
    app.m_yaw = 0.5f;
    PlSendMessage(app.m_window, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(100, 200));
    EXPECT_EQ(PlGetCapture(), app.m_window);
    EXPECT_EQ(PlGetFocus(), app.m_window);

    struct Step {
        int x, y;
        float pitch, yaw;  // after the move
    };
    const Step steps[] = {
        {130, 190, 1.0f - 0.010f, 0.5f + 0.030f},  // from the press point
        {125, 195, 0.995f, 0.525f},                // from the last point, not the press
        {-20, 195, 0.995f, 0.380f},                // left of the area: a negative x
    };
    for (const Step& s : steps) {
        PlSendMessage(app.m_window, WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(s.x, s.y));
        EXPECT_NEAR(app.m_pitch, s.pitch, 1e-6f) << s.x << "," << s.y;
        EXPECT_NEAR(app.m_yaw, s.yaw, 1e-6f) << s.x << "," << s.y;
        ExpectOrientationOf(app);
    }
    PlSendMessage(app.m_window, WM_LBUTTONUP, 0, MakeLParam(-20, 195));
    EXPECT_EQ(PlGetCapture(), nullptr);
    const float pitch = app.m_pitch, yaw = app.m_yaw;
    PlSendMessage(app.m_window, WM_MOUSEMOVE, 0, MakeLParam(300, 300));
    EXPECT_EQ(app.m_pitch, pitch) << "a move without the button turns nothing";
    EXPECT_EQ(app.m_yaw, yaw);
}

uint32_t g_tick = 0;
uint32_t FakeTick() { return g_tick; }
bool UpHeld(int vk) { return vk == VK_UP; }

// Draws no frame: ends the loop after its first pass.
class COnePassApp : public CMyApp {
public:
    void OnFrame() override { PlPostMessage(m_window, WM_APP_QUIT, 0, 0); }
};

TEST(MyApp, HeldArrowKeysMoveTheCameraOnlyWhileTheWindowHasTheFocus) {
    PlSetTickSource(FakeTick);
    for (bool focused : {true, false}) {
        COnePassApp app;
        MessageWindowApp w(app);
        app.m_orientation = FlyOrientation(1.2f, -0.4f);
        app.m_position = Vec3{1, 2, 3};
        PlSetFocus(focused ? app.m_window : nullptr);
        PlPostMessage(app.m_window, WM_KEYDOWN, VK_UP, 0);
        app.m_curTick = 1000;
        g_tick = 1100;  // a pass of 100 ms
        app.MessageLoop();
        ASSERT_TRUE(PlIsKeyDown(VK_UP)) << "the key message was taken in the pass";
        const Vec3 expected = focused ? Vec3{1, 2, 3} + FlyMoveDelta(app.m_orientation, 100.0f, UpHeld) : Vec3{1, 2, 3};
        EXPECT_FLOAT_EQ(app.m_position.x, expected.x) << focused;
        EXPECT_FLOAT_EQ(app.m_position.y, expected.y) << focused;
        EXPECT_FLOAT_EQ(app.m_position.z, expected.z) << focused;
        if (focused) {
            EXPECT_NE(app.m_position.x + app.m_position.y + app.m_position.z, 6.0f);
        }
        // Release the key for the next case.
        PlPostMessage(app.m_window, WM_KEYUP, VK_UP, 0);
        PlMessage m;
        while (PlPeekMessage(&m)) PlDispatchMessage(m);
        ASSERT_FALSE(PlIsKeyDown(VK_UP));
    }
    PlSetTickSource(nullptr);
}

}  // namespace
