// Dialog 103, its procedure and the panel's operations.
#include "panel/panel.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int TEXT_SIZE = 256;  // 255 characters and the zero
constexpr uint8_t GREY = 192;   // the plot before the first curve
constexpr int GREEK_SIZE = 15;  // pixels
constexpr int FORMULA_SIZE = 10;
constexpr int PAREN_SIZE = 18;
constexpr int AXIS_SIZE = 10;

// Positions and sizes in dialog units. The formula and the axis label are set as text: a
// fraction is its numerator, a bar and its denominator.
const PlDialogControl PANEL_CONTROLS[] = {
    // The formula lod = α((proj−ω)/η)^γ + β.
    {PL_CONTROL_LABEL, -1, 4, 9, 24, 8, "lod = α", PL_CONTROL_CENTER, FORMULA_SIZE},
    {PL_CONTROL_LABEL, -1, 28, 6, 5, 14, "(", PL_CONTROL_CENTER, PAREN_SIZE},
    {PL_CONTROL_LABEL, -1, 33, 4, 24, 8, "proj−ω", PL_CONTROL_CENTER, FORMULA_SIZE},
    {PL_CONTROL_RECT, -1, 33, 12, 24, 1, nullptr, 0, 0},
    {PL_CONTROL_LABEL, -1, 33, 14, 24, 8, "η", PL_CONTROL_CENTER, FORMULA_SIZE},
    {PL_CONTROL_LABEL, -1, 57, 6, 5, 14, ")", PL_CONTROL_CENTER, PAREN_SIZE},
    {PL_CONTROL_LABEL, -1, 62, 2, 4, 7, "γ", PL_CONTROL_CENTER, AXIS_SIZE - 1},
    {PL_CONTROL_LABEL, -1, 66, 9, 12, 8, "+ β", PL_CONTROL_CENTER, FORMULA_SIZE},
    // The plot and its axis label (proj−ω)/η.
    {PL_CONTROL_IMAGE, PANEL_ID_PLOT, 57, 22, 69, 64, nullptr, 0, 0},
    {PL_CONTROL_LABEL, -1, 106, 88, 25, 7, "proj−ω", PL_CONTROL_CENTER, AXIS_SIZE},
    {PL_CONTROL_RECT, -1, 107, 95, 23, 1, nullptr, 0, 0},
    {PL_CONTROL_LABEL, -1, 106, 97, 25, 7, "η", PL_CONTROL_CENTER, AXIS_SIZE},
    // The five parameters, each with its letter.
    {PL_CONTROL_LABEL, -1, 2, 32, 9, 7, "α", PL_CONTROL_CENTER, GREEK_SIZE},
    {PL_CONTROL_EDIT, PANEL_ID_ALPHA, 12, 29, 41, 14, nullptr, 0, 0},
    {PL_CONTROL_LABEL, -1, 2, 46, 7, 9, "β", PL_CONTROL_CENTER, GREEK_SIZE},
    {PL_CONTROL_EDIT, PANEL_ID_BETA, 12, 43, 41, 14, nullptr, 0, 0},
    {PL_CONTROL_LABEL, -1, 3, 60, 7, 9, "γ", PL_CONTROL_CENTER, GREEK_SIZE},
    {PL_CONTROL_EDIT, PANEL_ID_GAMMA, 12, 57, 41, 14, nullptr, 0, 0},
    {PL_CONTROL_LABEL, -1, 3, 73, 8, 10, "η", PL_CONTROL_CENTER, GREEK_SIZE},
    {PL_CONTROL_EDIT, PANEL_ID_ETA, 12, 71, 41, 14, nullptr, 0, 0},
    {PL_CONTROL_LABEL, -1, 5, 89, 6, 5, "ω", PL_CONTROL_CENTER, GREEK_SIZE},
    {PL_CONTROL_EDIT, PANEL_ID_OMEGA, 12, 84, 41, 14, nullptr, 0, 0},
    {PL_CONTROL_BUTTON, PL_IDOK, 56, 90, 32, 13, "Apply", PL_CONTROL_DEFAULT | PL_CONTROL_FLAT, 0},
    {PL_CONTROL_BUTTON, PANEL_ID_HELP, 91, 90, 11, 13, "?", PL_CONTROL_FLAT, 0},
};

// Allocated by PanelCreate and kept as the panel's user data from WM_INITDIALOG until WM_DESTROY
// frees it. `context` is borrowed and has to stay valid as long as the panel can call `apply`.
struct PanelBinding {
    PanelApplyFn apply;
    void* context;
};

// An empty field, text that does not start with a number and an id without a control all read as
// 0; "2.5x" reads as 2.5.
float ReadField(PlWindow panel, int id) {
    char text[TEXT_SIZE];
    PlGetDlgItemText(panel, id, text, TEXT_SIZE);
    return static_cast<float>(std::atof(text));
}

// "%g" keeps six significant digits, so 0.12345678 is shown as 0.123457 and the next Apply reads
// the rounded value back.
void WriteField(PlWindow panel, int id, float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    PlSetDlgItemText(panel, id, text);
}

// The result goes back to whoever sent the message: a nonzero answer to WM_INITDIALOG makes
// PlCreateDialog give the panel the keyboard focus, and the answer to WM_CTLCOLORDLG is the brush
// InitDialog turns into the background colour.
LResult PanelProc(PlWindow panel, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // PlCreateDialog passes its parameter on as lParam, here the PanelBinding; it must be
        // stored now because the later messages do not carry it.
        PlSetUserData(panel, reinterpret_cast<void*>(lParam));
        // One value in all three channels gives grey. The buffer can be local because
        // PlSetDlgItemImage copies the pixels.
        std::vector<uint8_t> grey(PANEL_PLOT_BYTES, GREY);
        PlSetDlgItemImage(panel, PANEL_ID_PLOT, grey.data(), PANEL_PLOT_SIZE, PANEL_PLOT_SIZE);
        return 1;
    }
    case WM_CTLCOLORDLG: return PlDialogBrush(255, 255, 255);
    case WM_COMMAND: {
        // Enter in a field ends up here too: Apply is the template's default button, and the
        // dialog window posts that button's id.
        if (LoWord(wParam) != PL_IDOK) return 1;  // "?" and the rest do nothing
        const PanelBinding* binding = static_cast<const PanelBinding*>(PlGetUserData(panel));
        // All five values are read into a local before the call, so `apply` may rewrite the fields
        // through PanelSetCurveParameters without changing what it was given.
        CurveParameters curve;
        curve.alpha = ReadField(panel, PANEL_ID_ALPHA);
        curve.beta = ReadField(panel, PANEL_ID_BETA);
        curve.gamma = ReadField(panel, PANEL_ID_GAMMA);
        curve.eta = ReadField(panel, PANEL_ID_ETA);
        curve.omega = ReadField(panel, PANEL_ID_OMEGA);
        if (binding && binding->apply) binding->apply(binding->context, curve);
        return 1;
    }
    case WM_DESTROY:
        // Clearing the pointer after the delete means a command handled later finds a null binding
        // and calls nothing.
        delete static_cast<PanelBinding*>(PlGetUserData(panel));
        PlSetUserData(panel, nullptr);
        return 1;
    default: return 0;
    }
}

}  // namespace

const PlDialogTemplate PANEL_DIALOG = {
    "",
    2,
    2,
    136,
    105,
    PL_DIALOG_CHILD | PL_DIALOG_BORDER | PL_DIALOG_VISIBLE,
    PANEL_CONTROLS,
    static_cast<int>(sizeof PANEL_CONTROLS / sizeof PANEL_CONTROLS[0]),
};

// The dialog is refused before its procedure runs, so after a null result no WM_DESTROY will free
// the binding and it is deleted here. Once the panel exists, PanelProc owns it.
PlWindow PanelCreate(PlWindow parent, PanelApplyFn apply, void* context) {
    PanelBinding* binding = new PanelBinding{apply, context};
    PlWindow panel = PlCreateDialog(parent, PANEL_DIALOG, PanelProc, reinterpret_cast<LParam>(binding));
    if (!panel) delete binding;
    return panel;
}

// Changes the display alone: `apply` is not called, so using this from inside an apply handler
// does not loop.
void PanelSetCurveParameters(PlWindow panel, const CurveParameters& curve) {
    WriteField(panel, PANEL_ID_ALPHA, curve.alpha);
    WriteField(panel, PANEL_ID_BETA, curve.beta);
    WriteField(panel, PANEL_ID_GAMMA, curve.gamma);
    WriteField(panel, PANEL_ID_ETA, curve.eta);
    WriteField(panel, PANEL_ID_OMEGA, curve.omega);
    std::vector<uint8_t> image(PANEL_PLOT_BYTES);
    PanelPlotImage(curve, image.data());
    PlSetDlgItemImage(panel, PANEL_ID_PLOT, image.data(), PANEL_PLOT_SIZE, PANEL_PLOT_SIZE);
}
