// The image-error figures of one replayed curve: per sampled frame the PSNR against full
// detail, the share of differing pixels and the frame time; over the frames the means,
// percentiles and the worst frame; and the text of the image-error file.
//
// Contract:
//  - Percentiles are nearest-rank: the p-th percentile of n values is the
//    ceil(n p / 100)-th smallest (at least the first).
//  - TuneComputeFigures: the PSNR of the mean squared error over all frames (each frame's
//    MSE taken back from its PSNR, 255² / 10^(PSNR / 10), an identical frame giving 0), so
//    that identical frames lower the error instead of making the mean infinite: +infinity
//    only when every frame is identical; the 5th percentile of the frames' PSNR; the mean,
//    95th and 99th percentile and largest differing share; the worst frame (largest share,
//    the lower PSNR on a tie, the earlier on a second tie); the sum and median of the frame
//    times and FPS = frames / the sum; the triangles drawn, summed. False (and nothing
//    written) without frames.
//  - TuneImageErrorText: the image-error file, one line per frame and the summary line
//    last, a "# differing_mean" comment line with the mean share and the triangles before it
//    (formats in docs/lodtune.md, "Image error and tuning"; tools/summary/summary_image.h
//    reads it back). Shares are printed in % with four decimals, PSNR as "inf" or with two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TuneFrame {
    uint32_t timeMs;
    double psnr;             // dB, +infinity when identical
    double share;            // of the window's pixels, 0..1
    double frameMs;          // the frame through the program's own passes
    double triangles = 0.0;  // drawn by the level-of-detail passes in the frame
};

struct TuneFigures {
    int frames;
    double psnrMean;  // dB: the PSNR of the mean squared error over the frames
    double psnrP5;
    double shareMean, shareP95, shareP99, shareMax;
    size_t worst;  // index into the frames
    uint32_t worstMs;
    double costMs;     // sum of the frame times
    double medianMs;   // their median
    double fps;        // frames / costMs, per second
    double triangles;  // summed over the frames
};

// The PSNR of the mean of the frames' squared errors, each taken back from its PSNR.
double TunePsnrOfMeanError(const std::vector<double>& psnr);

double TunePercentile(std::vector<double> values, double p);
double TuneMedian(std::vector<double> values);
bool TuneComputeFigures(const std::vector<TuneFrame>& frames, TuneFigures* figures);
std::string TuneImageErrorText(const char* program, const char* curve, int threshold,
                               const std::vector<TuneFrame>& frames, const TuneFigures& figures);
