// The toolkit-free parts of menus and dialogs: dialog units, the dialog background result,
// accelerator translation on message-only windows, and the message box's default caption.
#include "platform/accelerator.h"
#include "platform/dialog_template.h"
#include "platform/dialogs.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DialogUnits, ConvertEachValueRoundedToTheNearestPixel) {
    struct Case {
        PlRect units, pixels;
    };
    const Case cases[] = {
        {{57, 22, 69, 64}, {86, 36, 104, 104}},  // the plot: 103.5 rounds up, 64 units are 104 exactly
        {{2, 2, 136, 105}, {3, 3, 204, 171}},    // the panel: 3.25 down, 170.625 up
        {{1, 1, 3, 3}, {2, 2, 5, 5}},            // 1.5 and 4.5 up; 1.625 and 4.875 up
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{-1, -3, -69, -1}, {-2, -5, -104, -2}},  // halves away from zero on both sides
    };
    for (const Case& c : cases) {
        const PlRect r = PlMapDialogRect(c.units);
        EXPECT_EQ(r.x, c.pixels.x) << c.units.x;
        EXPECT_EQ(r.y, c.pixels.y) << c.units.y;
        EXPECT_EQ(r.w, c.pixels.w) << c.units.w;
        EXPECT_EQ(r.h, c.pixels.h) << c.units.h;
    }
}

TEST(DialogBrush, IsNonZeroEvenForBlackAndTellsItsColour) {
    EXPECT_NE(PlDialogBrush(0, 0, 0), 0) << "a dialog procedure's 0 means: not handled";
    // The colours differ by one step of blue, so a brush value that dropped the low bits would
    // fail here.
    EXPECT_NE(PlDialogBrush(255, 255, 255), PlDialogBrush(255, 255, 254));
}

// The window is not kept: both windows of the accelerator test record into one list, so an empty
// list means neither received anything.
struct Seen {
    uint32_t message;
    WParam wParam;
    LParam lParam;
};
std::vector<Seen> g_seen;

LResult Record(PlWindow, uint32_t m, WParam wp, LParam lp) {
    g_seen.push_back(Seen{m, wp, lp});
    return 0;
}

// Takes every queued message, as the main loop would, offering each to the accelerators.
// Returns how many were translated.
int TakeAll(PlWindow window, const PlAccelerator* table, int count) {
    int translated = 0;
    PlMessage m;
    while (PlPeekMessage(&m)) {
        // Messages that are not translated are dropped, not dispatched, so Record sees only what
        // the accelerator step sends itself.
        if (PlTranslateAccelerator(window, table, count, m)) ++translated;
    }
    return translated;
}

TEST(Accelerator, PlainKeyDownForTheWindowBecomesTheCommand) {
    // The queue and g_seen outlive a test, and leftovers would upset the counts below.
    PlClearQueue();
    g_seen.clear();
    PlWindow window = PlCreateMessageWindow(Record);
    PlWindow other = PlCreateMessageWindow(Record);
    const PlAccelerator table[] = {{'G', 40007}, {'W', 40008}};

    struct Case {
        const char* what;
        PlWindow target;
        uint32_t message;
        uint32_t key;
        uint32_t modifier;  // held down first (0: none)
        bool translated;
    };
    const Case cases[] = {
        {"a key in the table", window, WM_KEYDOWN, 'W', 0, true},
        {"another key in the table", window, WM_KEYDOWN, 'G', 0, true},
        {"a key not in the table", window, WM_KEYDOWN, 'X', 0, false},
        {"a key-up", window, WM_KEYUP, 'W', 0, false},
        {"a character", window, WM_CHAR, 'W', 0, false},
        {"another window's key", other, WM_KEYDOWN, 'W', 0, false},
        {"with Shift", window, WM_KEYDOWN, 'W', VK_SHIFT, false},
        {"with Ctrl", window, WM_KEYDOWN, 'W', VK_CONTROL, false},
        {"with Alt", window, WM_KEYDOWN, 'W', VK_MENU, false},
    };
    for (const Case& c : cases) {
        g_seen.clear();
        // Queued ahead of the key so that it is taken first. Its own key-down is not in the table
        // and adds nothing to the count.
        if (c.modifier) PlPostMessage(window, WM_KEYDOWN, c.modifier, 1);
        PlPostMessage(c.target, c.message, c.key, 1);
        const int translated = TakeAll(window, table, 2);
        EXPECT_EQ(translated, c.translated ? 1 : 0) << c.what;
        if (c.translated) {
            // An assertion, because the checks below index the first entry.
            ASSERT_EQ(g_seen.size(), 1u) << c.what << ": the command is sent at once";
            EXPECT_EQ(g_seen[0].message, WM_COMMAND) << c.what;
            EXPECT_EQ(LoWord(g_seen[0].wParam), c.key == 'W' ? 40008u : 40007u) << c.what;
            // For W the whole wParam is 40008 + 65536 = 105544.
            EXPECT_EQ(HiWord(g_seen[0].wParam), 1u) << c.what << ": marked as an accelerator";
            EXPECT_EQ(g_seen[0].lParam, 0) << c.what;
        } else {
            EXPECT_TRUE(g_seen.empty()) << c.what;
        }
        // Without the key-up the modifier would stay down into the next case, and the Ctrl row
        // could pass because of Shift.
        if (c.modifier) {
            PlPostMessage(window, WM_KEYUP, c.modifier, 1);
            TakeAll(window, table, 2);
        }
    }
    // W was translated in the first case, so here only the empty table can be the reason for the
    // refusal.
    EXPECT_FALSE(PlTranslateAccelerator(window, nullptr, 0, PlMessage{window, WM_KEYDOWN, 'W', 1, 0, 0}));
    PlDestroyWindow(other);
    PlDestroyWindow(window);
}

TEST(MessageBox, NullCaptionIsTheDefaultCaption) {
    std::string caption;
    // The lambda captures nothing, so the caption travels through the context pointer.
    PlSetMessageBoxResponder(
        [](const char*, const char* c, uint32_t, void* ctx) {
            *static_cast<std::string*>(ctx) = c;
            return static_cast<int>(PL_IDOK);
        },
        &caption);
    EXPECT_EQ(PlMessageBox(nullptr, "unable to open", nullptr, PL_MB_ICONERROR | PL_MB_OK), PL_IDOK);
    // The responder holds the address of a local variable, so it must be removed before the test
    // returns.
    PlSetMessageBoxResponder(nullptr, nullptr);
    EXPECT_EQ(caption, "Error");
}

}  // namespace
