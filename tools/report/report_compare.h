// Two runs side by side: the figures of both, their ratio, and whether a difference is
// larger than what the runs themselves scatter by.
//
// Contract:
//  - ReportLineSpread: the spread of a figure over a run's per-second lines, as a share of
//    the figure. The flight changes the frame rate smoothly from line to line, so the noise
//    of one line is taken from the second differences of the logarithms, which a straight
//    stretch of the flight leaves at zero: with d[i] = ln x[i+1] - 2 ln x[i] + ln x[i-1],
//    s = sqrt(sum d[i]^2 / (6 (n - 2))) (independent noise of deviation s gives E d^2 = 6 s^2),
//    and the spread of a mean over n lines is two standard errors, 2 s / sqrt(n). The median
//    and the 5th percentile scatter more than a mean of the same lines (by 1.25 and 2.11 for
//    normal noise: sqrt(pi / 2) and sqrt(p (1 - p)) / phi(z_p)). Unknown below three lines
//    or with a line that is not above zero.
//  - ReportCompareFigures: for every program in both runs, FPS mean, median and 5th
//    percentile, MTPS, the speed-up over the baseline and every number of its "image_error"
//    member that both runs hold but the threshold (a constant of the measure). The ratio is
//    B over A. A timing figure (`timing`) is marked when |ln(B / A)| exceeds the two runs'
//    spreads combined, sqrt(sA^2 + sB^2) (the speed-up's spread also holds the baseline's; the
//    image-error measure's FPS takes its spread from the per-frame times in the row folders'
//    image_error.txt); a timing figure whose spread is unknown is left unjudged
//    (`hasSpread` false), and the image error, which has no spread, is never marked. An
//    image error that either run did not finish ("status" other than "ok") is one row that
//    says so in `textA` / `textB`, without numbers.
//  - ReportSameSubject: 0 when both runs played the same models and demo, 1 with the reason
//    otherwise or when it cannot be told. The hashes of the provenance decide when both runs
//    have a model hash in common: the per-model hashes (model_hash_swpm, model_hash_dlod,
//    model_hash_full) that both runs hold, or, when either run lacks them, the hashes of the
//    same name; and the demo's. Else the model files and demo copies in the folders of the
//    rows both runs have, byte for byte. Runs without a row in common are never the same.
//  - Nothing here writes files.
#pragma once

#include <string>
#include <vector>

#include "tools/report/report_run.h"

enum ReportFigureKind { REPORT_MEAN, REPORT_MEDIAN, REPORT_P5 };

struct ReportSpread {
    bool known = false;
    double relative = 0;  // two standard errors, as a share of the figure
};

struct ReportCompareRow {
    std::string program;
    std::string figure;
    bool hasA = false, hasB = false;
    double a = 0, b = 0;
    std::string textA, textB;  // a figure's status in place of its numbers ("interrupted")
    int decimals = 3;          // 0 for counts
    bool timing = false;       // a time or rate, judged against the runs' spread
    bool hasRatio = false;
    double ratio = 0;  // b / a
    bool hasSpread = false;
    double spread = 0;  // the runs' spreads combined, on ln(ratio)
    bool marked = false;
};

ReportSpread ReportLineSpread(const std::vector<double>& values, ReportFigureKind kind);
// The spread of a program's FPS (or triangles per second) figures over its lines, the first left out.
ReportSpread ReportProgramSpread(const ReportProgram& program, bool triangles, ReportFigureKind kind);
std::vector<ReportCompareRow> ReportCompareFigures(const ReportRun& a, const ReportRun& b);
int ReportSameSubject(const ReportRun& a, const ReportRun& b, std::string* why);
// The printed table of the comparison.
std::string ReportCompareText(const ReportRun& a, const ReportRun& b, const std::vector<ReportCompareRow>& rows);
