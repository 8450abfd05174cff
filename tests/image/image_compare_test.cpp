// Picture comparison on made-up pictures, the difference picture and the PNG writer
// (read back through libpng).
#include "image/image_compare.h"

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks the comparison and the PNG writer on pictures small enough to work out by hand. The
// comparison tests build a reference and a changed twin with the same generator, so the expected
// error, count of differing pixels and marked picture follow from how many pixels were shifted and
// by how much. The writer tests send rows to a temporary file and decode it again with libpng, so
// row order is judged on the stored picture. Failures are checked through the return code and the
// shared last-error text, which a successful call must leave null.
constexpr int W = 4, H = 4;

struct CompareCase {
    const char* name;
    int bytesPerPixel;
    int offPixels;  // the first offPixels pixels get +delta on their red byte
    int delta;
    double psnr;  // expected; infinity for identical colours
    uint64_t differing;
};

// The pattern runs from 40 to 46, so a delta of up to 200 ends at 246 at most and the byte
// addition cannot wrap. Two calls with the same pixel size differ in nothing but the shifted
// bytes.
std::vector<uint8_t> Picture(int bytesPerPixel, int offPixels, int delta) {
    std::vector<uint8_t> p(static_cast<size_t>(W * H * bytesPerPixel));
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(40 + i % 7);
    for (int i = 0; i < offPixels; ++i) p[static_cast<size_t>(i * bytesPerPixel)] += static_cast<uint8_t>(delta);
    return p;
}

TEST(ImageCompare, MadeUpPictures) {
    const double inf = std::numeric_limits<double>::infinity();
    // For d = 200 the error is 40000 / 48 = 833.3, which gives about 18.92 dB. With every pixel
    // off by 30 it is 900 / 3 = 300, about 23.36 dB. The threshold row expects an error but no
    // differing pixel: a pixel counts when it is above the threshold, not at it.
    const CompareCase cases[] = {
        {"identical", 3, 0, 0, inf, 0},
        // MSE = d^2 / (3 * 16) for one byte off by d.
        {"one pixel off", 3, 1, 200, 10.0 * std::log10(255.0 * 255.0 * 48.0 / (200.0 * 200.0)), 1},
        {"one pixel at the threshold", 3, 1, IMAGE_DIFF_THRESHOLD, 10.0 * std::log10(255.0 * 255.0 * 48.0 / 256.0), 0},
        {"all off", 3, W * H, 30, 10.0 * std::log10(255.0 * 255.0 * 3.0 / 900.0), W * H},
        {"all off, alpha ignored", 4, W * H, 30, 10.0 * std::log10(255.0 * 255.0 * 3.0 / 900.0), W * H},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> a = Picture(c.bytesPerPixel, 0, 0);
        std::vector<uint8_t> b = Picture(c.bytesPerPixel, c.offPixels, c.delta);
        // The reference keeps 40 to 46 in its fourth byte, so a comparison that counted alpha
        // would miss the expected PSNR, which is the same as in the 3-byte row.
        if (c.bytesPerPixel == 4)
            for (size_t i = 3; i < b.size(); i += 4) b[i] = 0;  // the fourth byte differs everywhere
        ImageCompareResult r{};
        ASSERT_EQ(ImageCompare(a.data(), b.data(), W, H, c.bytesPerPixel, IMAGE_DIFF_THRESHOLD, &r), 0);
        EXPECT_EQ(r.pixels, static_cast<uint64_t>(W * H));
        EXPECT_EQ(r.differing, c.differing);
        EXPECT_DOUBLE_EQ(r.differingShare, static_cast<double>(c.differing) / (W * H));
        // The difference of two infinities is not a number, so identical pictures are checked by
        // sign and by a zero error instead of by a tolerance.
        if (std::isinf(c.psnr)) {
            EXPECT_TRUE(std::isinf(r.psnr) && r.psnr > 0);
            EXPECT_EQ(r.mse, 0.0);
        } else {
            EXPECT_NEAR(r.psnr, c.psnr, 1e-9);
        }
    }
}

TEST(ImageCompare, PsnrIsPrintedAsInfWhenIdentical) {
    char text[16];
    EXPECT_STREQ(ImageFormatPsnr(std::numeric_limits<double>::infinity(), text, sizeof text), "inf");
    EXPECT_STREQ(ImageFormatPsnr(31.234, text, sizeof text), "31.23");
}

// Twelve bytes are exactly one 2 x 2 picture at 3 bytes per pixel, the one size here that is
// accepted. That call comes last to show that success clears the text left by the refusals.
TEST(ImageCompare, RefusesSizesItCannotCompare) {
    const uint8_t a[12] = {}, b[12] = {};
    ImageCompareResult r{};
    EXPECT_EQ(ImageCompare(a, b, 0, 4, 3, 16, &r), 1);
    EXPECT_NE(imageLastError(), nullptr);
    EXPECT_EQ(ImageCompare(a, b, 2, 2, 2, 16, &r), 1);
    EXPECT_EQ(ImageCompare(a, b, 2, 2, 3, 16, &r), 0);
    EXPECT_EQ(imageLastError(), nullptr);
}

TEST(ImageCompare, DifferencePictureMarksDifferingPixelsRedOverTheReference) {
    const std::vector<uint8_t> reference = Picture(4, 0, 0);
    // Pixels 0 and 1 differ; every other pixel is brighter by 12 in each channel, within the
    // threshold, so a difference drawn over `picture` instead of `reference` shows.
    std::vector<uint8_t> picture = Picture(4, 2, 100);
    for (size_t i = 8; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(picture[i] + 12);
    for (size_t i = 8; i < picture.size(); i += 4) ASSERT_NE(picture[i] / 4, reference[i] / 4);
    std::vector<uint8_t> out(W * H * 3);
    ImageDifference(picture.data(), reference.data(), W, H, 4, IMAGE_DIFF_THRESHOLD, out.data());
    for (int p = 0; p < W * H; ++p) {
        SCOPED_TRACE(p);
        for (int c = 0; c < 3; ++c) {
            const int expected = p < 2 ? (c == 0 ? 255 : 0) : reference[static_cast<size_t>(4 * p + c)] / 4;
            EXPECT_EQ(out[static_cast<size_t>(3 * p + c)], expected);
        }
    }
}

// Reads an RGB PNG back, top row first.
std::vector<uint8_t> ReadPng(const std::string& path, int* width, int* height) {
    // The simplified libpng interface needs a zeroed structure with its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Set after the header is read, which fills in the file's own format, and before the buffer is
    // sized, because PNG_IMAGE_SIZE depends on the format.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

TEST(ImagePngWrite, WritesRowsInEitherOrder) {
    // Two rows of three pixels: the first row in memory is all 10s, the second all 200s.
    std::vector<uint8_t> rows(2 * 3 * 3, 10);
    // A row is 3 pixels of 3 bytes, so byte 9 starts the second row, both here and in the picture
    // read back.
    std::fill(rows.begin() + 9, rows.end(), 200);
    const std::string path = ::testing::TempDir() + "image_compare_test.png";
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom up" : "top down");
        ASSERT_EQ(ImagePngWrite(path.c_str(), 3, 2, rows.data(), bottomUp), 0) << imageLastError();
        int w = 0, h = 0;
        const std::vector<uint8_t> back = ReadPng(path, &w, &h);
        // A failed read returns no bytes and leaves both sizes at 0, so these assertions stop the
        // test before it indexes an empty vector.
        ASSERT_EQ(w, 3);
        ASSERT_EQ(h, 2);
        // The flag describes the rows in memory: with bottomUp the first row in memory is the
        // lowest of the picture, so the 200s come out on top.
        EXPECT_EQ(back[0], bottomUp ? 200 : 10);
        EXPECT_EQ(back[9], bottomUp ? 10 : 200);
    }
    ::unlink(path.c_str());
}

TEST(ImagePngWrite, FailureNamesThePath) {
    const uint8_t pixel[3] = {1, 2, 3};
    EXPECT_EQ(ImagePngWrite("/nonexistent-folder/x.png", 1, 1, pixel, false), 1);
    ASSERT_NE(imageLastError(), nullptr);
    EXPECT_NE(std::strstr(imageLastError(), "/nonexistent-folder/x.png"), nullptr);
}

}  // namespace
