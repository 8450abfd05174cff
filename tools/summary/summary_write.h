// The three forms of a run's summary: results.csv (every results line of every program),
// summary.json (the figures, the profile shares and the speed-ups) and the table printed at
// the end of a run.
//
// Contract:
//  - Pure text building over computed SummaryProgram values; nothing is read or written.
//  - SummarySpeedups: for every program other than the baseline, its mean FPS over the
//    baseline's; a program without figures, or a baseline without figures, gets none.
//  - With a record of what ran, summary.json opens with it as the object "run" (its keys
//    in the record's order) and SummaryRecordText gives it as "key: value" lines.
//  - A figure cut short is {"status": "interrupted"} in the JSON ("limit", "image_error";
//    the popping figure: "popping_status" beside an empty "popping") and a line in the
//    table, never numbers. Each row has "lines_before_flight", "model_levels" (null when
//    unknown) and "model_notes"; the table warns about a row whose model has one level.
//  - Numbers that have no value (no figures, no report) are null in the JSON and "-" in the
//    table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/summary/summary.h"

using SummarySpeedup = std::pair<std::string, double>;  // program, mean FPS over the baseline's

std::vector<SummarySpeedup> SummarySpeedups(const std::vector<SummaryProgram>& programs, const std::string& baseline);

// "program,second,triangles_per_second,fps" and one row per results line.
std::string SummaryCsv(const std::vector<SummaryProgram>& programs);
std::string SummaryJson(const std::vector<SummaryProgram>& programs, const std::string& baseline,
                        const SummaryRecord& record = {});
std::string SummaryRecordText(const SummaryRecord& record);
std::string SummaryTable(const std::vector<SummaryProgram>& programs, const std::string& baseline);
