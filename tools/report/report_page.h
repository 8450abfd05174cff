// The two pages: report.html of one run and compare.html of two.
//
// Contract:
//  - ReportRunPage: what ran (the provenance, or "not measured"; the rows with their folders
//    and how they ended; the flight), the summary table (id "summary", one row per program),
//    the FPS and triangles plots, the profile shares, the renderer's limit, the popping table
//    with the per-frame popping plot when the run folder holds one (a picture whose name
//    starts with "popping"), the image error with the pictures of each row folder, the run's
//    other pictures, and a link to every file of the run (table id "files"). A member the run
//    did not record says "not measured"; what could not be read is listed at the top.
//    Every address is relative to the run folder, so the page also opens through "latest".
//  - ReportComparePage: both runs (links to their pages, addresses relative to `outDir`),
//    the figures with their ratio and spread (table id "compare"), marked rows highlighted,
//    and `note` (why the runs were compared although they differ, or empty).
//  - Nothing here touches files; allocation by the standard containers.
#pragma once

#include <string>
#include <vector>

#include "tools/report/report_compare.h"
#include "tools/report/report_plot.h"
#include "tools/report/report_run.h"

std::string ReportRunPage(const ReportRun& run, const std::vector<ReportPlot>& plots, const std::string& plotError);
std::string ReportComparePage(const ReportRun& a, const ReportRun& b, const std::vector<ReportCompareRow>& rows,
                              const std::string& outDir, const std::string& note);
