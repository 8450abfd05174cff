// The run's plots drawn by the real gnuplot scripts: their time axis ends at the flight's
// length, whatever the rows' lines reach. The scripts are run as the runner runs them, with
// a line added that writes the axis gnuplot drew.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/runner/run_plot.h"

namespace fs = std::filesystem;

namespace {

const fs::path SCRIPTS = fs::path(__FILE__).parent_path().parent_path().parent_path() / "scripts" / "runner";

struct Scratch {
    fs::path dir;
    Scratch() {
        char name[] = "/tmp/lod-run-plot-test-XXXXXX";
        dir = mkdtemp(name) ? name : "";
    }
    ~Scratch() { fs::remove_all(dir); }
};

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of the script that also writes the x axis' end of its last panel.
std::string ScriptWithAxisReport(const Scratch& s, const char* script) {
    const fs::path copy = s.dir / script;
    Write(copy, Read(SCRIPTS / script) + "\nset print '" + (s.dir / "axis.txt").string() +
                    "'\nprint sprintf('%g', GPVAL_X_MAX)\n");
    return copy.string();
}

RunTimeline Flight(double endS) {
    RunTimeline t;
    t.endS = endS;
    t.geomorphingOff = {{14, 26}};
    return t;
}

TEST(RunPlot, TheTimeAxisEndsWithTheFlight) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    // A row whose lines reach 62.6 s of a 60-s flight (gnuplot's own range would end at 70).
    std::string csv = "program,second,triangles_per_second,fps\n";
    for (int i = 0; i <= 63; ++i) csv += "swpm_demo," + std::to_string(0.6 + i) + ",1000000,7\n";
    Write(s.dir / "results.csv", csv);
    for (double end : {60.0, 45.5}) {
        SCOPED_TRACE(end);
        RunPlotInput in;
        in.script = ScriptWithAxisReport(s, "plot.gp");
        in.csv = (s.dir / "results.csv").string();
        in.out = (s.dir / "results.png").string();
        in.log = (s.dir / "plot.log").string();
        in.title = "test";
        in.labels = {"swpm_demo", "full detail"};
        in.timeline = Flight(end);
        RunError error;
        ASSERT_EQ(RunPlot(in, error), 0) << error.get() << Read(in.log);
        EXPECT_DOUBLE_EQ(std::atof(Read(s.dir / "axis.txt").c_str()), end);
        EXPECT_GT(fs::file_size(in.out), 1000u);
    }
}

TEST(RunPoppingPlot, BothPanelsOfARowEndWithTheFlight) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    std::string popping;
    for (int ms = 1000; ms <= 63000; ms += 500) {
        char line[96];
        std::snprintf(line, sizeof line, "frame %s %d 0.0010 0.03 0.075\n", ms % 1000 ? "on" : "off", ms);
        popping += line;
    }
    Write(s.dir / "popping.txt", popping);
    RunPoppingPlotInput in;
    in.script = ScriptWithAxisReport(s, "popping.gp");
    in.out = (s.dir / "popping.png").string();
    in.log = (s.dir / "popping.log").string();
    in.title = "test";
    in.rows = {{"swpm_demo", (s.dir / "popping.txt").string()}, {"dlod_demo", (s.dir / "popping.txt").string()}};
    in.timeline = Flight(60);
    RunError error;
    ASSERT_EQ(RunPoppingPlot(in, error), 0) << error.get() << Read(in.log);
    EXPECT_DOUBLE_EQ(std::atof(Read(s.dir / "axis.txt").c_str()), 60);
}

}  // namespace
