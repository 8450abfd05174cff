// The submission figure and the rows with batched draws.
//
// Contract:
//  - RunSubmitJobs lists a played row's flights under Mesa's no-op driver (GALLIUM_NOOP=1:
//    every GL call made, nothing drawn), `<tool>_submit demo.txt --noop [--batched]` in the
//    row's folder: the row's own path, and for a per-tank row with figure tools the batched
//    path too, their lines joined into submit.txt (per-tank first). A batched row's job
//    takes no --batched: its demo switches the batched draws on. None, and a note, when
//    the build has no such tool. An earlier run's submit.txt is emptied.
//  - RunMarkDemoBatched puts "0000000 WMSG 273 40017 0" (the Batched draws switch) at the
//    head of the row's copy of the demo, so that the program plays it with batched draws;
//    fails (1, error text) when the file cannot be read or rewritten.
#pragma once

#include <string>
#include <vector>

#include "tools/runner/run_figures.h"
#include "tools/runner/run_options.h"

std::vector<RunFigureJob> RunSubmitJobs(const RunRowInfo& row, const std::string& folder, const std::string& perf,
                                        std::string& note);
int RunMarkDemoBatched(const std::string& demoPath, RunError& error);
