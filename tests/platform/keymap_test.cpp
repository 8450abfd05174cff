#include "platform/keymap.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

TEST(Keymap, ToolkitKeysToVirtualKeys) {
    struct Case {
        unsigned key, original;
        uint32_t vk;
        bool extended;
    };
    const Case cases[] = {
        {0xff51, 0xff51, VK_LEFT, true},  // arrow block
        {0xff54, 0xff54, VK_DOWN, true},
        {0xff51, 0xff96, VK_LEFT, false},  // keypad 4 with NumLock off
        {0xff52, 0xff97, VK_UP, false},    // keypad 8 with NumLock off
        {0xffb2, 0xffb2, 98, false},       // keypad 2 with NumLock on
        {0xffb0, 0xffb0, VK_NUMPAD0, false},
        {'1', '1', VK_1, false},  // main-keyboard digit 1
        {'g', 'g', 'G', false},
        {'W', 'W', 'W', false},
        {0xff1b, 0xff1b, VK_ESCAPE, false},
        {0xff8d, 0xff8d, VK_RETURN, true},  // keypad Enter
        {0xffbe, 0xffbe, VK_F1, false},
        {0x1008ff11, 0x1008ff11, 0, false},  // a media key: none
    };
    for (const Case& c : cases) {
        bool extended = !c.extended;
        EXPECT_EQ(PlVirtualKeyFromKeysym(c.key, c.original, &extended), c.vk) << std::hex << c.key;
        if (c.vk) {
            EXPECT_EQ(extended, c.extended) << std::hex << c.key;
        }
    }
}
