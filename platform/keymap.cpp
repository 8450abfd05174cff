/*
 * Maps one keysym to a virtual-key code in two stages: contiguous ranges (letters, digits, keypad
 * digits, function keys) by offset, everything else through a switch. Only the switch can set the
 * extended mark, and a final test takes it back for navigation keys whose original code lies on
 * the keypad. The function keeps no state, so a key-up translates like its key-down when given the
 * same two codes.
 */
#include "platform/keymap.h"

#include "platform/messages.h"

namespace {

// X keysym values of the keys that need a table (the toolkit uses the same numbers).
enum : unsigned {
    KS_BackSpace = 0xff08,
    KS_Tab = 0xff09,
    KS_Return = 0xff0d,
    KS_Escape = 0xff1b,
    KS_Home = 0xff50,
    KS_Left = 0xff51,
    KS_Up = 0xff52,
    KS_Right = 0xff53,
    KS_Down = 0xff54,
    KS_Prior = 0xff55,
    KS_Next = 0xff56,
    KS_End = 0xff57,
    KS_Insert = 0xff63,
    KS_KP_Enter = 0xff8d,
    KS_KP_First = 0xff80,
    KS_KP_Last = 0xffbd,
    KS_KP_Multiply = 0xffaa,
    KS_KP_Add = 0xffab,
    KS_KP_Subtract = 0xffad,
    KS_KP_Decimal = 0xffae,
    KS_KP_Divide = 0xffaf,
    KS_KP_0 = 0xffb0,
    KS_KP_9 = 0xffb9,
    KS_F1 = 0xffbe,
    KS_F12 = 0xffc9,
    KS_Shift_L = 0xffe1,
    KS_Shift_R = 0xffe2,
    KS_Control_L = 0xffe3,
    KS_Control_R = 0xffe4,
    KS_Alt_L = 0xffe9,
    KS_Alt_R = 0xffea,
    KS_Delete = 0xffff,
};

// The range also holds KS_KP_Enter and KS_KP_Divide, which is why the extended test below has to
// exempt both by name.
bool IsKeypad(unsigned k) { return k >= KS_KP_First && k <= KS_KP_Last; }

}  // namespace

// Keypad 7 shows the role of both codes: with NumLock on, key 0xffb7 gives VK_NUMPAD0 + 7; with it
// off, key is KS_Home and the mark set for it is cleared because original is a keypad code.
uint32_t PlVirtualKeyFromKeysym(unsigned key, unsigned original, bool* extended) {
    bool ext = false;
    uint32_t vk = 0;
    // Both letter cases give the same code: 'w' is VK_A + 22, and 'W' is used as it stands because
    // virtual-key codes of capitals and digits equal their ASCII values. Likewise KS_F12 is 0xffc9
    // - 0xffbe = 11 past VK_F1.
    if (key >= 'a' && key <= 'z')
        vk = key - 'a' + VK_A;
    else if (key >= 'A' && key <= 'Z')
        vk = key;
    else if (key >= '0' && key <= '9')
        vk = key;
    else if (key >= KS_KP_0 && key <= KS_KP_9)
        vk = VK_NUMPAD0 + (key - KS_KP_0);
    else if (key >= KS_F1 && key <= KS_F12)
        vk = VK_F1 + (key - KS_F1);
    else {
        // Punctuation is matched by its unshifted character, so ':' finds no case and gives 0,
        // while ';' gives VK_OEM_1.
        switch (key) {
        case ' ': vk = VK_SPACE; break;
        case ';': vk = VK_OEM_1; break;
        case '=': vk = VK_OEM_PLUS; break;
        case ',': vk = VK_OEM_COMMA; break;
        case '-': vk = VK_OEM_MINUS; break;
        case '.': vk = VK_OEM_PERIOD; break;
        case '/': vk = VK_OEM_2; break;
        case '`': vk = VK_OEM_3; break;
        case '[': vk = VK_OEM_4; break;
        case '\\': vk = VK_OEM_5; break;
        case ']': vk = VK_OEM_6; break;
        case '\'': vk = VK_OEM_7; break;
        case KS_BackSpace: vk = VK_BACK; break;
        case KS_Tab: vk = VK_TAB; break;
        case KS_Return: vk = VK_RETURN; break;
        // Shares VK_RETURN with the main Enter key; the extended mark is the one difference a
        // caller can see.
        case KS_KP_Enter:
            vk = VK_RETURN;
            ext = true;
            break;
        case KS_Escape: vk = VK_ESCAPE; break;
        // Left and right Shift give identical results, unlike Control and Alt, whose right-hand
        // keys are marked extended.
        case KS_Shift_L:
        case KS_Shift_R: vk = VK_SHIFT; break;
        case KS_Control_L: vk = VK_CONTROL; break;
        case KS_Control_R:
            vk = VK_CONTROL;
            ext = true;
            break;
        case KS_Alt_L: vk = VK_MENU; break;
        case KS_Alt_R:
            vk = VK_MENU;
            ext = true;
            break;
        case KS_KP_Multiply: vk = VK_MULTIPLY; break;
        case KS_KP_Add: vk = VK_ADD; break;
        case KS_KP_Subtract: vk = VK_SUBTRACT; break;
        case KS_KP_Decimal: vk = VK_DECIMAL; break;
        case KS_KP_Divide:
            vk = VK_DIVIDE;
            ext = true;
            break;
        case KS_Home:
            vk = VK_HOME;
            ext = true;
            break;
        case KS_End:
            vk = VK_END;
            ext = true;
            break;
        case KS_Prior:
            vk = VK_PRIOR;
            ext = true;
            break;
        case KS_Next:
            vk = VK_NEXT;
            ext = true;
            break;
        case KS_Insert:
            vk = VK_INSERT;
            ext = true;
            break;
        case KS_Delete:
            vk = VK_DELETE;
            ext = true;
            break;
        case KS_Left:
            vk = VK_LEFT;
            ext = true;
            break;
        case KS_Up:
            vk = VK_UP;
            ext = true;
            break;
        case KS_Right:
            vk = VK_RIGHT;
            ext = true;
            break;
        case KS_Down:
            vk = VK_DOWN;
            ext = true;
            break;
        default: break;
        }
        // A navigation key that came from the keypad (NumLock off) is not extended.
        if (ext && key != KS_KP_Enter && key != KS_KP_Divide && IsKeypad(original)) ext = false;
    }
    // Callers that don't need the mark may pass null. For a key without a code it is written as
    // false.
    if (extended) *extended = ext;
    return vk;
}
