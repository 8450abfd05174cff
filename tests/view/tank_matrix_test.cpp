#include "view/tank_matrix.h"

#include <gtest/gtest.h>

namespace {

Vec3 Transform(const Mat4& m, Vec3 p) {
    const float* e = m.m;
    return Vec3{e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12], e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13],
                e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]};
}

// A model with x in [-2, 6] (centre 2) and y from -1: the base matrix centres x, lifts
// y by its minimum, then maps (x, y, z) to (s·y, −s·x, s·z).
TEST(TankMatrix, BaseCentresTheModelThenTurnsAndScales) {
    const float boundsMin[3] = {-2, -1, 0}, boundsMax[3] = {6, 3, 2};
    const float s = 0.5f;
    const Mat4 base = TankBaseMatrix(boundsMin, boundsMax, s);
    struct Row {
        Vec3 in, out;
    };
    const Row rows[] = {
        {{2, 1, 0}, {0, 0, 0}},     // x centre, y = −min y: the origin
        {{6, 1, 0}, {0, -2, 0}},    // +x (gun) → −y, scaled
        {{2, 3, 0}, {1, 0, 0}},     // +y → +x
        {{2, 1, 2}, {0, 0, 1}},     // z stays up, scaled
        {{-2, -1, 2}, {-1, 2, 1}},  // a corner
    };
    for (const Row& r : rows) {
        const Vec3 p = Transform(base, r.in);
        EXPECT_FLOAT_EQ(p.x, r.out.x) << r.in.x << "," << r.in.y << "," << r.in.z;
        EXPECT_FLOAT_EQ(p.y, r.out.y) << r.in.x << "," << r.in.y << "," << r.in.z;
        EXPECT_FLOAT_EQ(p.z, r.out.z) << r.in.x << "," << r.in.y << "," << r.in.z;
    }
}

// The tank matrix is pv · (base moved by the tank's ground position).
TEST(TankMatrix, TankMatrixAddsTheGroundPositionBeforeTheViewProjection) {
    const float boundsMin[3] = {-2, -1, 0}, boundsMax[3] = {6, 3, 2};
    const Mat4 base = TankBaseMatrix(boundsMin, boundsMax, 0.5f);
    Mat4 pv = identityMat4();
    pv.m[0] = 2.0f;   // x doubled
    pv.m[13] = 7.0f;  // then moved along y
    const Mat4 m = TankMatrix(pv, base, 0.25f, -0.5f);
    const Vec3 p = Transform(m, Vec3{6, 1, 0});  // (0, −2, 0) before the move
    EXPECT_FLOAT_EQ(p.x, 2.0f * 0.25f);
    EXPECT_FLOAT_EQ(p.y, -2.0f - 0.5f + 7.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
}

}  // namespace
