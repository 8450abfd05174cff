// The level-of-detail control panel: five fields for the response curve's parameters and a
// plot of the curve, as a modeless child dialog over the render area.
//
// Contract:
//  - PanelCreate makes the panel (dialog 103) in `parent`'s client area, white, framed and
//    shown; the plot shows a grey field until the first PanelSetCurveParameters. It returns
//    the panel's window, or null when the dialog cannot be made (PlDialogGetError says why).
//    The panel lives until it or its parent is destroyed.
//  - Apply (or Enter in a field) reads the fields alpha, beta, gamma, eta, omega, in that
//    order, with PanelParseNumber, and calls `apply` with them as one CurveParameters. A
//    field that holds no number ("abc", "1.5x", nothing) keeps the value last shown, and
//    `refused` names each such field and its text (null when every field was a number):
//    the owner says so. Escape in a field shows the last values again. After either the
//    keyboard focus goes back to `parent`, so that keys reach the scene again. "?" does
//    nothing.
//  - PanelSetCurveParameters writes each value into its field with "%g" (so an entry comes
//    back normalised: "abc" shows as "0", "1e1" as "10") and shows the plot of the curve.
//  - PanelPlotImage is the plot as a pure function: 104 x 104 pixels, bytes blue-green-red,
//    rows bottom-up, 312 bytes a row; white, black axes on the bottom row and the left column,
//    one green pixel per column at the curve's sample (CurvePlotRow, core/curve.h) for
//    lod over x = 0 .. 1, clamped to [0, 1]; omega and eta do not change it.
//  - Applying and plotting allocate the image; nothing here runs per frame.
#pragma once

#include "core/curve.h"
#include "core/error_text.h"
#include "platform/dialog_template.h"

#include <cstdint>

enum : int {
    PANEL_ID_ALPHA = 1000,
    PANEL_ID_PLOT = 1001,
    PANEL_ID_BETA = 1002,
    PANEL_ID_GAMMA = 1003,
    PANEL_ID_ETA = 1004,
    PANEL_ID_HELP = 1005,
    PANEL_ID_OMEGA = 1006,
};

constexpr int PANEL_PLOT_SIZE = 104;
constexpr int PANEL_PLOT_ROW_BYTES = PANEL_PLOT_SIZE * 3;
constexpr int PANEL_PLOT_BYTES = PANEL_PLOT_ROW_BYTES * PANEL_PLOT_SIZE;

extern const PlDialogTemplate PANEL_DIALOG;  // dialog 103

constexpr int PANEL_REFUSAL_SIZE = 512;
using PanelRefusal = ErrorText<PANEL_REFUSAL_SIZE>;
using PanelApplyFn = void (*)(void* context, const CurveParameters& curve, const char* refused);

PlWindow PanelCreate(PlWindow parent, PanelApplyFn apply, void* context);
void PanelSetCurveParameters(PlWindow panel, const CurveParameters& curve);
void PanelPlotImage(const CurveParameters& curve, uint8_t out[PANEL_PLOT_BYTES]);
// A field's number: the whole text (spaces around it allowed) must be one number as strtod
// reads it ("nan" and "inf" included, which the curve's clamp handles). True and *value on
// success; false, *value untouched, otherwise. Pure.
bool PanelParseNumber(const char* text, float* value);
