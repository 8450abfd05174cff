// lodtune's command line.
//
// Contract:
//  - TuneParseOptions reads the arguments after the program name (see TUNE_USAGE). Every
//    number must be a whole finite number in its range; --program is required; --measure
//    needs --out; --curve takes exactly five finite numbers separated by commas. Fails (1,
//    error text naming the argument) on anything else, an unknown option included.
//  - Defaults: no model folder or flight (the caller picks them), budget 1 %, time limit
//    900 s; every 40th frame step sampled (2 s of the flight) and 3 timed draws per sampled
//    frame when tuning, every 20th and 1 when measuring; the start curve when measuring.
#pragma once

#include <string>

#include "tools/lodtune/tune_flight.h"
#include "tools/lodtune/tune_search.h"

struct TuneOptions {
    std::string program;  // "swpm" or "dlod"
    std::string models;   // empty: the caller's default
    std::string demo;     // empty: demo.txt in the model folder
    std::string out;      // measure: the folder for the image-error file and pictures
    bool measure = false;
    double budget = 1.0;  // %
    double timeLimitS = 900.0;
    int stride = 0;  // 0: the mode's default
    int repeat = 0;  // 0: the mode's default
    TuneCurve curve = TUNE_DEFAULT_CURVE;
};

extern const char TUNE_USAGE[];

int TuneParseOptions(int argc, const char* const* argv, TuneOptions& options, TuneError& error);
// Parses "A,B,G,E,O" (five finite numbers); false when it is not that.
bool TuneParseCurve(const char* text, TuneCurve* curve);
