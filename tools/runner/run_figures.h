// The renderer's limit and the popping figure of the rows that have them, run beside each
// other in the rows' folders after every row has played.
//
// Contract:
//  - RunFigureJobs lists, per row with figure tools, `<tool>_limit demo.txt --out limit.txt`
//    and `<tool>_popping demo.txt on|off STRIDE`, whose outputs are joined, on first, into
//    popping.txt, as a sequential run writes it. A row whose tools are missing from the build
//    gets none and a note. RunImageErrorJobs lists the row's image-error measure likewise.
//  - RunFigures runs up to `parallel` jobs at a time, prints a progress line at least every
//    10 s and one line as each job ends, and collects one failure text per job that ended
//    badly or printed an "ERROR: " line. When `*stop` turns non-zero, the running jobs are
//    stopped, none is started and `interrupted` is set.
//  - Ends only the processes it started.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "tools/runner/run_child.h"

struct RunFigureJob {
    std::string what;  // "swpm_demo limit figure"
    std::string tool;  // the figure tool's path
    std::vector<std::string> args;
    std::string folder;     // the row's folder
    std::string out;        // standard output, in the folder
    std::string log;        // standard error, in the folder
    std::string joinInto;   // the file its output is added to afterwards ("" for none)
    std::string joinLog;    // and its log
    std::string figure;     // which figure it makes: "limit", "popping", "image_error"
    bool finished = false;  // set by RunFigures when the job has ended (well or not)
};

// After an interrupted RunFigures: every figure of `jobs` whose jobs did not all end is
// named in its row's interrupted.txt (one figure a line), which the summary reads: a figure
// cut short is no figure. Fails with the reason when the file cannot be written.
int RunMarkInterrupted(const std::vector<RunFigureJob>& jobs, RunError& error);

std::vector<RunFigureJob> RunFigureJobs(const std::string& label, const std::string& folder, const std::string& perf,
                                        const std::string& tool, unsigned stride, std::string& note);
// The image error of a row's program against full detail: `lodtune --program PROGRAM
// --measure --out FOLDER` on the row's model files and demo, every STRIDE-th frame step,
// with the curve the row played (empty: the program's own). None, and a note, when the build
// has no lodtune.
std::vector<RunFigureJob> RunImageErrorJobs(const std::string& label, const std::string& folder,
                                            const std::string& lodtune, const std::string& program, unsigned stride,
                                            const std::string& curve, std::string& note);
int RunFigures(std::vector<RunFigureJob>& jobs, int parallel, const volatile sig_atomic_t* stop,
               std::vector<std::string>& failures, bool* interrupted);
// How many figure jobs run at a time: LOD_RUN_FIGURE_JOBS when set, else one per two
// processors the runner may use (its affinity mask: `taskset -c 0-2` gives 3), at least one.
int RunFigureParallel();
int RunFigureParallelFor(int processors);
int RunUsableProcessors();
