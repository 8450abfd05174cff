// The panel's plot image and the value dialog's number parser, without a display.
#include "panel/panel.h"
#include "panel/value_dialog.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace {

constexpr int N = PANEL_PLOT_SIZE;

// White, black axes on row 0 and column 0, and green at (n, rows[n]) over them.
std::vector<uint8_t> ExpectedPlot(const std::function<int(int)>& rowOf) {
    std::vector<uint8_t> image(PANEL_PLOT_BYTES, 255);
    auto set = [&](int col, int row, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t* p = &image[static_cast<size_t>(row) * PANEL_PLOT_ROW_BYTES + static_cast<size_t>(col) * 3];
        p[0] = b;
        p[1] = g;
        p[2] = r;
    };
    for (int i = 0; i < N; ++i) {
        set(i, 0, 0, 0, 0);
        set(0, i, 0, 0, 0);
    }
    for (int n = 0; n < N; ++n) set(n, rowOf(n), 0, 255, 0);
    return image;
}

// The columns where the rounding of n / 103 to a float puts the diagonal one row low
// (computed independently, with the float arithmetic emulated step by step).
const std::set<int> DIAGONAL_LOW = {5,  7,  10, 11, 14, 17, 19, 20, 22, 23, 25, 28, 29, 33, 34, 35,  38,
                                    39, 40, 44, 45, 46, 49, 50, 51, 53, 56, 58, 61, 63, 65, 66, 68,  70,
                                    71, 73, 75, 76, 78, 80, 83, 85, 88, 90, 92, 93, 95, 97, 98, 100, 102};

TEST(PanelPlot, CurvesForTheEdgeCases) {
    const float inf = INFINITY;
    struct Case {
        const char* what;
        float alpha, beta, gamma;
        std::function<int(int)> row;
    };
    const Case cases[] = {
        {"start values: row 4 in column 0, climbing one a column, the top row from column 99", 1.0f, 0.04f, 1.0f,
         [](int n) { return n <= 98 ? n + 4 : 103; }},
        {"the diagonal: first pixel on the bottom axis, last on the top row", 1.0f, 0.0f, 1.0f,
         [](int n) { return DIAGONAL_LOW.count(n) ? n - 1 : n; }},
        {"a large negative beta lies on the bottom axis", 1.0f, -5.0f, 1.0f, [](int) { return 0; }},
        {"gamma 0 is a horizontal line, x = 0 included", 0.5f, 0.1f, 0.0f, [](int) { return 61; }},
        {"gamma 0 above 1 is the top row", 2.0f, 0.0f, 0.0f, [](int) { return 103; }},
        {"+infinity is above 1", 1.0f, inf, 1.0f, [](int) { return 103; }},
        {"-infinity has the sign bit", 1.0f, -inf, 1.0f, [](int) { return 0; }},
        {"a NaN without the sign counts as above 1", std::copysign(NAN, 1.0f), 0.0f, 1.0f, [](int) { return 103; }},
        {"a NaN with the sign counts as below 0", std::copysign(NAN, -1.0f), 0.0f, 1.0f, [](int) { return 0; }},
        {"-0 has the sign bit", -0.0f, -0.0f, 1.0f, [](int) { return 0; }},
        {"a negative exponent: infinity at x = 0, above 1 everywhere", 1.0f, 0.0f, -1.0f, [](int) { return 103; }},
    };
    std::vector<uint8_t> image(PANEL_PLOT_BYTES);
    for (const Case& c : cases) {
        PanelPlotImage(CurveParameters{c.alpha, c.beta, c.gamma, 15.0f, 0.0f}, image.data());
        const std::vector<uint8_t> expected = ExpectedPlot(c.row);
        int wrong = 0;
        for (size_t i = 0; i < image.size(); ++i) wrong += image[i] != expected[i];
        EXPECT_EQ(wrong, 0) << c.what;
        // The plot's x is the normalised size: eta and omega leave the picture as it is.
        std::vector<uint8_t> shifted(PANEL_PLOT_BYTES);
        PanelPlotImage(CurveParameters{c.alpha, c.beta, c.gamma, 0.25f, -40.0f}, shifted.data());
        EXPECT_EQ(shifted, image) << c.what;
    }
}

// The plot and the tanks clamp alike: in every column the plot's row is the tanks' λ at
// the size that column stands for (to within the row the plot's double-precision sum may
// round to), and where either is at an end of [0, 1] both are.
TEST(PanelPlot, TanksAndPlotAgreeOnEveryCurve) {
    const float nan = std::copysign(NAN, 1.0f), inf = INFINITY;
    struct Case {
        const char* what;
        CurveParameters curve;
    };
    const Case cases[] = {
        {"start values", {1.0f, 0.04f, 1.0f, 15.0f, 0.0f}},
        {"NaN typed as alpha", {nan, 0.04f, 1.0f, 15.0f, 0.0f}},
        {"NaN with the sign as alpha", {-nan, 0.04f, 1.0f, 15.0f, 0.0f}},
        {"NaN as beta", {1.0f, nan, 1.0f, 15.0f, 0.0f}},
        {"NaN as gamma", {1.0f, 0.04f, nan, 15.0f, 0.0f}},
        {"infinite alpha", {inf, 0.0f, 1.0f, 15.0f, 0.0f}},
        {"minus infinite beta", {1.0f, -inf, 1.0f, 15.0f, 0.0f}},
        {"square root", {0.8f, 0.1f, 0.5f, 15.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        int compared = 0;
        for (int n = 1; n < N; ++n) {  // column 0 is x = 0, where 0^NaN has no size to stand for
            const float proj = static_cast<float>(n / 103.0) * c.curve.eta + c.curve.omega;
            const float lod = CurveLod(proj, c.curve);
            const int row = CurvePlotRow(c.curve, n, N - 1);
            ASSERT_FALSE(std::isnan(lod)) << c.what;
            if (lod == 0.0f || lod == 1.0f || row == 0 || row == N - 1)
                EXPECT_EQ(row, static_cast<int>(lod * (N - 1))) << c.what << ", column " << n << ", lod " << lod;
            else
                EXPECT_NEAR(row, lod * (N - 1), 1.0) << c.what << ", column " << n;
            ++compared;
        }
        EXPECT_EQ(compared, N - 1);
    }
}

TEST(PanelFields, WholeTextMustBeOneNumber) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    const Case cases[] = {
        {"0.04", true, 0.04f}, {" 2.5 ", true, 2.5f},   {"-1", true, -1.0f}, {"1e1", true, 10.0f},
        {"abc", false, 0.0f},  {"1.5x", false, 0.0f},   {"", false, 0.0f},   {"  ", false, 0.0f},
        {"1 2", false, 0.0f},  {"inf", true, INFINITY},
    };
    for (const Case& c : cases) {
        float value = 42.0f;
        EXPECT_EQ(PanelParseNumber(c.text, &value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : 42.0f) << '"' << c.text << '"';
    }
    float value = 0.0f;
    EXPECT_TRUE(PanelParseNumber("nan", &value));
    EXPECT_TRUE(std::isnan(value));
}

TEST(ValueParser, OnlyASignedWholeNumberOrNothingIsANumber) {
    for (const char* yes : {"250", " 7 ", "-3", "+7", "", "  "}) EXPECT_TRUE(ValueTextIsNumber(yes)) << yes;
    for (const char* no : {"abc", "12x", "x12", "-", "1 2", "+-3"}) EXPECT_FALSE(ValueTextIsNumber(no)) << no;
}

TEST(ValueParser, SignThenDigitsUpToTheFirstOtherCharacter) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"250", 250},
        {"12x", 12},
        {"", 0},
        {"-3", -3},
        {"+7", 7},
        {"007", 7},
        {"-", 0},
        {"x12", 0},
        {" 5", 0},  // no white space is skipped
        {"+-3", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},  // beyond the range: its nearest end
        {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(PanelParseInt(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(PanelParseInt(nullptr), 0);
}

}  // namespace
