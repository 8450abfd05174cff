// The keyboard half of the benchmark application's message handling and its loop's exit.
#include "app/my_app.h"

#include "platform/window.h"

#include <gtest/gtest.h>

namespace {

// Both ranges are checked at their ends and just outside: 37 to 40 against 36 and 41, and 96 to
// 105 against 95 and 106. Key 49 is the main keyboard's 1, which must stay out.
TEST(MyApp, RecordedKeysAreArrowsAndKeypadDigits) {
    for (uint32_t vk : {37u, 38u, 39u, 40u, 96u, 97u, 105u}) EXPECT_TRUE(IsRecordedKey(vk)) << vk;
    for (uint32_t vk : {36u, 41u, 49u, 95u, 106u, 65u}) EXPECT_FALSE(IsRecordedKey(vk)) << vk;
}

// OnMessage returns false even for the key it acts on, so the shell's own handling still runs.
// Only the key-down toggles; if the key-up did as well, each press would undo itself.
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

// The queue holds key, quit, key. A second dispatched key would switch the trace off again, so
// m_consoleTrace staying true proves that the loop stopped at the quit.
TEST(MyApp, QuitEndsTheLoopBeforeAnotherFrame) {
    CMyApp app;
    PlClearQueue();
    app.m_window = PlCreateMessageWindow(AppWindowProc);
    PlSetUserData(app.m_window, &app);
    app.m_frameCount = 0;
    PlPostMessage(app.m_window, WM_KEYDOWN, VK_1, 0);
    PlSendMessage(app.m_window, WM_CLOSE, 0, 0);   // posts the quit message
    PlPostMessage(app.m_window, WM_KEYDOWN, VK_1, 0);
    app.MessageLoop();
    EXPECT_TRUE(app.m_consoleTrace) << "the key before the quit was dispatched, the one after was not";
    EXPECT_EQ(app.m_frameCount, 0u) << "no frame was drawn";
    EXPECT_EQ(PlQueuedMessageCount(), 1);
    PlDestroyWindow(app.m_window);
}

}  // namespace
