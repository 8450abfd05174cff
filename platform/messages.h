// Window message numbers, virtual-key codes and the packing of message parameters.
//
// The numbers are the classic desktop ones because recorded demos carry them as
// plain integers ("WMSG 273 40008 0" runs a command, "WMSG 16 0 0" closes the program).
// lParam of a mouse or size message packs x (or width) in its low 16-bit word and y
// (or height) in its high word; mouse coordinates are signed words, sizes unsigned.
#pragma once

#include <cstdint>

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

enum : uint32_t {
    WM_DESTROY = 2,  // sent to a dialog's procedure just before the dialog goes
    WM_SIZE = 5,
    WM_ACTIVATE = 6,
    WM_CLOSE = 16,
    WM_KEYDOWN = 256,
    WM_KEYUP = 257,
    WM_CHAR = 258,
    WM_INITDIALOG = 272,  // a dialog's first message; lParam is its creation parameter
    WM_COMMAND = 273,
    WM_CTLCOLORDLG = 310,  // asks a dialog's procedure for its background (see dialog_template.h)
    WM_MOUSEMOVE = 512,
    WM_LBUTTONDOWN = 513,
    WM_LBUTTONUP = 514,
    WM_LBUTTONDBLCLK = 515,
    WM_RBUTTONDOWN = 516,
    WM_RBUTTONUP = 517,
    // The application's own message that ends its main loop; no parameters.
    WM_APP_QUIT = 2348,
};

// Button and modifier flags in wParam of mouse messages.
enum : uint32_t {
    MK_LBUTTON = 0x1,
    MK_RBUTTON = 0x2,
    MK_SHIFT = 0x4,
    MK_CONTROL = 0x8,
};

// Bits of lParam of key messages (the low word is the repeat count, always 1 here).
enum : uint32_t {
    KEY_LPARAM_EXTENDED = 1u << 24,  // an extended key (the arrow block, not the keypad)
    KEY_LPARAM_WAS_DOWN = 1u << 30,  // the key was down before this message
    KEY_LPARAM_RELEASE = 1u << 31,   // set on key-up messages
};

// Virtual-key codes. Letters and main-keyboard digits are their upper-case ASCII codes.
enum : uint32_t {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_0 = 48,
    VK_1 = 49,
    VK_A = 65,
    VK_Z = 90,
    VK_NUMPAD0 = 96,
    VK_NUMPAD1 = 97,
    VK_NUMPAD2 = 98,
    VK_NUMPAD4 = 100,
    VK_NUMPAD6 = 102,
    VK_NUMPAD8 = 104,
    VK_NUMPAD9 = 105,
    VK_MULTIPLY = 106,
    VK_ADD = 107,
    VK_SUBTRACT = 109,
    VK_DECIMAL = 110,
    VK_DIVIDE = 111,
    VK_F1 = 112,
    VK_F12 = 123,
    VK_OEM_1 = 186,     // ;
    VK_OEM_PLUS = 187,  // =
    VK_OEM_COMMA = 188,
    VK_OEM_MINUS = 189,
    VK_OEM_PERIOD = 190,
    VK_OEM_2 = 191,  // /
    VK_OEM_3 = 192,  // `
    VK_OEM_4 = 219,  // [
    VK_OEM_5 = 220,  // backslash
    VK_OEM_6 = 221,  // ]
    VK_OEM_7 = 222,  // '
};

inline LParam MakeLParam(int low, int high) {
    return static_cast<LParam>(static_cast<uint32_t>(low & 0xFFFF) | (static_cast<uint32_t>(high & 0xFFFF) << 16));
}
inline unsigned LoWord(uintptr_t v) { return static_cast<unsigned>(v & 0xFFFF); }
inline unsigned HiWord(uintptr_t v) { return static_cast<unsigned>((v >> 16) & 0xFFFF); }
// The words read as signed 16-bit values (mouse positions left of or above the window).
inline int SignedLoWord(uintptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
inline int SignedHiWord(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }
