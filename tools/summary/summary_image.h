// The image-error file a program's folder holds after `lodtune --measure` ("image_error.txt"),
// read back for the run's summary.
//
// Contract:
//  - SummaryParseImage takes the frame lines "frame T psnr P differing S% frame_ms M" and
//    the one summary line "summary <program> frames N psnr_mean P psnr_p5 P differing_p95
//    S% differing_p99 S% differing_max S% worst_ms T fps F threshold D"; lines starting
//    with '#' and blank lines are skipped. PSNR may be "inf" (identical pictures); every
//    other number must be finite, shares within 0..100 %. A frame or summary line that
//    does not hold all its numbers, another line, a second summary line, no summary line,
//    or a summary whose frame count is not the number of frame lines fails (1, error text
//    with the line number); `image` is then left empty.
//  - Shares are returned in % as printed. Nothing here touches files; allocation is by the
//    standard containers.
#pragma once

#include <string>
#include <vector>

#include "core/error_text.h"

struct SummaryImageFrame {
    double timeMs;
    double psnr;       // dB, +infinity for identical pictures
    double differing;  // % of pixels
    double frameMs;
};

struct SummaryImage {
    std::string program;
    int frames = 0;
    double psnrMean = 0, psnrP5 = 0;
    double differingP95 = 0, differingP99 = 0, differingMax = 0;  // %
    double worstMs = 0;
    double fps = 0;
    int threshold = 0;  // of 255 per channel
    std::vector<SummaryImageFrame> frameLines;
};

int SummaryParseImage(const std::string& text, SummaryImage& image, ErrorText<256>& error);
