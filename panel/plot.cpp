// The curve plot of the control panel.
#include "panel/panel.h"

#include <cmath>
#include <cstring>

#include "core/math.h"

namespace {

void SetPixel(uint8_t* out, int column, int row, uint8_t blue, uint8_t green, uint8_t red) {
    uint8_t* p = out + row * PANEL_PLOT_ROW_BYTES + column * 3;
    p[0] = blue;
    p[1] = green;
    p[2] = red;
}

}  // namespace

void PanelPlotImage(float alpha, float beta, float gamma, uint8_t out[PANEL_PLOT_BYTES]) {
    constexpr int last = PANEL_PLOT_SIZE - 1;
    std::memset(out, 255, PANEL_PLOT_BYTES);
    for (int i = 0; i < PANEL_PLOT_SIZE; ++i) {
        SetPixel(out, i, 0, 0, 0, 0);  // the bottom row
        SetPixel(out, 0, i, 0, 0, 0);  // the left column
    }
    for (int n = 0; n < PANEL_PLOT_SIZE; ++n) {
        const float x = static_cast<float>(n / static_cast<double>(last));
        const float p = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(gamma)));
        // Evaluated in double precision and rounded once to a float.
        const float y = clampUnitBits(static_cast<float>(static_cast<double>(p) * alpha + beta));
        const int row = static_cast<int>(std::floor(static_cast<double>(y) * last));
        SetPixel(out, n, row, 0, 255, 0);
    }
}
