// Dialog 103, its procedure and the panel's operations.
#include "panel/panel.h"

#include <algorithm>
#include <cerrno>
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

struct PanelBinding {
    PanelApplyFn apply;
    void* context;
    PlWindow parent;
    CurveParameters shown;  // the values the fields were last given
};

struct Field {
    int id;
    const char* name;
    float CurveParameters::*value;
};
const Field FIELDS[] = {
    {PANEL_ID_ALPHA, "α", &CurveParameters::alpha}, {PANEL_ID_BETA, "β", &CurveParameters::beta},
    {PANEL_ID_GAMMA, "γ", &CurveParameters::gamma}, {PANEL_ID_ETA, "η", &CurveParameters::eta},
    {PANEL_ID_OMEGA, "ω", &CurveParameters::omega},
};

// Reads every field into *curve; a field that holds no number keeps its value from `shown`
// and is named in `refused`.
void ReadFields(PlWindow panel, const CurveParameters& shown, CurveParameters* curve, PanelRefusal& refused) {
    *curve = shown;
    char said[PANEL_REFUSAL_SIZE] = "";
    size_t used = 0;
    for (const Field& f : FIELDS) {
        char text[TEXT_SIZE];
        PlGetDlgItemText(panel, f.id, text, TEXT_SIZE);
        float value = 0.0f;
        if (PanelParseNumber(text, &value)) {
            curve->*f.value = value;
            continue;
        }
        const int n = std::snprintf(said + used, sizeof said - used, "%s%s: \"%.40s\" is not a number; %s keeps %g.",
                                    used ? "\n" : "", f.name, text, f.name, static_cast<double>(shown.*f.value));
        if (n > 0) used = std::min(sizeof said - 1, used + static_cast<size_t>(n));
    }
    if (used)
        refused.set("%s", said);
    else
        refused.clear();
}

// "%g" keeps six significant digits, so 0.12345678 is shown as 0.123457 and the next Apply reads
// the rounded value back.
void WriteField(PlWindow panel, int id, float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    PlSetDlgItemText(panel, id, text);
}

LResult PanelProc(PlWindow panel, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        PlSetUserData(panel, reinterpret_cast<void*>(lParam));
        std::vector<uint8_t> grey(PANEL_PLOT_BYTES, GREY);
        PlSetDlgItemImage(panel, PANEL_ID_PLOT, grey.data(), PANEL_PLOT_SIZE, PANEL_PLOT_SIZE);
        return 1;
    }
    case WM_CTLCOLORDLG: return PlDialogBrush(255, 255, 255);
    case WM_COMMAND: {
        PanelBinding* binding = static_cast<PanelBinding*>(PlGetUserData(panel));
        const unsigned id = LoWord(wParam);
        if (!binding || (id != PL_IDOK && id != PL_IDCANCEL)) return 1;  // "?" and the rest do nothing
        if (id == PL_IDOK) {
            CurveParameters curve;
            PanelRefusal refused;
            ReadFields(panel, binding->shown, &curve, refused);
            if (binding->apply) binding->apply(binding->context, curve, refused.get());
        } else {
            PanelSetCurveParameters(panel, binding->shown);  // Escape: the edits are dropped
        }
        // The keys go back to the scene: the arrows move the camera again.
        if (PlIsWindow(binding->parent)) PlSetFocus(binding->parent);
        return 1;
    }
    case WM_DESTROY:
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

PlWindow PanelCreate(PlWindow parent, PanelApplyFn apply, void* context) {
    PanelBinding* binding = new PanelBinding{apply, context, parent, CurveParameters{0, 0, 0, 0, 0}};
    PlWindow panel = PlCreateDialog(parent, PANEL_DIALOG, PanelProc, reinterpret_cast<LParam>(binding));
    if (!panel) delete binding;
    return panel;
}

void PanelSetCurveParameters(PlWindow panel, const CurveParameters& curve) {
    if (PanelBinding* binding = static_cast<PanelBinding*>(PlGetUserData(panel))) binding->shown = curve;
    WriteField(panel, PANEL_ID_ALPHA, curve.alpha);
    WriteField(panel, PANEL_ID_BETA, curve.beta);
    WriteField(panel, PANEL_ID_GAMMA, curve.gamma);
    WriteField(panel, PANEL_ID_ETA, curve.eta);
    WriteField(panel, PANEL_ID_OMEGA, curve.omega);
    std::vector<uint8_t> image(PANEL_PLOT_BYTES);
    PanelPlotImage(curve, image.data());
    PlSetDlgItemImage(panel, PANEL_ID_PLOT, image.data(), PANEL_PLOT_SIZE, PANEL_PLOT_SIZE);
}

bool PanelParseNumber(const char* text, float* value) {
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return false;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    *value = static_cast<float>(v);
    return true;
}
