// The run's two figures beside the frame rate: the renderer's limit for the picture a
// program drew ("limit.txt", written by <program>_limit) and the popping figure
// ("popping.txt", written by <program>_popping), as read back from a program's folder.
//
// Contract:
//  - SummaryParseLimit takes the lines that hold nine numbers: time in ms, triangles per
//    frame, the program's MTPS, the MTPS of the same picture drawn in one call (lit, grid
//    and text) and of the unlit one-call silhouette, the program's share of the
//    same-picture reference (median over the rounds), the rounds' smallest and largest
//    share, and the frame time the levels settled over. The heading ("time_ms ... same
//    unlit ...") is skipped. It fails with the line's number on a line that starts with a
//    digit but does not hold nine finite numbers (the older six-number lines, whose
//    reference was no limit, are named as such), on figure lines without that heading
//    before them (an older figure, against the unlit reference alone), and on a point the
//    figure program could not measure ("ERROR: ..."). No line is no failure.
//  - SummaryParsePopping takes the lines "<program> geomorphing on|off: frames N mean M
//    p99 P max X at T ms any A max Y shown S p99 Q max Z at U ms" (M, P, X: the popped
//    share from level switching alone, A, Y: the share that changed at all, S, Q, Z: the
//    popped share as shown, with the tanks whose λ dropped at the near plane); other
//    lines are skipped, a line that starts like one but does not hold all its numbers
//    fails with its line number (the older lines without "any", whose mean counted every
//    change, are named as such).
//  - SummaryLimitShare: the mean, the smallest and the largest share over the points and
//    the smallest and largest share of any round (false when there is no point).
//  - Nothing here touches files. Allocation is by the standard containers.
#pragma once

#include <string>
#include <vector>

#include "core/error_text.h"

struct SummaryLimitPoint {
    double timeMs;
    double triangles;  // per frame
    double programMtps;
    double sameMtps;            // the same picture, its triangles in one draw, lit, with grid and text
    double unlitMtps;           // the same triangles, one draw, unlit, without normals, grid or text
    double share;               // median over the rounds of the same-picture reference's frame time over the program's
    double shareMin, shareMax;  // the rounds' extremes
    double frameMs;             // the frame time the levels settled over
};

struct SummaryPopping {
    bool geomorphing;
    int frames;      // sampled frames
    double mean;     // mean popped share of the window per frame (a channel moved by more than 8 of 255)
    double p99;      // its 99th percentile
    double max;      // the largest
    double maxAtMs;  // when the largest was seen
    double changedMean, changedMax;                      // the share of pixels that changed at all
    double shownMean, shownP99, shownMax, shownMaxAtMs;  // popped as shown, with the drops at the near plane
};

struct SummaryLimitFigures {
    double mean, min, max;      // over the points' shares
    double roundMin, roundMax;  // over every round of every point
};

int SummaryParseLimit(const std::string& text, std::vector<SummaryLimitPoint>& points, ErrorText<256>& error);
int SummaryParsePopping(const std::string& text, std::vector<SummaryPopping>& rows, ErrorText<256>& error);
bool SummaryLimitShare(const std::vector<SummaryLimitPoint>& points, SummaryLimitFigures* figures);
