// The response curve: the tank update's λ and the plot's samples.
#include "core/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const CurveParameters START_CURVE{1.0f, 0.04f, 1.0f, 15.0f, 0.0f};

TEST(CurveLod, Cases) {
    struct Case {
        const char* what;
        float proj;
        CurveParameters curve;
        float lod;  // -1: either end of the range
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"start curve", 7.5f, START_CURVE, 0.5f + 0.04f},
        {"start curve, full detail from 14.4 px", 14.4f, START_CURVE, 1.0f},
        {"start curve, large", 300.0f, START_CURVE, 1.0f},
        {"start curve, negative size", -3.0f, START_CURVE, 0.0f},
        {"beta 2 gives full detail", 0.0f, {1, 2, 1, 15, 0}, 1.0f},
        {"beta 2 gives full detail even for a small negative size", -10.0f, {1, 2, 1, 15, 0}, 1.0f},
        {"square root", 3.75f, {1, 0.04f, 0.5f, 15, 0}, 0.5f + 0.04f},
        {"negative base, non-integral exponent: 0, not beta", -7.5f, {1, 0.5f, 0.5f, 15, 0}, 0.0f},
        {"negative base, integral exponent is real", -7.5f, {1, 0.04f, 2.0f, 15, 0}, 0.25f + 0.04f},
        {"omega shifts", 20.0f, {1, 0, 1, 15, 12.5f}, 0.5f},
        {"NaN alpha counts as above 1, as in the plot", 7.5f, {nan, 0.04f, 1, 15, 0}, 1.0f},
        {"NaN alpha with the sign counts as below 0", 7.5f, {-nan, 0.04f, 1, 15, 0}, 0.0f},
        {"NaN exponent", 7.5f, {1, 0.04f, nan, 15, 0}, 1.0f},
        // 0 / 0 is a NaN whose sign the C library's pow may change: either end, never a NaN.
        {"zero eta, zero size", 0.0f, {0, 0.04f, 1, 0, 0}, -1.0f},
        {"zero eta, positive size", 1.0f, {1, 0.04f, 1, 0, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        const float lod = CurveLod(c.proj, c.curve);
        if (c.lod < 0.0f)
            EXPECT_TRUE(lod == 0.0f || lod == 1.0f) << c.what << ": " << lod;
        else
            EXPECT_NEAR(lod, c.lod, 1e-6f) << c.what;
        EXPECT_FALSE(std::signbit(lod)) << c.what;
    }
}

TEST(CurvePlotRow, SamplesTheNormalisedSize) {
    struct Case {
        const char* what;
        CurveParameters curve;
        int column, row;
    };
    const Case cases[] = {
        {"start curve, column 0 at beta", START_CURVE, 0, 4},
        {"start curve climbs one row a column", START_CURVE, 50, 54},
        {"start curve is on the top row above 1", START_CURVE, 99, 103},
        {"gamma 0 counts x = 0 as 1", {0.5f, 0.1f, 0.0f, 15, 0}, 0, 61},
        {"eta and omega do not enter", {1, 0.04f, 1, 0.5f, 90}, 50, 54},
        {"below 0 is row 0", {1, -5, 1, 15, 0}, 70, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CurvePlotRow(c.curve, c.column, 103), c.row) << c.what;
}

}  // namespace
