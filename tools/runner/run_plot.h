// The run's plot: the flight's time line taken from its demo, and the gnuplot call.
//
// Contract:
//  - RunDemoTimeline plays the demo's clock (each line is due at the later of its own time
//    and the line before it; REST restarts the clock; lines split at LF, tokens at space
//    and CR) and finds when the intro ends (the first REST after an INTR line; 0 without
//    an intro) and the stretches with geomorphing off (the programs start with it on;
//    each "WMSG 273 40007" toggles it; a stretch still open at the last line ends there).
//    Times are seconds from the end of the intro. The demo must have passed the demo check.
//  - RunFirstSeconds reads results.csv ("program,second,...") and gives each program's
//    first "second": the end of its first results line. With an intro that line ends
//    at the first frame after the intro, so it stands for t = 0 on the plot's time axis.
//  - RunPlot runs gnuplot on the plot script with the rows, their first seconds (their
//    first line is left out), the shaded stretches, the flight's length (the time axis ends
//    there, whatever a row's lines reach) and the title. Fails with gnuplot's end when it
//    cannot draw; the reason is in `log`.
//  - RunPoppingPlot draws the popping share per sampled frame on the same time axis,
//    RunFpsErrorPlot the image-error measure's own frame rate against the image error.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/runner/run_child.h"

struct RunTimeline {
    double introEndS = 0;                                   // from the Play key
    std::vector<std::pair<double, double>> geomorphingOff;  // from the end of the intro
    double endS = 0;                                        // the last line, from the end of the intro
};

void RunDemoTimeline(const std::string& demo, RunTimeline& timeline);
std::map<std::string, double> RunFirstSeconds(const std::string& csv);

struct RunPlotInput {
    std::string script;  // scripts/runner/plot.gp
    std::string csv;
    std::string out;
    std::string log;
    std::string title;
    std::vector<std::string> labels;
    RunTimeline timeline;
};

int RunPlot(const RunPlotInput& input, RunError& error);

// The popping figure over time: scripts/runner/popping.gp on the rows' popping.txt files
// (label, file), with the shaded stretches of `timeline`. Fails, with the reason, when no
// file holds a "frame " line or gnuplot cannot draw.
struct RunPoppingPlotInput {
    std::string script;
    std::string out;
    std::string log;
    std::string title;
    std::vector<std::pair<std::string, std::string>> rows;
    RunTimeline timeline;
};

int RunPoppingPlot(const RunPoppingPlotInput& input, RunError& error);

// Frame rate against image error: scripts/runner/fps_error.gp on the rows' image_error.txt
// (label, file), read with the summary's parser and written as `data` for the script.
// Fails, with the reason, when a file cannot be read, none holds a frame, or gnuplot
// cannot draw.
struct RunFpsErrorPlotInput {
    std::string script;
    std::string data;
    std::string out;
    std::string log;
    std::string title;
    std::vector<std::pair<std::string, std::string>> rows;
};

int RunFpsErrorPlot(const RunFpsErrorPlotInput& input, RunError& error);
