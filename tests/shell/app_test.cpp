// The viewer shell without a display: frame-rate update, message routing, the main
// loop's queue pass and clock, the extension check's text.
#include "shell/app.h"
#include "platform/time.h"
#include "shell/glinit.h"
#include "shell/main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fake clock for this file. It keeps its value from one test to the next, so a test whose result
// depends on time sets g_tick itself before the call it checks.
uint32_t g_tick = 0;
uint32_t FakeTick() { return g_tick; }

class TestApp : public CGlInitGenApp {
public:
    int OnInit() override { return 0; }
    void OnShutdown() override {}
    void OnFrame() override { ++frames; }
    // Records each message before deciding, so seen also holds the ones it claims. Returning true
    // tells the shell the message is dealt with. takeMessage starts at 0, which matches none of
    // the messages sent here, so by default the shell's own handling follows.
    bool OnMessage(PlWindow, uint32_t message, WParam, LParam) override {
        seen.push_back(message);
        return message == takeMessage;
    }
    const char* GetTitle() override { return title; }
    void MessageLoop() override {}

    const char* title = "Timedemo: SWPM";
    uint32_t takeMessage = 0;
    std::vector<uint32_t> seen;
    int frames = 0;
};

class ShellTest : public ::testing::Test {
protected:
    // The queue is emptied before the window exists, so each test counts only its own messages.
    // The user data is what ties the window to app: without it AppWindowProc has no application to
    // pass messages to.
    void SetUp() override {
        PlSetTickSource(FakeTick);
        PlClearQueue();
        app.m_window = PlCreateMessageWindow(AppWindowProc);
        PlSetUserData(app.m_window, &app);
    }
    // The window goes first, while the app its user data points to is still alive. Clearing the
    // queue matters because some tests end with messages waiting, such as the quit posted when no
    // app is attached.
    void TearDown() override {
        PlDestroyWindow(app.m_window);
        PlSetTickSource(nullptr);
        PlClearQueue();
    }
    TestApp app;
};

// UpdateFps counts its own call as a frame. The first 49 calls end 980 ms after the start, too
// early for a new figure. The 50th comes at 1250 ms, and 50 frames * 1000 / 1250 ms gives 40.0.
// The update then restarts both the tick and the count.
TEST_F(ShellTest, FiftiethFrameAfter1250MsGivesForty) {
    g_tick = 5000;
    app.m_lastFpsTick = 5000;
    app.m_frameCount = 0;
    for (int i = 1; i < 50; ++i) {
        g_tick = 5000 + static_cast<uint32_t>(i) * 20;  // 980 ms after 49 frames
        EXPECT_FALSE(app.UpdateFps()) << i;
    }
    EXPECT_STREQ(PlGetWindowTitle(app.m_window), "");
    g_tick = 6250;
    ASSERT_TRUE(app.UpdateFps());
    EXPECT_FLOAT_EQ(app.m_fps, 40.0f);
    EXPECT_STREQ(PlGetWindowTitle(app.m_window), "Timedemo: SWPM - FPS: 40.0");
    EXPECT_EQ(app.m_lastFpsTick, 6250u);
    EXPECT_EQ(app.m_frameCount, 0u);
}

// The last tick lies 256 before the wrap and the new one is 744, so the unsigned difference is 744
// + 256 = 1000 ms. The 99 counted frames plus this call make 100, hence 100.0. A signed or widened
// subtraction would break this.
TEST_F(ShellTest, FrameRateKeepsUpdatingAcrossTheTickWrap) {
    app.m_lastFpsTick = 0xFFFFFF00u;
    app.m_frameCount = 99;
    g_tick = 1000 - 0x100;  // 1000 ms later, after the wrap
    ASSERT_TRUE(app.UpdateFps());
    EXPECT_FLOAT_EQ(app.m_fps, 100.0f);
}

// A null title skips only the window text. The rate is still updated, so the call returns true.
TEST_F(ShellTest, NullTitleLeavesTheWindowTitleAlone) {
    app.title = nullptr;
    PlSetWindowTitle(app.m_window, "kept");
    app.m_lastFpsTick = 0;
    g_tick = 2000;
    EXPECT_TRUE(app.UpdateFps());
    EXPECT_STREQ(PlGetWindowTitle(app.m_window), "kept");
}

// PlSendMessage runs the window procedure at once, whereas the quit it leads to is posted and
// waits in the queue. The window must survive the close, because the loop still has to fetch that
// quit message.
TEST_F(ShellTest, CloseRequestPostsQuitAndLeavesTheWindow) {
    EXPECT_EQ(PlSendMessage(app.m_window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(PlIsWindow(app.m_window));
    PlMessage m;
    ASSERT_TRUE(PlPeekMessage(&m));
    EXPECT_EQ(m.message, WM_APP_QUIT);
    EXPECT_EQ(m.window, app.m_window);
    EXPECT_EQ(app.seen, std::vector<uint32_t>{WM_CLOSE}) << "OnMessage sees it first";
}

TEST_F(ShellTest, HandledMessageSkipsTheShellsOwnHandling) {
    app.takeMessage = WM_CLOSE;
    PlSendMessage(app.m_window, WM_CLOSE, 0, 0);
    EXPECT_EQ(PlQueuedMessageCount(), 0);
}

// The size and button messages must be ignored without touching an application. Close still posts
// the quit, so a window with nothing attached can end the loop.
TEST_F(ShellTest, WithoutAnAttachedAppOnlyCloseIsHandled) {
    PlSetUserData(app.m_window, nullptr);
    PlSendMessage(app.m_window, WM_SIZE, 0, MakeLParam(10, 10));
    PlSendMessage(app.m_window, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 1));
    EXPECT_FALSE(app.m_leftDragging);
    EXPECT_TRUE(app.seen.empty());
    PlSendMessage(app.m_window, WM_CLOSE, 0, 0);
    EXPECT_EQ(PlQueuedMessageCount(), 1);
}

// The first drain dispatches command 1, removes the quit and stops, leaving two messages. The
// second drain meets no quit, dispatches commands 2 and 3 and returns true, which brings seen to
// 3.
TEST_F(ShellTest, QuitLeavesTheLoopWithLaterMessagesStillQueued) {
    PlPostMessage(app.m_window, WM_COMMAND, 1, 0);
    PlPostMessage(app.m_window, WM_APP_QUIT, 0, 0);
    PlPostMessage(app.m_window, WM_COMMAND, 2, 0);
    PlPostMessage(app.m_window, WM_COMMAND, 3, 0);
    EXPECT_FALSE(DrainMessageQueue(nullptr));
    EXPECT_EQ(app.seen, std::vector<uint32_t>{WM_COMMAND}) << "only the message before the quit";
    EXPECT_EQ(PlQueuedMessageCount(), 2);
    EXPECT_TRUE(DrainMessageQueue(nullptr));
    EXPECT_EQ(app.seen.size(), 3u);
}

// The dialog filter is asked first and so sees all three keys. It takes key 1, the accelerator
// filter takes key 2, and key 3 alone reaches the window. The counter travels through context, so
// the lambda needs no capture.
TEST_F(ShellTest, FiltersTakeMessagesBeforeDispatch) {
    MessageFilters filters;
    int dialogSaw = 0;
    filters.context = &dialogSaw;
    filters.dialog = [](const PlMessage& m, void* ctx) {
        ++*static_cast<int*>(ctx);
        return m.wParam == 1;
    };
    filters.accelerator = [](const PlMessage& m, void*) { return m.wParam == 2; };
    for (WParam w : {1, 2, 3}) PlPostMessage(app.m_window, WM_KEYDOWN, w, 0);
    EXPECT_TRUE(DrainMessageQueue(&filters));
    EXPECT_EQ(dialogSaw, 3);
    EXPECT_EQ(app.seen, std::vector<uint32_t>{WM_KEYDOWN}) << "only the key neither filter took";
}

TEST(LoopClock, PassTimeInUnsignedArithmetic) {
    PlSetTickSource(FakeTick);
    struct Case {
        uint32_t prev, now;
        float ms;
    };
    // In the second case the old tick is 10 before the wrap and the new one 10 after it, so the
    // unsigned difference is 20. The third checks that two equal ticks give 0 ms.
    const Case cases[] = {{1000, 1020, 20.0f}, {0xFFFFFFF6u, 10, 20.0f}, {7, 7, 0.0f}};
    for (const Case& c : cases) {
        uint32_t prev = 0, cur = c.prev;
        // Starts at -1 so that the 0 ms case passes only if the call really writes the result.
        float ms = -1;
        g_tick = c.now;
        AdvanceLoopClock(&prev, &cur, &ms);
        EXPECT_EQ(prev, c.prev);
        EXPECT_EQ(cur, c.now);
        EXPECT_EQ(ms, c.ms);
    }
    PlSetTickSource(nullptr);
}

TEST(ErrorText, EmptyListsPassAndAnUnsupportedNameIsReported) {
    // Setting an empty text clears the error, after which GetErrorText returns null. This removes
    // whatever an earlier test left behind.
    SetErrorText("%s", "");
    EXPECT_EQ(GetErrorText(), nullptr);
    EXPECT_EQ(CheckExtensions(nullptr), 0);
    EXPECT_EQ(CheckExtensions(""), 0);
    EXPECT_EQ(GetErrorText(), nullptr);
    // Without a current context nothing is supported and the driver strings are empty.
    EXPECT_EQ(CheckExtensions("GL_ARB_multitexture\0GL_ARB_vertex_program\0"), 1);
    // Vendor, renderer and version are all empty here, so only the spaces and brackets around them
    // remain. The name reported is the first unsupported one in the list.
    EXPECT_STREQ(GetErrorText(), "GL_ARB_multitexture extension is unsupported by   []");
}

TEST(ErrorText, LongTextsAreCutToFit) {
    const std::string longText(3000, 'x');
    SetErrorText("%s => failed to create render window", longText.c_str());
    // The text is cut at 1023 characters. The 3000 x's alone fill that, so nothing of the message
    // after them survives.
    EXPECT_EQ(std::string(GetErrorText()), longText.substr(0, 1023));
}

TEST(WindowModule, SizeBeforeTheContextIsOnlyRecordedAndCloseIsAnsweredWithZero) {
    // This window is made by the test, not by GlInitCreateWindow, so GlInitDestroyWindow leaves it
    // alone and the test destroys it itself.
    PlWindow w = PlCreateMessageWindow(GlInitWindowedProc);
    EXPECT_EQ(PlSendMessage(w, WM_SIZE, 0, MakeLParam(640, 480)), 0);
    EXPECT_EQ(GlInitGetWindow()->mode.width, 640);
    EXPECT_EQ(GlInitGetWindow()->mode.height, 480);
    EXPECT_EQ(PlSendMessage(w, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(PlIsWindow(w));
    EXPECT_EQ(GlInitGetError(), nullptr);
    GlInitDestroyWindow();  // nothing was created: does nothing
    EXPECT_TRUE(PlIsWindow(w));
    PlDestroyWindow(w);
}

}  // namespace
