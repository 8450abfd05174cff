// Start-up pieces of the benchmark: the driver-vendor warning, the wireframe line indices,
// and the once-per-second figures of the frame.
#include "platform/dialogs.h"
#include "app/frame_stats.h"
#include "shell/app.h"
#include "scene/line_indices.h"
#include "shell/startup_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Asked {
    int calls = 0;
    int answer = PL_IDNO;
    std::string text, caption;
    uint32_t type = 0;
};

int Answer(const char* text, const char* caption, uint32_t type, void* context) {
    Asked* a = static_cast<Asked*>(context);
    ++a->calls;
    a->text = text ? text : "";
    a->caption = caption ? caption : "";
    a->type = type;
    return a->answer;
}

class DriverVendorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorText("%s", "");
        PlSetMessageBoxResponder(Answer, &asked_);
    }
    void TearDown() override { PlSetMessageBoxResponder(nullptr, nullptr); }
    Asked asked_;
};

TEST_F(DriverVendorTest, AtiDriverAsksAndNoEndsStartUp) {
    asked_.answer = PL_IDNO;
    EXPECT_EQ(CheckDriverVendor("ATI Technologies Inc.", nullptr), 1);
    EXPECT_EQ(asked_.calls, 1);
    EXPECT_EQ(asked_.text,
              "This program requires fast DIP procedure. It appears that DIP is very slow on ATI OpenGL ICD. "
              "Please use NVIDIA hardware to run this demo. Do you want to continue?");
    EXPECT_EQ(asked_.caption, "Performance warning.");
    EXPECT_EQ(asked_.type, PL_MB_YESNO | PL_MB_ICONWARNING);
    ASSERT_NE(GetErrorText(), nullptr);
    EXPECT_STREQ(GetErrorText(), "ATI hardware detected");
}

TEST_F(DriverVendorTest, AnythingButYesEndsStartUp) {
    asked_.answer = PL_IDOK;
    EXPECT_EQ(CheckDriverVendor("ATI Technologies", nullptr), 1);
    EXPECT_STREQ(GetErrorText(), "ATI hardware detected");
}

TEST_F(DriverVendorTest, YesGoesOn) {
    asked_.answer = PL_IDYES;
    EXPECT_EQ(CheckDriverVendor("ATI Technologies Inc.", nullptr), 0);
    EXPECT_EQ(asked_.calls, 1);
    EXPECT_EQ(GetErrorText(), nullptr);
}

TEST_F(DriverVendorTest, OtherVendorsAreNotAsked) {
    for (const char* vendor : {"ATI", "ATI Technologie", "Mesa", "NVIDIA Corporation", "ati technologies inc.",
                               static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(CheckDriverVendor(vendor, nullptr), 0) << (vendor ? vendor : "(null)");
    }
    EXPECT_EQ(asked_.calls, 0);
    EXPECT_EQ(GetErrorText(), nullptr);
}

TEST(LineIndices, EachTriangleGivesItsThreeEdgesAtSixT) {
    const uint16_t one[] = {0, 1, 2};
    uint16_t lines[6] = {};
    BuildLineIndices(one, 3, lines);
    EXPECT_EQ(std::vector<uint16_t>(lines, lines + 6), (std::vector<uint16_t>{0, 1, 1, 2, 2, 0}));

    const uint16_t three[] = {5, 9, 7, 7, 9, 65535, 3, 3, 4};
    std::vector<uint16_t> out(18, 0xBEEF);
    BuildLineIndices(three, 9, out.data());
    EXPECT_EQ(out, (std::vector<uint16_t>{5, 9, 9, 7, 7, 5, 7, 9, 9, 65535, 65535, 7, 3, 3, 3, 4, 4, 3}));

    // A trailing partial triangle writes nothing.
    std::vector<uint16_t> partial(10, 0xBEEF);
    BuildLineIndices(three, 5, partial.data());
    EXPECT_EQ(partial, (std::vector<uint16_t>{5, 9, 9, 7, 7, 5, 0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF}));
}

struct Figures {
    float triangles, draws, fps;
};

Figures Update(float intervalMs, double indices, int32_t draws, float fps) {
    Figures f{-1, -1, -1};
    double accumulator = indices;
    int32_t counter = draws;
    UpdateFrameStatistics(intervalMs, fps, f.triangles, f.draws, f.fps, accumulator, counter);
    EXPECT_EQ(accumulator, 0.0);
    EXPECT_EQ(counter, 0);
    return f;
}

TEST(FrameStatistics, RatesAreCountsOverTheIntervalAndCountsAreCleared) {
    // 3000 triangles (9000 indices) and 700 draw calls.
    const Figures second = Update(1000.0f, 9000.0, 700, 12.5f);
    EXPECT_FLOAT_EQ(second.triangles, 3000.0f);
    EXPECT_FLOAT_EQ(second.draws, 700.0f);
    EXPECT_FLOAT_EQ(second.fps, 12.5f);

    // After a stall: the same counts over two seconds give half the rates.
    const Figures stalled = Update(2000.0f, 9000.0, 700, 3.0f);
    EXPECT_FLOAT_EQ(stalled.triangles, second.triangles / 2);
    EXPECT_FLOAT_EQ(stalled.draws, second.draws / 2);
    EXPECT_FLOAT_EQ(stalled.fps, 3.0f);

    // Nothing drawn gives zero rates.
    const Figures empty = Update(1000.0f, 0.0, 0, 0.0f);
    EXPECT_EQ(empty.triangles, 0.0f);
    EXPECT_EQ(empty.draws, 0.0f);
}

}  // namespace
