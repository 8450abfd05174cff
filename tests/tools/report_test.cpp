// The report tool on hand-written run folders: reading a run (summary.json with and without
// the members newer runs add, results.csv, the demo's geomorphing stretches), the spread of
// a run's figures, the comparison of two runs and its refusal of runs of different models,
// and the tool's own exit status and pages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/report/report_compare.h"
#include "tools/report/report_plot.h"
#include "tools/report/report_run.h"

namespace fs = std::filesystem;

namespace {

// Missing parent folders are made first, so a test can write several levels deep in one call. The
// stream is a temporary that closes at the end of its statement, so the complete text is on disk
// before a reader or the tool looks. Binary mode keeps "\r\n" as given, and an existing file is
// replaced.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error. A later search for some text
// in a page that was never written therefore fails its expectation.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The figures a fake run is built from. The defaults give a speed-up of 10 / 2 = 5. `noise` is the
// relative wobble of the per-second lines, so 0.01 means 1 % up and down in turn. The strings go
// into the JSON and CSV unescaped: `extraSwpm` must start with a comma, and `label` must hold no
// quote or comma.
struct RunFixture {
    double swpmFps = 10, fullFps = 2, swpmMtps = 20, noise = 0.01;
    std::string modelBytes = "model A";
    std::string extraSwpm;   // further members of swpm_demo's object
    std::string provenance;  // the "provenance" member's value, or empty for none
    std::string label = "swpm_demo";
};

// Per-second lines around `fps` with a small alternating wobble; the first line is the intro's.
std::string CsvLines(const std::string& label, double fps, double mtps, double noise) {
    std::string out;
    char line[160];
    // The intro's line is far off the others, with 1 fps and 100000 triangles per second, so a
    // reader that counted it as part of the flight would show clearly different figures.
    std::snprintf(line, sizeof line, "%s,1.000,%.1f,1.000000\n", label.c_str(), 1e5);
    out += line;
    // Twenty lines end at 2 to 21 s. With fps 10 and noise 0.01 they alternate between 10.1 and
    // 9.9, starting high; being even in number, their mean is still exactly `fps`.
    for (int i = 1; i <= 20; ++i) {
        const double f = fps * (i % 2 ? 1 + noise : 1 - noise);
        // The triangle rate is scaled by f / fps, so triangles per frame stay constant and both
        // columns have the same relative wobble.
        std::snprintf(line, sizeof line, "%s,%.3f,%.1f,%.6f\n", label.c_str(), 1.0 + i, mtps * 1e6 * f / fps, f);
        out += line;
    }
    return out;
}

// A run folder as a benchmark run leaves it: summary.json, results.csv, a folder per row with
// its model files and demo.
fs::path MakeRun(const fs::path& dir, const RunFixture& fixture) {
    // The row's folder is the label unchanged. A label with a slash in it thus gives nested
    // folders, which WriteText creates.
    const std::string folder = fixture.label;
    char json[2048];
    // The provenance member brings its own trailing comma and stands before "programs"; the extra
    // members follow "profile" inside the first program's object. The joined provenance string is
    // a temporary that lives until snprintf returns, so its c_str() is valid for the call. The
    // whole text must fit the buffer, or the JSON is cut short.
    std::snprintf(json, sizeof json,
                  "{\n%s  \"programs\": [\n"
                  "    {\"program\": \"%s\", \"status\": \"ok\", \"seconds\": 20, \"frames\": %.0f, \"fps_mean\": %.3f,"
                  " \"fps_median\": %.3f, \"fps_p5\": %.3f, \"mtps_mean\": %.3f, \"limit\": null, \"popping\": [],"
                  " \"profile\": null%s},\n"
                  "    {\"program\": \"full detail\", \"status\": \"ok\", \"seconds\": 20, \"frames\": %.0f,"
                  " \"fps_mean\": %.3f, \"fps_median\": %.3f, \"fps_p5\": %.3f, \"mtps_mean\": 30, \"limit\": null,"
                  " \"popping\": [], \"profile\": null}\n"
                  "  ],\n  \"baseline\": \"full detail\",\n  \"speedup_over_baseline\": {\"%s\": %.3f}\n}\n",
                  fixture.provenance.empty() ? "" : ("  \"provenance\": " + fixture.provenance + ",\n").c_str(),
                  fixture.label.c_str(), 20 * fixture.swpmFps, fixture.swpmFps, fixture.swpmFps, fixture.swpmFps * 0.8,
                  fixture.swpmMtps, fixture.extraSwpm.c_str(), 20 * fixture.fullFps, fixture.fullFps, fixture.fullFps,
                  fixture.fullFps * 0.8, fixture.label.c_str(), fixture.swpmFps / fixture.fullFps);
    WriteText(dir / "summary.json", json);
    WriteText(dir / "results.csv", "program,second,triangles_per_second,fps\n" +
                                       CsvLines(fixture.label, fixture.swpmFps, fixture.swpmMtps, fixture.noise) +
                                       CsvLines("full detail", fixture.fullFps, 30, fixture.noise));
    // After REST the stamps, in milliseconds, start again from the flight's beginning: the two
    // toggles at 14000 and 26000 give one stretch from 14 to 26 s, with nothing taken off for the
    // 3 s of intro.
    const std::string demo =
        "0000000 INTR intro.tga\r\n0003000 REST\r\n0014000 WMSG 273 40007 0\r\n"
        "0026000 WMSG 273 40007 0\r\n0060000 WMSG 16 0 0\r\n";
    // Both rows get the same model and demo, as programs measured on one subject would. "full
    // detail" has its files under "full_detail", with the space replaced, which is the folder name
    // the reader is expected to find.
    for (const std::string& row : {folder, std::string("full_detail")}) {
        WriteText(dir / row / "t72_vb.txt", fixture.modelBytes);
        WriteText(dir / row / "demo.txt", demo);
        WriteText(dir / row / "status.txt", "ok\n");
    }
    return dir;
}

// Gives each test a fresh scratch folder, along with helpers that read a run in process or start
// the tool as a separate program.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal. If it fails, the fatal assertion keeps the test body
        // from running with an empty m_dir.
        char pattern[] = "/tmp/lod-report-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Returns a value, and gtest's ASSERT macros work only in void functions, so a failed read is
    // recorded with EXPECT and the test goes on with whatever was filled in.
    ReportRun Read(const fs::path& dir) {
        ReportRun run;
        ReportError error;
        EXPECT_EQ(ReportReadRun(dir.string(), run, error), 0) << error.get();
        return run;
    }

    // Runs lodreport with the arguments; its standard output in `out`.
    int Tool(const std::string& args, std::string* out) {
        // The log is overwritten by the next call, so `out` holds the text of one call. The
        // command passes through the shell unquoted: arguments must not contain spaces or shell
        // characters. Standard error is merged in because the tests look for the tool's "ERROR:"
        // lines too.
        const fs::path log = m_dir / "tool.txt";
        const std::string cmd = std::string(LODREPORT_EXE) + " " + args + " >" + log.string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        *out = ReadText(log);
        // The shell hands on the tool's exit status. -1 stands for a command that did not end
        // normally and cannot be confused with the statuses 0, 1 and 2 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Root of whatever a test writes; TearDown removes it with its contents, also after a failed
    // assertion.
    fs::path m_dir;
};

// Returns the first row with this program and figure, or nullptr, which some tests expect. The
// pointer leads into `rows`, so the vector must outlive it.
const ReportCompareRow* FindRow(const std::vector<ReportCompareRow>& rows, const std::string& program,
                                const std::string& figure) {
    for (const ReportCompareRow& r : rows)
        if (r.program == program && r.figure == figure) return &r;
    return nullptr;
}

TEST(ReportDemo, GeomorphingStretchesInFlightSeconds) {
    struct Case {
        const char* name;
        const char* demo;
        std::vector<ReportStretch> off;
        double end;
    };
    // Expected stretches are pairs of seconds. A stretch still open when the demo ends is closed
    // there, as in {1, 5}. Where the stamp goes back from 2000 to 1000, the second toggle counts
    // as 2000 too; the stretch from 2 to 2 has no length and is not listed. A toggle at 500 during
    // the intro takes effect at 0, so with the next at 2000 it gives {0, 2}.
    const Case cases[] = {
        {"default flight",
         "0000000 INTR intro.tga\r\n0003000 REST\r\n0000000 DATA 0 1\r\n0014000 WMSG 273 40007 0\r\n"
         "0026000 WMSG 273 40007 0\r\n0060000 WMSG 16 0 0\r\n",
         {{14, 26}},
         60},
        {"no intro, off to the end", "0001000 WMSG 273 40007 0\n0005000 DATA 2 1\n", {{1, 5}}, 5},
        {"a stamp that goes back is due with the line before",
         "0002000 WMSG 273 40007 0\n0001000 WMSG 273 40007 0\n"
         "0004000 WMSG 16 0 0\n",
         {},
         4},
        {"a toggle in the intro counts from the flight's start",
         "0000500 WMSG 273 40007 0\n0003000 REST\n"
         "0002000 WMSG 273 40007 0\n0009000 WMSG 16 0 0\n",
         {{0, 2}},
         9},
        {"other commands do not toggle",
         "0001000 WMSG 273 40008 0\n0002000 WMSG 273 40009 0\n"
         "0003000 WMSG 16 0 0\n",
         {},
         3},
    };
    for (const Case& c : cases) {
        const ReportDemo d = ReportParseDemo(c.demo);
        // Must be fatal, since the loop below indexes the parsed stretches by the expected count.
        ASSERT_EQ(d.geomorphingOff.size(), c.off.size()) << c.name;
        for (size_t i = 0; i < c.off.size(); ++i) {
            EXPECT_DOUBLE_EQ(d.geomorphingOff[i].fromSeconds, c.off[i].fromSeconds) << c.name;
            EXPECT_DOUBLE_EQ(d.geomorphingOff[i].toSeconds, c.off[i].toSeconds) << c.name;
        }
        EXPECT_DOUBLE_EQ(d.endSeconds, c.end) << c.name;
    }
}

TEST(ReportCsv, ReadsQuotedNamesAndRefusesBrokenLines) {
    std::vector<ReportProgram> programs;
    std::string problem;
    // Mixes both line endings, a quoted name holding a comma and doubled quotes, and a number with
    // an exponent. Each new name starts a program of its own, in file order.
    ASSERT_EQ(ReportParseResultsCsv("program,second,triangles_per_second,fps\r\n\"a, \"\"b\"\"\",1.5,2e6,3\r\n"
                                    "full detail,2,4,5\n",
                                    programs, &problem),
              0)
        << problem;
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].name, "a, \"b\"");
    EXPECT_DOUBLE_EQ(programs[0].lines[0].trianglesPerSecond, 2e6);
    EXPECT_DOUBLE_EQ(programs[1].lines[0].fps, 5);

    const struct {
        const char* text;
        const char* said;
    } bad[] = {
        {"program,second,fps\nx,1,2\n", "line 1"},
        {"program,second,triangles_per_second,fps\nx,1,2,3\nx,1,2\n", "line 3"},
        {"program,second,triangles_per_second,fps\nx,1,2,nan\n", "line 2"},
        {"program,second,triangles_per_second,fps\nx,1,2,3,4\n", "line 2"},
        {"program,second,triangles_per_second,fps\n\"x,1,2,3\n", "line 2"},
        {"program,second,triangles_per_second,fps\nx,1,2,3\n\"y\"z,1,2,3\n", "line 3"},
    };
    for (const auto& b : bad) {
        // Rows accepted before a bad line may remain in the vector, so it is emptied before the
        // next text.
        programs.clear();
        EXPECT_EQ(ReportParseResultsCsv(b.text, programs, &problem), 1) << b.text;
        EXPECT_NE(problem.find(b.said), std::string::npos) << problem;
    }
}

TEST(ReportSpread, FromTheNoiseBetweenConsecutiveLines) {
    // ln values 0, 0.1, 0, 0.1, 0: three second differences of +-0.2, noise sqrt(0.12 / 18),
    // spread 2 noise / sqrt(5).
    const double up = std::exp(0.1);
    // A second difference a - 2b + c of independent noise has 1 + 4 + 1 = 6 times its variance,
    // hence the divisor 6 * 3 = 18 for three of them. Here noise is about 0.0816 and the spread
    // about 0.073. Logarithms make the result relative, so it does not depend on the frame rate's
    // size.
    const std::vector<double> wobble = {1, up, 1, up, 1};
    const ReportSpread mean = ReportLineSpread(wobble, REPORT_MEAN);
    ASSERT_TRUE(mean.known);
    EXPECT_NEAR(mean.relative, 2 * std::sqrt(0.12 / 18) / std::sqrt(5.0), 1e-12);
    // The 5th percentile is less certain than the mean of the same lines, so its spread is larger
    // by a constant factor.
    EXPECT_NEAR(ReportLineSpread(wobble, REPORT_P5).relative / mean.relative, 2.1131, 1e-9);
    // The flight's own course scatters little: a frame rate that rises to 4 times and falls
    // back over 20 lines, against the same with a 5 % wobble on top.
    std::vector<double> course, wobbled;
    // The course climbs from 10 to about 40 and returns smoothly, so neighbouring second
    // differences stay small even though the values vary fourfold. A plain standard deviation
    // would take that climb for noise.
    for (int i = 0; i < 20; ++i) {
        course.push_back(10 + 30 * std::sin(3.14159265 * i / 19));
        wobbled.push_back(course.back() * (i % 2 ? 1.05 : 0.95));
    }
    // (alternating +-5 % gives second differences of +-20 %: noise 0.2 / sqrt(6), spread 2 noise / sqrt(20))
    EXPECT_LT(ReportLineSpread(course, REPORT_MEAN).relative, 0.01) << ReportLineSpread(course, REPORT_MEAN).relative;
    // The expected value is about 0.0365. The tolerance leaves room for the course's own small
    // second differences, which add to those of the wobble.
    EXPECT_NEAR(ReportLineSpread(wobbled, REPORT_MEAN).relative, 2 * 0.2 / std::sqrt(6.0) / std::sqrt(20.0), 0.005);
    // Two lines give no second difference, and a zero has no logarithm: in both cases the spread
    // is reported as unknown, not as 0.
    EXPECT_FALSE(ReportLineSpread({1, 2}, REPORT_MEAN).known);
    EXPECT_FALSE(ReportLineSpread({1, 0, 2}, REPORT_MEAN).known);
}

TEST_F(ReportTest, ReadsTodaysRunAndLeavesNewerMembersEmpty) {
    // Each program has 21 lines because the intro's line is kept when reading; leaving it out is
    // up to the code that uses the lines. A member the summary lacks is looked up as nullptr and
    // is not counted among the run's problems.
    const ReportRun run = Read(MakeRun(m_dir / "run", RunFixture()));
    ASSERT_EQ(run.programs.size(), 2u);
    EXPECT_EQ(run.programs[0].folder, "swpm_demo");
    EXPECT_EQ(run.programs[1].folder, "full_detail");
    EXPECT_EQ(run.programs[1].lines.size(), 21u);
    EXPECT_EQ(run.baseline, "full detail");
    EXPECT_EQ(ReportMember(run.summary, "provenance"), nullptr);
    ASSERT_TRUE(run.demo.found);
    ASSERT_EQ(run.demo.geomorphingOff.size(), 1u);
    EXPECT_TRUE(run.problems.empty());

    ReportRun bad;
    ReportError error;
    // Three ways to have no usable summary: JSON cut off in the middle, valid JSON without a
    // single program, and a folder that does not exist. Each makes the read itself fail, unlike a
    // missing optional member.
    WriteText(m_dir / "broken" / "summary.json", "{\"programs\": [");
    EXPECT_EQ(ReportReadRun((m_dir / "broken").string(), bad, error), 1);
    EXPECT_NE(std::string(error.get()).find("not a JSON object"), std::string::npos) << error.get();
    WriteText(m_dir / "empty" / "summary.json", "{\"programs\": []}");
    EXPECT_EQ(ReportReadRun((m_dir / "empty").string(), bad, error), 1);
    EXPECT_EQ(ReportReadRun((m_dir / "none").string(), bad, error), 1);
}

TEST_F(ReportTest, CompareGivesTheRatiosAndMarksWhatExceedsTheSpread) {
    RunFixture a, b;
    b.swpmFps = 12;      // 20 % faster: far beyond a 1 % wobble
    b.swpmMtps = 20.02;  // 0.1 %: within it
    a.extraSwpm = ", \"image_error\": {\"psnr_mean\": 40, \"psnr_p5\": 30, \"only_in_a\": 1}";
    b.extraSwpm = ", \"image_error\": {\"psnr_mean\": 36, \"psnr_p5\": 33}";
    const ReportRun ra = Read(MakeRun(m_dir / "a", a)), rb = Read(MakeRun(m_dir / "b", b));
    std::string why;
    EXPECT_EQ(ReportSameSubject(ra, rb, &why), 0) << why;
    const std::vector<ReportCompareRow> rows = ReportCompareFigures(ra, rb);

    const struct {
        const char* program;
        const char* figure;
        double ratio;
        bool marked;
    } expected[] = {
        {"swpm_demo", "FPS mean", 1.2, true},
        {"swpm_demo", "FPS median", 1.2, true},
        {"swpm_demo", "FPS 5th pct", 1.2, true},
        {"swpm_demo", "MTPS", 1.001, false},
        {"swpm_demo", "speed-up", 1.2, true},
        {"full detail", "FPS mean", 1.0, false},
        {"swpm_demo", "image error: PSNR of all frames (dB)", 0.9, false},
        {"swpm_demo", "image error: PSNR 5th pct (dB)", 1.1, false},
    };
    for (const auto& e : expected) {
        const ReportCompareRow* r = FindRow(rows, e.program, e.figure);
        ASSERT_NE(r, nullptr) << e.program << " " << e.figure;
        ASSERT_TRUE(r->hasRatio) << e.figure;
        EXPECT_NEAR(r->ratio, e.ratio, 1e-3) << e.program << " " << e.figure;
        EXPECT_EQ(r->marked, e.marked) << e.program << " " << e.figure;
    }
    EXPECT_TRUE(FindRow(rows, "swpm_demo", "FPS mean")->hasSpread);
    EXPECT_FALSE(FindRow(rows, "swpm_demo", "image error: PSNR of all frames (dB)")->hasSpread);
    EXPECT_EQ(FindRow(rows, "swpm_demo", "image error: only_in_a"), nullptr);
    EXPECT_EQ(FindRow(rows, "full detail", "speed-up"), nullptr);

    // A noisier pair of runs: the same 20 % is now within their spread.
    a.noise = b.noise = 0.5;
    const std::vector<ReportCompareRow> noisy =
        ReportCompareFigures(Read(MakeRun(m_dir / "na", a)), Read(MakeRun(m_dir / "nb", b)));
    EXPECT_FALSE(FindRow(noisy, "swpm_demo", "FPS mean")->marked);
}

TEST_F(ReportTest, RefusesRunsOfDifferentModelsAndSaysWhy) {
    RunFixture same, other;
    other.modelBytes = "model B";
    const ReportRun ra = Read(MakeRun(m_dir / "a", same));
    std::string why;
    // Neither run has provenance, so the model files in the row folders are compared, and the
    // reason names the file that differs.
    EXPECT_EQ(ReportSameSubject(ra, Read(MakeRun(m_dir / "b", other)), &why), 1);
    EXPECT_NE(why.find("t72_vb.txt differs"), std::string::npos) << why;

    // The provenance's hashes decide when both runs have them, whatever the folders hold.
    RunFixture pa = same, pb = other;
    pa.provenance = "{\"model\": {\"folder\": \"m\", \"hash\": \"1234\"}, \"demo\": {\"hash\": \"ab\"}}";
    pb.provenance = "{\"model\": {\"folder\": \"m\", \"hash\": \"1234\"}, \"demo\": {\"hash\": \"ab\"}}";
    // The folders hold different models here, yet equal hashes make the runs comparable.
    EXPECT_EQ(ReportSameSubject(Read(MakeRun(m_dir / "pa", pa)), Read(MakeRun(m_dir / "pb", pb)), &why), 0) << why;
    // Back to model A, so that the folders now agree and the differing hash alone causes the
    // refusal.
    pb = same;
    pb.provenance = "{\"model\": {\"folder\": \"m\", \"hash\": \"5678\"}, \"demo\": {\"hash\": \"ab\"}}";
    EXPECT_EQ(ReportSameSubject(Read(MakeRun(m_dir / "pa", pa)), Read(MakeRun(m_dir / "pc", pb)), &why), 1);
    EXPECT_NE(why.find("model.hash differs (1234 against 5678)"), std::string::npos) << why;

    // Nothing to tell them by, or no row in common: refused.
    const fs::path bare = MakeRun(m_dir / "bare", same);
    // Removes the model and the demo from both rows; what remains, such as status.txt, does not
    // identify the subject.
    for (const char* row : {"swpm_demo", "full_detail"}) {
        fs::remove(bare / row / "t72_vb.txt");
        fs::remove(bare / row / "demo.txt");
    }
    const fs::path bare2 = m_dir / "bare2";
    // An exact copy shows that even identical folders are refused when there is nothing to
    // identify the model by.
    fs::copy(bare, bare2, fs::copy_options::recursive);
    EXPECT_EQ(ReportSameSubject(Read(bare), Read(bare2), &why), 1);
    EXPECT_NE(why.find("cannot tell"), std::string::npos) << why;
    RunFixture renamed = same;
    renamed.label = "dlod_demo";
    const ReportRun rd = Read(MakeRun(m_dir / "d", renamed));
    ReportRun onlyDlod = rd;
    // Both runs have a "full detail" row at index 1. Taking it out of copies leaves swpm_demo
    // against dlod_demo, with no name in common, while the model files on disk are still equal.
    onlyDlod.programs.erase(onlyDlod.programs.begin() + 1);
    ReportRun onlySwpm = ra;
    onlySwpm.programs.erase(onlySwpm.programs.begin() + 1);
    EXPECT_EQ(ReportSameSubject(onlySwpm, onlyDlod, &why), 1);
    EXPECT_EQ(why, "the runs have no row in common");
}

TEST_F(ReportTest, ToolComparesOrRefusesWithItsExitStatus) {
    RunFixture a, b, other;
    b.swpmFps = 12;
    other.modelBytes = "another model";
    MakeRun(m_dir / "a", a);
    MakeRun(m_dir / "b", b);
    MakeRun(m_dir / "c", other);
    fs::create_directories(m_dir / "out");
    std::string out;
    const std::string outArg = " --out " + (m_dir / "out").string();
    ASSERT_EQ(Tool("--compare " + (m_dir / "a").string() + " " + (m_dir / "b").string() + outArg, &out), 0) << out;
    EXPECT_NE(out.find("FPS mean"), std::string::npos) << out;
    // The star marks a ratio beyond the spread, the same condition that gives the row its "mark"
    // class in the page.
    EXPECT_NE(out.find("1.200*"), std::string::npos) << out;
    const std::string page = ReadText(m_dir / "out" / "compare.html");
    EXPECT_NE(page.find("<tr class=\"mark\"><td>swpm_demo</td><td>FPS mean</td>"), std::string::npos);
    // Links to the runs are relative to the page's own folder, so from out/ the first run is
    // ../a/.
    EXPECT_NE(page.find("href=\"../a/\""), std::string::npos);

    // The page of the successful comparison has to go first, or the later check that a refusal
    // writes no page would find this one.
    fs::remove(m_dir / "out" / "compare.html");
    EXPECT_EQ(Tool("--compare " + (m_dir / "a").string() + " " + (m_dir / "c").string() + outArg, &out), 1);
    EXPECT_NE(out.find("ERROR: refusing to compare"), std::string::npos) << out;
    EXPECT_NE(out.find("t72_vb.txt differs"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(m_dir / "out" / "compare.html"));
    // --force turns the refusal into a note in the page, and the tool then succeeds.
    EXPECT_EQ(Tool("--compare --force " + (m_dir / "a").string() + " " + (m_dir / "c").string() + outArg, &out), 0)
        << out;
    EXPECT_NE(ReadText(m_dir / "out" / "compare.html").find("Compared although"), std::string::npos);

    // Time stamps are looked up in the runs folder.
    EXPECT_EQ(Tool("--runs " + m_dir.string() + " --compare a b" + outArg, &out), 0) << out;
    EXPECT_EQ(Tool("--runs " + m_dir.string() + " --compare a nosuchrun" + outArg, &out), 1);
    EXPECT_NE(out.find("ERROR: no run nosuchrun"), std::string::npos) << out;
    // A single run after --compare is a mistake in the arguments and exits with 2, apart from the
    // 1 for a refused comparison or a run that is not found.
    EXPECT_EQ(Tool("--compare " + (m_dir / "a").string(), &out), 2);
}

TEST_F(ReportTest, PageShowsWhatTheRunHoldsAndNotMeasuredForTheRest) {
    RunFixture plain, full;
    full.label = "<b>swpm</b>";
    full.provenance = "{\"renderer\": \"llvmpipe & co\", \"model\": {\"hash\": \"1234\"}}";
    full.extraSwpm = ", \"image_error\": {\"psnr_mean\": 41.5}";
    const fs::path a = MakeRun(m_dir / "plain", plain), b = MakeRun(m_dir / "full", full);
    WriteText(b / "<b>swpm</b>" / "worst_lod.png", "not really a picture");
    std::string out;
    ASSERT_EQ(Tool(a.string(), &out), 0) << out;
    ASSERT_EQ(Tool(b.string(), &out), 0) << out;
    const std::string plainPage = ReadText(a / "report.html"), fullPage = ReadText(b / "report.html");
    for (const char* nm : {"Provenance", "The renderer&#39;s limit", "The popping figure", "The image error"})
        EXPECT_NE(plainPage.find(std::string(nm)), std::string::npos) << nm;
    EXPECT_NE(plainPage.find("not measured in this run"), std::string::npos);
    EXPECT_NE(plainPage.find("<tr><td>swpm_demo</td><td>ok</td><td class=\"n\">20.0</td><td class=\"n\">200</td>"
                             "<td class=\"n\">10.000</td>"),
              std::string::npos);
    EXPECT_NE(plainPage.find("<img src=\"report_fps.svg\""), std::string::npos);
    EXPECT_NE(plainPage.find("geomorphing off from 14.0 s to 26.0 s"), std::string::npos);
    EXPECT_NE(ReadText(a / "report_fps.svg").find("<svg"), std::string::npos);
    // A name from the run is text, not markup; pictures of a row folder are linked.
    EXPECT_EQ(fullPage.find("<b>swpm</b>"), std::string::npos);
    EXPECT_NE(fullPage.find("&lt;b&gt;swpm&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(fullPage.find("llvmpipe &amp; co"), std::string::npos);
    EXPECT_NE(fullPage.find("<td class=\"n\">41.50</td>"), std::string::npos);
    EXPECT_NE(fullPage.find("src=\"%3Cb%3Eswpm%3C/b%3E/worst_lod.png\""), std::string::npos);
    EXPECT_EQ(fullPage.find("Provenance (model"), std::string::npos);

    // A broken results.csv: the page is written and says so, the tool fails.
    WriteText(a / "results.csv", "program,second,triangles_per_second,fps\nswpm_demo,1,2\n");
    EXPECT_EQ(Tool(a.string(), &out), 1);
    EXPECT_NE(out.find("ERROR: "), std::string::npos);
    EXPECT_NE(ReadText(a / "report.html").find("results.csv: line 2"), std::string::npos);
    // No summary.json: nothing to show, no page.
    fs::remove(a / "summary.json");
    fs::remove(a / "report.html");
    EXPECT_EQ(Tool(a.string(), &out), 1);
    EXPECT_FALSE(fs::exists(a / "report.html"));
}

TEST_F(ReportTest, PlotLeavesTheFirstLineOutAndShadesTheStretch) {
    const ReportRun run = Read(MakeRun(m_dir / "run", RunFixture()));
    const std::string script = ReportPlotScript(run, false, "/x/it's.svg");
    EXPECT_NE(script.find("set output '/x/it''s.svg'"), std::string::npos);
    EXPECT_NE(script.find("rect from 14.000, graph 0 to 26.000, graph 1"), std::string::npos);
    // Lines end at 2..21 s from the first line's start; the first ends at 1 s and is left out.
    EXPECT_NE(script.find("\n1.000 10.1\n"), std::string::npos) << script;
    EXPECT_EQ(script.find("\n0.000 "), std::string::npos);
    // The time axis is the flight's, whatever the lines reach.
    EXPECT_NE(script.find("set xrange [0:60.000]"), std::string::npos);
    ReportRun shorter = run;
    shorter.demo.endSeconds = 15;
    EXPECT_NE(ReportPlotScript(shorter, false, "x.svg").find("set xrange [0:15.000]"), std::string::npos);
    ReportRun empty = run;
    for (ReportProgram& p : empty.programs) p.lines.resize(1);
    EXPECT_EQ(ReportPlotScript(empty, true, "x.svg"), "");
}

}  // namespace
