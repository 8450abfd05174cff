// Dialog 104 and its procedure.
#include "panel/value_dialog.h"

#include "platform/dialogs.h"

#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int TEXT_SIZE = 256;
constexpr const char* HINT_DIGITS = "Only digits (0-9) can be typed here.";

// Wider than the dialog resource, so that the window manager shows the whole caption, with
// a line that says what the number is and one for what was refused.
const PlDialogControl VALUE_CONTROLS[] = {
    {PL_CONTROL_LABEL, VALUE_ID_LABEL, 6, 4, 138, 9, "Number of tanks (1\u2013100000)", 0, 0},
    {PL_CONTROL_EDIT, VALUE_ID_EDIT, 6, 14, 138, 14, nullptr, PL_CONTROL_NUMBER, 0},
    {PL_CONTROL_LABEL, VALUE_ID_HINT, 6, 30, 138, 9, "", 0, 0},
    {PL_CONTROL_BUTTON, PL_IDOK, 66, 42, 37, 14, "OK", PL_CONTROL_DEFAULT, 0},
    {PL_CONTROL_BUTTON, PL_IDCANCEL, 107, 42, 37, 14, "Cancel", 0, 0},
};

void ShowValue(PlWindow dialog, int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    PlSetDlgItemText(dialog, VALUE_ID_EDIT, text);
}

LResult ValueDialogProc(PlWindow dialog, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The start value, shown again when a text is refused.
        PlSetUserData(dialog, reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<int>(lParam))));
        ShowValue(dialog, static_cast<int>(lParam));
        return 1;
    }
    case WM_COMMAND: {
        const unsigned id = LoWord(wParam);
        if (id == VALUE_ID_EDIT && HiWord(wParam) == PL_EN_REFUSED) {
            PlSetDlgItemText(dialog, VALUE_ID_HINT, HINT_DIGITS);
        } else if (id == PL_IDOK) {
            char text[TEXT_SIZE];
            PlGetDlgItemText(dialog, VALUE_ID_EDIT, text, TEXT_SIZE);
            if (ValueTextIsNumber(text)) {
                PlEndDialog(dialog, PanelParseInt(text));
                return 1;
            }
            // Pasted text that is no number: said, and the field starts over from its value.
            const int start = static_cast<int>(reinterpret_cast<intptr_t>(PlGetUserData(dialog)));
            char said[TEXT_SIZE + 128];
            std::snprintf(said, sizeof said, "\"%.64s\" is not a number of tanks. The field keeps its %d.", text,
                          start);
            ShowValue(dialog, start);
            PlSetDlgItemText(dialog, VALUE_ID_HINT, HINT_DIGITS);
            PlMessageBox(dialog, said, nullptr, PL_MB_OK | PL_MB_ICONERROR);
            PlSetFocus(dialog);
        } else if (id == PL_IDCANCEL) {
            PlEndDialog(dialog, -1);
        }
        return 1;
    }
    default: return 0;
    }
}

}  // namespace

const PlDialogTemplate VALUE_DIALOG = {
    "Enter a value",
    0,
    0,
    150,
    60,
    0,
    VALUE_CONTROLS,
    static_cast<int>(sizeof VALUE_CONTROLS / sizeof VALUE_CONTROLS[0]),
};

bool ValueTextIsNumber(const char* text) {
    if (!text) return true;
    const char* p = text;
    while (*p == ' ') ++p;
    if (*p == '\0') return true;  // nothing typed reads as 0
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    while (*p == ' ') ++p;
    return *p == '\0';
}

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
