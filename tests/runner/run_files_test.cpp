#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/runner/run_child.h"
#include "tools/runner/run_figures.h"
#include "tools/runner/run_folder.h"
#include "tools/runner/run_mesh.h"
#include "tools/runner/run_play.h"

namespace {

// Owns a temporary folder for the length of one test. The destructor removes the whole tree, so it
// is also cleaned up when an ASSERT leaves the test early.
struct Scratch {
    std::string dir;
    Scratch() {
        char name[] = "/tmp/lod-runner-test-XXXXXX";
        // mkdtemp fills in the X characters of the local array itself, so name holds the final
        // path after the call; on failure dir stays empty.
        dir = mkdtemp(name) ? name : "";
    }
    ~Scratch() { RunRemoveTree(dir); }
};

// Binary mode keeps "\r\n" as written. The temporary stream is closed at the end of the statement,
// so the text is on disk before the next call reads or runs the file.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
    // does not.
    return lstat(path.c_str(), &st) == 0;
}

TEST(RunFolder, RunsStartedInTheSameSecondGetTheirOwnFolders) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    const std::string runs = s.dir + "/runs";
    std::vector<std::string> names(8);
    // The start value -1 differs from both results the tests expect, 0 and 1, so a slot no thread
    // has filled cannot pass as success.
    std::vector<int> results(8, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < names.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread has its own error object and writes only its own elements of names and
            // results, so no lock is needed; the vectors must not be resized while the threads
            // run.
            RunError error;
            results[i] = RunMakeFolder(runs, "20260101T000000Z", names[i], error);
        });
    // The results may be read only after every thread has been joined.
    for (std::thread& t : threads) t.join();
    std::set<std::string> distinct;
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(results[i], 0);
        distinct.insert(names[i]);
        EXPECT_TRUE(Exists(runs + "/" + names[i]));
    }
    EXPECT_EQ(distinct.size(), names.size());
    EXPECT_EQ(distinct.count("20260101T000000Z"), 1u);
    // The first caller gets the bare stamp and later ones a number starting at 2, so eight callers
    // end at -8. Nothing is said about which thread gets which name.
    EXPECT_EQ(distinct.count("20260101T000000Z-8"), 1u);

    RunError error;
    ASSERT_EQ(RunPointLatest(runs, "20260101T000000Z-2", error), 0);
    // Pointing the link a second time must replace the first target; creating a link over an
    // existing name would fail without that.
    ASSERT_EQ(RunPointLatest(runs, "20260101T000000Z-3", error), 0);
    char target[64] = {};
    // readlink does not terminate its result. The zeroed array and the size less one leave a zero
    // at the end.
    ASSERT_GT(readlink((runs + "/latest").c_str(), target, sizeof target - 1), 0);
    // The link holds the bare folder name, so it is relative to the runs folder and stays right
    // when that folder is moved.
    EXPECT_STREQ(target, "20260101T000000Z-3");

    Write(s.dir + "/file", "x");
    std::string name;
    // A regular file stands where a parent folder is needed, so creation must fail, and the
    // message must say which path was the trouble.
    EXPECT_EQ(RunMakeFolder(s.dir + "/file/runs", "stamp", name, error), 1);
    EXPECT_NE(std::string(error.get()).find("/file"), std::string::npos) << error.get();
}

TEST(RunFolder, HashesTellFilesApartByNameAndByEveryByte) {
    Scratch s;
    for (const char* sub : {"/a", "/b"}) {
        ASSERT_EQ(mkdir((s.dir + sub).c_str(), 0755), 0);
        Write(s.dir + sub + "/one.txt", "1 2 3\r\n");
        Write(s.dir + sub + "/two.txt", "4 5 6\r\n");
    }
    RunError error;
    std::string a, b, swapped, changed, single;
    ASSERT_EQ(RunHashFiles(s.dir + "/a", {"one.txt", "two.txt"}, a, error), 0);
    ASSERT_EQ(RunHashFiles(s.dir + "/b", {"one.txt", "two.txt"}, b, error), 0);
    EXPECT_EQ(a, b);
    // A 64-bit hash is written as 16 hexadecimal digits. The equality above shows that the
    // folder's own path does not enter the hash.
    EXPECT_EQ(a.size(), 16u);
    // The same files listed in another order give another hash, so callers that compare hashes
    // must keep their lists in one fixed order.
    ASSERT_EQ(RunHashFiles(s.dir + "/a", {"two.txt", "one.txt"}, swapped, error), 0);
    EXPECT_NE(a, swapped);
    // Only one digit changes and the length stays the same, so a hash built from names and sizes
    // alone would miss it.
    Write(s.dir + "/b/two.txt", "4 5 7\r\n");
    ASSERT_EQ(RunHashFiles(s.dir + "/b", {"one.txt", "two.txt"}, changed, error), 0);
    EXPECT_NE(a, changed);
    // FNV-1a 64 of "a" is af63dc4c8601ec8c.
    Write(s.dir + "/a.txt", "a");
    ASSERT_EQ(RunHashFile(s.dir + "/a.txt", single, error), 0);
    EXPECT_EQ(single, "af63dc4c8601ec8c");
    EXPECT_EQ(RunHashFiles(s.dir + "/a", {"one.txt", "three.txt"}, a, error), 1);
    EXPECT_NE(std::string(error.get()).find("three.txt"), std::string::npos);
    EXPECT_EQ(RunCopyFile(s.dir + "/none.txt", s.dir + "/copy.txt", error), 1);
    ASSERT_EQ(RunCopyFile(s.dir + "/a/one.txt", s.dir + "/copy.txt", error), 0);
    EXPECT_EQ(Read(s.dir + "/copy.txt"), "1 2 3\r\n");
}

TEST(RunChild, ExitStatusSignalsStreamsAndEnvironment) {
    Scratch s;
    RunError error;
    RunChild child;
    // The script shows three settings at once: pwd reports the working folder on stdout, the
    // variable arrives on stderr, and the exit status is 3. Separate output files show that the
    // streams are not mixed.
    RunCommand command{"/bin/sh",
                       {"-c", "pwd; echo \"curve $LOD_CURVE\" >&2; exit 3"},
                       s.dir,
                       s.dir + "/out.txt",
                       s.dir + "/err.txt",
                       {{"LOD_CURVE", "1,2,3,4,5"}},
                       true};
    ASSERT_EQ(RunChildStart(command, child, error), 0) << error.get();
    RunChildWait(child, nullptr);
    EXPECT_EQ(child.code, 3);
    // After the wait, pid is -1, which marks that there is no longer a process to wait for or
    // signal.
    EXPECT_EQ(child.pid, -1);
    EXPECT_EQ(RunExitText(child.code), "exited with status 3");
    char cwd[4096];
    // The scratch path is resolved first because pwd may print the real path where /tmp is a
    // symbolic link.
    ASSERT_NE(realpath(s.dir.c_str(), cwd), nullptr);
    EXPECT_EQ(Read(s.dir + "/out.txt"), std::string(cwd) + "\n");
    EXPECT_EQ(Read(s.dir + "/err.txt"), "curve 1,2,3,4,5\n");
    EXPECT_EQ(std::getenv("LOD_CURVE"), nullptr);  // the runner's own environment is left as it was

    // $$ is the shell itself, so the child dies by the signal instead of reporting a status for
    // it. A death by signal is kept as the negative signal number: -11 here becomes "crashed
    // (signal 11)".
    ASSERT_EQ(RunChildStart({"/bin/sh", {"-c", "kill -SEGV $$"}, "", "", "", {}, false}, child, error), 0);
    RunChildWait(child, nullptr);
    EXPECT_EQ(RunExitText(child.code), "crashed (signal 11)");

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunChildStart({"/bin/sleep", {"30"}, "", "", "", {}, true}, child, error), 0);
    // The child would sleep for 30 seconds. A code of -SIGTERM and an end within 5 seconds show
    // that the polite signal was enough and that the stop returns once the child is gone.
    RunChildStop(child, 5000);
    EXPECT_EQ(child.code, -SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    std::string out;
    int code = 0;
    // Passing true brings stderr back together with stdout, so both words arrive in out. The
    // return value 0 only says that the command was run; its own status 4 comes through code.
    ASSERT_EQ(RunCapture({"/bin/sh", {"-c", "echo one; echo two >&2; exit 4"}, "", "", "", {}, false}, true, nullptr,
                         out, &code, error),
              0);
    EXPECT_EQ(out, "one\ntwo\n");
    EXPECT_EQ(code, 4);
    // The stop flag is already set when the capture begins, so the sleeping child must be ended at
    // once. Being stopped is not an error of the capture: it returns 0 and the signal shows in
    // code.
    volatile sig_atomic_t stop = 1;
    ASSERT_EQ(RunCapture({"/bin/sleep", {"30"}, "", "", "", {}, false}, false, &stop, out, &code, error), 0);
    EXPECT_EQ(code, -SIGTERM);

    // An output file that cannot be opened makes the start itself fail, with the path in the
    // message.
    EXPECT_EQ(RunChildStart({"/bin/true", {}, "", s.dir + "/none/out.txt", "", {}, false}, child, error), 1);
    EXPECT_NE(std::string(error.get()).find("none/out.txt"), std::string::npos);
    // A missing program is reported differently: the start succeeds and the failure appears after
    // the wait as status 127, the number shells use for a command not found.
    ASSERT_EQ(RunChildStart({s.dir + "/missing", {}, "", "", "/dev/null", {}, false}, child, error), 0);
    RunChildWait(child, nullptr);
    EXPECT_EQ(child.code, 127);
}

TEST(RunPlay, ErrorLinesAreFoundAtTheStartOfAnyLine) {
    // The first match wins and comes back without its line end, including the carriage return.
    EXPECT_EQ(RunFirstErrorLine("Timedemo\r\nERROR: cannot write results.txt\r\nERROR: again\r\n"),
              "ERROR: cannot write results.txt");
    EXPECT_EQ(RunFirstErrorLine("ERROR: at once"), "ERROR: at once");
    // The colon belongs to the marker, so "ERRORS: 0" is not an error, and no match gives an empty
    // string.
    EXPECT_EQ(RunFirstErrorLine("no ERROR: inside a line\nERRORS: 0\n"), "");
}

// The results lines before the flight, from when each showed (seconds after the Play key was
// about to be typed) and its frame rate; the intro ends at 3 s. Cases as runs gave them.
TEST(RunPlay, TheLinesBeforeTheFlightAreCountedByTheClock) {
    struct Case {
        const char* name;
        std::vector<double> seen, rates;
        double introEndS;
        int before;
    } cases[] = {
        // The first line is the one over the intro (2 frames in 3.3 s): it alone is left out.
        {"no line before the intro", {3.4, 4.5, 5.6, 6.7}, {0.61, 5.1, 7.2, 7.0}, 3, 1},
        // A line from the frame that took the Play key, seen before the intro ended.
        {"a line before the intro", {0.3, 3.2, 4.3, 5.4}, {7.0, 0.33, 7.1, 7.0}, 3, 2},
        // Slow frames (1.5 s): that line shows only after the intro's end; the one over the
        // intro comes 2.8 s after it, longer than its own 1.56 s.
        {"a late line before the intro", {3.2, 6.0, 7.6, 9.2}, {0.64, 0.35, 1.26, 0.64}, 3, 2},
        // Slow frames and no line before the intro: the next line is no longer than it.
        {"slow, no line before the intro", {4.6, 6.2, 7.8}, {0.35, 0.64, 0.64}, 3, 1},
        {"no intro", {0.5, 1.6, 2.7}, {7.0, 7.0, 7.0}, 0, 1},
        {"no line at all", {}, {}, 3, 1},
        {"ended during the intro", {0.3}, {7.0}, 3, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(RunLinesBeforeFlight(c.seen, c.rates, c.introEndS), c.before) << c.name;
}

// A figure tool's end as the run judges it: a non-zero status or an "ERROR: " line on
// either stream fails the figure, whatever the status (a tool that reports its failure only
// in words is not a good figure).
TEST(RunFigures, AToolThatSaysErrorFailsItsFigureWhateverItsStatus) {
    Scratch s;
    struct Case {
        const char* name;
        const char* script;
        const char* failure;  // in the failure text; null for a good figure
    } cases[] = {
        {"good", "echo 'points 6'", nullptr},
        {"error line, status 0", "echo 'ERROR: cannot write limit.txt: No space left on device'",
         "ERROR: cannot write limit.txt: No space left on device"},
        {"error line on stderr, status 0", "echo 'ERROR: no GL context' >&2", "ERROR: no GL context"},
        {"status 3", "exit 3", "exited with status 3"},
        {"crash", "kill -SEGV $$", "crashed (signal 11)"},
    };
    for (const Case& c : cases) {
        const std::string tool = s.dir + "/tool.sh";
        Write(tool, std::string("#!/bin/sh\n") + c.script + "\n");
        chmod(tool.c_str(), 0755);
        std::vector<RunFigureJob> jobs = {
            {"row limit figure", tool, {}, s.dir, "limit.txt", "limit.log", "", "", "limit"}};
        std::vector<std::string> failures;
        bool interrupted = true;
        RunFigures(jobs, 1, nullptr, failures, &interrupted);
        EXPECT_FALSE(interrupted) << c.name;
        EXPECT_TRUE(jobs[0].finished) << c.name;
        if (!c.failure) {
            EXPECT_TRUE(failures.empty()) << c.name << ": " << (failures.empty() ? "" : failures[0]);
            continue;
        }
        ASSERT_EQ(failures.size(), 1u) << c.name;
        EXPECT_NE(failures[0].find(c.failure), std::string::npos) << c.name << ": " << failures[0];
    }
}

// A run stopped during its figures: what did not end is named in interrupted.txt, once per
// figure and row; what ended is not.
TEST(RunFigures, FiguresCutShortAreMarkedInterrupted) {
    Scratch s;
    const std::string a = s.dir + "/a", b = s.dir + "/b";
    RunError error;
    ASSERT_EQ(RunMakeDirs(a, error), 0);
    ASSERT_EQ(RunMakeDirs(b, error), 0);
    std::vector<RunFigureJob> done = {{"a limit", "/bin/true", {}, a, "limit.txt", "limit.log", "", "", "limit"}};
    std::vector<std::string> failures;
    bool interrupted = false;
    RunFigures(done, 1, nullptr, failures, &interrupted);
    ASSERT_TRUE(done[0].finished);
    const volatile sig_atomic_t stop = SIGINT;
    std::vector<RunFigureJob> cut = {
        {"a popping on", "/bin/sleep", {"5"}, a, "on.part", "on.log", "popping.txt", "popping.log", "popping"},
        {"a popping off", "/bin/sleep", {"5"}, a, "off.part", "off.log", "popping.txt", "popping.log", "popping"},
        {"b image error", "/bin/sleep", {"5"}, b, "lodtune.txt", "lodtune.log", "", "", "image_error"}};
    EXPECT_EQ(RunFigures(cut, 2, &stop, failures, &interrupted), 1);
    EXPECT_TRUE(interrupted);
    std::vector<RunFigureJob> all = done;
    all.insert(all.end(), cut.begin(), cut.end());
    ASSERT_EQ(RunMarkInterrupted(all, error), 0) << error.get();
    EXPECT_EQ(Read(a + "/interrupted.txt"), "popping\n");
    EXPECT_EQ(Read(b + "/interrupted.txt"), "image_error\n");
}

// The figure jobs follow the processors the runner may use, not those the machine has.
TEST(RunFigures, JobsFollowTheAffinityMask) {
    EXPECT_EQ(RunFigureParallelFor(1), 1);
    EXPECT_EQ(RunFigureParallelFor(3), 1);
    EXPECT_EQ(RunFigureParallelFor(15), 7);
    cpu_set_t saved, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int usable = RunUsableProcessors();
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(usable, 1);
}

// lodprep's notes on the level-of-detail model, as it prints them, and the model's level
// count from its level file; the full-detail model's own note is not about that model.
TEST(RunMesh, TheModelsNotesAndLevelsAreRead) {
    Scratch s;
    Write(s.dir + "/prep.txt",
          "read      \"/tmp/sep.obj\" (OBJ): 4800 vertices, 1600 faces, 1600 parts\n"
          "lodprep: \"/tmp/sep.obj\": warning: 12 faces with repeated corners dropped\n"
          "wrote     /tmp/m.part-1: 4800 vertices, 1600 to 1600 triangles, 1 frame of 11 windows, 1 level\n"
          "note      no edge of the 1600-triangle mesh can be collapsed: no level of detail\r\n"
          "time      0.11 s\n"
          "wrote     /tmp/m.part-1/full: 4800 vertices, 1600 to 1600 triangles, 1 frame of 11 windows, 1 level\n"
          "note      full detail: every window and level is the whole mesh\n");
    EXPECT_EQ(RunModelNotes(s.dir + "/prep.txt"),
              (std::vector<std::string>{"warning: 12 faces with repeated corners dropped",
                                        "no edge of the 1600-triangle mesh can be collapsed: no level of detail"}));
    EXPECT_TRUE(RunModelNotes(s.dir + "/none.txt").empty());
    EXPECT_EQ(RunModelLevels(s.dir), 0);
    Write(s.dir + "/t72d_dlod.txt", "1 4800\r\nSTEP 1600\r\n");
    EXPECT_EQ(RunModelLevels(s.dir), 1);
}

// Stand-ins for lodprep and lodflight: the preparation goes to a fresh folder that is renamed
// into place only when both worked.
TEST(RunMesh, AFailedPreparationLeavesNothingAndNamesTheMesh) {
    Scratch s;
    const std::string prep = s.dir + "/prep.sh", flight = s.dir + "/flight.sh", badPrep = s.dir + "/bad.sh";
    // --out M --full-out M/full MESH
    Write(prep, "#!/bin/sh\necho vb >\"$2/t72_vb.txt\"; echo vb >\"$4/t72_vb.txt\"; echo \"$5\" >\"$2/mesh\"\n");
    Write(flight, "#!/bin/sh\necho demo >\"$2/demo.txt\"\n");
    Write(badPrep,
          "#!/bin/sh\necho half >\"$2/t72_vb.txt\"\necho 'vertex 487 is used by two separate fans' >&2\nexit 1\n");
    for (const std::string& p : {prep, flight, badPrep}) chmod(p.c_str(), 0755);
    const std::string models = s.dir + "/models-mesh";
    RunError error;

    ASSERT_EQ(RunPrepareMesh({s.dir + "/mesh.obj", models, badPrep, flight, nullptr}, error), 1);
    EXPECT_FALSE(Exists(models));
    EXPECT_NE(std::string(error.get()).find("mesh.obj"), std::string::npos) << error.get();
    EXPECT_NE(std::string(error.get()).find("two separate fans"), std::string::npos) << error.get();

    ASSERT_EQ(RunPrepareMesh({s.dir + "/mesh.obj", models, prep, flight, nullptr}, error), 0) << error.get();
    EXPECT_EQ(Read(models + "/t72_vb.txt"), "vb\n");
    EXPECT_EQ(Read(models + "/full/t72_vb.txt"), "vb\n");
    EXPECT_EQ(Read(models + "/demo.txt"), "demo\n");
    // A later failure keeps the folder that worked.
    ASSERT_EQ(RunPrepareMesh({s.dir + "/other.obj", models, badPrep, flight, nullptr}, error), 1);
    EXPECT_EQ(Read(models + "/mesh"), s.dir + "/mesh.obj\n");
    // A later success replaces it whole.
    ASSERT_EQ(RunPrepareMesh({s.dir + "/other.obj", models, prep, flight, nullptr}, error), 0) << error.get();
    EXPECT_EQ(Read(models + "/mesh"), s.dir + "/other.obj\n");
    // The up axis goes to lodprep after the file.
    const std::string argsPrep = s.dir + "/args.sh";
    Write(argsPrep, "#!/bin/sh\necho vb >\"$2/t72_vb.txt\"; echo vb >\"$4/t72_vb.txt\"; echo \"$*\" >\"$2/args\"\n");
    chmod(argsPrep.c_str(), 0755);
    RunMeshInput turned{s.dir + "/other.obj", models, argsPrep, flight, nullptr};
    turned.up = "y";
    ASSERT_EQ(RunPrepareMesh(turned, error), 0) << error.get();
    EXPECT_NE(Read(models + "/args").find("other.obj --up y"), std::string::npos) << Read(models + "/args");
    std::remove(argsPrep.c_str());
    // Nothing else is left beside it.
    int entries = 0;
    for (const char* name : {"/models-mesh", "/prep.sh", "/flight.sh", "/bad.sh"}) entries += Exists(s.dir + name);
    EXPECT_EQ(entries, 4);
    std::string out;
    int code = 0;
    ASSERT_EQ(RunCapture({"/bin/sh", {"-c", "ls -A " + s.dir + " | wc -l"}, "", "", "", {}, false}, false, nullptr, out,
                         &code, error),
              0);
    EXPECT_EQ(out, "4\n");
}

}  // namespace
