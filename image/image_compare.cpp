// Picture comparison and the PNG writer (libpng's simplified interface).
#include "image/image_compare.h"

#include "image/image_error.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Sums squared differences as 64-bit integers and divides only at the end, so no rounding builds
// up over the pixels. For one pixel with channel differences 16, 17 and 0 and a threshold of 16,
// the sum is 256 + 289 = 545, the MSE 181.67 and the PSNR 25.54 dB, and the pixel counts as
// differing because 17 exceeds 16. On failure the result is left untouched.
int ImageCompare(const uint8_t* a, const uint8_t* b, int width, int height, int bytesPerPixel, int threshold,
                 ImageCompareResult* result) {
    if (width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        ImageErrorText().set("cannot compare pictures of %d x %d pixels of %d bytes", width, height, bytesPerPixel);
        return 1;
    }
    // Both factors are widened first, as the product of two ints could overflow.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    uint64_t squares = 0, differing = 0;
    for (uint64_t p = 0; p < pixels; ++p) {
        const uint8_t* x = a + p * static_cast<uint64_t>(bytesPerPixel);
        const uint8_t* y = b + p * static_cast<uint64_t>(bytesPerPixel);
        int largest = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(static_cast<int>(x[c]) - static_cast<int>(y[c]));
            squares += static_cast<uint64_t>(d * d);
            if (d > largest) largest = d;
        }
        // The comparison adds 0 or 1, so a pixel counts once however many of its channels are
        // over.
        differing += largest > threshold;
    }
    result->mse = static_cast<double>(squares) / (3.0 * static_cast<double>(pixels));
    // Testing the integer sum keeps a zero MSE out of the division.
    result->psnr =
        squares == 0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10(255.0 * 255.0 / result->mse);
    result->differing = differing;
    result->pixels = pixels;
    result->differingShare = static_cast<double>(differing) / static_cast<double>(pixels);
    ImageErrorText().clear();
    return 0;
}

// Does not check its arguments: the sizes must be positive, as a negative one would turn into a
// huge count, and out must have room for 3 * width * height bytes even when the inputs have 4
// bytes per pixel.
void ImageDifference(const uint8_t* picture, const uint8_t* reference, int width, int height, int bytesPerPixel,
                     int threshold, uint8_t* out) {
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    for (uint64_t p = 0; p < pixels; ++p) {
        const uint8_t* x = picture + p * static_cast<uint64_t>(bytesPerPixel);
        const uint8_t* y = reference + p * static_cast<uint64_t>(bytesPerPixel);
        bool differs = false;
        for (int c = 0; c < 3; ++c)
            differs = differs || std::abs(static_cast<int>(x[c]) - static_cast<int>(y[c])) > threshold;
        uint8_t* o = out + 3 * p;
        // With a threshold of 16, a reference byte of 200 is written as 50 while the largest
        // difference is 16; at 17 the whole pixel is marked.
        for (int c = 0; c < 3; ++c) o[c] = differs ? (c == 0 ? 255 : 0) : static_cast<uint8_t>(y[c] / 4);
    }
}

// Only positive infinity becomes "inf"; the text is cut to fit size, NUL included.
const char* ImageFormatPsnr(double psnr, char* buffer, size_t size) {
    if (std::isinf(psnr) && psnr > 0)
        std::snprintf(buffer, size, "inf");
    else
        std::snprintf(buffer, size, "%.2f", psnr);
    return buffer;
}

int ImagePngWrite(const char* path, int width, int height, const uint8_t* rgb, bool bottomUp) {
    if (width <= 0 || height <= 0) {
        ImageErrorText().set("%s: cannot write a picture of %d x %d pixels", path, width, height);
        return 1;
    }
    // libpng requires the structure to be zeroed, above all its opaque pointer, before the version
    // and format are filled in.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The stride counts components, which are single bytes in this format, so rows must follow
    // each other without padding.
    const png_int_32 stride = static_cast<png_int_32>(3 * width);
    // A negative stride makes libpng take the last row in memory as the image's top row.
    if (!png_image_write_to_file(&image, path, 0, rgb, bottomUp ? -stride : stride, nullptr)) {
        ImageErrorText().set("%s: cannot write the PNG file (%s)", path, image.message);
        png_image_free(&image);
        return 1;
    }
    ImageErrorText().clear();
    return 0;
}
