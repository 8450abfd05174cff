// The off-screen test of a tank's box: every corner counts, and boxes that reach behind the
// eye or through the near plane are judged on homogeneous coordinates.
#include "view/tank_cull.h"

#include "view/projection.h"

#include <gtest/gtest.h>

namespace {

const float UNIT_MIN[3] = {0.0f, 0.0f, 0.0f};
const float UNIT_MAX[3] = {1.0f, 1.0f, 1.0f};

// A clip map of the unit box in which one clip coordinate (row 0..2 for x, y, z) is
// sign * (the sum over the axes of p or 1 - p, as corner k's bits say) + offset and w is 1:
// with sign -1 and offset 3.5 only corner k is inside that row's far plane (value <= 1 ⇔
// sum = 3), with sign 1 and offset -3.5 only corner k is inside the near plane (-1 <= value).
Mat4 CornerClip(int row, int k, float sign, float offset) {
    Mat4 c{};
    for (int axis = 0; axis < 3; ++axis) {
        const bool toward = (k >> axis) & 1;  // corner k has p = 1 on this axis
        c.m[axis * 4 + row] = toward ? sign : -sign;
        offset += toward ? 0.0f : sign;
    }
    c.m[12 + row] = offset;
    c.m[15] = 1.0f;
    return c;
}

// For each of the six planes and each of the eight corners: the box with that corner alone
// inside the volume is kept; moved a little further out it is dropped. An implementation
// that skipped any corner would drop a box of which that corner shows.
TEST(TankCull, EveryCornerCountsAgainstEveryPlane) {
    for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(testing::Message() << "row " << row << " corner " << k);
            // Beyond the far plane (value > 1) but for corner k.
            EXPECT_FALSE(ViewBoxOutside(CornerClip(row, k, -1.0f, 3.5f), UNIT_MIN, UNIT_MAX));
            EXPECT_TRUE(ViewBoxOutside(CornerClip(row, k, -1.0f, 4.5f), UNIT_MIN, UNIT_MAX));
            // Beyond the near plane (value < -1) but for corner k.
            EXPECT_FALSE(ViewBoxOutside(CornerClip(row, k, 1.0f, -3.5f), UNIT_MIN, UNIT_MAX));
            EXPECT_TRUE(ViewBoxOutside(CornerClip(row, k, 1.0f, -4.5f), UNIT_MIN, UNIT_MAX));
        }
    }
}

// A perspective view down -z (near 1, far 100, 90 degrees): boxes that cross the near plane
// or reach behind the eye.
TEST(TankCull, BoxesThroughTheNearPlaneAndBehindTheEye) {
    const Mat4 clip = PerspectiveMatrix(1.0f, 100.0f, 90.0f, 700, 700);
    struct Case {
        const char* what;
        float boxMin[3], boxMax[3];
        bool outside;
    } cases[] = {
        {"in front, in view", {-0.5f, -0.5f, -10.0f}, {0.5f, 0.5f, -5.0f}, false},
        {"through the near plane, its far half in view", {-0.2f, -0.2f, -3.0f}, {0.2f, 0.2f, -0.5f}, false},
        {"from behind the eye to in front of it", {-0.2f, -0.2f, -3.0f}, {0.2f, 0.2f, 2.0f}, false},
        {"around the eye", {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, false},
        {"between the eye and the near plane", {-0.1f, -0.1f, -0.9f}, {0.1f, 0.1f, -0.2f}, true},
        {"wholly behind the eye", {-5.0f, -5.0f, 1.0f}, {5.0f, 5.0f, 3.0f}, true},
        {"behind the eye and wider than the view", {-50.0f, -50.0f, 0.5f}, {50.0f, 50.0f, 60.0f}, true},
        {"through the near plane, beside the view", {20.0f, -0.2f, -3.0f}, {21.0f, 0.2f, -0.5f}, true},
        {"beyond the far plane", {-1.0f, -1.0f, -200.0f}, {1.0f, 1.0f, -150.0f}, true},
        {"through the far plane", {-1.0f, -1.0f, -150.0f}, {1.0f, 1.0f, -50.0f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ViewBoxOutside(clip, c.boxMin, c.boxMax), c.outside) << c.what;
}

}  // namespace
