// The members of summary.json the pages show: each figure's heading in words with its unit,
// how its number is printed, and the type summary.json gives it; the check of a summary's
// types against them.
//
// Contract:
//  - ReportFormatNumber prints a finite number with `decimals` places, from 1e15 up in size
//    in exponent form with six significant digits ("-1e+308"), never cut short; "-" when
//    the number is not finite.
//  - ReportFieldText: a member's value as the page shows it (escaped HTML): shares in %,
//    times in ms as seconds, counts whole, booleans as on / off; "-" when the member is
//    missing, null or of another type than the field's (ReportCheckSummary names those).
//    A PSNR of null is "inf": summary.json writes identical pictures' +infinity as null.
//  - ReportFieldTable: one row per labelled JSON object, the label first; a column for each
//    field of the section that any object holds (in the list's order, the group of adjacent
//    fields as a heading above them), then one for each member no field names (headed by its
//    key in words: "_" as a space, "_percent" as "(%)", "_ms" as "(ms)"; nested objects and
//    arrays left out). A row whose object has a "status" other than
//    "ok" (an interrupted figure) shows that status across the figures' columns and none of
//    its numbers. Empty when no object is given.
//  - ReportCheckSummary: every member the pages read that holds another type than its own,
//    as "programs[1] (dlod_demo): fps_mean is a string, not a number" (the record's hashes
//    must be strings; a popping figure is a list of objects, or one object with its status);
//    members it does not know are not checked (newer runs may add rows and members).
//  - ReportFigureStatus: the "status" of a figure's object, "ok" when it has none.
//  - Nothing here touches files; allocation by the standard containers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/report/report_run.h"

enum ReportUnit {
    REPORT_TEXT,         // a string as it is
    REPORT_ON_OFF,       // a boolean
    REPORT_COUNT,        // a whole number
    REPORT_FIXED,        // a number with `decimals` places
    REPORT_PSNR,         // dB with `decimals` places; null is +infinity
    REPORT_PERCENT,      // a share 0..1, shown in %
    REPORT_MS_AS_S,      // ms, shown in seconds
    REPORT_OBJECT,       // an object the section's own code reads (not a column)
    REPORT_OBJECT_LIST,  // an array of objects (not a column)
};

struct ReportField {
    const char* key;
    const char* group;    // heading above adjacent fields of the same group, or ""
    const char* heading;  // words with the unit
    ReportUnit unit;
    int decimals;
    bool column;  // false: checked, but the page says it in words (a constant) or elsewhere
};

enum ReportSection {
    REPORT_ROW,  // a member of "programs": the summary table
    REPORT_LIMIT,
    REPORT_LIMIT_POINT,
    REPORT_POPPING,
    REPORT_IMAGE_ERROR,
    REPORT_PROFILE,     // "profile" with its "shares_percent" members merged in
    REPORT_SUBMISSION,  // a line of a row's "submission": the flight with drawing free
    REPORT_OTHER,       // members no list names
};

const std::vector<ReportField>& ReportFields(ReportSection section);
const ReportField* ReportFindField(ReportSection section, const std::string& key);
std::string ReportFormatNumber(double value, int decimals);
std::string ReportFieldText(const ReportJson* value, const ReportField& field);
std::string ReportFieldTable(ReportSection section, const std::vector<std::pair<std::string, const ReportJson*>>& rows,
                             const char* labelHeading, const char* id);
std::string ReportFigureStatus(const ReportJson& figure);
void ReportCheckSummary(const ReportJson& summary, std::vector<std::string>& problems);
