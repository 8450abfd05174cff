// The two pages: report.html of one run and compare.html of two.
//
// Contract:
//  - ReportRunPage reads top to bottom: what could not be read; a sentence of what ran and
//    how the run ended; warnings (a row that did not end ok, a row whose model has a single
//    level of detail, with the model preparation's notes); the summary table (id "summary");
//    the FPS and triangles plots; the image error with each row's worst frame as three
//    thumbnails side by side (as drawn, at full detail, the difference) captioned with what
//    they show and the second of the flight, and the runner's fps_error.png; the popping
//    table (in % of the window, as the terminal prints it) with popping.png; the renderer's
//    limit; the profile; what ran (the rows with their folders, the flight, the provenance);
//    the run's other pictures as thumbnails; a link to every file of the run but the page
//    itself and empty files (list id "files"). Headings are words with their units
//    (report_fields.h); a figure whose "status" is not "ok" says so instead of its numbers;
//    what the run did not record says "not measured". Every address is relative to the run
//    folder, so the page also opens through "latest".
//  - ReportComparePage: both runs (links to their pages, addresses relative to `outDir`; a
//    run's page is linked when it exists), the figures with their ratio and spread (table id
//    "compare", counts whole, a figure's status in place of its numbers), marked rows
//    highlighted, a timing figure without a known spread marked "?", and `note` (why the runs
//    were compared although they differ, or empty).
//  - Nothing here writes files; allocation by the standard containers.
#pragma once

#include <string>
#include <vector>

#include "tools/report/report_compare.h"
#include "tools/report/report_plot.h"
#include "tools/report/report_run.h"

std::string ReportRunPage(const ReportRun& run, const std::vector<ReportPlot>& plots, const std::string& plotError);
std::string ReportComparePage(const ReportRun& a, const ReportRun& b, const std::vector<ReportCompareRow>& rows,
                              const std::string& outDir, const std::string& note);
