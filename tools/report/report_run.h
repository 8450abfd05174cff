// One benchmark run folder read back for its report page: the run's summary.json, the
// per-line figures of results.csv, the geomorphing-off stretches of the flight it played and
// the list of its files.
//
// Contract:
//  - ReportReadRun fails (1, error text) when the folder or its summary.json cannot be read,
//    when summary.json is not JSON or holds no program. Everything else a run may lack (a
//    results.csv, a demo copy, a member of summary.json that older runs do not write:
//    provenance, image error, the limit's spread) is left empty, and the page says "not
//    measured". A results.csv that is there but holds a line that is not
//    "program,second,triangles_per_second,fps" with three finite numbers is told through
//    `problems` with its line number, and so is every member of summary.json the pages read
//    that holds another type than its own (ReportCheckSummary); the run is read all the same.
//  - A row's folder is the one summary.json names ("folder"), else its label with spaces as
//    underscores ("full detail" -> full_detail), when that folder exists.
//  - ReportParseDemo plays the demo's clock as the player does (a line is due at the later of
//    its own stamp and the line before it; REST restarts the clock, and the flight starts at
//    the last REST) and gives the stretches with geomorphing off (each "WMSG 273 40007"
//    toggles it; it is on at the start) in seconds of the flight, and the flight's end (the
//    first "WMSG 16", else the last line).
//  - Reading allocates through the standard containers; nothing is written.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/error_text.h"

// Members keep the order summary.json writes them in.
using ReportJson = nlohmann::ordered_json;

using ReportError = ErrorText<512>;

struct ReportLine {
    double second;  // end of the line's interval, from the start of the first line
    double trianglesPerSecond;
    double fps;
};

struct ReportStretch {
    double fromSeconds;
    double toSeconds;
};

struct ReportProgram {
    std::string name;               // row label: "swpm_demo", "full detail"
    std::string folder;             // its folder inside the run folder, or empty
    ReportJson summary;             // its object of summary.json's "programs"
    std::vector<ReportLine> lines;  // its lines of results.csv, in order
};

struct ReportDemo {
    bool found = false;
    std::vector<ReportStretch> geomorphingOff;
    double endSeconds = 0;
};

struct ReportFile {
    std::string path;  // relative to the run folder
    unsigned long long bytes;
};

struct ReportRun {
    std::string dir;    // the folder as given
    std::string stamp;  // its own name (the target's, when given through "latest")
    ReportJson summary;
    std::string baseline;
    std::vector<ReportProgram> programs;
    bool hasResultsCsv = false;
    ReportDemo demo;
    std::vector<ReportFile> files;
    std::vector<std::string> problems;  // what could not be read, for the page and the console
};

int ReportReadRun(const std::string& dir, ReportRun& run, ReportError& error);
// summary.json's text into run.summary, run.programs (without their folders) and run.baseline.
int ReportReadSummary(const std::string& text, ReportRun& run, ReportError& error);
int ReportParseResultsCsv(const std::string& text, std::vector<ReportProgram>& programs, std::string* problem);
ReportDemo ReportParseDemo(const std::string& text);

// Members of a JSON object that may be missing or of another type: false / empty then.
bool ReportNumber(const ReportJson& object, const char* key, double* value);
std::string ReportString(const ReportJson& object, const char* key);
const ReportJson* ReportMember(const ReportJson& object, const char* key);
const ReportProgram* ReportFindProgram(const ReportRun& run, const std::string& name);
bool ReportReadFile(const std::string& path, std::string& out);
// Every regular file under the folder, relative paths in name order, added to `files`.
void ReportListFiles(const std::string& dir, std::vector<ReportFile>& files);

// A JSON value flattened to "key.sub" = text pairs (strings as they are, other values as
// JSON), in the object's order; arrays of objects become "key[i].sub".
using ReportPairs = std::vector<std::pair<std::string, std::string>>;
void ReportFlatten(const ReportJson& value, const std::string& prefix, ReportPairs& out);
