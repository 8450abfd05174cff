// The curve plot of the control panel.
#include "panel/panel.h"

#include <cstring>

#include "core/curve.h"

namespace {

// Row 0 is the bottom row, and nothing is range-checked: column and row must lie in 0 to 103.
// Pixel (103, 103) starts at byte 32445 of 32448.
void SetPixel(uint8_t* out, int column, int row, uint8_t blue, uint8_t green, uint8_t red) {
    uint8_t* p = out + row * PANEL_PLOT_ROW_BYTES + column * 3;
    p[0] = blue;
    p[1] = green;
    p[2] = red;
}

}  // namespace

void PanelPlotImage(const CurveParameters& curve, uint8_t out[PANEL_PLOT_BYTES]) {
    constexpr int last = PANEL_PLOT_SIZE - 1;
    std::memset(out, 255, PANEL_PLOT_BYTES);
    for (int i = 0; i < PANEL_PLOT_SIZE; ++i) {
        SetPixel(out, i, 0, 0, 0, 0);  // the bottom row
        SetPixel(out, 0, i, 0, 0, 0);  // the left column
    }
    // Drawn after the axes, so the curve stays visible where they meet.
    for (int n = 0; n < PANEL_PLOT_SIZE; ++n) SetPixel(out, n, CurvePlotRow(curve, n, last), 0, 255, 0);
}
