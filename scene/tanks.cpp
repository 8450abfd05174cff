#include "scene/tanks.h"

#include <cmath>
#include <cstring>

#include "shell/profile.h"

void CreateTanks(TankList& tanks, int32_t count, int32_t* rows, int32_t* columns, float* cellSize) {
    tanks.reset();
    if (count <= 0) {
        // No grid: √N and N / columns would have no meaning.
        *rows = 0;
        *columns = 0;
        return;
    }
    const double epsilon = static_cast<double>(0.00001f);
    const float root = std::sqrt(static_cast<float>(count));
    *columns = static_cast<int32_t>(std::floor(static_cast<double>(root) - epsilon)) + 1;
    *cellSize = 0.2f / static_cast<float>(*columns);
    const float perColumn = static_cast<float>(count) / static_cast<float>(*columns);
    *rows = static_cast<int32_t>(std::floor(static_cast<double>(perColumn) - epsilon)) + 1;
    const float dx = 2.0f / static_cast<float>(*rows);
    const float dy = 2.0f / static_cast<float>(*columns);

    TankInstance tank = TankTemplate();
    tank.x = dx * 0.5f - 1.0f;
    for (int32_t i = 0; i < *rows; ++i) {
        tank.y = dy * 0.5f - 1.0f;
        for (int32_t j = 0; j < *columns; ++j) {
            if (tanks.count >= count) return;
            PrepareTankCopy(&tank);
            // Out of memory: the field stays as large as it could be made.
            if (tanks.insertAfterCursor(tank) != 0) return;
            tank.y = tank.y + dy;
        }
        tank.x = tank.x + dx;
    }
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

void UpdateTanks(TankList& tanks, Mat4 viewProjection, const Mat3& orientation, const Mat3& rotation,
                 const Vec3& position, float cellSize, const CurveParameters& curve, float frameMs,
                 int windowWidth) {
    ProfileStart(g_profUpdateTanks);
    const float h = cellSize * 0.5f;
    Mat4 b = toMat4(rotation);
    b.m[12] = position.x;
    b.m[13] = position.y;
    b.m[14] = position.z;
    Mat4 view;
    multiply(toMat4(orientation), b, view);
    // Half a cell along row 0 of the view: the eye's x axis in world axes.
    const float ox = h * view.m[0], oy = h * view.m[4], oz = h * view.m[8];
    const float width = static_cast<float>(windowWidth);
    const float step = frameMs * 0.01f / 1000.0f;

    for (tanks.cursor = tanks.head; tanks.cursor.node; tanks.cursor = tanks.cursor.node->next) {
        TankInstance& t = tanks.cursor.node->payload;
        t.y = t.y - step;
        if (std::fabs(t.y) > 1.0f) t.y = t.y + 2.0f;

        float s1, s2;
        if (ProjectX(viewProjection, t.x + ox, t.y + oy, oz, width, &s1) &&
            ProjectX(viewProjection, t.x, t.y, 0.0f, width, &s2))
            t.lod = CurveLod(s1 - s2, curve);
        else
            t.lod = 0.0f;
    }
    ProfileStop(g_profUpdateTanks);
}
