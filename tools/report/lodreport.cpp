// lodreport: the report page of a benchmark run, and two runs side by side.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/report/report_compare.h"
#include "tools/report/report_page.h"
#include "tools/report/report_plot.h"
#include "tools/report/report_run.h"

namespace fs = std::filesystem;

namespace {

void Usage(FILE* f) {
    std::fprintf(f,
                 "usage: lodreport RUN\n"
                 "       lodreport --compare RUN_A RUN_B [--out DIR] [--force]\n"
                 "The first form writes RUN/report.html (and its two plots beside it) from the run's\n"
                 "summary.json, results.csv and row folders. The second prints the figures of both runs\n"
                 "with their ratio B/A, marks the differences larger than the runs' own spread, and\n"
                 "writes DIR/compare.html (default: the current folder); runs of different models or\n"
                 "demos are refused unless --force.\n"
                 "\n"
                 "A RUN is a run folder or the name of one (a time stamp, or \"latest\") in the runs\n"
                 "folder given by --runs DIR (default: the runs folder of the build this tool is in).\n"
                 "\n"
                 "Exit status: 0 done, 1 a run could not be read, its summary.json holds a member of\n"
                 "the wrong type, a file could not be written or the runs were refused (the pages are\n"
                 "written all the same when only part of a run could be read), 2 bad arguments.\n");
}

// The build's runs folder: the tool is build/tools/report/lodreport.
std::string DefaultRuns() {
    // With the error code the call reports failure instead of throwing, and the relative
    // build/runs is used. Otherwise three parents are dropped: build/tools/report/lodreport gives
    // build, then build/runs.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("build/runs") : (exe.parent_path().parent_path().parent_path() / "runs").string();
}

// Returns 0 with the folder in `dir`, or prints the error and returns 1. A folder that exists
// under the given path wins over a run of the same name in the runs folder.
int Resolve(const std::string& arg, const std::string& runs, std::string* dir) {
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
        *dir = arg;
        return 0;
    }
    // An argument with a slash is taken as a path only and is not looked up among the runs.
    if (arg.find('/') == std::string::npos && fs::is_directory(runs + "/" + arg, ec)) {
        *dir = runs + "/" + arg;
        return 0;
    }
    std::printf("ERROR: no run %s (neither a folder nor a run in %s)\n", arg.c_str(), runs.c_str());
    return 1;
}

// Writes the text through a temporary file beside the target, so a failed write leaves no half page.
bool WriteWhole(const std::string& path, const std::string& text) {
    // The process id keeps two tools writing the same page from sharing a temporary file, and the
    // same folder lets the rename replace the target in one step, without a copy between file
    // systems.
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may reach the disk only at the close, so a full disk can show up here after
    // fwrite reported success.
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (written && closed) fs::rename(tmp, path, ec);
    if (!written || !closed || ec) {
        // This reuses `ec`, which is harmless because the failure has already been decided.
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// Only an unreadable run or an unwritable page ends this early. Failed plots and problems within
// the run still give a page, but the exit status becomes 1.
int ReportOne(const std::string& dir) {
    ReportRun run;
    ReportError error;
    if (ReportReadRun(dir, run, error) != 0) {
        std::printf("ERROR: %s\n", error.get());
        return 1;
    }
    std::vector<ReportPlot> plots;
    ReportError plotError;
    const bool plotted = ReportMakePlots(run, plots, plotError) == 0;
    // The page links every file of the run, including the ones just made.
    run.files.clear();
    // The list is taken again after the plots are made, since the one from reading the run can
    // lack them.
    ReportListFiles(dir, run.files);
    // On the first report of a run the page does not exist yet, so it is entered by hand to have
    // the page list itself; on later reports it is already found.
    if (run.files.end() ==
        std::find_if(run.files.begin(), run.files.end(), [](const ReportFile& f) { return f.path == "report.html"; }))
        run.files.push_back({"report.html", 0});
    const std::string path = dir + "/report.html";
    if (!WriteWhole(path, ReportRunPage(run, plots, plotted ? "" : plotError.get()))) {
        std::printf("ERROR: cannot write %s\n", path.c_str());
        return 1;
    }
    // The problems are printed after the page is written, so the user gets both the page and the
    // failing status.
    int status = 0;
    for (const std::string& p : run.problems) {
        std::printf("ERROR: %s: %s\n", dir.c_str(), p.c_str());
        status = 1;
    }
    if (!plotted) {
        std::printf("ERROR: %s: the plots could not be made: %s\n", dir.c_str(), plotError.get());
        status = 1;
    }
    std::printf("Report page: %s\n", path.c_str());
    return status;
}

int Compare(const std::string& dirA, const std::string& dirB, const std::string& outDir, bool force) {
    ReportRun a, b;
    ReportError error;
    if (ReportReadRun(dirA, a, error) != 0 || ReportReadRun(dirB, b, error) != 0) {
        std::printf("ERROR: %s\n", error.get());
        return 1;
    }
    std::string why;
    const bool same = ReportSameSubject(a, b, &why) == 0;
    if (!same && !force) {
        std::printf("ERROR: refusing to compare %s and %s: %s (--force compares them all the same)\n", dirA.c_str(),
                    dirB.c_str(), why.c_str());
        return 1;
    }
    if (!same) std::printf("note: compared although %s\n", why.c_str());
    const std::vector<ReportCompareRow> rows = ReportCompareFigures(a, b);
    std::fputs(ReportCompareText(a, b, rows).c_str(), stdout);
    std::error_code ec;
    if (!fs::is_directory(outDir, ec)) {
        std::printf("ERROR: no folder %s to write compare.html into\n", outDir.c_str());
        return 1;
    }
    const std::string path = outDir + "/compare.html";
    if (!WriteWhole(path, ReportComparePage(a, b, rows, outDir, same ? "" : why))) {
        std::printf("ERROR: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("Comparison page: %s\n", path.c_str());
    int status = 0;
    for (const ReportRun* run : {&a, &b})
        for (const std::string& p : run->problems) {
            std::printf("ERROR: %s: %s\n", run->dir.c_str(), p.c_str());
            status = 1;
        }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> runs;
    std::string outDir = ".", runsDir = DefaultRuns();
    bool compare = false, force = false;
    // Options and runs may come in any order, and a repeated --out or --runs keeps its last value.
    // Help ends the program at once, whatever follows it.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        }
        if (a == "--compare") {
            compare = true;
        } else if (a == "--force") {
            force = true;
        } else if ((a == "--out" || a == "--runs") && i + 1 < argc) {
            (a == "--out" ? outDir : runsDir) = argv[++i];
        } else if (!a.empty() && a[0] != '-') {
            runs.push_back(a);
        } else {
            // Reached by unknown options, by an empty argument, and by --out or --runs as the last
            // argument, where no value follows.
            std::fprintf(stderr, "ERROR: unexpected argument \"%s\"\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    // The single report takes neither --force nor another output folder. Only the value is tested,
    // so an explicit "--out ." passes there.
    if (runs.size() != (compare ? 2u : 1u) || (!compare && (force || outDir != "."))) {
        Usage(stderr);
        return 2;
    }
    std::string dirs[2];
    // The count check above leaves at most two runs, which is what `dirs` can hold.
    for (size_t i = 0; i < runs.size(); ++i)
        if (Resolve(runs[i], runsDir, &dirs[i]) != 0) return 1;
    return compare ? Compare(dirs[0], dirs[1], outDir, force) : ReportOne(dirs[0]);
}
