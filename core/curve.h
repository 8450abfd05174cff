// The response curve that turns a tank's projected size into its level of detail, and the
// samples of it that the control panel plots.
//
// Contract:
//  - CurveParameters holds the curve λ = alpha · ((proj − omega) / eta)^gamma + beta.
//  - CurveLod(proj, curve) is the tank update's λ for a projected size in pixels, in single
//    precision step by step, clamped to [0, 1] on the bit pattern as the plot is (a set sign
//    bit gives 0, a NaN without it 1). A negative base with a non-integral exponent has no
//    real power and gives 0.
//  - CurvePlotRow(curve, column, last) is the plot's sample: x = column / last, y =
//    float(x^gamma) · alpha + beta evaluated in double precision and rounded once, clamped
//    on the bit pattern, and the row floor(y · last) in 0 .. last. The plot's x is the
//    normalised size, so omega and eta do not enter it. `last` must be positive.
//  - Pure functions: nothing allocates.
#pragma once

struct CurveParameters {
    float alpha;
    float beta;
    float gamma;
    float eta;
    float omega;
};

float CurveLod(float proj, const CurveParameters& curve);
int CurvePlotRow(const CurveParameters& curve, int column, int last);
