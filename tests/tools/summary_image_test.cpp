// The image-error file read back for the summary: lodtune's own text round trips, and the
// damaged files that must be refused.
#include "tools/summary/summary_image.h"
#include "tools/lodtune/tune_figures.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

// Checks that an image-error text is either read whole into a SummaryImage or refused with an
// error that names the line. SummaryParseImage gets three kinds of input: this hand-written
// sample, text built by TuneComputeFigures and TuneImageErrorText, and a valid frame and summary
// pair damaged in one way per case. The sample mixes LF and CR LF endings and holds an infinite
// PSNR, because both must be accepted.
const char GOOD[] =
    "# image error of swpm_demo ...\n"
    "frame 2000 psnr 34.63 differing 1.1871% frame_ms 249.436\n"
    "frame 4000 psnr inf differing 0.0000% frame_ms 229.308\r\n"
    "summary swpm_demo frames 2 psnr_mean inf psnr_p5 34.63 differing_p95 1.1871% differing_p99 1.1871% "
    "differing_max 1.1871% worst_ms 2000 fps 4.200 threshold 16\n";

TEST(SummaryImage, ReadsTheFileWithInfinitePsnr) {
    SummaryImage image;
    ErrorText<256> error;
    ASSERT_EQ(SummaryParseImage(GOOD, image, error), 0) << error.get();
    EXPECT_EQ(image.program, "swpm_demo");
    EXPECT_EQ(image.frames, 2);
    ASSERT_EQ(image.frameLines.size(), 2u);
    EXPECT_DOUBLE_EQ(image.frameLines[0].psnr, 34.63);
    EXPECT_TRUE(std::isinf(image.frameLines[1].psnr));
    EXPECT_TRUE(std::isinf(image.psnrMean));
    EXPECT_DOUBLE_EQ(image.differingP99, 1.1871);
    EXPECT_DOUBLE_EQ(image.worstMs, 2000);
    EXPECT_EQ(image.threshold, 16);
}

TEST(SummaryImage, ReadsWhatLodtuneWrites) {
    const std::vector<TuneFrame> frames{{1000, 30.5, 0.02, 100.0}, {1500, 28.25, 0.05, 120.0}, {2000, 40.0, 0.0, 90.0}};
    TuneFigures g{};
    ASSERT_TRUE(TuneComputeFigures(frames, &g));
    const std::string text = TuneImageErrorText("dlod_demo", "alpha=1 beta=0.04 gamma=1 eta=15 omega=0", 16, frames, g);
    SummaryImage image;
    ErrorText<256> error;
    ASSERT_EQ(SummaryParseImage(text, image, error), 0) << error.get() << "\n" << text;
    EXPECT_EQ(image.program, "dlod_demo");
    EXPECT_EQ(image.frames, 3);
    // The PSNR of the frames' mean squared error.
    EXPECT_NEAR(image.psnrMean,
                -10 * std::log10((std::pow(10.0, -3.05) + std::pow(10.0, -2.825) + std::pow(10.0, -4.0)) / 3), 0.005);
    EXPECT_NEAR(image.psnrP5, 28.25, 1e-9);
    EXPECT_NEAR(image.differingMax, 5.0, 1e-9);
    EXPECT_DOUBLE_EQ(image.worstMs, 1500);
    EXPECT_NEAR(image.fps, 3000.0 / 310.0, 0.001);
    EXPECT_NEAR(image.frameLines[2].frameMs, 90.0, 1e-9);
}

TEST(SummaryImage, RefusesDamagedFiles) {
    const std::string summary =
        "summary swpm_demo frames 1 psnr_mean 30 psnr_p5 30 differing_p95 1% differing_p99 1% differing_max 1% "
        "worst_ms 2000 fps 4 threshold 16\n";
    const std::string frame = "frame 2000 psnr 30 differing 1% frame_ms 20\n";
    // In "frame count" the summary announces one frame but none comes before it, so the summary
    // line itself is blamed. The 60-character cut ends inside the key differing_p95.
    const struct {
        const char* name;
        std::string text;
        const char* line;  // in the error text
    } cases[] = {
        {"empty", "", "no summary line"},
        {"no summary", frame, "no summary line"},
        {"frame count", summary, "line 1"},
        {"cut summary", frame + summary.substr(0, 60) + "\n", "line 2"},
        {"nan psnr", "frame 2000 psnr nan differing 1% frame_ms 20\n" + summary, "line 1"},
        {"share above 100", "frame 2000 psnr 30 differing 101% frame_ms 20\n" + summary, "line 1"},
        {"text after numbers", "frame 2000 psnr 30 differing 1% frame_ms 20 x\n" + summary, "line 1"},
        {"two summaries", frame + summary + summary, "line 3"},
        {"frame after summary", frame + summary + frame, "line 3"},
        {"unknown line", "limit 3\n" + frame + summary, "line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryImage image;
        ErrorText<256> error;
        EXPECT_EQ(SummaryParseImage(c.text, image, error), 1);
        ASSERT_NE(error.get(), nullptr);
        EXPECT_NE(std::string(error.get()).find(c.line), std::string::npos) << error.get();
        EXPECT_TRUE(image.frameLines.empty());
    }
    // The undamaged pair must pass, which shows that the refusals above come from the damage and
    // not from the base strings.
    SummaryImage image;
    ErrorText<256> error;
    EXPECT_EQ(SummaryParseImage(frame + summary, image, error), 0) << error.get();
}

}  // namespace
