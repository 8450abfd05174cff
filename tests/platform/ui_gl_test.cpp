// Menus, accelerators and template dialogs against a real X server.
#include <gtest/gtest.h>

#include "platform/accelerator.h"
#include "platform/dialog_template.h"
#include "platform/dialogs.h"
#include "platform/menu.h"
#include "platform/time.h"
#include "platform/window.h"
// Last: the X11 headers define macros that clash with the test framework.
#include "tests/platform/x_test_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Seen {
    PlWindow window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
};
std::vector<Seen> g_seen;
constexpr uint32_t WM_USER_TEST = 1024 + 7;

LResult Record(PlWindow w, uint32_t m, WParam wp, LParam lp) {
    g_seen.push_back(Seen{w, m, wp, lp});
    return 0;
}

int Count(uint32_t message, PlWindow window = nullptr) {
    int n = 0;
    for (const Seen& s : g_seen) n += s.message == message && (!window || s.window == window);
    return n;
}

const Seen* Last(uint32_t message) {
    for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it)
        if (it->message == message) return &*it;
    return nullptr;
}

const PlMenuItem TEST_MENU[] = {
    {PL_MENU_POPUP, 0, "&Render", false, false},
    {PL_MENU_ITEM, 40008, "&Wireframe\tW", false, false},
    {PL_MENU_ITEM, 40007, "&Geomorphing\tG", true, false},
    {PL_MENU_END, 0, nullptr, false, false},
    {PL_MENU_ITEM, 40014, "&Objects", false, false},
    {PL_MENU_POPUP, 0, "&Demo", false, true},
    {PL_MENU_ITEM, 40011, "&Record\tR", false, false},
    {PL_MENU_ITEM, 40012, "&Play\tP", false, false},
    {PL_MENU_END, 0, nullptr, false, false},
    {PL_MENU_END, 0, nullptr, false, false},
};

class UiGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PlOpenDisplay()) << "needs an X display";
        PlClearQueue();
        g_seen.clear();
        window = xtest::ShownWindowWithRenderArea(320, 240, Record);
        ASSERT_NE(window, nullptr);
        top = PlX11WindowOf(window);
        ASSERT_NE(top, 0u);
        PlSetFocus(window);
    }
    void TearDown() override {
        PlDestroyWindow(window);
        PlClearQueue();
    }
    bool CommandSeen() {
        return xtest::PumpUntil([] { return Count(WM_COMMAND) > 0; });
    }

    PlWindow window = nullptr;
    ::Window top = 0;
};

TEST_F(UiGl, MenuTakesTheBandAndKeepsTheMarksTheApplicationSets) {
    ASSERT_EQ(PlSetMenu(window, TEST_MENU), 0) << PlMenuGetError();
    const int band = PlMenuBarHeight(window);
    EXPECT_GT(band, 0);
    const Seen* size = Last(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->lParam, MakeLParam(320, 240 - band)) << "the render area shrinks by the band";
    int w = 0, h = 0;
    PlGetClientSize(window, &w, &h);
    EXPECT_EQ(h, 240 - band);

    struct Mark {
        uint32_t command;
        bool atStart;
    };
    for (const Mark& m : {Mark{40008, false}, Mark{40007, true}, Mark{40011, false}, Mark{40012, false}}) {
        EXPECT_EQ(PlIsMenuItemChecked(window, m.command), m.atStart) << m.command;
        EXPECT_EQ(PlCheckMenuItem(window, m.command, !m.atStart), m.atStart ? 1 : 0) << m.command;
        EXPECT_EQ(PlIsMenuItemChecked(window, m.command), !m.atStart) << m.command;
        EXPECT_EQ(PlCheckMenuItem(window, m.command, m.atStart), m.atStart ? 0 : 1) << m.command;
        EXPECT_EQ(PlIsMenuItemChecked(window, m.command), m.atStart) << m.command;
    }
    EXPECT_EQ(PlCheckMenuItem(window, 99999, true), -1);
    EXPECT_FALSE(PlIsMenuItemChecked(window, 99999));

    // A malformed table is refused and the menu stays.
    const PlMenuItem broken[] = {{PL_MENU_ITEM, 1, nullptr, false, false}, {PL_MENU_END, 0, nullptr, false, false}};
    EXPECT_EQ(PlSetMenu(window, broken), 1);
    EXPECT_NE(PlMenuGetError(), nullptr);
    EXPECT_TRUE(PlIsMenuItemChecked(window, 40007));
    EXPECT_EQ(PlMenuBarHeight(window), band);

    // No menu: the band goes and the render area has the whole window again.
    EXPECT_EQ(PlSetMenu(window, nullptr), 0);
    EXPECT_EQ(PlMenuBarHeight(window), 0);
    EXPECT_EQ(Last(WM_SIZE)->lParam, MakeLParam(320, 240));
}

TEST_F(UiGl, PickingAnItemPostsItsCommandWithoutTouchingTheMark) {
    ASSERT_EQ(PlSetMenu(window, TEST_MENU), 0);
    struct Case {
        const char* what;
        bool click;    // click the first title, else Alt and the letter in the render area
        KeySym title;  // with Alt
        KeySym item;   // the item's letter in the open pop-up (0: a bar item, nothing more)
        uint32_t command;
    };
    const Case cases[] = {
        {"click Render, then W", true, 0, XK_w, 40008},
        {"Alt+R, then G", false, XK_r, XK_g, 40007},
        {"Alt+D (the right-hand bar), then P", false, XK_d, XK_p, 40012},
        {"Alt+O (a bar item)", false, XK_o, 0, 40014},
    };
    for (const Case& c : cases) {
        g_seen.clear();
        const bool markBefore = PlIsMenuItemChecked(window, c.command);
        if (c.click)
            xtest::SendClick(top, 20, 10);
        else
            xtest::SendKey(top, c.title, Mod1Mask);
        if (c.item) xtest::SendKey(top, c.item);
        ASSERT_TRUE(CommandSeen()) << c.what;
        const Seen* cmd = Last(WM_COMMAND);
        EXPECT_EQ(cmd->window, window) << c.what;
        EXPECT_EQ(cmd->wParam, c.command) << c.what << ": the command, high word 0";
        EXPECT_EQ(cmd->lParam, 0) << c.what;
        EXPECT_EQ(Count(WM_COMMAND), 1) << c.what;
        EXPECT_EQ(PlIsMenuItemChecked(window, c.command), markBefore) << c.what << ": the mark is the application's";
        EXPECT_EQ(Count(WM_KEYDOWN), 0) << c.what << ": the menu's keys are not key messages";
    }
}

// A greyed item (a switch the driver cannot serve) is not picked; given back, it is, under
// the text it was given meanwhile.
TEST_F(UiGl, GreyedItemIsNotPickedUntilItIsEnabledAgain) {
    ASSERT_EQ(PlSetMenu(window, TEST_MENU), 0);
    EXPECT_TRUE(PlIsMenuItemEnabled(window, 40008));
    EXPECT_EQ(PlEnableMenuItem(window, 40008, false), 1);
    EXPECT_FALSE(PlIsMenuItemEnabled(window, 40008));
    EXPECT_EQ(PlSetMenuItemText(window, 40008, "&Wireframe (unavailable here)\tW"), 1);
    EXPECT_EQ(PlEnableMenuItem(window, 99999, false), 0);
    // The pop-up runs a loop of its own: its keys are queued before anything is pumped.
    xtest::SendKey(top, XK_r, Mod1Mask);
    xtest::SendKey(top, XK_w);
    xtest::SendKey(top, XK_Escape);
    xtest::PumpFor(400);
    EXPECT_EQ(Count(WM_COMMAND), 0) << "the greyed item is not picked";

    g_seen.clear();
    EXPECT_EQ(PlEnableMenuItem(window, 40008, true), 1);
    xtest::SendKey(top, XK_r, Mod1Mask);
    xtest::SendKey(top, XK_w);
    ASSERT_TRUE(CommandSeen());
    EXPECT_EQ(Last(WM_COMMAND)->wParam, 40008u);
}

TEST_F(UiGl, MenuKeysAreNotAcceleratorsByThemselves) {
    ASSERT_EQ(PlSetMenu(window, TEST_MENU), 0);
    // W is shown beside Wireframe, but only the accelerator step turns it into a command.
    xtest::SendKey(top, XK_w);
    ASSERT_TRUE(xtest::PumpUntil([] { return Count(WM_KEYDOWN) > 0; }));
    xtest::PumpFor(100);
    EXPECT_EQ(Count(WM_COMMAND), 0);
    EXPECT_EQ(Last(WM_KEYDOWN)->wParam, static_cast<WParam>('W'));

    // With the keyboard focus nowhere the key is offered to the menus as a shortcut; they
    // take only Alt and a title's letter.
    PlSetFocus(nullptr);
    g_seen.clear();
    xtest::SendKey(top, XK_w);
    xtest::SendKey(top, XK_g);
    xtest::PumpFor(150);
    EXPECT_EQ(Count(WM_COMMAND), 0);
    EXPECT_EQ(Count(WM_KEYDOWN), 0);
}

// A dialog procedure that records what it gets.
std::vector<Seen> g_dialogSeen;
LResult DialogRecord(PlWindow d, uint32_t m, WParam wp, LParam lp) {
    g_dialogSeen.push_back(Seen{d, m, wp, lp});
    if (m == WM_CTLCOLORDLG) return PlDialogBrush(255, 255, 255);
    return m == WM_INITDIALOG || m == WM_COMMAND ? 1 : 0;
}

const PlDialogControl CHILD_CONTROLS[] = {
    {PL_CONTROL_EDIT, 10, 4, 4, 60, 14, nullptr, 0, 0},
    {PL_CONTROL_BUTTON, PL_IDOK, 4, 22, 30, 14, "OK", PL_CONTROL_DEFAULT | PL_CONTROL_FLAT, 0},
    {PL_CONTROL_BUTTON, 11, 40, 22, 30, 14, "Other", PL_CONTROL_FLAT, 0},
};
const PlDialogTemplate CHILD_DIALOG = {
    "", 2, 2, 80, 40, PL_DIALOG_CHILD | PL_DIALOG_BORDER | PL_DIALOG_VISIBLE, CHILD_CONTROLS, 3,
};

std::string EditText(PlWindow dialog, int id) {
    char text[256];
    PlGetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

TEST_F(UiGl, KeysTypedInADialogFieldStayThereAndAreNoAccelerators) {
    g_dialogSeen.clear();
    PlWindow dialog = PlCreateDialog(window, CHILD_DIALOG, DialogRecord, 1234);
    ASSERT_NE(dialog, nullptr) << PlDialogGetError();
    ASSERT_GE(g_dialogSeen.size(), 2u);
    EXPECT_EQ(g_dialogSeen[0].message, WM_INITDIALOG);
    EXPECT_EQ(g_dialogSeen[0].lParam, 1234);
    EXPECT_EQ(g_dialogSeen[1].message, WM_CTLCOLORDLG);
    EXPECT_TRUE(PlIsWindowVisible(dialog));
    EXPECT_TRUE(PlIsDialog(dialog));
    EXPECT_FALSE(PlIsDialog(window));
    // A framed child at its place in the render area: (2, 2) units are (3, 3) pixels.
    ::Window dx = PlX11WindowOf(dialog);
    ASSERT_NE(dx, 0u);
    int ax = 0, ay = 0, bx = 0, by = 0;
    xtest::RootPosition(PlX11RenderDrawable(window), &ax, &ay);
    xtest::RootPosition(dx, &bx, &by);
    EXPECT_EQ(bx - ax, 3);
    EXPECT_EQ(by - ay, 3);
    int w = 0, h = 0;
    PlGetClientSize(dialog, &w, &h);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 65);

    const PlAccelerator table[] = {{'W', 77}};
    auto pump = [&](auto done) { return xtest::PumpUntil(done, dialog, window, table, 1); };

    // With the render area focused, W is the accelerator: a command, no key message.
    PlSetFocus(window);
    g_seen.clear();
    xtest::SendKey(top, XK_w);
    ASSERT_TRUE(pump([] { return Count(WM_COMMAND) > 0; }));
    EXPECT_EQ(Last(WM_COMMAND)->wParam, 77u | (1u << 16));
    EXPECT_EQ(Count(WM_KEYDOWN), 0);
    EXPECT_EQ(EditText(dialog, 10), "");

    // With the field focused, W is typed into it and the render window hears nothing.
    PlSetFocus(dialog);
    EXPECT_EQ(PlGetFocus(), dialog);
    g_seen.clear();
    xtest::SendKey(top, XK_w);
    xtest::SendKey(top, XK_x);
    EXPECT_TRUE(pump([&] { return EditText(dialog, 10) == "wx"; }));
    xtest::PumpFor(100, dialog, window, table, 1);
    EXPECT_EQ(Count(WM_COMMAND, window), 0);
    EXPECT_EQ(Count(WM_KEYDOWN, window), 0);

    // Enter in the field is the default button; a click on a button is its id.
    g_dialogSeen.clear();
    xtest::SendKey(top, XK_Return);
    ASSERT_TRUE(pump([] { return !g_dialogSeen.empty(); }));
    EXPECT_EQ(g_dialogSeen.back().message, WM_COMMAND);
    EXPECT_EQ(g_dialogSeen.back().wParam, static_cast<WParam>(PL_IDOK));
    g_dialogSeen.clear();
    // "Other" at (40, 22) units: (60, 36) pixels inside the one-pixel frame.
    xtest::SendClick(dx, 1 + 60 + 10, 1 + 36 + 5);
    ASSERT_TRUE(pump([] { return !g_dialogSeen.empty(); }));
    EXPECT_EQ(g_dialogSeen.back().wParam, 11u);
    EXPECT_EQ(Count(WM_COMMAND, window), 0);

    // A larger window: the render area follows, the child keeps its place and size.
    XResizeWindow(PlX11Display(), top, 400, 300);
    ASSERT_TRUE(pump([] {
        const Seen* size = Last(WM_SIZE);
        return size && size->lParam == MakeLParam(400, 300);
    }));
    xtest::RootPosition(PlX11RenderDrawable(window), &ax, &ay);
    xtest::RootPosition(dx, &bx, &by);
    EXPECT_EQ(bx - ax, 3);
    EXPECT_EQ(by - ay, 3);
    XWindowAttributes da{};
    XGetWindowAttributes(PlX11Display(), dx, &da);
    EXPECT_EQ(da.width, 122);
    EXPECT_EQ(da.height, 67);

    // A click in the render area takes the focus back from the dialog.
    xtest::SendClick(PlX11RenderDrawable(window), 200, 150);
    EXPECT_TRUE(pump([&] { return PlGetFocus() == window; }));

    // Hidden and shown again; destroyed with its parent (WM_DESTROY comes last).
    PlShowWindow(dialog, PL_HIDE);
    EXPECT_FALSE(PlIsWindowVisible(dialog));
    PlShowWindow(dialog, PL_SHOW_NORMAL);
    EXPECT_NE(PlX11WindowOf(dialog), 0u);
    g_dialogSeen.clear();
    PlDestroyWindow(window);
    window = nullptr;
    EXPECT_FALSE(PlIsWindow(dialog));
    ASSERT_EQ(g_dialogSeen.size(), 1u);
    EXPECT_EQ(g_dialogSeen[0].message, WM_DESTROY);
}

// A modal number dialog: the field starts with the creation parameter; OK ends with the
// field's number, Cancel with -1.
const PlDialogControl MODAL_CONTROLS[] = {
    {PL_CONTROL_EDIT, 10, 4, 5, 77, 14, nullptr, PL_CONTROL_NUMBER, 0},
    {PL_CONTROL_BUTTON, PL_IDOK, 4, 23, 37, 14, "OK", PL_CONTROL_DEFAULT, 0},
    {PL_CONTROL_BUTTON, PL_IDCANCEL, 46, 23, 36, 14, "Cancel", 0, 0},
};
const PlDialogTemplate MODAL_DIALOG = {"Number", 0, 0, 85, 40, 0, MODAL_CONTROLS, 3};

LResult NumberProc(PlWindow d, uint32_t m, WParam wp, LParam lp) {
    if (m == WM_INITDIALOG) {
        PlSetDlgItemText(d, 10, std::to_string(lp).c_str());
        return 1;
    }
    if (m != WM_COMMAND) return 0;
    if (LoWord(wp) == PL_IDOK) PlEndDialog(d, std::atoi(EditText(d, 10).c_str()));
    if (LoWord(wp) == PL_IDCANCEL) PlEndDialog(d, -1);
    return 1;
}

struct ModalCase {
    const char* what;
    const char* text;    // set by the responder (null: leave the field)
    const KeySym* keys;  // typed by the responder, 0-terminated (null: none)
    int click;           // button clicked by the responder (0: none)
    intptr_t result;
    // Seen by the responder.
    std::string initialText;
    int dx = 0, dy = 0;  // the dialog's centre minus the owner's
};

void Respond(PlWindow dialog, void* context) {
    ModalCase* c = static_cast<ModalCase*>(context);
    c->initialText = EditText(dialog, 10);
    ::Window dw = PlX11WindowOf(dialog);
    int x = 0, y = 0;
    xtest::RootPosition(dw, &x, &y);
    XWindowAttributes da{};
    XGetWindowAttributes(PlX11Display(), dw, &da);
    c->dx = x + da.width / 2;
    c->dy = y + da.height / 2;
    if (c->text) PlSetDlgItemText(dialog, 10, c->text);
    for (const KeySym* k = c->keys; k && *k; ++k) xtest::SendKey(dw, *k);
    if (c->click) PlClickDlgButton(dialog, c->click);
}

TEST_F(UiGl, ModalDialogIsAnsweredByTheResponderOrByKeys) {
    const KeySym typed[] = {XK_2, XK_a, XK_5, XK_Return, 0};  // the letter is refused
    const KeySym escape[] = {XK_Escape, 0};
    ModalCase cases[] = {
        {"text and OK", "250", nullptr, PL_IDOK, 250, {}, 0, 0},
        {"Cancel", "250", nullptr, PL_IDCANCEL, -1, {}, 0, 0},
        {"typed over the selected start value, then Enter", nullptr, typed, 0, 25, {}, 0, 0},
        {"Escape", nullptr, escape, 0, -1, {}, 0, 0},
    };
    int ox = 0, oy = 0;
    xtest::RootPosition(top, &ox, &oy);
    XWindowAttributes oa{};
    XGetWindowAttributes(PlX11Display(), top, &oa);
    for (ModalCase& c : cases) {
        PlSetFocus(window);
        PlSetDialogResponder(Respond, &c);
        const intptr_t result = PlDialogBox(window, MODAL_DIALOG, NumberProc, 7);
        PlSetDialogResponder(nullptr, nullptr);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(c.initialText, "7") << c.what;
        EXPECT_NEAR(c.dx, ox + oa.width / 2, 2) << c.what << ": centred over the owner";
        EXPECT_NEAR(c.dy, oy + oa.height / 2, 2) << c.what;
        EXPECT_EQ(PlGetFocus(), window) << c.what << ": the focus goes back";
    }
}

TEST_F(UiGl, QuitMessageTakenByAModalLoopIsLeftForTheMainLoop) {
    struct Ctx {
        PlWindow owner;
    } ctx{window};
    PlSetDialogResponder(
        [](PlWindow dialog, void* context) {
            PlPostMessage(static_cast<Ctx*>(context)->owner, WM_APP_QUIT, 0, 0);
            PlPostMessage(static_cast<Ctx*>(context)->owner, WM_USER_TEST, 0, 0);
            PlClickDlgButton(dialog, PL_IDOK);
        },
        &ctx);
    g_seen.clear();
    EXPECT_EQ(PlDialogBox(window, MODAL_DIALOG, NumberProc, 3), 3);
    PlSetDialogResponder(nullptr, nullptr);
    EXPECT_EQ(Count(WM_USER_TEST), 1) << "other messages are dispatched by the modal loop";
    EXPECT_EQ(Count(WM_APP_QUIT), 0);
    PlMessage m;
    bool quit = false;
    while (PlPeekMessage(&m)) quit = quit || m.message == WM_APP_QUIT;
    EXPECT_TRUE(quit);
}

TEST_F(UiGl, DialogFailuresAreReported) {
    EXPECT_EQ(PlCreateDialog(nullptr, CHILD_DIALOG, DialogRecord, 0), nullptr) << "a child needs a parent";
    EXPECT_NE(PlDialogGetError(), nullptr);
    PlWindow dialog = PlCreateDialog(window, CHILD_DIALOG, DialogRecord, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(PlSetDlgItemText(dialog, 999, "x"), 1);
    const uint8_t pixel[3] = {0, 0, 0};
    EXPECT_EQ(PlSetDlgItemImage(dialog, 10, pixel, 1, 1), 1) << "an edit is no image control";
    EXPECT_FALSE(PlClickDlgButton(dialog, 10));
    char text[4] = "abc";
    EXPECT_EQ(PlGetDlgItemText(dialog, 999, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // A long text is cut to the buffer.
    PlSetDlgItemText(dialog, 10, "123456");
    EXPECT_EQ(PlGetDlgItemText(dialog, 10, text, sizeof text), 3);
    EXPECT_STREQ(text, "123");
    EXPECT_FALSE(PlEndDialog(window, 0));
    EXPECT_TRUE(PlEndDialog(dialog, 0)) << "a modeless dialog is hidden";
    EXPECT_FALSE(PlIsWindowVisible(dialog));
    PlDestroyWindow(dialog);
}

}  // namespace
