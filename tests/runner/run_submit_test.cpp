// The rows with batched draws and the submission figure's jobs, without a display.
#include "tools/runner/run_submit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/lod-submit-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~Scratch() { std::system(("rm -rf " + dir).c_str()); }
    std::string dir;
};

TEST(RunSubmit, BatchedRowsAreNamedOnlyAndTheirDemoStartsWithTheSwitch) {
    std::vector<RunRowKind> rows;
    RunError error;
    ASSERT_EQ(RunParseRows("swpm_batched,dlod_demo batched", rows, error), 0) << error.get();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(RunRowOf(rows[0]).batched);
    EXPECT_STREQ(RunRowOf(rows[0]).program, "swpm_demo");
    EXPECT_STREQ(RunRowOf(rows[1]).label, "dlod_demo batched");
    RunOptions o;
    ASSERT_EQ(RunParseOptions({}, o, error), 0) << error.get();
    for (RunRowKind k : o.rows) EXPECT_FALSE(RunRowOf(k).batched) << "not in the default run";

    Scratch s;
    const std::string demo = s.dir + "/demo.txt";
    std::ofstream(demo, std::ios::binary) << "0000000 INTR intro.tga\r\n0003000 REST\r\n";
    ASSERT_EQ(RunMarkDemoBatched(demo, error), 0) << error.get();
    EXPECT_EQ(Read(demo), "0000000 WMSG 273 40017 0\r\n0000000 INTR intro.tga\r\n0003000 REST\r\n");
    EXPECT_NE(RunMarkDemoBatched(s.dir + "/missing.txt", error), 0);
    EXPECT_NE(std::string(error.get()).find("missing.txt"), std::string::npos);
}

TEST(RunSubmit, JobsPlayEachRowsPathUnderTheNoopDriver) {
    Scratch s;
    const std::string perf = s.dir + "/perf";
    ASSERT_EQ(mkdir(perf.c_str(), 0755), 0);
    std::string note;
    EXPECT_TRUE(RunSubmitJobs(RunRowOf(RunRowKind::SWPM), s.dir, perf, note).empty());
    EXPECT_NE(note.find("swpm_submit"), std::string::npos) << note;
    for (const char* tool : {"/swpm_submit", "/dlod_submit"}) {
        std::ofstream(perf + tool) << "#!/bin/sh\n";
        ASSERT_EQ(chmod((perf + tool).c_str(), 0755), 0);
    }
    std::ofstream(s.dir + "/submit.txt") << "an earlier run's figure\n";
    note.clear();
    const std::vector<RunFigureJob> tank = RunSubmitJobs(RunRowOf(RunRowKind::SWPM), s.dir, perf, note);
    EXPECT_TRUE(note.empty()) << note;
    ASSERT_EQ(tank.size(), 2u) << "a per-tank row: both paths";
    EXPECT_EQ(tank[0].args, (std::vector<std::string>{"demo.txt", "--noop"}));
    EXPECT_EQ(tank[1].args, (std::vector<std::string>{"demo.txt", "--noop", "--batched"}));
    EXPECT_EQ(tank[0].joinInto, "submit.txt");
    EXPECT_EQ(tank[1].joinInto, "submit.txt");
    EXPECT_EQ(Read(s.dir + "/submit.txt"), "") << "emptied for this run";

    const std::vector<RunFigureJob> batched = RunSubmitJobs(RunRowOf(RunRowKind::DLOD_BATCHED), s.dir, perf, note);
    ASSERT_EQ(batched.size(), 1u);
    EXPECT_EQ(batched[0].tool, perf + "/dlod_submit");
    EXPECT_EQ(batched[0].args, (std::vector<std::string>{"demo.txt", "--noop"})) << "its demo switches them on";
    const std::vector<RunFigureJob> full = RunSubmitJobs(RunRowOf(RunRowKind::FULL), s.dir, perf, note);
    ASSERT_EQ(full.size(), 1u) << "full detail: its own, per-tank path";
    EXPECT_EQ(full[0].args, (std::vector<std::string>{"demo.txt", "--noop"}));
}

}  // namespace
