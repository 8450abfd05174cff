// The control panel and the "Enter a value" dialog on a real X server, wired the way the
// application wires them: the main loop's dialog step, then the accelerators.
#include <gtest/gtest.h>

#include "panel/panel.h"
#include "panel/value_dialog.h"
#include "platform/accelerator.h"
#include "platform/dialogs.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "resources/resources.h"
// Last: the X11 headers define macros that clash with the test framework.
#include "tests/platform/x_test_support.h"

#include <string>
#include <vector>

namespace {

std::vector<uint32_t> g_commands;
LResult Record(PlWindow, uint32_t m, WParam wp, LParam) {
    if (m == WM_COMMAND) g_commands.push_back(static_cast<uint32_t>(wp));
    return 0;
}

const CurveParameters START_CURVE{1.0f, 0.04f, 1.0f, 15.0f, 0.0f};

struct Applied {
    int count = 0;
    float values[5] = {};
    std::string refused;
    PlWindow panel = nullptr;
};

// What the application does with Apply: keep the values and show them back.
void Apply(void* context, const CurveParameters& c, const char* refused) {
    Applied* applied = static_cast<Applied*>(context);
    ++applied->count;
    applied->refused = refused ? refused : "";
    const float v[5] = {c.alpha, c.beta, c.gamma, c.eta, c.omega};
    for (int i = 0; i < 5; ++i) applied->values[i] = v[i];
    PanelSetCurveParameters(applied->panel, c);
}

std::string Field(PlWindow panel, int id) {
    char text[256];
    PlGetDlgItemText(panel, id, text, sizeof text);
    return text;
}

const int FIELDS[5] = {PANEL_ID_ALPHA, PANEL_ID_BETA, PANEL_ID_GAMMA, PANEL_ID_ETA, PANEL_ID_OMEGA};

class PanelGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PlOpenDisplay()) << "needs an X display";
        PlClearQueue();
        g_commands.clear();
        window = xtest::ShownWindowWithRenderArea(400, 300, Record);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(PlSetMenu(window, ResourcesMenu(IDR_MAIN_MENU)), 0);
        accelerators = ResourcesAccelerators(IDR_ACCELERATORS, &acceleratorCount);
        panel = PanelCreate(window, Apply, &applied);
        ASSERT_NE(panel, nullptr) << PlDialogGetError();
        applied.panel = panel;
        PlSetFocus(window);
        top = PlX11WindowOf(window);
        px = PlX11WindowOf(panel);
        ASSERT_NE(px, 0u);
    }
    void TearDown() override {
        PlDestroyWindow(window);
        PlClearQueue();
    }
    template <class Done>
    bool Pump(Done done) {
        return xtest::PumpUntil(done, panel, window, accelerators, acceleratorCount);
    }
    void PumpFor(uint32_t ms) { xtest::PumpFor(ms, panel, window, accelerators, acceleratorCount); }

    // The plot as the screen shows it, compared with the image for the curve: the number
    // of pixels that differ (the plot sits at (57, 22) units inside the one-pixel frame).
    int PlotPixelsOff(const uint8_t* bgrBottomUp) {
        PumpFor(50);
        XSync(PlX11Display(), False);
        XImage* shot = XGetImage(PlX11Display(), px, 1 + 86, 1 + 36, 104, 104, AllPlanes, ZPixmap);
        if (!shot) return -1;
        int off = 0;
        for (int y = 0; y < 104; ++y)
            for (int x = 0; x < 104; ++x) {
                const uint8_t* p = bgrBottomUp + (103 - y) * PANEL_PLOT_ROW_BYTES + x * 3;
                const uint32_t want = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                off += xtest::PixelAt(shot, x, y) != want;
            }
        XDestroyImage(shot);
        return off;
    }

    PlWindow window = nullptr;
    PlWindow panel = nullptr;
    ::Window top = 0, px = 0;
    const PlAccelerator* accelerators = nullptr;
    int acceleratorCount = 0;
    Applied applied;
};

TEST_F(PanelGl, ShowsTheStartValuesAndThePlotOnScreen) {
    // A framed child at (2, 2) units of the render area, below the menu band.
    int ax = 0, ay = 0, bx = 0, by = 0;
    xtest::RootPosition(PlX11RenderDrawable(window), &ax, &ay);
    xtest::RootPosition(px, &bx, &by);
    EXPECT_EQ(bx - ax, 3);
    EXPECT_EQ(by - ay, 3);

    // Before any curve the plot is a grey field.
    std::vector<uint8_t> image(PANEL_PLOT_BYTES, 192);
    EXPECT_EQ(PlotPixelsOff(image.data()), 0);

    PanelSetCurveParameters(panel, START_CURVE);
    const char* shown[5] = {"1", "0.04", "1", "15", "0"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Field(panel, FIELDS[i]), shown[i]) << FIELDS[i];
    PanelPlotImage(START_CURVE, image.data());
    EXPECT_EQ(PlotPixelsOff(image.data()), 0) << "the plot is shown 1:1, bottom row last";
}

// Apply takes every field that holds a number and shows it back normalised; a field that
// holds none keeps its value, and the refusal names it and its text.
TEST_F(PanelGl, ApplyTakesTheNumbersAndRefusesTheRest) {
    PanelSetCurveParameters(panel, START_CURVE);
    PlSetDlgItemText(panel, PANEL_ID_ALPHA, "0.5");
    PlSetDlgItemText(panel, PANEL_ID_BETA, "abc");
    PlSetDlgItemText(panel, PANEL_ID_GAMMA, " 2.5 ");
    PlSetDlgItemText(panel, PANEL_ID_ETA, "1e1");
    PlSetDlgItemText(panel, PANEL_ID_OMEGA, "-1x");

    // "?" at (91, 90) units does nothing.
    xtest::SendClick(px, 1 + 137 + 8, 1 + 146 + 10);
    PumpFor(150);
    EXPECT_EQ(applied.count, 0);
    EXPECT_EQ(Field(panel, PANEL_ID_BETA), "abc");

    // Apply at (56, 90) units.
    xtest::SendClick(px, 1 + 84 + 20, 1 + 146 + 10);
    ASSERT_TRUE(Pump([&] { return applied.count == 1; }));
    const float want[5] = {0.5f, 0.04f, 2.5f, 10.0f, 0.0f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(applied.values[i], want[i]) << i;
    const char* shown[5] = {"0.5", "0.04", "2.5", "10", "0"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Field(panel, FIELDS[i]), shown[i]) << FIELDS[i];
    EXPECT_NE(applied.refused.find("\"abc\""), std::string::npos) << applied.refused;
    EXPECT_NE(applied.refused.find("\"-1x\""), std::string::npos) << applied.refused;
    EXPECT_EQ(applied.refused.find("2.5"), std::string::npos) << applied.refused;
    std::vector<uint8_t> image(PANEL_PLOT_BYTES);
    PanelPlotImage(CurveParameters{0.5f, 0.04f, 2.5f, 10.0f, 0.0f}, image.data());
    EXPECT_EQ(PlotPixelsOff(image.data()), 0);
    EXPECT_TRUE(g_commands.empty()) << "the panel's buttons are not the render window's commands";
}

// Keys typed in a field are text, never accelerators; Enter applies, and from then on the
// keys are the scene's again (W is Wireframe), as they are after Escape.
TEST_F(PanelGl, KeysInAFieldAreTypedThereAndEnterGivesThemBack) {
    PanelSetCurveParameters(panel, START_CURVE);
    // W on the focused render area is the Wireframe accelerator.
    xtest::SendKey(top, XK_w);
    ASSERT_TRUE(Pump([] { return !g_commands.empty(); }));
    EXPECT_EQ(g_commands[0], ID_RENDER_WIREFRAME | (1u << 16));

    for (KeySym leave : {XK_Return, XK_Escape}) {
        SCOPED_TRACE(leave == XK_Return ? "Enter" : "Escape");
        g_commands.clear();
        applied.count = 0;
        // In the eta field (12, 71 units) the key is text.
        xtest::SendClick(px, 1 + 18 + 50, 1 + 115 + 10);
        ASSERT_TRUE(Pump([&] { return PlGetFocus() == panel; }));
        xtest::SendKey(top, XK_End);
        xtest::SendKey(top, XK_2);
        xtest::SendKey(top, XK_w);
        PumpFor(50);
        EXPECT_EQ(Field(panel, PANEL_ID_ETA), "152w");
        EXPECT_TRUE(g_commands.empty()) << "typed, not a command";
        xtest::SendKey(top, leave);
        ASSERT_TRUE(Pump([&] { return PlGetFocus() == window; })) << "the keys go back to the scene";
        if (leave == XK_Return) {
            EXPECT_EQ(applied.count, 1);
            EXPECT_NE(applied.refused.find("\"152w\""), std::string::npos) << applied.refused;
        } else {
            EXPECT_EQ(applied.count, 0) << "Escape applies nothing";
        }
        EXPECT_EQ(Field(panel, PANEL_ID_ETA), "15") << "the field shows its value again";
        xtest::SendKey(top, XK_w);
        ASSERT_TRUE(Pump([] { return !g_commands.empty(); }));
        EXPECT_EQ(g_commands[0], ID_RENDER_WIREFRAME | (1u << 16));
    }
}

struct ValueCase {
    const char* what;
    int initial;
    const char* text;    // set by the responder (null: keep)
    const KeySym* keys;  // typed, 0-terminated (null: none)
    int click;           // button clicked (0: none)
    int result;
    std::string seen;  // the field's text when the dialog opened
};

void AnswerValue(PlWindow dialog, void* context) {
    ValueCase* c = static_cast<ValueCase*>(context);
    char text[256];
    PlGetDlgItemText(dialog, VALUE_ID_EDIT, text, sizeof text);
    c->seen = text;
    if (c->text) PlSetDlgItemText(dialog, VALUE_ID_EDIT, c->text);
    for (const KeySym* k = c->keys; k && *k; ++k) xtest::SendKey(PlX11WindowOf(dialog), *k);
    if (c->click) PlClickDlgButton(dialog, c->click);
}

TEST_F(PanelGl, ValueDialogGivesTheNumberOrMinusOne) {
    const KeySym typed[] = {XK_a, XK_4, XK_minus, XK_2, XK_Return, 0};  // only digits are taken
    ValueCase cases[] = {
        {"250 and OK", 7000, "250", nullptr, PL_IDOK, 250, {}},
        {"an empty field is 0", 7000, "", nullptr, PL_IDOK, 0, {}},
        {"Cancel", 7000, "250", nullptr, PL_IDCANCEL, -1, {}},
        {"typed over the start value", 7000, nullptr, typed, 0, 42, {}},
        {"a negative start value is shown as such", -5, nullptr, nullptr, PL_IDOK, -5, {}},
    };
    for (ValueCase& c : cases) {
        PlSetDialogResponder(AnswerValue, &c);
        EXPECT_EQ(ValueDialogRun(window, c.initial), c.result) << c.what;
        PlSetDialogResponder(nullptr, nullptr);
        EXPECT_EQ(c.seen, std::to_string(c.initial)) << c.what;
    }
    EXPECT_TRUE(g_commands.empty());
}

// Text that is no number ("abc" or "12x", pasted past the digits-only filter) is refused with
// a message box and the field shows the start value again; a refused key says so in the
// dialog; the line above the field says what the number is.
struct Refusal {
    const char* text;
    std::string hintAfterKey, label, fieldAfter;
    int boxes = 0;
    std::string boxText;
};
int CountBox(const char* text, const char*, uint32_t, void* context) {
    Refusal* r = static_cast<Refusal*>(context);
    ++r->boxes;
    r->boxText = text;
    return PL_IDOK;
}
void AnswerRefused(PlWindow dialog, void* context) {
    Refusal* r = static_cast<Refusal*>(context);
    char text[256];
    PlGetDlgItemText(dialog, VALUE_ID_LABEL, text, sizeof text);
    r->label = text;
    xtest::SendKey(PlX11WindowOf(dialog), XK_a);
    xtest::PumpUntil([&] { return PlGetDlgItemText(dialog, VALUE_ID_HINT, text, sizeof text) > 0; }, dialog, nullptr,
                     nullptr, 0);
    r->hintAfterKey = text;
    PlSetDlgItemText(dialog, VALUE_ID_EDIT, r->text);
    PlSendMessage(dialog, WM_COMMAND, PL_IDOK, 0);
    PlGetDlgItemText(dialog, VALUE_ID_EDIT, text, sizeof text);
    r->fieldAfter = text;
    PlClickDlgButton(dialog, PL_IDCANCEL);
}

TEST_F(PanelGl, ValueDialogRefusesTextThatIsNoNumber) {
    for (const char* bad : {"abc", "12x"}) {
        SCOPED_TRACE(bad);
        Refusal r;
        r.text = bad;
        PlSetMessageBoxResponder(CountBox, &r);
        PlSetDialogResponder(AnswerRefused, &r);
        EXPECT_EQ(ValueDialogRun(window, 7000), -1);
        PlSetDialogResponder(nullptr, nullptr);
        PlSetMessageBoxResponder(nullptr, nullptr);
        EXPECT_EQ(r.label, "Number of tanks (1\u2013100000)");
        EXPECT_FALSE(r.hintAfterKey.empty()) << "the refused key is told";
        EXPECT_EQ(r.boxes, 1);
        EXPECT_NE(r.boxText.find(bad), std::string::npos) << r.boxText;
        EXPECT_EQ(r.fieldAfter, "7000") << "the field keeps its value";
    }
}

}  // namespace
