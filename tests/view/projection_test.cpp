#include "view/projection.h"

#include <gtest/gtest.h>

namespace {

const float kNear = 0.1f, kFar = 50.0f, kFov = 0.785f;

TEST(PerspectiveExtents, HalfAnglesScaleLinearlyWithAspect) {
    struct Case {
        int width, height;
        float x, y;
    };
    const Case cases[] = {
        {700, 700, 0.041398f, 0.041398f},   // square: symmetric
        {1400, 700, 0.041398f, 0.019881f},  // twice as wide: half the vertical angle
        {700, 1400, 0.041398f, 0.099920f},  // twice as high: vertical angle 0.785
    };
    for (const Case& c : cases) {
        FrustumExtents e{};
        ASSERT_TRUE(PerspectiveExtents(kNear, kFov, c.width, c.height, &e));
        EXPECT_NEAR(e.x, c.x, 1e-6) << c.width << "x" << c.height;
        EXPECT_NEAR(e.y, c.y, 1e-6) << c.width << "x" << c.height;
    }
    FrustumExtents square{};
    PerspectiveExtents(kNear, kFov, 700, 700, &square);
    EXPECT_EQ(square.x, square.y);
}

TEST(PerspectiveExtents, ZeroWidthIsRefused) {
    FrustumExtents e{7.0f, 8.0f};
    EXPECT_FALSE(PerspectiveExtents(kNear, kFov, 0, 0, &e));
    EXPECT_EQ(e.x, 7.0f);
    EXPECT_EQ(e.y, 8.0f);
}

}  // namespace
