/*
 * Turns a plain key-down for one window into a WM_COMMAND, handled before the call returns, by
 * scanning the caller's table.
 */
#include "platform/accelerator.h"

bool PlTranslateAccelerator(PlWindow window, const PlAccelerator* table, int count, const PlMessage& message) {
    if (!window || !table || message.window != window || message.message != WM_KEYDOWN) return false;
    if (PlIsKeyDown(VK_SHIFT) || PlIsKeyDown(VK_CONTROL) || PlIsKeyDown(VK_MENU)) return false;
    for (int i = 0; i < count; ++i) {
        if (table[i].virtualKey != message.wParam) continue;
        // Command 5 becomes wParam 0x10005.
        const WParam wParam = (table[i].command & 0xFFFF) | (static_cast<WParam>(PL_COMMAND_FROM_ACCELERATOR) << 16);
        PlSendMessage(window, WM_COMMAND, wParam, 0);
        return true;
    }
    return false;
}
