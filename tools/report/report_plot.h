// The report page's two plots over the flight, drawn by gnuplot as SVG files beside the
// page: frames per second (log scale) and millions of triangles per second of every row,
// with the stretches of the flight where geomorphing was off shaded.
//
// Contract:
//  - Time is seconds of the flight: a row's results lines end at `second` counted from the
//    start of its first line, and the first line (which reaches back into the intro and ends
//    with the flight's first frame) is left out, as in the summary's figures; so a line is
//    drawn at second - (the first line's second). The time axis ends with the flight (the
//    demo's end), or at the last line when the run holds no demo.
//  - ReportPlotScript returns the whole gnuplot script with the data inline (nothing but the
//    picture is written); empty when no row has a line past its first.
//  - ReportMakePlots writes RUN/report_fps.svg and RUN/report_mtps.svg by running "gnuplot"
//    (found on PATH) on the script in a temporary file, and fails (1, error text with
//    gnuplot's first line of complaint) when gnuplot cannot be started, ends with an error or
//    leaves no picture. A run without lines gets no plot and no failure (`made` is false).
//  - Allocation by the standard containers; the temporary files are removed.
#pragma once

#include <string>
#include <vector>

#include "tools/report/report_run.h"

struct ReportPlot {
    std::string file;   // name beside the page
    std::string title;  // what it shows
    bool made = false;
};

std::string ReportPlotScript(const ReportRun& run, bool triangles, const std::string& outPath);
int ReportMakePlots(const ReportRun& run, std::vector<ReportPlot>& plots, ReportError& error);
