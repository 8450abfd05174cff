// The toolkit-free part of the template dialogs: unit conversion and the background result.
#include "platform/dialog_template.h"
#include "platform/internal.h"

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRound(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

constexpr LResult BRUSH_FLAG = LResult(1) << 24;

}  // namespace

PlRect PlMapDialogRect(PlRect u) {
    return PlRect{MulDivRound(u.x, 6, 4), MulDivRound(u.y, 13, 8), MulDivRound(u.w, 6, 4), MulDivRound(u.h, 13, 8)};
}

LResult PlDialogBrush(uint8_t red, uint8_t green, uint8_t blue) {
    return BRUSH_FLAG | red | (LResult(green) << 8) | (LResult(blue) << 16);
}

bool PlDialogBrushColor(LResult brush, uint8_t* red, uint8_t* green, uint8_t* blue) {
    if ((brush & ~(BRUSH_FLAG | 0xFFFFFF)) != 0 || !(brush & BRUSH_FLAG)) return false;
    *red = static_cast<uint8_t>(brush & 0xFF);
    *green = static_cast<uint8_t>((brush >> 8) & 0xFF);
    *blue = static_cast<uint8_t>((brush >> 16) & 0xFF);
    return true;
}
