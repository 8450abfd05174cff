#include "scene/tanks.h"

#include <cmath>
#include <cstring>

bool TankGridFor(int32_t count, TankGrid* grid) {
    if (count <= 0) return false;
    const double epsilon = static_cast<double>(0.00001f);
    const float root = std::sqrt(static_cast<float>(count));
    grid->columns = static_cast<int32_t>(std::floor(static_cast<double>(root) - epsilon)) + 1;
    grid->cellSize = 0.2f / static_cast<float>(grid->columns);
    const float perColumn = static_cast<float>(count) / static_cast<float>(grid->columns);
    grid->rows = static_cast<int32_t>(std::floor(static_cast<double>(perColumn) - epsilon)) + 1;
    grid->dx = 2.0f / static_cast<float>(grid->rows);
    grid->dy = 2.0f / static_cast<float>(grid->columns);
    return true;
}

namespace {

bool SignBitSet(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x80000000u) != 0;
}

// Window x of point p, or false when it lies outside the near and far planes.
bool ProjectX(const Mat4& m, float px, float py, float pz, float width, float* s) {
    const float* e = m.m;
    const float xc = e[0] * px + e[4] * py + e[8] * pz + e[12];
    const float zc = e[2] * px + e[6] * py + e[10] * pz + e[14];
    const float wc = e[3] * px + e[7] * py + e[11] * pz + e[15];
    if (!(-wc <= zc && zc <= wc)) return false;
    *s = (xc / wc + 1.0f) * width * 0.5f;
    return true;
}

}  // namespace

float CurveLod(float proj, const CurveParameters& curve) {
    const float q = (proj - curve.omega) / curve.eta;
    // A negative base has no real power for a non-integral exponent.
    if (q < 0.0f && std::floor(curve.gamma) != curve.gamma) return 0.0f;
    const float p = static_cast<float>(std::pow(static_cast<double>(q), static_cast<double>(curve.gamma)));
    const float lod = curve.alpha * p + curve.beta;
    if (std::isnan(lod)) return 0.0f;
    if (SignBitSet(lod)) return 0.0f;
    if (lod > 1.0f) return 1.0f;
    return lod;
}

TankUpdateFrame TankUpdateBegin(const Mat4& viewProjection, const Mat3& orientation, const Mat3& rotation,
                                const Vec3& position, float cellSize, const CurveParameters& curve, float frameMs,
                                int windowWidth) {
    TankUpdateFrame f;
    f.viewProjection = viewProjection;
    const float h = cellSize * 0.5f;
    Mat4 b = toMat4(rotation);
    b.m[12] = position.x;
    b.m[13] = position.y;
    b.m[14] = position.z;
    Mat4 view;
    multiply(toMat4(orientation), b, view);
    // Half a cell along row 0 of the view: the eye's x axis in world axes.
    f.ox = h * view.m[0];
    f.oy = h * view.m[4];
    f.oz = h * view.m[8];
    f.width = static_cast<float>(windowWidth);
    f.step = frameMs * 0.01f / 1000.0f;
    f.curve = curve;
    return f;
}

void TankUpdateOne(const TankUpdateFrame& f, float* x, float* y, float* lod) {
    *y = *y - f.step;
    if (std::fabs(*y) > 1.0f) *y = *y + 2.0f;
    float s1, s2;
    if (ProjectX(f.viewProjection, *x + f.ox, *y + f.oy, f.oz, f.width, &s1) &&
        ProjectX(f.viewProjection, *x, *y, 0.0f, f.width, &s2))
        *lod = CurveLod(s1 - s2, f.curve);
    else
        *lod = 0.0f;
}
