// Comparison of two pictures of the same size, and PNG writing for the pictures a figure
// keeps (no GL).
//
// Contract:
//  - ImageCompare reads two pictures of width x height pixels, `bytesPerPixel` (3 or 4)
//    bytes each, rows without padding, and compares the first three bytes of each pixel
//    (the colour; a fourth byte is ignored). PSNR is 10 log10(255^2 / MSE) in dB over
//    those bytes of every pixel, +infinity for identical colours (ImageFormatPsnr prints
//    it as "inf"). A pixel differs when any of its three channels differs by more than
//    `threshold` (0..255; IMAGE_DIFF_THRESHOLD is the figures' own). Fails (1, error
//    text) on a size of 0 or less or an unsupported pixel size; reads nothing outside
//    the two pictures. Allocates nothing.
//  - ImageDifference writes the difference picture, 3 bytes per pixel in the input's
//    channel order and row order: pure red (255, 0, 0 in R, G, B) where the pixel differs
//    by more than `threshold`, elsewhere `reference` at a quarter of its brightness.
//  - ImagePngWrite writes an 8-bit RGB PNG file from pixels in R, G, B order, 3 bytes
//    each; `bottomUp` takes rows bottom row first (as GL reads them back). 0, or 1 with
//    the reason and the path in imageLastError(). Allocation is libpng's own.
#pragma once

#include "image/tga_image.h"  // imageLastError

#include <cstddef>
#include <cstdint>

constexpr int IMAGE_DIFF_THRESHOLD = 16;  // of 255 per channel: a change one can see on a flat colour

struct ImageCompareResult {
    double mse;             // mean squared difference per colour byte
    double psnr;            // dB; +infinity when mse is 0
    uint64_t differing;     // pixels over the threshold
    uint64_t pixels;        // width x height
    double differingShare;  // differing / pixels, 0..1
};

int ImageCompare(const uint8_t* a, const uint8_t* b, int width, int height, int bytesPerPixel, int threshold,
                 ImageCompareResult* result);
void ImageDifference(const uint8_t* picture, const uint8_t* reference, int width, int height, int bytesPerPixel,
                     int threshold, uint8_t* out);
// "inf" for +infinity, else "%.2f"; returns `buffer`.
const char* ImageFormatPsnr(double psnr, char* buffer, size_t size);
int ImagePngWrite(const char* path, int width, int height, const uint8_t* rgb, bool bottomUp);
