#include "tools/lodtune/tune_figures.h"

#include "image/image_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

double TunePercentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(static_cast<double>(values.size()) * p / 100.0);
    // Tests the rank before subtracting, since a rank of 0 would wrap as an unsigned index. With
    // 10 values, p = 95 gives rank 10 and index 9, and p = 5 gives rank 1 and index 0.
    const size_t i = rank < 1.0 ? 0 : std::min(values.size() - 1, static_cast<size_t>(rank) - 1);
    return values[i];
}

double TuneMedian(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the middle pair: 1, 2, 4, 9 gives 3.
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double TunePsnrOfMeanError(const std::vector<double>& psnr) {
    if (psnr.empty()) return 0.0;
    // MSE / 255² = 10^(-PSNR / 10); the 255² cancels.
    double sum = 0.0;
    for (double p : psnr) sum += std::isinf(p) && p > 0 ? 0.0 : std::pow(10.0, -p / 10.0);
    if (sum == 0.0) return std::numeric_limits<double>::infinity();
    return -10.0 * std::log10(sum / static_cast<double>(psnr.size()));
}

bool TuneComputeFigures(const std::vector<TuneFrame>& frames, TuneFigures* figures) {
    if (frames.empty()) return false;
    std::vector<double> psnr, share, times;
    double shareSum = 0.0, costMs = 0.0, triangles = 0.0;
    size_t worst = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const TuneFrame& f = frames[i];
        psnr.push_back(f.psnr);
        share.push_back(f.share);
        times.push_back(f.frameMs);
        shareSum += f.share;
        costMs += f.frameMs;
        triangles += f.triangles;
        const TuneFrame& w = frames[worst];
        if (f.share > w.share || (f.share == w.share && f.psnr < w.psnr)) worst = i;
    }
    TuneFigures& g = *figures;
    g.frames = static_cast<int>(frames.size());
    g.psnrMean = TunePsnrOfMeanError(psnr);
    g.shareMean = shareSum / static_cast<double>(frames.size());
    g.psnrP5 = TunePercentile(psnr, 5);
    g.shareP95 = TunePercentile(share, 95);
    g.shareP99 = TunePercentile(share, 99);
    g.shareMax = TunePercentile(share, 100);
    g.worst = worst;
    g.worstMs = frames[worst].timeMs;
    g.costMs = costMs;
    g.medianMs = TuneMedian(times);
    g.fps = costMs > 0.0 ? 1000.0 * static_cast<double>(frames.size()) / costMs : 0.0;
    g.triangles = triangles;
    return true;
}

std::string TuneImageErrorText(const char* program, const char* curve, int threshold,
                               const std::vector<TuneFrame>& frames, const TuneFigures& g) {
    std::string text;
    char line[512], a[32], b[32];
    std::snprintf(line, sizeof line,
                  "# image error of %s against every tank at its finest level, curve %s, a pixel differs when a "
                  "channel differs by more than %d of 255\n"
                  "# frame <time ms> psnr <dB> differing <%% of pixels> frame_ms <ms>\n",
                  program, curve, threshold);
    text += line;
    for (const TuneFrame& f : frames) {
        std::snprintf(line, sizeof line, "frame %u psnr %s differing %.4f%% frame_ms %.3f\n", f.timeMs,
                      ImageFormatPsnr(f.psnr, a, sizeof a), 100.0 * f.share, f.frameMs);
        text += line;
    }
    std::snprintf(line, sizeof line, "# differing_mean %.4f%% triangles %.0f (psnr_mean: of the mean squared error)\n",
                  100.0 * g.shareMean, g.triangles);
    text += line;
    std::snprintf(line, sizeof line,
                  "summary %s frames %d psnr_mean %s psnr_p5 %s differing_p95 %.4f%% differing_p99 %.4f%% "
                  "differing_max %.4f%% worst_ms %u fps %.3f threshold %d\n",
                  program, g.frames, ImageFormatPsnr(g.psnrMean, a, sizeof a), ImageFormatPsnr(g.psnrP5, b, sizeof b),
                  100.0 * g.shareP95, 100.0 * g.shareP99, 100.0 * g.shareMax, g.worstMs, g.fps, threshold);
    text += line;
    return text;
}
