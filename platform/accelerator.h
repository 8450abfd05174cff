// Keyboard accelerators: a table of plain keys that become commands.
//
// Contract:
//  - PlTranslateAccelerator looks at one message taken from the queue. When it is a key-down
//    for `window` (key messages exist only while that window's render area has the keyboard
//    focus; keys typed into a dialog's fields never become messages) whose key is in the table,
//    and neither Shift, Ctrl nor Alt is held in the key state, it sends WM_COMMAND to the window
//    with the command in the low word of wParam and 1 in the high word (lParam 0) and returns
//    true: the key-down is then not to be dispatched. Anything else returns false.
//  - The first matching entry wins. Nothing allocates; the table is the caller's.
#pragma once

#include "platform/window.h"

#include <cstdint>

struct PlAccelerator {
    uint32_t virtualKey;
    uint32_t command;
};

// The high word of wParam that marks a command as coming from an accelerator.
constexpr uint32_t PL_COMMAND_FROM_ACCELERATOR = 1;

bool PlTranslateAccelerator(PlWindow window, const PlAccelerator* table, int count, const PlMessage& message);
