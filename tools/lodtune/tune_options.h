// lodtune's command line.
//
// Contract:
//  - TuneParseOptions reads the arguments after the program name (see TUNE_USAGE and
//    TUNE_HELP). Every number must be a whole finite number in its range; --program is
//    required; --measure needs --out; --curve and --verify take exactly five finite numbers
//    separated by commas; --budget takes "start" or a share in %; --speed takes "start";
//    --budget and --speed exclude each other, as do --measure and --verify. Fails (1, error
//    text naming the argument) on anything else, an unknown option included. --help or -h
//    anywhere gives 2 (the caller prints TUNE_HELP).
//  - Defaults: no model folder or flight (the caller picks them); the tune's goal is the
//    budget "start" (the start curve's own error) and its time limit 600 s for the whole
//    run; sampled every 20th frame step when tuning or measuring, every 10th when verifying;
//    --repeat is the timed draws per sampled frame when measuring (1), the interleaved
//    timing rounds when tuning (2) and the pairs of flights when verifying (3); the start
//    curve when measuring.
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
    bool verify = false;   // --verify: `curve` against the start curve on the whole flight
    bool speed = false;    // --speed start: the most accurate curve no slower than the start curve
    double budget = -1.0;  // %; negative: the start curve's own error (--budget start)
    double timeLimitS = 600.0;
    int stride = 0;  // 0: the mode's default
    int repeat = 0;  // 0: the mode's default
    TuneCurve curve = TUNE_DEFAULT_CURVE;
};

extern const char TUNE_USAGE[];
extern const char TUNE_HELP[];

int TuneParseOptions(int argc, const char* const* argv, TuneOptions& options, TuneError& error);
// Parses "A,B,G,E,O" (five finite numbers); false when it is not that.
bool TuneParseCurve(const char* text, TuneCurve* curve);
