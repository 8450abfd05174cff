/*
 * Turns the text of an image-error file into one SummaryImage, line by line. ParseFrame and
 * ParseSummary each scan one line and check its numbers with Share and Psnr, while
 * SummaryParseImage decides which line may follow which. The summary line closes the list of
 * frames, so its count is checked as soon as it is read. Each failure goes through one helper,
 * which sets the error and empties the result, so half-filled fields never reach the caller.
 */
#include "tools/summary/summary_image.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

bool Share(double v) { return std::isfinite(v) && v >= 0.0 && v <= 100.0; }
// Lets +infinity through but turns away NaN and -infinity.
bool Psnr(double v) { return !std::isnan(v) && v > -1e300; }

bool ParseFrame(const std::string& line, SummaryImageFrame& f) {
    char psnr[32] = {};
    int end = 0;
    // %n is not counted among the 4 conversions and directly follows the last of them, so `end` is
    // used only once it is set. After it only spaces or the '\r' of a CRLF ending may remain.
    if (std::sscanf(line.c_str(), "frame %lf psnr %31s differing %lf%% frame_ms %lf%n", &f.timeMs, psnr, &f.differing,
                    &f.frameMs, &end) != 4 ||
        line.find_first_not_of(" \r", static_cast<size_t>(end)) != std::string::npos)
        return false;
    char* tail = nullptr;
    f.psnr = std::strtod(psnr, &tail);
    // The tail must be empty, so a word such as "31.5dB" fails although strtod reads 31.5 from it.
    return *tail == '\0' && Psnr(f.psnr) && std::isfinite(f.timeMs) && Share(f.differing) && std::isfinite(f.frameMs);
}

bool ParseSummary(const std::string& line, SummaryImage& s) {
    char program[64] = {}, mean[32] = {}, p5[32] = {};
    int end = 0;
    if (std::sscanf(line.c_str(),
                    "summary %63s frames %d psnr_mean %31s psnr_p5 %31s differing_p95 %lf%% differing_p99 %lf%% "
                    "differing_max %lf%% worst_ms %lf fps %lf threshold %d%n",
                    program, &s.frames, mean, p5, &s.differingP95, &s.differingP99, &s.differingMax, &s.worstMs, &s.fps,
                    &s.threshold, &end) != 10 ||
        line.find_first_not_of(" \r", static_cast<size_t>(end)) != std::string::npos)
        return false;
    char *tailMean = nullptr, *tailP5 = nullptr;
    s.psnrMean = std::strtod(mean, &tailMean);
    s.psnrP5 = std::strtod(p5, &tailP5);
    s.program = program;
    return *tailMean == '\0' && *tailP5 == '\0' && Psnr(s.psnrMean) && Psnr(s.psnrP5) && s.frames >= 0 &&
           Share(s.differingP95) && Share(s.differingP99) && Share(s.differingMax) && std::isfinite(s.worstMs) &&
           std::isfinite(s.fps) && s.threshold >= 0 && s.threshold <= 255;
}

}  // namespace

int SummaryParseImage(const std::string& text, SummaryImage& image, ErrorText<256>& error) {
    image = SummaryImage{};
    std::istringstream in(text);
    std::string line;
    bool summary = false;
    int number = 1;
    auto fail = [&](const char* what) {
        error.set("image_error.txt line %d: %s", number, what);
        image = SummaryImage{};
        return 1;
    };
    for (; std::getline(in, line); ++number) {
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        // Indentation has to go first, since the prefix tests look at position 0.
        line.erase(0, start);
        if (line.compare(0, 6, "frame ") == 0) {
            SummaryImageFrame f{};
            if (summary) return fail("a frame line after the summary");
            if (!ParseFrame(line, f)) return fail("not a frame line");
            image.frameLines.push_back(f);
        } else if (line.compare(0, 8, "summary ") == 0) {
            if (summary) return fail("a second summary line");
            std::vector<SummaryImageFrame> frames;
            frames.swap(image.frameLines);
            if (!ParseSummary(line, image)) return fail("not a summary line");
            image.frameLines.swap(frames);
            summary = true;
            if (image.frames != static_cast<int>(image.frameLines.size()))
                return fail("the summary's frame count is not the number of frame lines");
        } else {
            return fail("neither a frame nor a summary line");
        }
    }
    if (!summary) return fail("no summary line");
    return 0;
}
