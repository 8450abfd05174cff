#include "tools/runner/run_figures.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/runner/run_child.h"
#include "tools/runner/run_folder.h"
#include "tools/runner/run_play.h"

namespace {

using Clock = std::chrono::steady_clock;

// A started job. The job field is an index into the vector given to RunFigures, so that vector
// must keep its order while anything runs.
struct Running {
    size_t job;
    RunChild child;
    Clock::time_point start;
};

// A file that cannot be opened reads as "", so a missing log simply counts as one without an error
// line.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// What went wrong with a finished job, or "".
std::string JobFailure(const RunFigureJob& job, int code) {
    const std::string folder = job.folder + "/";
    std::string said = RunFirstErrorLine(Slurp(folder + job.out));
    // The log is consulted only when the output holds no error line, so at most one line is
    // quoted.
    if (said.empty()) said = RunFirstErrorLine(Slurp(folder + job.log));
    // A tool can exit with 0 and still have failed, if it printed an error line. Status 2 without
    // such a line gives "WHAT: exited with status 2 (see FOLDER/limit.log)".
    if (code == 0 && said.empty()) return "";
    std::string text = job.what + ": " + (code == 0 ? said : RunExitText(code) + (said.empty() ? "" : ": " + said));
    // Points at the joined log where there is one, because JoinParts removes the part's own log.
    return text + " (see " + folder + (job.joinLog.empty() ? job.log : job.joinLog) + ")";
}

// Adds the parts of joined outputs to their files, in the order of the jobs, and removes them;
// a part that cannot be added fails its figure, with the reason.
void JoinParts(const std::vector<RunFigureJob>& jobs, std::vector<std::string>& failures) {
    for (const RunFigureJob& job : jobs) {
        if (job.joinInto.empty()) continue;
        const std::string folder = job.folder + "/";
        RunError error;
        if (RunAppendText(folder + job.joinInto, Slurp(folder + job.out), error) != 0 ||
            RunAppendText(folder + job.joinLog, Slurp(folder + job.log), error) != 0) {
            failures.push_back(job.what + ": " + error.get());
            continue;
        }
        std::remove((folder + job.out).c_str());
        std::remove((folder + job.log).c_str());
    }
}

void PrintRunning(const std::vector<RunFigureJob>& jobs, const std::vector<Running>& running, size_t done) {
    std::string list;
    for (const Running& r : running) {
        // "swpm_demo popping figure, geomorphing on" reads "swpm_demo popping on" here.
        std::string what = jobs[r.job].what;
        // " figure," has to be tried before " figure", or the comma would stay behind. "swpm_demo
        // limit figure" loses only its last word.
        for (const char* cut : {" figure,", " figure", " geomorphing"}) {
            const size_t at = what.find(cut);
            if (at != std::string::npos) what.erase(at, std::strlen(cut));
        }
        list += (list.empty() ? "" : ", ") + what + " " + std::to_string(static_cast<int>(Since(r.start))) + " s";
    }
    std::printf("  figures: %zu of %zu done; running: %s\n", done, jobs.size(), list.c_str());
    std::fflush(stdout);
}

}  // namespace

std::vector<RunFigureJob> RunFigureJobs(const std::string& label, const std::string& folder, const std::string& perf,
                                        const std::string& tool, unsigned stride, std::string& note) {
    const std::string limit = perf + "/" + tool + "_limit", popping = perf + "/" + tool + "_popping";
    if (access(limit.c_str(), X_OK) != 0 || access(popping.c_str(), X_OK) != 0) {
        note = label + ": no " + limit + " or " + tool + "_popping in the build, so no limit or popping figure";
        return {};
    }
    std::vector<RunFigureJob> jobs;
    // The limit tool writes limit.txt whole or not at all (temporary file, then rename).
    jobs.push_back({label + " limit figure",
                    limit,
                    {"demo.txt", "--out", "limit.txt"},
                    folder,
                    "limit.out",
                    "limit.log",
                    "",
                    "",
                    "limit"});
    for (const char* g : {"on", "off"}) {
        const std::string part = std::string("popping-") + g;
        jobs.push_back({label + " popping figure, geomorphing " + g,
                        popping,
                        {"demo.txt", g, std::to_string(stride)},
                        folder,
                        part + ".part",
                        part + ".log",
                        "popping.txt",
                        "popping.log",
                        "popping"});
    }
    // An earlier run's figures never join this one's.
    RunError error;
    if (RunWriteText(folder + "/popping.txt", "", error) != 0 ||
        RunWriteText(folder + "/popping.log", "", error) != 0) {
        note = label + ": no popping figure: " + error.get();
        jobs.resize(1);
    }
    return jobs;
}

std::vector<RunFigureJob> RunImageErrorJobs(const std::string& label, const std::string& folder,
                                            const std::string& lodtune, const std::string& program, unsigned stride,
                                            const std::string& curve, std::string& note) {
    if (access(lodtune.c_str(), X_OK) != 0) {
        note = label + ": no " + lodtune + " in the build, so no image error";
        return {};
    }
    std::vector<std::string> args = {
        "--program",          program,    "--measure",           "--out", folder, "--models", folder, "--demo",
        folder + "/demo.txt", "--stride", std::to_string(stride)};
    if (!curve.empty()) {
        args.push_back("--curve");
        args.push_back(curve);
    }
    return {{label + " image error", lodtune, args, folder, "lodtune.txt", "lodtune.log", "", "", "image_error"}};
}

int RunMarkInterrupted(const std::vector<RunFigureJob>& jobs, RunError& error) {
    std::vector<std::string> marked;  // folder + figure
    for (const RunFigureJob& job : jobs) {
        const std::string key = job.folder + "\n" + job.figure;
        if (job.finished || job.figure.empty() || std::find(marked.begin(), marked.end(), key) != marked.end())
            continue;
        marked.push_back(key);
        if (RunAppendText(job.folder + "/interrupted.txt", job.figure + "\n", error) != 0) return 1;
    }
    return 0;
}

int RunUsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

int RunFigureParallelFor(int processors) { return processors >= 4 ? processors / 2 : 1; }

int RunFigureParallel() {
    const char* given = std::getenv("LOD_RUN_FIGURE_JOBS");
    if (given && *given) {
        const int v = std::atoi(given);
        if (v > 0) return v;
    }
    return RunFigureParallelFor(RunUsableProcessors());
}

int RunFigures(std::vector<RunFigureJob>& jobs, int parallel, const volatile sig_atomic_t* stop,
               std::vector<std::string>& failures, bool* interrupted) {
    *interrupted = false;
    std::vector<Running> running;
    size_t next = 0, done = 0;
    Clock::time_point lastLine = Clock::now();
    const Clock::time_point start = Clock::now();
    while (next < jobs.size() || !running.empty()) {
        if (stop && *stop) {
            for (Running& r : running) RunChildStop(r.child, 2000);
            *interrupted = true;
            return 1;
        }
        while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
            const RunFigureJob& job = jobs[next];
            Running r{next++, RunChild(), Clock::now()};
            RunCommand command{job.tool, job.args, job.folder, job.folder + "/" + job.out, job.folder + "/" + job.log,
                               {},       true};
            RunError error;
            if (RunChildStart(command, r.child, error) != 0) {
                jobs[r.job].finished = true;
                failures.push_back(job.what + ": " + error.get());
                ++done;
                continue;
            }
            running.push_back(r);
        }
        for (size_t i = 0; i < running.size();) {
            if (!RunChildPoll(running[i].child)) {
                ++i;
                continue;
            }
            RunFigureJob& job = jobs[running[i].job];
            job.finished = true;
            const std::string failure = JobFailure(job, running[i].child.code);
            if (!failure.empty()) failures.push_back(failure);
            std::printf("  %s: %s in %.0f s\n", job.what.c_str(), failure.empty() ? "done" : "FAILED",
                        Since(running[i].start));
            ++done;
            running.erase(running.begin() + static_cast<long>(i));
        }
        if (Since(lastLine) >= 10 && !running.empty()) {
            PrintRunning(jobs, running, done);
            lastLine = Clock::now();
        }
        usleep(50000);
    }
    JoinParts(jobs, failures);
    std::printf("  figures: all %zu done in %.0f s (%d at a time)\n", jobs.size(), Since(start), parallel);
    std::fflush(stdout);
    return failures.empty() ? 0 : 1;
}
