#include "scene/tanks.h"

#include <cmath>

#include "view/tank_matrix.h"

bool TankGridFor(int32_t count, TankGrid* grid) {
    if (count <= 0) return false;
    const double epsilon = static_cast<double>(0.00001f);
    const float root = std::sqrt(static_cast<float>(count));
    // Taking off epsilon before floor + 1 rounds up but keeps whole roots: 9 tanks give 3 columns,
    // while 10 give a root of 3.16 and 4 columns, then 10 / 4 = 2.5 and 3 rows.
    grid->columns = static_cast<int32_t>(std::floor(static_cast<double>(root) - epsilon)) + 1;
    grid->cellSize = 0.2f / static_cast<float>(grid->columns);
    const float perColumn = static_cast<float>(count) / static_cast<float>(grid->columns);
    grid->rows = static_cast<int32_t>(std::floor(static_cast<double>(perColumn) - epsilon)) + 1;
    grid->dx = 2.0f / static_cast<float>(grid->rows);
    grid->dy = 2.0f / static_cast<float>(grid->columns);
    return true;
}

namespace {

// Where a measured point lies along the view direction.
enum class Depth { INSIDE, BEFORE_NEAR, OUTSIDE };

// Classifies point p and, when it lies between the near and far planes, gives its
// window x. A point between the eye and the near plane (w_c > 0, z_c < -w_c) is
// BEFORE_NEAR; one behind the eye (w_c <= 0) or beyond the far plane is OUTSIDE.
Depth ProjectX(const Mat4& m, float px, float py, float pz, float width, float* s) {
    const float* e = m.m;
    const float xc = e[0] * px + e[4] * py + e[8] * pz + e[12];
    const float zc = e[2] * px + e[6] * py + e[10] * pz + e[14];
    const float wc = e[3] * px + e[7] * py + e[11] * pz + e[15];
    if (-wc <= zc && zc <= wc) {
        *s = (xc / wc + 1.0f) * width * 0.5f;
        return Depth::INSIDE;
    }
    if (wc > 0.0f && zc < -wc) return Depth::BEFORE_NEAR;
    return Depth::OUTSIDE;  // behind the eye, beyond the far plane, or NaN
}

}  // namespace

TankUpdateFrame TankUpdateBegin(const Mat4& viewProjection, const Mat3& orientation, const Mat3& rotation,
                                const Vec3& position, float cellSize, const CurveParameters& curve, float frameMs,
                                int windowWidth) {
    TankUpdateFrame f;
    f.viewProjection = viewProjection;
    const float h = cellSize * 0.5f;
    const Mat4 view = SceneView(orientation, rotation, position);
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
    const Depth d1 = ProjectX(f.viewProjection, *x + f.ox, *y + f.oy, f.oz, f.width, &s1);
    if (d1 == Depth::OUTSIDE) {
        *lod = 0.0f;
        return;
    }
    const Depth d2 = ProjectX(f.viewProjection, *x, *y, 0.0f, f.width, &s2);
    if (d2 == Depth::OUTSIDE)
        *lod = 0.0f;
    else if (d1 == Depth::BEFORE_NEAR || d2 == Depth::BEFORE_NEAR)
        *lod = 1.0f;  // the tank reaches the camera: the nearest there is
    else
        *lod = CurveLod(s1 - s2, f.curve);
}
