// lodrun: the benchmark run. Plays one flight, unattended, in the rows asked for, each in a
// fresh folder of a new run folder, runs the limit and popping figures, and writes the
// summary, the record of what ran and the plot. scripts/run.sh installs the packages,
// builds, starts an X server when there is none and calls it.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "tools/runner/run_child.h"
#include "tools/runner/run_figures.h"
#include "tools/runner/run_folder.h"
#include "tools/runner/run_mesh.h"
#include "tools/runner/run_options.h"
#include "tools/runner/run_play.h"
#include "tools/runner/run_plot.h"
#include "tools/runner/run_provenance.h"
#include "tools/runner/run_submit.h"
#include "tools/runner/run_window.h"

namespace {

// The number of the signal that asked for a stop, 0 until then. It is of the type a signal handler
// may write, and its address goes to the code that runs children, so a long wait can notice it.
volatile sig_atomic_t g_stop = 0;

// Only stores the number; the loops and waits that look at g_stop do the actual stopping, so the
// summary of an interrupted run can still be written.
void OnSignal(int signo) { g_stop = signo; }

void Usage(FILE* f) {
    std::fputs(
        "usage: lodrun [options]   (scripts/run.sh builds first and calls it)\n"
        "  --models DIR        a model folder of your own (flight.txt, full/ inside)\n"
        "  --mesh FILE         prepare FILE (any format lodprep reads; it refuses the others) as such a folder,\n"
        "                      build/models-NAME, and run it\n"
        "  --up AXIS           with --mesh: the file's axis that points up (x, y, z, -x, -y, -z; lodprep's\n"
        "                      default: +Y for glTF and COLLADA, otherwise +Z)\n"
        "  --demo FILE         play FILE instead of the model folder's flight.txt, e.g. a flight you recorded\n"
        "  --accept-warnings   play a demo that the demo check warns about\n"
        "  --only LIST         some of the rows, comma-separated: swpm (swpm_demo), dlod (dlod_demo), full\n"
        "                      (full_detail), in that order or yours; swpm_batched and dlod_batched play\n"
        "                      the programs with Batched draws on (only when named)\n"
        "  --curve A,B,G,E,O   play every row with this level-of-detail curve (LOD_CURVE)\n"
        "  --open swpm|dlod    fly one program yourself in build/fly/ (R records)\n"
        "  --out DIR           where the run folders go (default: BUILD/runs)\n"
        "  --no-figures        leave out the renderer's limit, the popping figure and the image error\n"
        "  --stride N          the popping figure on every Nth frame step (default 10)\n"
        "  --image-stride N    the image error on every Nth frame step (default 40)\n"
        "  --build DIR         the build folder (default: the one this program is in)\n"
        "  --source DIR        the source tree (the plot script; the commit of the record)\n"
        "  --check-options     check the options and stop\n"
        "lodrun --press-play PID: focus the top-level window of process PID (waiting up to 30 s for it)\n"
        "  and type P, as a run does (for scripts that drive a program themselves)\n"
        "Exit status: 0 every row and figure ok, 1 something failed (the last line says what),\n"
        "2 bad options or input, 130 / 143 stopped by SIGINT / SIGTERM.\n",
        f);
}

// Returns the exit status for bad options or input, so a check can end with `return Refuse(...)`
// and main can pass the value on.
int Refuse(const std::string& text) {
    std::fprintf(stderr, "ERROR: %s\n", text.c_str());
    return 2;
}

// A run stopped by SIGINT or SIGTERM before its run folder was made.
int Stopped(const char* when) {
    std::fprintf(stderr, "ERROR: interrupted by %s %s\n", g_stop == SIGINT ? "SIGINT" : "SIGTERM", when);
    return 128 + g_stop;
}

// A file that cannot be opened gives an empty string, the same as an empty file; callers treat
// both as "nothing said".
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string SelfBuildFolder() {
    char exe[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "build";
    std::string p(exe, static_cast<size_t>(n));
    // Each pass cuts one path component: /b/tools/runner/lodrun becomes /b/tools/runner, then
    // /b/tools, then /b. Moving the program to another depth of the build folder would need
    // another count here.
    for (int i = 0; i < 3; ++i) p = p.substr(0, p.rfind('/'));  // BUILD/tools/runner/lodrun
    return p;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
std::string BaseName(const std::string& p) { return p.substr(p.rfind('/') + 1); }
std::string DirName(const std::string& p) {
    const size_t slash = p.rfind('/');
    // For a file directly under the root this is empty, and callers that append "/" and a name
    // still get a proper absolute path.
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

struct Demo {
    unsigned long long endMs = 0;
    unsigned long long introEndMs = 0;
    std::vector<std::string> intros;
    bool closes = false;
};

// lodflight's check: a "warning: line N: TEXT" line per warning, then "end_ms=N closes=0|1
// warnings=K intros=A,B". Any other line it prints counts as a warning too, and a count that
// does not match the lines is one more.
int ParseCheck(const std::string& out, Demo& demo, std::vector<std::string>& warnings) {
    std::istringstream in(out);
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 7, "end_ms=") != 0) {
            if (!line.empty()) warnings.push_back(line);
            continue;
        }
        found = true;
        demo.endMs = std::strtoull(line.c_str() + 7, nullptr, 10);
        demo.closes = line.find(" closes=1") != std::string::npos;
        const size_t intro = line.find(" intro_end_ms=");
        if (intro != std::string::npos) demo.introEndMs = std::strtoull(line.c_str() + intro + 14, nullptr, 10);
        const size_t counted = line.find(" warnings=");
        if (counted != std::string::npos) {
            const unsigned long long k = std::strtoull(line.c_str() + counted + 10, nullptr, 10);
            if (k != warnings.size())
                warnings.push_back("the demo check counted " + std::to_string(k) + " warnings but printed " +
                                   std::to_string(warnings.size()));
        }
        const size_t at = line.find(" intros=");
        std::string list = at == std::string::npos ? "" : line.substr(at + 8);
        size_t start = 0;
        while (start < list.size()) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            if (comma > start) demo.intros.push_back(list.substr(start, comma - start));
            start = comma + 1;
        }
    }
    return found ? 0 : 1;
}

// "2 h 5 min", "3 min 20 s", "45 s".
std::string Duration(unsigned long long s) {
    // 7500 s gives 7500 / 3600 = 2 h, and the remaining 300 s / 60 = 5 min. From one hour on the
    // seconds are dropped, not rounded.
    if (s >= 3600) return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
    if (s >= 60) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s) + " s";
}

struct Run {
    RunOptions o;
    std::string lodflight, lodsummary, lodprep, lodtune, perf, probe;
    RunInputs in;
    Demo demo;
    std::string runs, name, folder;
    std::vector<std::pair<std::string, std::string>> meshHashes;  // what --mesh prepared, by row name
    std::vector<std::string> modelNotes;                          // lodprep's notes on the model
    int modelLevels = 0;
    std::vector<std::string> failed;
    std::vector<std::string> played;  // LABEL=FOLDER of every row that ran
    std::string summary;              // what lodsummary printed: the table
    // labels and rowOk grow together, one entry per row reached, in the order of o.rows. Index i
    // therefore means the same row in all three, though o.rows is longer after a stop.
    std::vector<std::string> labels;
    std::vector<bool> rowOk;
};

int CheckInputs(Run& r) {
    const RunOptions& o = r.o;
    if (!o.mesh.empty() && !RunIsReadable(o.mesh)) return Refuse("cannot read the mesh " + o.mesh);
    if (!o.mesh.empty() && !RunIsRegularFile(o.mesh)) return Refuse("the mesh " + o.mesh + " is not a regular file");
    if (!o.demo.empty() && !RunIsReadable(o.demo)) return Refuse("cannot read the demo " + o.demo);
    // A FIFO or a device would block the demo check or never end.
    if (!o.demo.empty() && !RunIsRegularFile(o.demo)) return Refuse("the demo " + o.demo + " is not a regular file");
    if (!o.models.empty() && access(o.models.c_str(), X_OK) != 0) return Refuse("no model folder " + o.models);
    return 0;
}

// Goes through all rows before the first is played, so a missing file of the last row is told at
// once and not after the earlier flights.
int CheckRows(Run& r) {
    for (RunRowKind kind : r.o.rows) {
        const RunRowInfo& row = RunRowOf(kind);
        // An empty modelFolder means the row's files lie in the model folder itself; otherwise
        // they are in that subfolder. PrepareRow builds the same path and has to stay in step with
        // this.
        const std::string from = r.in.models + (*row.modelFolder ? std::string("/") + row.modelFolder : "");
        for (const char* f : row.files)
            if (!RunIsReadable(from + "/" + f))
                return Refuse(std::string(row.label) + ": the model folder " + from + " has no " + f +
                              " (see README: a mesh of your own)");
        if (access((r.o.build + "/programs/" + row.program).c_str(), X_OK) != 0)
            return Refuse(std::string(row.label) + ": the build folder " + r.o.build + " has no programs/" +
                          row.program);
    }
    return 0;
}

int CheckDemo(Run& r) {
    if (!RunIsReadable(r.in.demo))
        return Refuse("no flight: " + r.in.demo + " does not exist (" + r.lodflight +
                      " --out DIR writes the default flight; a recording plays with --demo FILE)");
    if (!RunIsRegularFile(r.in.demo)) return Refuse("the demo " + r.in.demo + " is not a regular file");
    std::string out;
    int code = 1;
    RunError error;
    RunCommand check{r.lodflight, {"--check", r.in.demo}, "", "", "", {}, false};
    if (RunCapture(check, true, &g_stop, out, &code, error) != 0) return Refuse(error.get());
    if (g_stop) return Stopped("during the demo check");
    std::vector<std::string> warnings;
    if (code != 0) {
        std::string text = out.substr(0, out.find('\n'));
        if (text.compare(0, 11, "lodflight: ") == 0) text = text.substr(11);
        return Refuse("broken demo: " + text);
    }
    if (ParseCheck(out, r.demo, warnings) != 0) return Refuse("the demo check printed no end_ms= line: " + out);
    for (const std::string& w : warnings) std::printf("demo check: %s\n", w.c_str());
    if (!warnings.empty() && !r.o.acceptWarnings) {
        std::string first = warnings.front();
        if (first.compare(0, 9, "warning: ") == 0) first = first.substr(9);
        const std::string more =
            warnings.size() > 1 ? " (and " + std::to_string(warnings.size() - 1) + " more above)" : "";
        return Refuse("the demo check warns about " + r.in.demo + ": " + first + more +
                      "; --accept-warnings plays it anyway");
    }
    const unsigned long long endS = (r.demo.endMs + 999) / 1000;
    const unsigned long long waitS = endS + static_cast<unsigned long long>(RunMarginSeconds(r.demo.endMs));
    std::printf("The demo ends %s after the Play key; each row is stopped if it has not ended %s after it.\n",
                Duration(endS).c_str(), Duration(waitS).c_str());
    if (!r.demo.closes)
        std::printf(
            "note: the demo does not close the program; each row plays a copy that does, after its last line\n");
    for (const std::string& name : r.demo.intros) {
        if (name.find('/') != std::string::npos) continue;  // a path of the demo's own is used as it stands
        if (!RunIsReadable(DirName(r.in.demo) + "/" + name))
            std::printf("note: no intro picture %s beside the demo; the programs show their notice instead\n",
                        name.c_str());
    }
    return 0;
}

std::string RecordValue(const RunRecord& record, const std::string& key) {
    for (const auto& kv : record)
        if (kv.first == key) return kv.second;
    return "";
}

// The model of the run is fixed when it starts: every row's model files are copied into its
// folder before the first row plays, so a model folder that changes later (a rebuild, another
// run preparing a mesh of the same name) changes nothing here. Also the model's level count
// and lodprep's notes (model.txt), which the summary shows. "" or why a row cannot play.
std::vector<std::string> CopyModels(Run& r) {
    std::vector<std::string> problems;
    for (RunRowKind kind : r.o.rows) {
        const RunRowInfo& row = RunRowOf(kind);
        const std::string out = r.folder + "/" + row.folder;
        const std::string from = r.in.models + (*row.modelFolder ? std::string("/") + row.modelFolder : "");
        RunError error;
        bool ok = RunMakeDirs(out, error) == 0;
        for (const char* f : row.files) ok = ok && RunCopyFile(from + "/" + f, out + "/" + f, error) == 0;
        // Full detail has one level; every other row, the batched ones too, the model's.
        const bool modelLevels = *row.modelFolder == '\0';
        std::string info = "levels\t" + std::to_string(modelLevels ? r.modelLevels : 1) + "\n";
        if (modelLevels)
            for (const std::string& note : r.modelNotes) info += "note\t" + note + "\n";
        ok = ok && RunWriteText(out + "/model.txt", info, error) == 0;
        problems.push_back(ok ? "" : error.get());
    }
    return problems;
}

// The row's copies against the run's record: what it plays is the model the record names.
int CheckRowModel(const RunRecord& record, const RunRowInfo& row, const std::string& out, RunError& error) {
    const std::string key = std::string("model_hash_") + row.name, recorded = RecordValue(record, key);
    std::string hex;
    if (RunHashFiles(out, std::vector<std::string>(std::begin(row.files), std::end(row.files)), hex, error) != 0)
        return 1;
    if (hex != recorded) {
        error.set("its model files in %s are not the run's model (%s %s recorded, %s there)", out.c_str(), key.c_str(),
                  recorded.c_str(), hex.c_str());
        return 1;
    }
    return 0;
}

// The row's folder: the run's copy of the demo and its intro pictures beside the model
// files CopyModels put there.
int PrepareRow(Run& r, const std::string& out, unsigned long long* endMs, unsigned long long* introEndMs,
               RunError& error) {
    std::string said;
    int code = 1;
    RunCommand forRun{r.lodflight, {"--for-run", r.in.demo, out + "/demo.txt"}, "", "", "", {}, false};
    if (RunCapture(forRun, true, &g_stop, said, &code, error) != 0) return 1;
    Demo copy;
    std::vector<std::string> ignored;
    if (code != 0 || ParseCheck(said, copy, ignored) != 0) {
        error.set("the run's copy of the demo: %s", said.c_str());
        return 1;
    }
    *endMs = copy.endMs;
    *introEndMs = copy.introEndMs;
    for (const std::string& name : r.demo.intros) {
        const std::string picture = DirName(r.in.demo) + "/" + name;
        if (name.find('/') == std::string::npos && RunIsReadable(picture) &&
            RunCopyFile(picture, out + "/" + name, error) != 0)
            return 1;
    }
    return 0;
}

void PlayRows(Run& r, Display* dpy, const RunRecord& record) {
    // Every row's files, the model and the demo, are made before the first row plays.
    std::vector<std::string> copied = CopyModels(r);
    std::vector<unsigned long long> ends(r.o.rows.size()), introEnds(r.o.rows.size());
    for (size_t i = 0; i < r.o.rows.size(); ++i) {
        RunError error;
        const RunRowInfo& row = RunRowOf(r.o.rows[i]);
        if (copied[i].empty() && PrepareRow(r, r.folder + "/" + row.folder, &ends[i], &introEnds[i], error) != 0)
            copied[i] = error.get();
        // A batched row's copy of the demo starts with the Batched draws switch.
        else if (copied[i].empty() && row.batched &&
                 RunMarkDemoBatched(r.folder + "/" + row.folder + "/demo.txt", error) != 0)
            copied[i] = error.get();
    }
    // The demo the copies were made from is the one the record names.
    std::string demoHash;
    RunError hashError;
    if (RunHashFile(r.in.demo, demoHash, hashError) != 0 || demoHash != RecordValue(record, "demo_hash"))
        for (std::string& problem : copied)
            if (problem.empty())
                problem = "the demo " + r.in.demo + " changed while the run made its copies (demo_hash " +
                          RecordValue(record, "demo_hash") + " recorded)";
    for (size_t i = 0; i < r.o.rows.size(); ++i) {
        if (g_stop) break;
        const RunRowInfo& row = RunRowOf(r.o.rows[i]);
        const std::string out = r.folder + "/" + row.folder;
        const unsigned long long endMs = ends[i], introEndMs = introEnds[i];
        RunError error;
        std::string status;
        if (!copied[i].empty()) error.set("%s", copied[i].c_str());
        if (!copied[i].empty() || CheckRowModel(record, row, out, error) != 0) {
            status = std::string("could not be prepared: ") + error.get();
            RunError written;
            if (RunWriteText(out + "/status.txt", status + "\n", written) != 0)
                status += std::string("; ") + written.get();
        } else {
            std::printf("%s: playing %llu s in %s\n", row.label, (endMs + 999) / 1000, out.c_str());
            std::fflush(stdout);
            RunPlayInput command;
            command.label = row.label;
            command.program = r.o.build + "/programs/" + row.program;
            command.folder = out;
            command.endMs = endMs;
            command.introEndMs = introEndMs;
            command.marginS = RunMarginSeconds(endMs);
            if (r.o.hasCurve) command.env.emplace_back("LOD_CURVE", r.o.curveText);
            command.stop = &g_stop;
            RunPlay(dpy, command, status);
        }
        if (status != "ok") {
            r.failed.push_back(std::string(row.label) + " " + status);
            std::printf("  %s: %s\n", row.label, status.c_str());
        }
        r.played.push_back(std::string(row.label) + "=" + out);
        r.labels.push_back(row.label);
        r.rowOk.push_back(status == "ok");
    }
}

// The limit figures first, by themselves: they time frames, and heavy work beside them widens
// their spread. Then the image error and the popping figures, which time nothing, side by
// side, the image error (the longest) first.
void RunAllFigures(Run& r) {
    std::vector<RunFigureJob> timed, untimed, popping, submit;
    for (size_t i = 0; i < r.labels.size(); ++i) {
        const RunRowInfo& row = RunRowOf(r.o.rows[i]);
        if (r.rowOk[i]) {
            std::string note;
            const std::vector<RunFigureJob> more = RunSubmitJobs(row, r.folder + "/" + row.folder, r.perf, note);
            if (!note.empty()) std::printf("note: %s\n", note.c_str());
            submit.insert(submit.end(), more.begin(), more.end());
        }
        if (!row.figureTool) continue;  // full detail: one level only, nothing to compare
        if (!r.rowOk[i]) {
            std::printf("note: %s did not play to its end, so no limit, popping figure or image error for it\n",
                        row.label);
            continue;
        }
        std::string note;
        std::vector<RunFigureJob> more =
            RunFigureJobs(row.label, r.folder + "/" + row.folder, r.perf, row.figureTool, r.o.stride, note);
        if (!note.empty()) std::printf("note: %s\n", note.c_str());
        for (RunFigureJob& job : more) (job.joinInto.empty() ? timed : popping).push_back(job);
        note.clear();
        more = RunImageErrorJobs(row.label, r.folder + "/" + row.folder, r.lodtune, row.figureTool, r.o.imageStride,
                                 r.o.hasCurve ? r.o.curveText : "", note);
        if (!note.empty()) std::printf("note: %s\n", note.c_str());
        untimed.insert(untimed.end(), more.begin(), more.end());
    }
    untimed.insert(untimed.end(), popping.begin(), popping.end());
    const int parallel = RunFigureParallel();
    bool interrupted = false;
    if (!timed.empty()) {
        std::printf("The renderer's limit: %zu %s side by side, nothing else running\n", timed.size(),
                    timed.size() == 1 ? "job" : "jobs");
        std::fflush(stdout);
        RunFigures(timed, std::min(parallel, static_cast<int>(timed.size())), &g_stop, r.failed, &interrupted);
    }
    if (!submit.empty() && !interrupted && !g_stop) {
        // Each keeps one processor busy for the flight's time; nothing else runs beside them.
        std::printf("The submission figure: %zu flights under GALLIUM_NOOP=1 side by side\n", submit.size());
        std::fflush(stdout);
        RunFigures(submit, static_cast<int>(submit.size()), &g_stop, r.failed, &interrupted);
    }
    if (!untimed.empty() && !interrupted && !g_stop) {
        std::printf("The image error and the popping figures: %zu %s, %d at a time\n", untimed.size(),
                    untimed.size() == 1 ? "job" : "jobs", parallel);
        std::fflush(stdout);
        RunFigures(untimed, parallel, &g_stop, r.failed, &interrupted);
    }
    if (!g_stop) return;
    // The figures cut short, and those never started, are no figures: the summary says so.
    timed.insert(timed.end(), submit.begin(), submit.end());
    timed.insert(timed.end(), untimed.begin(), untimed.end());
    RunError error;
    if (RunMarkInterrupted(timed, error) != 0) r.failed.push_back(error.get());
}

// The summary's table is kept in memory (and written to summary.txt), so that it is printed
// even when the disk is full.
void Summarize(Run& r, const RunRecord& record) {
    RunError error;
    if (RunWriteProvenance(r.folder + "/provenance.txt", record, error) != 0) r.failed.push_back(error.get());
    std::vector<std::string> args = {"--out", r.folder, "--provenance", r.folder + "/provenance.txt"};
    args.insert(args.end(), r.played.begin(), r.played.end());
    RunCommand command{r.lodsummary, args, "", "", "", {}, false};
    int code = 1;
    if (RunCapture(command, true, nullptr, r.summary, &code, error) != 0) {
        r.failed.push_back(std::string("the summary: ") + error.get());
        return;
    }
    if (RunWriteText(r.folder + "/summary.txt", r.summary, error) != 0) r.failed.push_back(error.get());
    if (code != 0) {
        std::string said;
        for (size_t at = 0; at < r.summary.size() && said.empty();) {
            const size_t end = std::min(r.summary.find('\n', at), r.summary.size());
            if (r.summary.compare(at, 11, "lodsummary:") == 0) said = r.summary.substr(at, end - at);
            at = end + 1;
        }
        r.failed.push_back("the summary (lodsummary " + RunExitText(code) + (said.empty() ? "" : ": " + said) + ")");
    }
}

void DrawPlot(Run& r, const RunRecord& record) {
    RunPlotInput plot;
    plot.script = r.o.source + "/scripts/runner/plot.gp";
    plot.csv = r.folder + "/results.csv";
    plot.out = r.folder + "/results.png";
    plot.log = r.folder + "/plot.log";
    std::string renderer = "unknown renderer";
    for (const auto& kv : record)
        if (kv.first == "gl_renderer") renderer = kv.second;
    // The model by its mesh, else by its folder and the folder above it ("build/models").
    const std::string model =
        r.in.mesh.empty() ? BaseName(DirName(r.in.models)) + "/" + BaseName(r.in.models) : BaseName(r.in.mesh);
    plot.title = "Run " + r.name + ": model " + model + ", flight " + BaseName(r.in.demo) + ", on " + renderer;
    plot.labels = r.labels;
    RunDemoTimeline(Slurp(r.in.demo), plot.timeline);
    RunError error;
    if (RunPlot(plot, error) != 0) {
        if (std::strstr(error.get(), "no results lines")) {
            if (RunWriteText(plot.log, "No results lines, so no plot.\n", error) != 0) r.failed.push_back(error.get());
        } else {
            r.failed.push_back(std::string("the plot: ") + error.get());
        }
    }
    if (!r.o.figures) return;
    RunPoppingPlotInput popping;
    popping.script = r.o.source + "/scripts/runner/popping.gp";
    popping.out = r.folder + "/popping.png";
    popping.log = r.folder + "/popping_plot.log";
    popping.title = "Popping per sampled frame, run " + r.name + ": model " + model + ", flight " + BaseName(r.in.demo);
    popping.timeline = plot.timeline;
    RunFpsErrorPlotInput fpsError;
    fpsError.script = r.o.source + "/scripts/runner/fps_error.gp";
    fpsError.data = r.folder + "/fps_error.dat";
    fpsError.out = r.folder + "/fps_error.png";
    fpsError.log = r.folder + "/fps_error.log";
    fpsError.title = "Frame rate against image error, run " + r.name + ": model " + model;
    for (size_t i = 0; i < r.labels.size(); ++i) {
        const RunRowInfo& row = RunRowOf(r.o.rows[i]);
        if (!row.figureTool || !r.rowOk[i]) continue;
        const std::string folder = r.folder + "/" + row.folder;
        if (RunIsReadable(folder + "/popping.txt")) popping.rows.emplace_back(r.labels[i], folder + "/popping.txt");
        if (RunIsReadable(folder + "/image_error.txt"))
            fpsError.rows.emplace_back(r.labels[i], folder + "/image_error.txt");
    }
    if (!popping.rows.empty() && RunPoppingPlot(popping, error) != 0)
        r.failed.push_back(std::string("the popping plot: ") + error.get());
    if (!fpsError.rows.empty() && RunFpsErrorPlot(fpsError, error) != 0)
        r.failed.push_back(std::string("the plot of frame rate against image error: ") + error.get());
}

// The report page, once everything else of the run is written; an interrupted run gets one
// when its summary exists.
void WriteReport(Run& r) {
    const std::string lodreport = r.o.build + "/tools/report/lodreport";
    if (access(lodreport.c_str(), X_OK) != 0) {
        r.failed.push_back("the report page: the build has no tools/report/lodreport");
        return;
    }
    if (!RunIsReadable(r.folder + "/summary.json")) {
        if (g_stop == 0) r.failed.push_back("the report page: no summary.json to make it from");
        return;
    }
    // Its output is kept in memory too: on a full disk report.log may not hold it.
    RunCommand command{lodreport, {r.folder}, "", "", "", {}, false};
    RunError error;
    std::string said;
    int code = 1;
    if (RunCapture(command, true, nullptr, said, &code, error) != 0) {
        r.failed.push_back(std::string("the report page: ") + error.get());
        return;
    }
    const bool logged = RunWriteText(r.folder + "/report.log", said, error) == 0;
    if (!logged) r.failed.push_back(error.get());
    std::string line = RunFirstErrorLine(said);
    if (line.empty() && code != 0) line = said.substr(0, said.find('\n'));
    if (code != 0 || !line.empty())
        r.failed.push_back("the report page (lodreport " + RunExitText(code) + (line.empty() ? "" : ": " + line) +
                           (logged ? ", see " + r.folder + "/report.log)" : ")"));
}

int Finish(Run& r, RunRecord& record) {
    const bool interrupted = g_stop != 0;
    RunError error;
    std::string status = interrupted ? "interrupted" : r.failed.empty() ? "ok" : "failed";
    if (RunWriteText(r.folder + "/status.txt", status + "\n", error) != 0) {
        r.failed.push_back(error.get());
        if (!interrupted) status = "failed";
    }
    record.emplace_back("status", status);
    Summarize(r, record);
    if (!interrupted) DrawPlot(r, record);
    WriteReport(r);
    if (!interrupted && RunPointLatest(r.runs, r.name, error) != 0) r.failed.push_back(error.get());
    std::printf("\nResults in %s%s:\n", r.folder.c_str(), interrupted ? "" : (" (" + r.runs + "/latest)").c_str());
    std::printf(
        "  report.html, results.csv, summary.json, results.png%s; each program's results.txt and report.txt in "
        "its folder\n\n",
        r.o.figures && !interrupted ? ", popping.png, fps_error.png" : "");
    std::fputs(r.summary.c_str(), stdout);
    std::fflush(stdout);
    if (interrupted) {
        std::fprintf(stderr, "ERROR: interrupted by %s (the run so far is in %s)\n",
                     g_stop == SIGINT ? "SIGINT" : "SIGTERM", r.folder.c_str());
        return 128 + g_stop;
    }
    if (r.failed.empty()) return 0;
    std::string list;
    for (const std::string& f : r.failed) list += (list.empty() ? "" : "; ") + f;
    std::fprintf(stderr, "ERROR: failed: %s (results so far are in %s)\n", list.c_str(), r.folder.c_str());
    return 1;
}

// Flying by hand: one program in BUILD/fly/, where R records demo.txt and P plays it.
int Fly(Run& r) {
    // Anything but "swpm" opens the other program here, so the value has to be checked before.
    const RunRowInfo& row = RunRowOf(r.o.open == "swpm" ? RunRowKind::SWPM : RunRowKind::DLOD);
    if (!std::getenv("DISPLAY")) return Refuse("--open needs a display to fly on (DISPLAY is not set)");
    const std::string fly = r.o.build + "/fly";
    RunError error;
    if (RunMakeDirs(fly, error) != 0) return Refuse(error.get());
    for (const char* f : row.files)
        if (RunCopyFile(r.in.models + "/" + f, fly + "/" + f, error) != 0) return Refuse(error.get());
    // The demo is copied only when there is none yet, so a flight recorded in an earlier session
    // is not overwritten by the model folder's.
    if (!RunIsReadable(fly + "/demo.txt") && RunCopyFile(r.in.demo, fly + "/demo.txt", error) != 0)
        return Refuse(error.get());
    // The picture is optional, so the result of the copy is not looked at.
    if (RunIsReadable(r.in.models + "/intro.tga")) RunCopyFile(r.in.models + "/intro.tga", fly + "/intro.tga", error);
    std::printf("Starting %s in %s. R starts and stops a recording to %s/demo.txt, P plays demo.txt.\n", row.program,
                fly.c_str(), fly.c_str());
    std::printf("Afterwards: bash scripts/run.sh --demo %s/demo.txt\n", fly.c_str());
    // execl replaces the process without flushing stdio, so text still in the buffer would be
    // lost.
    std::fflush(stdout);
    const std::string program = r.o.build + "/programs/" + row.program;
    // The program path was built from an absolute build folder in Prepare, so it still holds after
    // the change of directory.
    if (chdir(fly.c_str()) != 0) return Refuse("cannot enter " + fly);
    // Returns only when the start failed. On success the program takes over this process, and the
    // handlers set in main go back to their defaults.
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    return Refuse("cannot start " + program + ": " + std::strerror(errno));
}

int Prepare(Run& r) {
    RunOptions& o = r.o;
    o.build = RunAbsolute(o.build.empty() ? SelfBuildFolder() : o.build);
    o.source = RunAbsolute(o.source.empty() ? LOD_SOURCE_DIR : o.source);
    r.lodflight = o.build + "/tools/flight/lodflight";
    r.lodsummary = o.build + "/tools/summary/lodsummary";
    r.lodprep = o.build + "/tools/lodprep";
    if (access(r.lodprep.c_str(), X_OK) != 0 && access((o.build + "/tools/lodprep/lodprep").c_str(), X_OK) == 0)
        r.lodprep = o.build + "/tools/lodprep/lodprep";
    r.perf = o.build + "/bench/perf";
    r.lodtune = o.build + "/tools/lodtune/lodtune";
    r.probe = o.build + "/tools/runner/lodglprobe";
    for (const std::string& tool : {r.lodflight, r.lodsummary})
        if (access(tool.c_str(), X_OK) != 0)
            return Refuse("the build folder " + o.build + " has no " + BaseName(tool) + " (build it first)");
    if (!o.mesh.empty()) {
        r.in.mesh = RunAbsolute(o.mesh);
        std::string name = BaseName(r.in.mesh);
        name = name.substr(
            0, name.rfind('.') == 0 || name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
        o.models = o.build + "/models-" + name;
        RunMeshInput mesh{r.in.mesh, o.models, r.lodprep, r.lodflight, &g_stop, &r.meshHashes, &r.modelNotes};
        mesh.up = o.up;
        RunError error;
        if (RunPrepareMesh(mesh, error) != 0) {
            if (g_stop) return Stopped(("while preparing the mesh " + o.mesh).c_str());
            // lodprep's refusal of the mesh is bad input, like the other refusals.
            return Refuse(std::string("could not prepare the mesh: ") + error.get());
        }
    }
    r.in.models = RunAbsolute(o.models.empty() ? o.build + "/models" : o.models);
    if (access(r.in.models.c_str(), X_OK) != 0) return Refuse("no model folder " + r.in.models);
    if (o.mesh.empty()) r.modelNotes = RunModelNotes(r.in.models + "/prep.txt");
    r.modelLevels = RunModelLevels(r.in.models);
    for (const std::string& note : r.modelNotes) std::printf("lodprep: %s\n", note.c_str());
    if (r.modelLevels == 1)
        std::printf(
            "warning: the model in %s has a single level of detail: swpm_demo and dlod_demo draw it whole, so "
            "their speed-ups say nothing about level of detail\n",
            r.in.models.c_str());
    // The model folder's flight.txt, which no recording writes (R records demo.txt where a
    // program runs): the run plays the flight it says; a recording plays only with --demo.
    r.in.demo = RunAbsolute(o.demo.empty() ? r.in.models + "/flight.txt" : o.demo);
    r.in.glProbe = r.probe;
    r.runs = RunAbsolute(o.out.empty() ? o.build + "/runs" : o.out);
    return 0;
}

}  // namespace

// For the soak and other scripts that drive a program themselves: P, typed as a run types it.
int PressPlayOf(const char* pidText) {
    char* end = nullptr;
    const long pid = std::strtol(pidText, &end, 10);
    // "12a" leaves characters behind and is refused; empty text converts to 0 and is refused by
    // the range test.
    if (*end || pid <= 0) return Refuse(std::string("--press-play takes a process id (got \"") + pidText + "\")");
    Display* dpy = RunOpenDisplay();
    if (!dpy) return Refuse("cannot open the display");
    // 30000 ms is the 30 s the usage text promises. The result is also the exit status, 0 when P
    // was typed.
    const int failed = RunPressPlay(dpy, pid, 30000);
    XCloseDisplay(dpy);
    if (failed) std::fprintf(stderr, "ERROR: no window of process %ld to type P into\n", pid);
    return failed;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--press-play") == 0) return PressPlayOf(argv[2]);
    Run r;
    RunError error;
    if (RunParseOptions(std::vector<std::string>(argv + 1, argv + argc), r.o, error) != 0) return Refuse(error.get());
    if (r.o.help) {
        Usage(stdout);
        return 0;
    }
    if (int refused = CheckInputs(r)) return refused;
    if (r.o.checkOnly) return 0;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    if (int failed = Prepare(r)) return failed;
    if (!r.o.open.empty()) return Fly(r);
    if (int refused = CheckRows(r)) return refused;
    if (int refused = CheckDemo(r)) return refused;
    const char* display = std::getenv("DISPLAY");
    const std::unique_ptr<Display, int (*)(Display*)> dpy(display ? RunOpenDisplay() : nullptr, XCloseDisplay);
    if (!dpy) return Refuse(display ? std::string("cannot open the display ") + display : "DISPLAY is not set");
    if (RunMakeFolder(r.runs, RunUtcStamp(), r.name, error) != 0) return Refuse(error.get());
    r.folder = r.runs + "/" + r.name;
    RunRecord record;
    if (RunProvenance(r.o, r.in, record, error) != 0) return Refuse(error.get());
    // A mesh prepared for this run: the folder must still hold what this run prepared.
    for (const auto& made : r.meshHashes) {
        const std::string now = RecordValue(record, "model_hash_" + made.first);
        if (!now.empty() && now != made.second) {
            rmdir(r.folder.c_str());
            return Refuse("the model folder " + r.in.models +
                          " was replaced after this run prepared it (by another run of a mesh of the same name?); "
                          "run again");
        }
    }
    std::printf("Run %s: %s on %s\n%s", r.name.c_str(), r.in.demo.c_str(), r.in.models.c_str(),
                RunProvenanceHeader(record).c_str());
    std::fflush(stdout);
    PlayRows(r, dpy.get(), record);
    if (r.o.figures && !g_stop) RunAllFigures(r);
    return Finish(r, record);
}
