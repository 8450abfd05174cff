// Both programs started on odd model files: a FIFO, a directory, an empty file, a file cut
// short at several points, a count far beyond the data, a 1 MB line and binary garbage in
// place of one of the default files. A file the program cannot use ends the start-up with
// one "ERROR: " line and status 1, without blocking; the few odd history files the DLOD
// loader takes as no or partial history let the program start and close normally.
// Memory: the child's peak resident size (wait4's rusage) may exceed by at most MARGIN_KB
// that of a reference run: for a failed start-up, one without the vertex file (it reads no
// model); for a run that starts, one where the odd file is missing. The default model's
// files are 1.3 MB of text and its arrays a few MB; a reader that sized a buffer by an
// announced count (2e9) or kept more than a few copies of the 1 MB line passes the margin
// by far. Two runs that draw frames must not differ by what happens to run beside them, so
// every child renders without the GL driver's rasteriser threads (LP_NUM_THREADS=0: their
// number follows the core count, and the scenes they hold in flight follow the load), and
// a child that draws frames runs without the sanitizer's quarantine of freed blocks (it
// holds up to 256 MB of the driver's per-frame allocations, as many as the frames that fit
// into the run). Measured so, reference and odd run differ by less than 1 MB, in the
// plain and the sanitizer build, on 15 cores and on 2 loaded ones.
#include <gtest/gtest.h>

#include "tests/e2e/program_runner.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace e2e;

constexpr long MARGIN_KB = 32 * 1024;
constexpr int EXIT_TIMEOUT_MS = 30000;  // a hang, not a speed figure

// CUT keeps a share of the file's bytes, wherever that ends; CUT_AT_LINE keeps the whole
// lines before that point; CUT_ONE_NUMBER keeps those and the first number of the next line
// that starts with a digit. The last two hold whatever the model files' numbers are.
enum Kind { MISSING, FIFO, DIRECTORY, EMPTY, CUT, CUT_AT_LINE, CUT_ONE_NUMBER, HUGE_COUNT, MEGABYTE_LINE, GARBAGE };

struct Odd {
    const char* program;  // SWPM_DEMO_PATH or DLOD_DEMO_PATH
    const char* prefix;
    const char* file;  // the file name after the prefix
    Kind kind;
    int cutPercent;        // the cuts: the share of the file's bytes where the cut is made
    const char* expected;  // the start of the error line, or the loader line of a run that starts
    bool starts;           // the program runs and closes normally
};

const char* KindName(Kind k) {
    static const char* names[] = {"missing",     "fifo",           "directory",  "empty",         "cut",
                                  "cut_at_line", "cut_one_number", "huge_count", "megabyte_line", "garbage"};
    return names[k];
}

std::string CaseName(const Odd& o) {
    std::string name = std::string(o.prefix) + o.file + "_" + KindName(o.kind);
    if (o.kind == CUT || o.kind == CUT_AT_LINE || o.kind == CUT_ONE_NUMBER) name += std::to_string(o.cutPercent);
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

void PrintTo(const Odd& o, std::ostream* os) { *os << CaseName(o); }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// Puts the odd file in place of the default one in `dir` (which holds all default files).
bool MakeOdd(const std::string& dir, const Odd& o) {
    const std::string path = dir + "/" + o.prefix + o.file;
    const std::string good = ReadAll(path);
    if (good.empty() || std::remove(path.c_str()) != 0) return false;
    switch (o.kind) {
    case MISSING: return true;
    case FIFO: return mkfifo(path.c_str(), 0600) == 0;
    case DIRECTORY: return mkdir(path.c_str(), 0700) == 0;
    case EMPTY: return WriteAll(path, "");
    case CUT: return WriteAll(path, good.substr(0, good.size() * o.cutPercent / 100));
    case CUT_AT_LINE: {
        const size_t point = good.size() * o.cutPercent / 100;
        const size_t lineStart = good.rfind('\n', point);
        return lineStart != std::string::npos && WriteAll(path, good.substr(0, lineStart + 1));
    }
    case CUT_ONE_NUMBER: {
        size_t line = good.rfind('\n', good.size() * o.cutPercent / 100);
        while (line != std::string::npos && line + 1 < good.size() && !std::isdigit(uint8_t(good[line + 1])))
            line = good.find('\n', line + 1);
        if (line == std::string::npos || line + 1 >= good.size()) return false;
        const size_t numberEnd = good.find_first_not_of("0123456789", line + 1);
        return numberEnd != std::string::npos && WriteAll(path, good.substr(0, numberEnd));
    }
    case HUGE_COUNT: return WriteAll(path, "2000000000" + good.substr(good.find_first_not_of("0123456789")));
    case MEGABYTE_LINE: {
        const size_t eol = good.find('\n') + 1;
        return WriteAll(path, good.substr(0, eol) + std::string(1 << 20, '7') + "\n" + good.substr(eol));
    }
    case GARBAGE: {
        std::mt19937 random(20261224);
        std::string bytes(200000, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return WriteAll(path, bytes);
    }
    }
    return false;
}

// The test's own environment, with the settings that make a child's peak memory independent
// of the machine's cores and load (see the top of the file).
std::vector<std::string> ChildEnvironment(bool drawsFrames) {
    std::vector<std::string> env;
    std::string sanitizer;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LP_NUM_THREADS=", 0) == 0) continue;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            sanitizer = entry.substr(std::strlen("ASAN_OPTIONS="));
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("LP_NUM_THREADS=0");
    if (drawsFrames) sanitizer += std::string(sanitizer.empty() ? "" : ":") + "quarantine_size_mb=0";
    if (!sanitizer.empty()) env.push_back("ASAN_OPTIONS=" + sanitizer);
    return env;
}

struct Outcome {
    int status = -1;  // -1: did not end in time
    long peakKb = 0;
    double seconds = 0.0;
    std::string output;
};

// Runs the program in a scratch folder holding the default files with `o`'s odd one; one
// that starts is closed once its frame rate shows.
Outcome RunOdd(const Odd& o) {
    Outcome r;
    char dirTemplate[] = "/tmp/lod-odd-XXXXXX";
    if (!mkdtemp(dirTemplate)) return r;
    const std::string dir = dirTemplate;
    const std::string scratch = "rm -rf '" + dir + "'";
    if (!CopyModelFiles(o.prefix, dir) || !MakeOdd(dir, o)) {
        std::system(scratch.c_str());
        return r;
    }
    std::vector<std::string> env = ChildEnvironment(o.starts);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    Display* dpy = OpenTestDisplay();
    int fds[2];
    if (!dpy || pipe(fds) != 0) {
        std::system(scratch.c_str());
        return r;
    }
    const auto start = std::chrono::steady_clock::now();
    Child c;
    c.dir = dir;
    c.pid = fork();
    if (c.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        char* const argv[] = {const_cast<char*>(o.program), nullptr};
        execve(o.program, argv, envp.data());
        _exit(127);
    }
    close(fds[1]);
    c.out = fds[0];
    fcntl(c.out, F_SETFL, O_NONBLOCK);
    ChildReaper reaper{c};

    bool closeSent = false;
    for (int waited = 0; waited < EXIT_TIMEOUT_MS; waited += 10) {
        Drain(c);
        int status = 0;
        rusage usage{};
        if (wait4(c.pid, &status, WNOHANG, &usage) == c.pid) {
            c.pid = -1;
            Drain(c);
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            r.peakKb = usage.ru_maxrss;
            break;
        }
        if (o.starts && !closeSent && waited % 100 == 0) {
            if (Window w = FindWindowOf(dpy, DefaultRootWindow(dpy), c.pid, "Timedemo: DLOD - FPS: ")) {
                SendDeleteWindow(dpy, w);
                closeSent = true;
            }
        }
        usleep(10000);
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.output = c.output;
    if (c.pid < 0) {
        close(c.out);
        c.out = -1;
    }
    XCloseDisplay(dpy);
    std::system(scratch.c_str());
    return r;
}

class OddFiles : public ::testing::TestWithParam<Odd> {};

TEST_P(OddFiles, FailWithOneErrorLineOrStartWithinTheMemoryOfAMissingFile) {
    const Odd& o = GetParam();
    // A start-up that fails is compared with one that reads no model at all (no vertex
    // file), one that starts with the run without the odd file.
    Odd missing = o;
    missing.kind = MISSING;
    if (!o.starts) missing.file = "vb.txt";
    const Outcome reference = RunOdd(missing);
    ASSERT_EQ(reference.status, o.starts ? 0 : 1) << reference.output;
    ASSERT_GT(reference.peakKb, 0);  // a peak that was measured, or the bound says nothing
    const Outcome r = RunOdd(o);
    std::printf("%s: status %d in %.2f s, peak %ld kB (file missing: %ld kB)\n", CaseName(o).c_str(), r.status,
                r.seconds, r.peakKb, reference.peakKb);

    bool onlyCrLf = false;
    const std::vector<std::string> lines = SplitCrLf(r.output, &onlyCrLf);
    EXPECT_TRUE(onlyCrLf) << r.output;
    int errorLines = 0;
    for (const std::string& line : lines) errorLines += line.rfind("ERROR: ", 0) == 0;
    if (o.starts) {
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(errorLines, 0) << r.output;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind(o.expected, 0), 0u) << r.output;
    } else {
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(errorLines, 1) << r.output;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind(o.expected, 0), 0u) << r.output;
    }
    EXPECT_LE(r.peakKb, reference.peakKb + MARGIN_KB);
}

const char* SWPM = SWPM_DEMO_PATH;
const char* DLOD = DLOD_DEMO_PATH;
const char* NOT_OPENED_S = "ERROR: failed to open \"t72_s.txt\" for reading";
const char* NO_HISTORY = "Loader: simplification history is not available";

const Odd CASES[] = {
    {SWPM, "t72_", "vb.txt", FIFO, 0, "ERROR: unable to open VB", false},
    {SWPM, "t72_", "vb.txt", DIRECTORY, 0, "ERROR: unable to open VB", false},
    {SWPM, "t72_", "vb.txt", EMPTY, 0, "ERROR: error reading VB", false},
    {SWPM, "t72_", "vb.txt", CUT, 33, "ERROR: error reading VB", false},
    {SWPM, "t72_", "vb.txt", CUT, 99, "ERROR: error reading VB", false},
    {SWPM, "t72_", "vb.txt", HUGE_COUNT, 0, "ERROR: VB contains too many vertices", false},
    {SWPM, "t72_", "vb.txt", MEGABYTE_LINE, 0, "ERROR: error reading VB", false},
    {SWPM, "t72_", "vb.txt", GARBAGE, 0, "ERROR: error reading VB", false},
    {SWPM, "t72_", "s.txt", FIFO, 0, NOT_OPENED_S, false},
    {SWPM, "t72_", "s.txt", DIRECTORY, 0, NOT_OPENED_S, false},
    {SWPM, "t72_", "s.txt", EMPTY, 0, "ERROR: sequences do not match", false},
    {SWPM, "t72_", "s.txt", CUT, 35, "ERROR: \"t72_s.txt\" ends inside a step", false},
    {SWPM, "t72_", "s.txt", CUT_ONE_NUMBER, 99, "ERROR: triangle line without three vertex indices", false},
    {SWPM, "t72_", "s.txt", HUGE_COUNT, 0, "ERROR: frame holds more indices than its header allows", false},
    {SWPM, "t72_", "s.txt", MEGABYTE_LINE, 0, "ERROR: frame header without two numbers", false},
    {SWPM, "t72_", "s.txt", GARBAGE, 0, "ERROR: frame header without two numbers", false},
    {SWPM, "t72_", "e.txt", FIFO, 0, "ERROR: failed to open \"t72_e.txt\" for reading", false},
    {SWPM, "t72_", "e.txt", CUT_ONE_NUMBER, 67, "ERROR: triangle line without three vertex indices", false},
    {SWPM, "t72_", "e.txt", HUGE_COUNT, 0, "ERROR: frame holds more indices than its header allows", false},
    {SWPM, "t72_", "e.txt", GARBAGE, 0, "ERROR: frame header without two numbers", false},
    {DLOD, "t72d_", "vb.txt", FIFO, 0, "ERROR: unable to open VB", false},
    {DLOD, "t72d_", "vb.txt", CUT, 50, "ERROR: error reading VB", false},
    {DLOD, "t72d_", "vb.txt", HUGE_COUNT, 0, "ERROR: VB contains too many vertices", false},
    {DLOD, "t72d_", "vb.txt", GARBAGE, 0, "ERROR: error reading VB", false},
    {DLOD, "t72d_", "dlod.txt", FIFO, 0, "ERROR: unable to open DLOD IB", false},
    {DLOD, "t72d_", "dlod.txt", DIRECTORY, 0, "ERROR: unable to open DLOD IB", false},
    {DLOD, "t72d_", "dlod.txt", EMPTY, 0, "ERROR: error reading DLOD IB", false},
    {DLOD, "t72d_", "dlod.txt", CUT, 33, "ERROR: error reading DLOD IB", false},
    {DLOD, "t72d_", "dlod.txt", CUT, 99, "ERROR: error reading DLOD IB", false},
    {DLOD, "t72d_", "dlod.txt", HUGE_COUNT, 0, "ERROR: error reading DLOD IB", false},
    {DLOD, "t72d_", "dlod.txt", MEGABYTE_LINE, 0, "ERROR: error reading DLOD IB", false},
    {DLOD, "t72d_", "dlod.txt", GARBAGE, 0, "ERROR: error reading DLOD IB", false},
    {DLOD, "t72d_", "ds.txt", EMPTY, 0, "ERROR: error reading simplification history", false},
    {DLOD, "t72d_", "ds.txt", CUT, 33, "ERROR: error reading simplification history", false},
    {DLOD, "t72d_", "ds.txt", MEGABYTE_LINE, 0, "ERROR: error reading simplification history", false},
    {DLOD, "t72d_", "ds.txt", GARBAGE, 0, "ERROR: error reading simplification history", false},
    // No history file, a history cut short between its steps, a header that is not used.
    {DLOD, "t72d_", "ds.txt", FIFO, 0, NO_HISTORY, true},
    {DLOD, "t72d_", "ds.txt", DIRECTORY, 0, NO_HISTORY, true},
    {DLOD, "t72d_", "ds.txt", CUT_AT_LINE, 62, "@loader: no history for vertex#", true},
    {DLOD, "t72d_", "ds.txt", HUGE_COUNT, 0, "", true},
};

INSTANTIATE_TEST_SUITE_P(BothPrograms, OddFiles, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Odd>& info) { return CaseName(info.param); });

}  // namespace
