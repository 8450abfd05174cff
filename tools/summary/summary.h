// Benchmark-run summary: what one program left after a timed playback (its results lines
// and its closing profile report), read back and turned into a time series and figures.
//
// Contract:
//  - SummaryParseResults reads the lines of "results.txt" ("%lf\t%lf\r\n": triangles per
//    second, frames per second; LF alone is accepted). A last line without its line end is
//    a write cut short and is dropped (`droppedPartial` says so); any other line that is not
//    two finite numbers fails with its line number in the error text.
//  - Each line covers one statistics interval of the program: the first whole frame count at
//    or past one second. Its length is estimated from its frame rate alone as
//    ceil(fps) / fps seconds (exact when the frame count was ceil(fps), which holds unless
//    the interval's last frame was much longer than the others); `second` is the end of the
//    interval counted from the start of the first line's.
//  - SummaryParseReport finds the closing report ("%s %.0lfMhz execution time: %.2lf sec"
//    and the six phase lines) anywhere in the program's standard output; 1 when it is not
//    there (a crash or a stopped program prints none).
//  - SummaryCompute leaves the lines before the flight out of the figures: the first
//    `linesBeforeFlight` lines (at least one), which the runner counts by the clock: every
//    line written before the intro ended, and the first one after it, whose interval reaches
//    back into the intro (intro frames update no statistics). Without an intro that is the
//    first line alone: its interval reaches back to the last statistics update before the
//    Play command. The figures are over the remaining lines: seconds and frames summed, mean FPS = frames / seconds,
//    mean MTPS weighted by interval length, median and 5th percentile of the per-line frame rates (linear between the
//    two nearest ranks). With no line left, `hasFigures` is false.
//  - A figure named in the folder's interrupted.txt (the runner stopped before it ended) is
//    "interrupted": its file, whatever it holds, gives no figure.
//  - SummaryParseRecord reads the record of what ran ("key<TAB>value" lines, as the runner
//    writes them): a non-empty line without a tab, or with an empty key, fails with its
//    line number.
//  - Nothing here touches files; the caller reads and writes them. Allocation is by the
//    standard containers, once per program.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/error_text.h"
#include "tools/summary/summary_image.h"
#include "tools/summary/summary_perf.h"
#include "tools/summary/summary_submit.h"

constexpr int SUMMARY_PHASE_COUNT = 6;
// Phase names in report order.
extern const char* const SUMMARY_PHASES[SUMMARY_PHASE_COUNT];

struct SummaryLine {
    double trianglesPerSecond;
    double fps;
    double frames;    // estimated frame count of the interval
    double interval;  // estimated length in seconds
    double second;    // end of the interval, seconds from the start of the first one
};

struct SummaryReport {
    std::string cpu;
    double mhz = 0;
    double executionSeconds = 0;
    double shares[SUMMARY_PHASE_COUNT] = {};  // percent of the frame time
};

struct SummaryFigures {
    bool hasFigures = false;
    int linesUsed = 0;
    double seconds = 0;
    double frames = 0;
    double fpsMean = 0;
    double fpsMedian = 0;
    double fpsP5 = 0;
    double mtpsMean = 0;
};

struct SummaryProgram {
    std::string name;    // row label: "swpm_demo", "dlod_demo", "full detail"
    std::string status;  // what the runner saw: "ok", "timed out ...", "exited with status 1"
    std::vector<SummaryLine> lines;
    bool droppedPartial = false;
    std::string resultsError;  // why the results could not be read, or empty
    bool hasReport = false;
    SummaryReport report;
    SummaryFigures figures;
    std::vector<SummaryLimitPoint> limit;  // from limit.txt, when the run measured it
    std::vector<SummaryPopping> popping;   // from popping.txt, likewise
    bool hasImage = false;                 // image_error.txt, when the run measured it
    SummaryImage image;
    std::vector<SummarySubmitLine> submit;  // from submit.txt, likewise
    std::string figuresError;               // why one of those could not be read, or empty
    // How each figure ended when the run cut it short ("interrupted"), else empty: such a
    // figure is no figure, whatever its file holds.
    std::string limitStatus, poppingStatus, imageStatus;
    int linesBeforeFlight = 1;  // results lines left out (lines_before_flight.txt)
    int modelLevels = -1;       // the model's levels of detail (model.txt); -1 unknown
    std::vector<std::string> modelNotes;
};

using SummaryError = ErrorText<256>;
// What ran, in the runner's order: model, demo, renderer, processor, commit, options, date...
using SummaryRecord = std::vector<std::pair<std::string, std::string>>;

int SummaryParseRecord(const std::string& text, SummaryRecord& record, SummaryError& error);

int SummaryParseResults(const std::string& text, std::vector<SummaryLine>& lines, bool* droppedPartial,
                        SummaryError& error);
int SummaryParseReport(const std::string& text, SummaryReport& report);
// Percentile p (0..100) of the values, linear between the two nearest ranks; 0 for none.
double SummaryPercentile(std::vector<double> values, double p);
void SummaryCompute(SummaryProgram& program);
