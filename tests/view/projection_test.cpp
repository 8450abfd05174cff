/*
 * Checks the near-plane half extents as plain arithmetic, without a GL context, including the
 * refusal of an empty window.
 */
#include "view/projection.h"

#include <gtest/gtest.h>

namespace {

const float Z_NEAR = 0.1f, Z_FAR = 50.0f, FIELD_OF_VIEW = 0.785f;

TEST(PerspectiveExtents, HalfAnglesScaleLinearlyWithAspect) {
    struct Case {
        int width, height;
        float x, y;
    };
    // The angle is scaled, not its tangent. Half of 0.785 is 0.3925, and 0.1 * tan(0.3925) =
    // 0.041398; at 1400 x 700 the vertical half angle is 0.19625, giving 0.019881, where scaling
    // the tangent would give 0.020699.
    const Case cases[] = {
        {700, 700, 0.041398f, 0.041398f},   // square: symmetric
        {1400, 700, 0.041398f, 0.019881f},  // twice as wide: half the vertical angle
        {700, 1400, 0.041398f, 0.099920f},  // twice as high: vertical angle 0.785
    };
    for (const Case& c : cases) {
        FrustumExtents e{};
        ASSERT_TRUE(PerspectiveExtents(Z_NEAR, FIELD_OF_VIEW, c.width, c.height, &e));
        EXPECT_NEAR(e.x, c.x, 1e-6) << c.width << "x" << c.height;
        EXPECT_NEAR(e.y, c.y, 1e-6) << c.width << "x" << c.height;
    }
    FrustumExtents square{};
    PerspectiveExtents(Z_NEAR, FIELD_OF_VIEW, 700, 700, &square);
    EXPECT_EQ(square.x, square.y);
}

TEST(PerspectiveExtents, ZeroWidthIsRefused) {
    // Marker values that show whether a refused call wrote to its output.
    FrustumExtents e{7.0f, 8.0f};
    EXPECT_FALSE(PerspectiveExtents(Z_NEAR, FIELD_OF_VIEW, 0, 0, &e));
    EXPECT_EQ(e.x, 7.0f);
    EXPECT_EQ(e.y, 8.0f);
}

}  // namespace
