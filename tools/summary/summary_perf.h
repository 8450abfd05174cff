// The run's two figures beside the frame rate: the renderer's limit for the triangles a
// program drew ("limit.txt", written by <program>_limit) and the popping figure
// ("popping.txt", written by <program>_popping), as read back from a program's folder.
//
// Contract:
//  - SummaryParseLimit takes the lines that hold six numbers (time in ms, triangles, the
//    program's MTPS, the per-tank and the one-draw reference's MTPS, the program's share of
//    the faster); the heading and notes are skipped. A line that starts with a digit but
//    does not hold six finite numbers fails with its line number. No line is no failure.
//  - SummaryParsePopping takes the lines "<program> geomorphing on|off: frames N mean M
//    p99 P max X at T ms"; other lines are skipped, a line that starts like one but does
//    not hold all its numbers fails with its line number.
//  - SummaryLimitShare: the mean, the smallest and the largest share over the points
//    (false when there is none).
//  - Nothing here touches files. Allocation is by the standard containers.
#pragma once

#include <string>
#include <vector>

#include "core/error_text.h"

struct SummaryLimitPoint {
    double timeMs;
    double triangles;  // per frame
    double programMtps;
    double perTankMtps;
    double oneDrawMtps;
    double share;  // program MTPS over the faster reference's
};

struct SummaryPopping {
    bool geomorphing;
    int frames;      // sampled frames
    double mean;     // mean changed share of the window per frame
    double p99;      // its 99th percentile
    double max;      // the largest
    double maxAtMs;  // when the largest was seen
};

struct SummaryLimitFigures {
    double mean, min, max;
};

int SummaryParseLimit(const std::string& text, std::vector<SummaryLimitPoint>& points, ErrorText<256>& error);
int SummaryParsePopping(const std::string& text, std::vector<SummaryPopping>& rows, ErrorText<256>& error);
bool SummaryLimitShare(const std::vector<SummaryLimitPoint>& points, SummaryLimitFigures* figures);
