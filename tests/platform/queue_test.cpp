// The message queue, key state, focus and capture, on message-only windows.
#include "platform/dialogs.h"
#include "platform/time.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
    PlWindow window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
};
// Filled by Record alone, so it shows which messages reached a window procedure. A message that is
// taken from the queue but not dispatched leaves no entry.
std::vector<Seen> g_seen;

// The result depends on the message number, so a test can tell that a send or a dispatch handed
// back this procedure's own value.
LResult Record(PlWindow w, uint32_t m, WParam wp, LParam lp) {
    g_seen.push_back(Seen{w, m, wp, lp});
    return static_cast<LResult>(m) + 1000;
}

class QueueTest : public ::testing::Test {
protected:
    // The window needs the focus because synthetic keys are addressed to the focus window.
    void SetUp() override {
        PlClearQueue();
        g_seen.clear();
        window = PlCreateMessageWindow(Record);
        PlSetFocus(window);
    }
    // The loop names the keys that the tests in this fixture press; a test that holds down another
    // key has to add it here, or the key state carries over into the next test.
    void TearDown() override {
        // Release any key a test left down, through the queue like any other key.
        for (uint32_t vk : {VK_LEFT, VK_NUMPAD8, VK_A})
            if (PlIsKeyDown(vk)) PlSyntheticKey(vk, PL_KEY_UP);
        // A queued release changes the key state only when it is taken, so the queue is drained
        // before the window goes. Destroying the window first would drop the releases with its
        // other messages and leave the keys down.
        PlMessage m;
        while (PlPeekMessage(&m)) {
        }
        PlDestroyWindow(window);
    }
    PlWindow window = nullptr;
};

TEST_F(QueueTest, SyntheticKeyChangesKeyStateOnlyWhenTaken) {
    PlSyntheticKey(VK_LEFT, PL_KEY_EXTENDED);
    EXPECT_FALSE(PlIsKeyDown(VK_LEFT)) << "queued, not yet taken";
    PlMessage m;
    ASSERT_TRUE(PlPeekMessage(&m));
    EXPECT_EQ(m.window, window) << "goes to the focus window";
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, VK_LEFT);
    EXPECT_TRUE(static_cast<uint32_t>(m.lParam) & KEY_LPARAM_EXTENDED);
    EXPECT_FALSE(static_cast<uint32_t>(m.lParam) & KEY_LPARAM_RELEASE);
    EXPECT_TRUE(PlIsKeyDown(VK_LEFT));

    // Sent without PL_KEY_EXTENDED, unlike the press, so the extended bit must be absent from this
    // message.
    PlSyntheticKey(VK_LEFT, PL_KEY_UP);
    EXPECT_TRUE(PlIsKeyDown(VK_LEFT));
    ASSERT_TRUE(PlPeekMessage(&m));
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_FALSE(static_cast<uint32_t>(m.lParam) & KEY_LPARAM_EXTENDED);
    EXPECT_TRUE(static_cast<uint32_t>(m.lParam) & KEY_LPARAM_RELEASE);
    EXPECT_FALSE(PlIsKeyDown(VK_LEFT));
    EXPECT_FALSE(PlPeekMessage(&m));
}

// Press and release are both queued before either is taken, so the state has to step through down
// and up, one peek at a time.
TEST_F(QueueTest, KeyStateIsTheStateOfTheMessagesTakenSoFar) {
    PlSyntheticKey(VK_NUMPAD8, 0);
    PlSyntheticKey(VK_NUMPAD8, PL_KEY_UP);
    PlMessage m;
    ASSERT_TRUE(PlPeekMessage(&m));
    EXPECT_TRUE(PlIsKeyDown(VK_NUMPAD8)) << "the release is still queued";
    ASSERT_TRUE(PlPeekMessage(&m));
    EXPECT_FALSE(PlIsKeyDown(VK_NUMPAD8));
}

TEST_F(QueueTest, SendRunsTheProcedureBeforeReturningPostWaitsForDispatch) {
    EXPECT_EQ(PlSendMessage(window, WM_COMMAND, 40008, 0), WM_COMMAND + 1000);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].wParam, 40008u);

    g_seen.clear();
    ASSERT_TRUE(PlPostMessage(window, WM_COMMAND, 7, MakeLParam(3, 4)));
    EXPECT_TRUE(g_seen.empty());
    PlMessage m;
    ASSERT_TRUE(PlPeekMessage(&m));
    // Taking the message did not run the procedure; the dispatch does, and passes its result back.
    EXPECT_EQ(PlDispatchMessage(m), WM_COMMAND + 1000);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].lParam, MakeLParam(3, 4));
}

// A module that installs its procedure in front of the application's sees every
// message first and hands it on.
PlWindowProc g_next = nullptr;
std::vector<std::string> g_order;
// g_next must hold the replaced procedure before a message arrives here, since it is called
// unchecked.
LResult Front(PlWindow w, uint32_t m, WParam wp, LParam lp) {
    g_order.push_back("front");
    return g_next(w, m, wp, lp);
}
LResult Back(PlWindow, uint32_t, WParam, LParam) {
    g_order.push_back("back");
    return 5;
}

TEST_F(QueueTest, ProcedureChainRunsInOrderOnSend) {
    PlSetWindowProc(window, Back);
    // Back has already replaced Record, so the chain is Front, then Back, and the 5 returned by
    // the send is Back's result passed through Front.
    g_next = PlSetWindowProc(window, Front);
    EXPECT_EQ(g_next, &Back);
    g_order.clear();
    EXPECT_EQ(PlSendMessage(window, WM_SIZE, 0, MakeLParam(10, 20)), 5);
    EXPECT_EQ(g_order, (std::vector<std::string>{"front", "back"}));
}

TEST_F(QueueTest, TranslateQueuesTheTypedCharacterBehindTheKey) {
    PlSyntheticKey(VK_A, 0);
    PlPostMessage(window, WM_COMMAND, 7, 0);  // already waiting when the key is translated
    PlMessage m;
    ASSERT_TRUE(PlPeekMessage(&m));
    PlTranslateMessage(m);
    ASSERT_TRUE(PlPeekMessage(&m));
    EXPECT_EQ(m.message, WM_CHAR) << "the character is taken before input already waiting";
    EXPECT_EQ(m.wParam, static_cast<WParam>('a'));
    ASSERT_TRUE(PlPeekMessage(&m));
    EXPECT_EQ(m.message, WM_COMMAND);
    PlSyntheticKey(VK_A, PL_KEY_UP);
    ASSERT_TRUE(PlPeekMessage(&m));
    PlTranslateMessage(m);
    EXPECT_FALSE(PlPeekMessage(&m)) << "releases type nothing";
}

TEST_F(QueueTest, DestroyedWindowLosesItsQueuedMessagesAndSendsNothing) {
    PlWindow other = PlCreateMessageWindow(Record);
    PlPostMessage(other, WM_COMMAND, 1, 0);
    PlPostMessage(window, WM_COMMAND, 2, 0);
    // Removes message 1 from the queue and leaves message 2, which belongs to the other window.
    // The old handle is then used on purpose: a send gives 0 and a post is refused.
    PlDestroyWindow(other);
    EXPECT_EQ(PlSendMessage(other, WM_COMMAND, 3, 0), 0);
    EXPECT_FALSE(PlPostMessage(other, WM_COMMAND, 4, 0));
    PlMessage m;
    ASSERT_TRUE(PlPeekMessage(&m));
    EXPECT_EQ(m.window, window);
    EXPECT_FALSE(PlPeekMessage(&m));
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(QueueTest, KeepsOrderAcrossGrowthAndWrapAround) {
    PlWindow other = PlCreateMessageWindow(Record);
    WParam next = 0, taken = 0;
    PlMessage m;
    // Fill past the first capacity, take most, refill so the ring wraps, then drop one
    // window's messages from the middle of a wrapped ring.
    for (int i = 0; i < 100; ++i) PlPostMessage(i % 3 ? window : other, WM_COMMAND, next++, 0);
    // Messages 0 to 89 come out, which leaves 90 to 99 queued ahead of the next 150, numbered 100
    // to 249.
    for (int i = 0; i < 90; ++i) {
        ASSERT_TRUE(PlPeekMessage(&m));
        EXPECT_EQ(m.wParam, taken++);
    }
    for (int i = 0; i < 150; ++i) PlPostMessage(i % 3 ? window : other, WM_COMMAND, next++, 0);
    // Every third message of each batch was posted to this window, so gaps open throughout the
    // queue: 90, 93, 96 and 99 go from the first batch and 100, 103 and so on from the second.
    PlDestroyWindow(other);
    while (PlPeekMessage(&m)) {
        EXPECT_EQ(m.window, window);
        // Numbers may be skipped but must not repeat or go back. The first one left is 91, and 92
        // > 90 holds.
        EXPECT_GT(m.wParam + 1, taken) << "in posting order";
        taken = m.wParam + 1;
    }
    // The last post has i = 149, and 149 % 3 is 2, so number 249 went to the kept window and both
    // counters end at 250.
    EXPECT_EQ(taken, next) << "the last message, posted for the kept window, came out last";
}

TEST_F(QueueTest, FocusAndCaptureFollowDestroyedWindows) {
    PlWindow other = PlCreateMessageWindow(Record);
    EXPECT_EQ(PlSetFocus(other), window);
    EXPECT_EQ(PlGetFocus(), other);
    PlSetCapture(other);
    EXPECT_EQ(PlGetCapture(), other);
    PlDestroyWindow(other);
    // The focus becomes null; it does not return to the window that had it before.
    EXPECT_EQ(PlGetFocus(), nullptr);
    EXPECT_EQ(PlGetCapture(), nullptr);
    PlSetCapture(window);
    PlReleaseCapture();
    EXPECT_EQ(PlGetCapture(), nullptr);
}

TEST(ParamPacking, WordsAndSignedWords) {
    // The low word of -3 is 0xFFFD, or 65533, and reads back as 65533 - 65536 = -3 when signed.
    // The 700 above it shows that the sign bits do not spill into the high word.
    const LParam lp = MakeLParam(-3, 700);
    EXPECT_EQ(LoWord(static_cast<uintptr_t>(lp)), 0xFFFDu);
    EXPECT_EQ(SignedLoWord(static_cast<uintptr_t>(lp)), -3);
    EXPECT_EQ(HiWord(static_cast<uintptr_t>(lp)), 700u);
    EXPECT_EQ(SignedHiWord(static_cast<uintptr_t>(MakeLParam(0, -40))), -40);
}

uint32_t g_fakeTick = 0;
uint32_t FakeTick() { return g_fakeTick; }

TEST(Clock, TickSourceIsReplaceableAndCounterAdvances) {
    // 16 ticks before the 32-bit wrap; going on to 4 makes 16 + 4 = 20 elapsed, which unsigned
    // subtraction gives directly.
    g_fakeTick = 0xFFFFFFF0u;
    PlSetTickSource(FakeTick);
    EXPECT_EQ(PlTickMs(), 0xFFFFFFF0u);
    g_fakeTick = 4;
    EXPECT_EQ(static_cast<uint32_t>(PlTickMs() - 0xFFFFFFF0u), 20u) << "differences survive the wrap";
    // Null brings back the running clock, which the sleep below is measured against.
    PlSetTickSource(nullptr);
    const uint32_t t0 = PlTickMs();
    const int64_t c0 = PlCounter();
    PlSleepMs(20);
    EXPECT_GE(static_cast<uint32_t>(PlTickMs() - t0), 19u);
    // Multiplied by 1000 before the division, because dividing first would cut a 20 ms difference
    // down to 0 whole seconds.
    EXPECT_GE((PlCounter() - c0) * 1000 / PlCounterFrequency(), 19);
}

TEST(Clock, AffinityReturnsThePreviousMask) {
    const uint64_t previous = PlSetThreadAffinity(1);
    ASSERT_NE(previous, 0u);
    // Puts the old mask back so that later tests do not stay pinned, and the returned 1 confirms
    // that the first call took effect.
    EXPECT_EQ(PlSetThreadAffinity(previous), 1u);
}

TEST(MessageBox, ResponderAnswersAndSeesTheBox) {
    struct Captured {
        std::string text, caption;
        uint32_t type = 0;
    } got;
    // The lambda captures nothing and reaches the local through ctx, where the strings are copied
    // so they can be checked after the box has returned.
    PlSetMessageBoxResponder(
        [](const char* text, const char* caption, uint32_t type, void* ctx) {
            auto* c = static_cast<Captured*>(ctx);
            c->text = text;
            c->caption = caption;
            c->type = type;
            return static_cast<int>(PL_IDYES);
        },
        &got);
    EXPECT_EQ(PlMessageBox(nullptr, "Continue?", "Warning.", PL_MB_YESNO | PL_MB_ICONWARNING), PL_IDYES);
    EXPECT_EQ(got.text, "Continue?");
    EXPECT_EQ(got.caption, "Warning.");
    EXPECT_EQ(got.type, PL_MB_YESNO | PL_MB_ICONWARNING);
    // The responder holds a pointer to a local of this test, so it has to be removed before the
    // test returns.
    PlSetMessageBoxResponder(nullptr, nullptr);
}

}  // namespace
