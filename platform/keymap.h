// Translation of the toolkit's key codes (X keysyms) into virtual-key codes.
//
// `key` is the code after NumLock translation, `original` the one before it: with NumLock
// off the keypad reports the navigation keys, and such keys are told apart from the
// arrow block by the extended mark, which only the arrow block and its neighbours get.
// Keys without a virtual-key code give 0.
#pragma once

#include <cstdint>

uint32_t PlVirtualKeyFromKeysym(unsigned key, unsigned original, bool* extended);
