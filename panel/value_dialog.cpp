// Dialog 104 and its procedure.
#include "panel/value_dialog.h"

#include <climits>
#include <cstdio>

namespace {

constexpr int TEXT_SIZE = 256;

const PlDialogControl VALUE_CONTROLS[] = {
    {PL_CONTROL_EDIT, VALUE_ID_EDIT, 4, 5, 77, 14, nullptr, PL_CONTROL_NUMBER, 0},
    {PL_CONTROL_BUTTON, PL_IDOK, 4, 23, 37, 14, "OK", PL_CONTROL_DEFAULT, 0},
    {PL_CONTROL_BUTTON, PL_IDCANCEL, 46, 23, 36, 14, "Cancel", 0, 0},
};

LResult ValueDialogProc(PlWindow dialog, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        char text[32];
        // The digit filter acts on keystrokes, so a negative `initial` still appears with its sign
        // and OK gives it back unchanged.
        std::snprintf(text, sizeof text, "%d", static_cast<int>(lParam));
        PlSetDlgItemText(dialog, VALUE_ID_EDIT, text);
        return 1;
    }
    case WM_COMMAND:
        if (LoWord(wParam) == PL_IDOK) {
            char text[TEXT_SIZE];
            PlGetDlgItemText(dialog, VALUE_ID_EDIT, text, TEXT_SIZE);
            // Ending the dialog just records the result; the loop in PlDialogBox destroys the
            // window after this procedure has returned.
            PlEndDialog(dialog, PanelParseInt(text));
        } else if (LoWord(wParam) == PL_IDCANCEL) {
            PlEndDialog(dialog, -1);
        }
        return 1;
    default: return 0;
    }
}

}  // namespace

const PlDialogTemplate VALUE_DIALOG = {
    "Enter a value",
    0,
    0,
    85,
    40,
    0,
    VALUE_CONTROLS,
    static_cast<int>(sizeof VALUE_CONTROLS / sizeof VALUE_CONTROLS[0]),
};

int ValueDialogRun(PlWindow owner, int initial) {
    return static_cast<int>(PlDialogBox(owner, VALUE_DIALOG, ValueDialogProc, initial));
}

// "-12ab" runs through magnitudes 1 and 12, stops at "a" and gives -12. Null gives 0, like text
// without digits.
int PanelParseInt(const char* text) {
    if (!text) return 0;
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Accumulated as a magnitude that stops growing just past the range.
    constexpr long long LIMIT = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // The magnitude is at most LIMIT here, so the product stays far inside long long however
        // many digits follow.
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > LIMIT) magnitude = LIMIT;
    }
    if (negative) return static_cast<int>(-magnitude);  // -LIMIT is INT_MIN
    // LIMIT is one past INT_MAX: "2147483648" comes down to 2147483647, while with a minus sign it
    // is exact.
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}
