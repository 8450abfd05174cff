// The start curve from LOD_CURVE: what is read, what is refused and why.
#include "app/curve_setting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Checks how five comma-separated numbers become a curve, from a string directly and through the
// LOD_CURVE variable. A result of 0 means the curve was taken and 1 means it was refused with a
// reason in error. Refusal cases start from this constant, whose -7 appears in none of the texts,
// so a partly written curve would show.
const CurveParameters UNTOUCHED{-7.0f, -7.0f, -7.0f, -7.0f, -7.0f};

// Plain float equality, so -0 equals 0, which the last accepted row relies on, while a NaN would
// equal nothing.
bool Same(const CurveParameters& a, const CurveParameters& b) {
    return a.alpha == b.alpha && a.beta == b.beta && a.gamma == b.gamma && a.eta == b.eta && a.omega == b.omega;
}

// Spaces around a number, a leading sign, an exponent and a missing leading zero are all accepted.
TEST(CurveSetting, FiveNumbersAreReadInOrder) {
    struct Row {
        const char* text;
        CurveParameters curve;
    } rows[] = {
        {"1,0.04,1,15,0", {1.0f, 0.04f, 1.0f, 15.0f, 0.0f}},
        {" 0.5 , -0.25,2e0, 1.5E+1 ,+3", {0.5f, -0.25f, 2.0f, 15.0f, 3.0f}},
        {".5,0,1,15,-0", {0.5f, 0.0f, 1.0f, 15.0f, 0.0f}},
    };
    for (const Row& r : rows) {
        CurveParameters curve = UNTOUCHED;
        CurveError error;
        EXPECT_EQ(CurveFromText(r.text, &curve, error), 0) << r.text << ": " << (error.get() ? error.get() : "");
        EXPECT_TRUE(Same(curve, r.curve)) << r.text;
    }
}

TEST(CurveSetting, MalformedTextIsRefusedAndChangesNothing) {
    // The reason names the value at fault, or the count when the values themselves are readable.
    // 1e39 is well formed but beyond the range of a float, about 3.4e38. With semicolons the whole
    // text is the first value, so alpha is blamed.
    struct Row {
        const char* text;
        const char* reason;
    } rows[] = {
        {"1,0.04,1,15", "five values are needed (alpha,beta,gamma,eta,omega), 4 given"},
        {"1", "five values are needed (alpha,beta,gamma,eta,omega), 1 given"},
        {"1,0.04,1,15,0,7", "five values are needed (alpha,beta,gamma,eta,omega), more given"},
        {"1,0.04,1,15,0,", "five values are needed (alpha,beta,gamma,eta,omega), more given"},
        {"1,,1,15,0", "beta has no value"},
        {"nan,0.04,1,15,0", "alpha is not a number"},
        {"1,-nan,1,15,0", "beta is not a decimal number"},
        {"1,0.04,inf,15,0", "gamma is not a number"},
        {"1,0.04,1,1e39,0", "eta is not a finite number"},
        {"1,0.04,1,15,0x10", "omega is not a decimal number"},
        {"1,0.04,1,fifteen,0", "eta is not a number"},
        {"1,0.04,1,15 16,0", "eta is not a number"},
        {"1;0.04;1;15;0", "alpha is not a number"},
    };
    for (const Row& r : rows) {
        CurveParameters curve = UNTOUCHED;
        CurveError error;
        EXPECT_EQ(CurveFromText(r.text, &curve, error), 1) << r.text;
        EXPECT_TRUE(Same(curve, UNTOUCHED)) << r.text;
        EXPECT_STREQ(error.get(), r.reason) << r.text;
    }
}

TEST(CurveSetting, EnvironmentAbsentOrEmptyKeepsTheStartValues) {
    CurveError error;
    // The same curve is carried through the steps below, so each one starts from what the one
    // before left.
    CurveParameters curve = CURVE_START_VALUES;
    unsetenv("LOD_CURVE");
    EXPECT_EQ(CurveFromEnvironment(&curve, error), 0);
    EXPECT_TRUE(Same(curve, CURVE_START_VALUES));
    setenv("LOD_CURVE", "", 1);
    EXPECT_EQ(CurveFromEnvironment(&curve, error), 0);
    EXPECT_TRUE(Same(curve, CURVE_START_VALUES));
    setenv("LOD_CURVE", "0.5,0.1,2,10,1", 1);
    EXPECT_EQ(CurveFromEnvironment(&curve, error), 0);
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_TRUE(Same(curve, (CurveParameters{0.5f, 0.1f, 2.0f, 10.0f, 1.0f})));
    // Only two values are given, yet the unreadable second one is reported and not the count.
    setenv("LOD_CURVE", "0.5,text", 1);
    EXPECT_EQ(CurveFromEnvironment(&curve, error), 1);
    EXPECT_STREQ(error.get(), "LOD_CURVE=0.5,text <- beta is not a number");
    unsetenv("LOD_CURVE");
}

}  // namespace
