// The benchmark run's command line: what to play, in which rows, with which figures.
//
// Contract:
//  - RunParseOptions reads the arguments after the program name and fails (1, the reason in
//    the error text) on an unknown option, an option without its value, a row name that
//    is not a row, a row named twice, a stride (either) that is not a whole number from 1 to
//    1000000, a curve the programs would refuse as LOD_CURVE (their rule: five decimal
//    numbers, finite as floats; no hexadecimal, NaN or infinity), or options that exclude each other.
//    Nothing is touched on disk; checking the folders and files named is the caller's job.
//  - Rows may be named by their short name (swpm, dlod, full), their program (swpm_demo,
//    dlod_demo) or their folder (full_detail); they play in the order given. The rows with
//    batched draws (swpm_batched, dlod_batched) play only when named.
//  - RunRowOf gives a row's label, folder, program and model files.
//  - Allocation is by the standard containers.
#pragma once

#include <string>
#include <vector>

#include "tools/runner/run_child.h"

enum class RunRowKind { SWPM, DLOD, FULL, SWPM_BATCHED, DLOD_BATCHED };

struct RunRowInfo {
    const char* label;        // "swpm_demo", "dlod_demo", "full detail"
    const char* folder;       // the row's folder in the run folder
    const char* program;      // the program it plays in
    const char* modelFolder;  // below the model folder: "" or "full"
    const char* files[3];     // the model files the program reads
    const char* figureTool;   // prefix of its figure tools ("swpm"), or nullptr (full detail)
    const char* name;         // its name in --only and the record: "swpm", "dlod", "full"
    const char* submitTool;   // prefix of its submission figure's tool (run_submit.h)
    bool batched;             // plays with Batched draws on (run_submit.h)
};

struct RunOptions {
    std::string build;   // the build folder (programs/, tools/, bench/perf/)
    std::string source;  // the source tree (plot script, commit)
    std::string models;
    std::string mesh;
    std::string up;  // lodprep's --up for --mesh: which axis of the file points up
    std::string demo;
    std::string out;
    std::string open;  // "swpm" or "dlod": fly by hand instead of a run
    std::vector<RunRowKind> rows;
    bool figures = true;
    unsigned stride = 10;       // the popping figure's frame steps
    unsigned imageStride = 40;  // the image error's
    bool hasCurve = false;
    double curve[5] = {};
    std::string curveText;
    bool acceptWarnings = false;
    bool checkOnly = false;
    bool help = false;
    std::string given;  // the options as given, for the record of the run
};

const RunRowInfo& RunRowOf(RunRowKind kind);
int RunParseRows(const std::string& list, std::vector<RunRowKind>& rows, RunError& error);
int RunParseCurve(const std::string& text, double curve[5], RunError& error);
int RunParseOptions(const std::vector<std::string>& args, RunOptions& options, RunError& error);
