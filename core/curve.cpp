#include "core/curve.h"

#include <cassert>
#include <cmath>

#include "core/math.h"

float CurveLod(float proj, const CurveParameters& curve) {
    const float q = (proj - curve.omega) / curve.eta;
    // A negative base has no real power for a non-integral exponent.
    if (q < 0.0f && std::floor(curve.gamma) != curve.gamma) return 0.0f;
    const float p = static_cast<float>(std::pow(static_cast<double>(q), static_cast<double>(curve.gamma)));
    // The plot's clamp, on the bit pattern: a NaN counts by its sign bit there too, so the
    // tanks and the plot agree on every curve.
    return clampUnitBits(curve.alpha * p + curve.beta);
}

int CurvePlotRow(const CurveParameters& curve, int column, int last) {
    assert(last > 0);
    const float x = static_cast<float>(column / static_cast<double>(last));
    const float p = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(curve.gamma)));
    // Evaluated in double precision and rounded once to a float.
    const float y = clampUnitBits(static_cast<float>(static_cast<double>(p) * curve.alpha + curve.beta));
    return static_cast<int>(std::floor(static_cast<double>(y) * last));
}
