// The run summary: results lines to a time series, the figures over them, the closing report
// as the programs print it, and the three output forms, on a small hand-written run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "profile/profile.h"
#include "tools/summary/summary.h"
#include "tools/summary/summary_write.h"

namespace {

// An intro line (one frame over 2.5 s), then four ordinary seconds; CR LF as the programs write.
const char* const RESULTS =
    "1200.000000\t0.400000\r\n"
    "30000000.000000\t10.000000\r\n"
    "27000000.000000\t9.000000\r\n"
    "40000000.000000\t12.500000\r\n"
    "18000000.000000\t6.000000\r\n";

// Builds the program row that most tests here start from. Parsing has to come first, because
// SummaryCompute derives the figures from p.lines. The check is EXPECT rather than ASSERT because
// a fatal gtest assertion can only be used in a function returning void; after a failed parse the
// row is therefore still computed and returned.
SummaryProgram Parsed(const std::string& name, const std::string& results) {
    SummaryProgram p;
    p.name = name;
    p.status = "ok";
    SummaryError error;
    EXPECT_EQ(SummaryParseResults(results, p.lines, &p.droppedPartial, error), 0) << error.get();
    SummaryCompute(p);
    return p;
}

TEST(SummaryResults, LinesBecomeIntervalsFromTheirFrameRates) {
    const SummaryProgram p = Parsed("swpm_demo", RESULTS);
    ASSERT_EQ(p.lines.size(), 5u);
    // frames = ceil(fps), interval = frames / fps; `second` is the running end.
    const double frames[] = {1, 10, 9, 13, 6};
    // The fourth rate, 12.5, rounds up to 13 frames, so its interval is 13 / 12.5 = 1.04 s and the
    // end moves from 4.5 to 5.54. The first, 0.4, gives one frame of 2.5 s.
    const double ends[] = {2.5, 3.5, 4.5, 5.54, 6.54};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(p.lines[i].frames, frames[i]) << "line " << i + 1;
        EXPECT_NEAR(p.lines[i].second, ends[i], 1e-9) << "line " << i + 1;
    }
    EXPECT_DOUBLE_EQ(p.lines[3].trianglesPerSecond, 40000000.0);
    EXPECT_FALSE(p.droppedPartial);
}

// The first line's 2.5 s and single frame are left out, which leaves 6.54 - 2.5 = 4.04 s and 10 +
// 9 + 13 + 6 = 38 frames. The mean rate is frames over time, about 9.406, and not the plain
// average of the four rates, 9.375.
TEST(SummaryResults, FiguresLeaveOutTheFirstLine) {
    const SummaryFigures f = Parsed("swpm_demo", RESULTS).figures;
    ASSERT_TRUE(f.hasFigures);
    EXPECT_EQ(f.linesUsed, 4);
    EXPECT_NEAR(f.seconds, 4.04, 1e-9);
    EXPECT_DOUBLE_EQ(f.frames, 38);
    EXPECT_NEAR(f.fpsMean, 38 / 4.04, 1e-9);
    // Triangles weighted by interval: 30 + 27 + 40 * 1.04 + 18 million over 4.04 s.
    EXPECT_NEAR(f.mtpsMean, 116.6 / 4.04, 1e-9);
    // Rates 6, 9, 10, 12.5: median between 9 and 10, 5th percentile 0.15 of the way from 6 to 9.
    EXPECT_NEAR(f.fpsMedian, 9.5, 1e-12);
    // The 0.15 is 0.05 times the three gaps between four sorted rates, so the result is 6 + 0.15 *
    // 3.
    EXPECT_NEAR(f.fpsP5, 6.45, 1e-12);
}

TEST(SummaryResults, SlowFramesAndEdgeCases) {
    // Below one frame per second each line is one frame long.
    SummaryProgram slow = Parsed("full detail", "100.0\t0.5\n2000.0\t0.25\n3000.0\t1.6\n");
    ASSERT_EQ(slow.lines.size(), 3u);
    // A rate of 0.25 rounds up to one frame, and 1 / 0.25 is 4 s.
    EXPECT_NEAR(slow.lines[1].interval, 4.0, 1e-12);
    EXPECT_NEAR(slow.lines[2].interval, 1.25, 1e-12);  // two frames
    // One frame in 4 s and two in 1.25 s; the first line's 2 s do not count.
    EXPECT_NEAR(slow.figures.fpsMean, 3 / 5.25, 1e-12);

    // One line only: nothing left for the figures.
    EXPECT_FALSE(Parsed("x", "5.0\t5.0\r\n").figures.hasFigures);
    // An empty results text is not a parse error: it yields no lines, and so no figures.
    EXPECT_FALSE(Parsed("x", "").figures.hasFigures);

    // A line the program did not finish is dropped, not an error.
    SummaryProgram cut = Parsed("x", "1.0\t2.0\r\n3.0\t4.0\r\n5.0\t6");
    // The tail "5.0\t6" would read as two numbers, but without a line end the 6 may be only the
    // start of a longer number. The missing newline decides, not whether the text parses.
    EXPECT_EQ(cut.lines.size(), 2u);
    EXPECT_TRUE(cut.droppedPartial);
}

// Every text here ends in a newline, so the rule that drops an unfinished last line cannot hide
// the error. A blank line counts as malformed instead of being skipped, and nan is refused
// although number parsers commonly accept it.
TEST(SummaryResults, MalformedLinesNameTheirNumber) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"1.0\t2.0\r\nabc\t2.0\r\n", "line 2 is not two numbers"},
        {"1.0\r\n", "line 1 is not two numbers"},
        {"1.0\t2.0\t3.0\n", "line 1 has more than two numbers"},
        {"1.0\t2.0\n\n", "line 2 is not two numbers"},
        {"1.0\tnan\n", "line 1 is not two numbers"},
        {"1.0\t2.0x\n", "line 1 is not two numbers"},
    };
    for (const Case& c : cases) {
        std::vector<SummaryLine> lines;
        bool partial = false;
        SummaryError error;
        EXPECT_EQ(SummaryParseResults(c.text, lines, &partial, error), 1) << c.text;
        // A null message must stop the test here, because building a std::string from a null
        // pointer is undefined.
        ASSERT_NE(error.get(), nullptr) << c.text;
        EXPECT_NE(std::string(error.get()).find(c.message), std::string::npos) << error.get();
    }
}

TEST(SummaryReportParse, ReadsTheReportAsTheProgramsPrintIt) {
    // Slot 0 is the total and the other slots are the phases, so phase i of the report comes from
    // slot i + 1. Shares are percentages of the total: 25000 of 1000000 ticks is 2.5.
    const int64_t ticks[PROFILE_SLOT_COUNT] = {1000000, 25000, 120000, 50000, 400000, 90000, 200000};
    const std::string report = FormatProfileReport("AuthenticAMD", 2992000000.0L, ticks);
    // Loader messages may come before the report.
    SummaryReport r;
    ASSERT_EQ(SummaryParseReport("loading t72d_dlod.txt\r\n" + report, r), 0) << report;
    EXPECT_EQ(r.cpu, "AuthenticAMD");
    EXPECT_DOUBLE_EQ(r.mhz, 2992);
    EXPECT_DOUBLE_EQ(r.executionSeconds, 0.0);  // 1e6 ticks at 2.992 GHz print as 0.00
    const double shares[] = {2.5, 12.0, 5.0, 40.0, 9.0, 20.0};
    for (int i = 0; i < SUMMARY_PHASE_COUNT; ++i) EXPECT_DOUBLE_EQ(r.shares[i], shares[i]) << SUMMARY_PHASES[i];

    SummaryReport named;
    ASSERT_EQ(SummaryParseReport(FormatProfileReport("Intel Pentium 4", 3.0e9L, ticks), named), 0);
    // The processor name contains spaces, so it has to be read as a whole and not as a single
    // word.
    EXPECT_EQ(named.cpu, "Intel Pentium 4");

    EXPECT_EQ(SummaryParseReport("ERROR: cannot open display => failed to create render window\r\n", r), 1);
    EXPECT_EQ(SummaryParseReport(report.substr(0, report.find("RenderBase")), r), 1);  // cut off
}

TEST(SummaryOutput, CsvJsonAndTableCarryTheFiguresAndSpeedUps) {
    std::vector<SummaryProgram> run = {Parsed("swpm_demo", RESULTS),
                                       Parsed("dlod_demo", "1.0\t1.0\n8000000.0\t4.0\n8000000.0\t4.0\n"),
                                       Parsed("full detail", "1.0\t1.0\n2000000.0\t2.0\n2000000.0\t2.0\n")};
    run[1].status = "timed out after 90 s (stopped)";
    const int64_t ticks[PROFILE_SLOT_COUNT] = {1000, 100, 100, 100, 100, 100, 100};
    ASSERT_EQ(SummaryParseReport(FormatProfileReport("GenuineIntel", 1e9L, ticks), run[0].report), 0);
    run[0].hasReport = true;

    const std::vector<SummarySpeedup> s = SummarySpeedups(run, "full detail");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].first, "swpm_demo");
    EXPECT_NEAR(s[0].second, (38 / 4.04) / 2.0, 1e-9);
    EXPECT_NEAR(s[1].second, 2.0, 1e-9);
    EXPECT_TRUE(SummarySpeedups(run, "no such row").empty());

    const std::string csv = SummaryCsv(run);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "program,second,triangles_per_second,fps");
    // Seconds of the flight: from the end of the line before it.
    EXPECT_NE(csv.find("\nswpm_demo,3.040,40000000.000000,12.500000\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\nfull detail,0.000,1.000000,1.000000\n"), std::string::npos) << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 5 + 3 + 3);

    const std::string json = SummaryJson(run, "full detail");
    EXPECT_NE(json.find("\"fps_median\": 9.500"), std::string::npos) << json;
    EXPECT_NE(json.find("\"SetupMorph\": 10.0"), std::string::npos) << json;
    EXPECT_NE(json.find("\"speedup_over_baseline\": {\"swpm_demo\": 4.703, \"dlod_demo\": 2.000}"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"status\": \"timed out after 90 s (stopped)\""), std::string::npos);
    EXPECT_NE(json.find("\"profile\": null"), std::string::npos);  // dlod_demo printed no report

    const std::string table = SummaryTable(run, "full detail");
    EXPECT_NE(table.find("4.70x"), std::string::npos) << table;
    EXPECT_NE(table.find("timed out after 90 s (stopped)"), std::string::npos) << table;
}

// The table rounds a figure from the value summary.json holds, so the page, which shows
// that value, and the terminal agree (1.37498 is 1.375 in the JSON: 1.38 in both, not 1.37).
TEST(SummaryOutput, TheTableRoundsTheValueTheJsonHolds) {
    SummaryProgram p;
    p.name = "full detail";
    p.status = "ok";
    p.figures.hasFigures = true;
    p.figures.seconds = 60.0;
    p.figures.frames = 82;
    p.figures.fpsMean = 1.37498;
    p.figures.fpsMedian = 1.37498;
    p.figures.fpsP5 = 1.0;
    p.figures.mtpsMean = 2.0;
    const std::string json = SummaryJson({p}, "full detail");
    EXPECT_NE(json.find("\"fps_median\": 1.375,"), std::string::npos) << json;
    const std::string table = SummaryTable({p}, "full detail");
    EXPECT_NE(table.find("full detail      60.0      82      1.38      1.38      1.00"), std::string::npos) << table;
}

// A program that crashed before writing results has no lines, yet it must still appear in the
// JSON, with null for its figures. The quotes in its name have to be escaped or the output would
// not be valid JSON. No row is called "full detail", so the speed-up object is empty.
TEST(SummaryOutput, JsonWithoutFiguresUsesNull) {
    SummaryProgram crashed;
    crashed.name = "dlod \"x\"";
    crashed.status = "crashed (signal 11)";
    SummaryCompute(crashed);
    const std::string json = SummaryJson({crashed}, "full detail");
    EXPECT_NE(json.find("\"program\": \"dlod \\\"x\\\"\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"fps_mean\": null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"speedup_over_baseline\": {}"), std::string::npos) << json;
}

// limit.txt and popping.txt as the figure programs print them.
const char* const LIMIT =
    " time_ms       tris  program     same    unlit   share share_min share_max frame_ms\n"
    "       0    5769480    40.06    44.97    43.10   0.891     0.850     0.934    212.5\n"
    "   30000    6221828    84.12    86.45    88.01   0.973     0.902     1.012    198.0\n";
// The opening per-frame line is passed over by the parser; only the two "geomorphing" lines become
// rows. The word max occurs three times in each of them, so a value is told apart by its group:
// the popped share first, then "any" (the changed fields), then "shown".
const char* const POPPING =
    "frame on 1000 0.00010 0.00800 0.00020\n"
    "swpm_demo geomorphing on: frames 30 mean 0.00986 p99 0.02582 max 0.03000 at 4000 ms any 0.02100 max 0.06000 "
    "shown 0.01000 p99 0.02600 max 0.03100 at 4500 ms\n"
    "swpm_demo geomorphing off: frames 30 mean 0.01500 p99 0.04000 max 0.05000 at 12500 ms any 0.01800 max 0.05500 "
    "shown 0.02500 p99 0.06000 max 0.09000 at 19000 ms\n";

TEST(SummaryFigures, LimitAndPoppingAreReadAndShown) {
    SummaryProgram p = Parsed("swpm_demo", RESULTS);
    SummaryError error;
    ASSERT_EQ(SummaryParseLimit(LIMIT, p.limit, error), 0) << error.get();
    ASSERT_EQ(SummaryParsePopping(POPPING, p.popping, error), 0) << error.get();
    ASSERT_EQ(p.limit.size(), 2u);
    EXPECT_DOUBLE_EQ(p.limit[1].timeMs, 30000);
    EXPECT_DOUBLE_EQ(p.limit[1].sameMtps, 86.45);
    EXPECT_DOUBLE_EQ(p.limit[1].unlitMtps, 88.01);
    EXPECT_DOUBLE_EQ(p.limit[1].shareMax, 1.012);
    EXPECT_DOUBLE_EQ(p.limit[0].frameMs, 212.5);
    SummaryLimitFigures lf;
    ASSERT_TRUE(SummaryLimitShare(p.limit, &lf));
    EXPECT_NEAR(lf.mean, (0.891 + 0.973) / 2, 1e-12);
    EXPECT_DOUBLE_EQ(lf.min, 0.891);
    EXPECT_DOUBLE_EQ(lf.max, 0.973);
    EXPECT_DOUBLE_EQ(lf.roundMin, 0.850);  // the rounds' extremes come from different points
    EXPECT_DOUBLE_EQ(lf.roundMax, 1.012);
    ASSERT_EQ(p.popping.size(), 2u);
    EXPECT_TRUE(p.popping[0].geomorphing);
    EXPECT_FALSE(p.popping[1].geomorphing);
    EXPECT_EQ(p.popping[1].frames, 30);
    EXPECT_DOUBLE_EQ(p.popping[1].p99, 0.04);
    EXPECT_DOUBLE_EQ(p.popping[1].maxAtMs, 12500);
    EXPECT_DOUBLE_EQ(p.popping[1].changedMean, 0.018);
    EXPECT_DOUBLE_EQ(p.popping[1].changedMax, 0.055);
    EXPECT_DOUBLE_EQ(p.popping[1].shownMean, 0.025);
    EXPECT_DOUBLE_EQ(p.popping[1].shownP99, 0.06);
    EXPECT_DOUBLE_EQ(p.popping[1].shownMax, 0.09);
    EXPECT_DOUBLE_EQ(p.popping[1].shownMaxAtMs, 19000);

    const std::vector<SummaryProgram> run = {p, Parsed("full detail", "1.0\t1.0\n2000000.0\t2.0\n")};
    const std::string json = SummaryJson(run, "full detail");
    EXPECT_NE(json.find("\"limit\": {\"share_mean\": 0.932, \"share_min\": 0.891, \"share_max\": 0.973, "
                        "\"round_share_min\": 0.850, \"round_share_max\": 1.012"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"same_picture_mtps\": 86.45, \"unlit_mtps\": 88.01, \"share\": 0.973, \"share_min\": 0.902, "
                        "\"share_max\": 1.012, \"frame_ms\": 198.0}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"geomorphing\": false, \"frames\": 30, \"popped_mean\": 0.015000, \"popped_p99\": "
                        "0.040000, \"popped_max\": 0.050000, \"max_at_ms\": 12500, \"changed_mean\": 0.018000, "
                        "\"changed_max\": 0.055000, \"shown_mean\": 0.025000, \"shown_p99\": 0.060000, "
                        "\"shown_max\": 0.090000, \"shown_max_at_ms\": 19000}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"limit\": null"), std::string::npos) << "the row without figures";
    const std::string table = SummaryTable(run, "full detail");
    EXPECT_NE(table.find("swpm_demo          2   0.932   0.891   0.973    0.850-1.012"), std::string::npos) << table;
    EXPECT_NE(
        table.find(
            "swpm_demo            off      30     1.500     4.000     5.000     12.5     1.800      2.500     9.000"),
        std::string::npos)
        << table;
}

TEST(SummaryFigures, MalformedFigureLinesNameTheirNumber) {
    struct Case {
        const char* limit;
        const char* popping;
        const char* error;
    } cases[] = {
        {"heading\n0 1 2 3 4 5 6 7\n", "", "limit.txt line 2: not nine numbers"},
        {"0 1 2 3 4 5 6 7 nan\n", "", "limit.txt line 1: not nine numbers"},
        {"heading\n0 1 2 3 4 0.9\n", "", "limit.txt line 2: six numbers, an older limit figure (measure it again)"},
        {" time_ms tris program same unlit share\n0 1 2 3 4 5 6 7 8\nERROR: at 12000 ms: the program drew 3 "
         "triangle indices\r\n",
         "", "limit.txt line 3: ERROR: at 12000 ms: the program drew 3 triangle indices"},
        {" time_ms tris program fixed trivial share\n0 1 2 3 4 5 6 7 8\n", "",
         "limit.txt line 2: no \"same unlit\" heading before it, an older limit figure against the unlit reference "
         "alone (measure it again)"},
        {"", "\nx geomorphing on: frames 3 mean 0.1 p99 0.2\n", "popping.txt line 2: not a popping line"},
        {"", "x geomorphing maybe: frames 3 mean 0.1 p99 0.2 max 0.3 at 5 ms any 0.4 max 0.5\n",
         "popping.txt line 1: not a popping line"},
        {"", "x geomorphing on: frames 3 mean 0.1 p99 0.2 max 0.3 at 5 ms any 0.4\n",
         "popping.txt line 1: not a popping line"},
        {"",
         "x geomorphing on: frames 3 mean 0.1 p99 0.2 max 0.3 at 5 ms any 0.4 max 0.5 shown 0.1 p99 0.2 max inf at 5 "
         "ms\n",
         "popping.txt line 1: not a popping line"},
        {"", "x geomorphing on: frames 3 mean 0.1 p99 0.2 max 0.3 at 5 ms\n",
         "popping.txt line 1: no \"any\" share, an older popping figure (measure it again)"},
    };
    for (const Case& c : cases) {
        std::vector<SummaryLimitPoint> points;
        std::vector<SummaryPopping> rows;
        SummaryError error;
        const int result =
            *c.limit ? SummaryParseLimit(c.limit, points, error) : SummaryParsePopping(c.popping, rows, error);
        EXPECT_EQ(result, 1) << c.error;
        EXPECT_STREQ(error.get(), c.error);
        EXPECT_TRUE(points.empty() && rows.empty());
    }
    std::vector<SummaryLimitPoint> none;
    SummaryLimitFigures lf;
    EXPECT_FALSE(SummaryLimitShare(none, &lf));
}

// Binary mode keeps carriage returns as they are. A file that cannot be opened reads as an empty
// string, so a missing output shows up as a failed search in the test below.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the tool is started.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the real executable on two program directories: "a" is complete, and "b" has a results line
// whose second field is no number. The tool must still write both outputs and the table, and
// report the bad input through exit status 3.
TEST(LodSummaryTool, WritesBothFilesAndFlagsAnUnreadableResultsFile) {
    // This must be a writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/lodsummary-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir;
    mkdir((root + "/a").c_str(), 0755);
    mkdir((root + "/b").c_str(), 0755);
    WriteFile(root + "/a/results.txt", RESULTS);
    WriteFile(root + "/a/status.txt", "ok\n");
    WriteFile(root + "/a/limit.txt", LIMIT);
    WriteFile(root + "/a/popping.txt", POPPING);
    WriteFile(root + "/b/results.txt", "12\tx\r\n");
    WriteFile(root + "/b/status.txt", "exited with status 1\n");

    // The command goes through the shell, so the name with a space needs quotes, and the
    // redirection catches the printed table for the checks below.
    const std::string cmd = std::string(LODSUMMARY_EXE) + " --out " + root + " swpm_demo=" + root +
                            "/a 'full detail'=" + root + "/b > " + root + "/table.txt";
    const int status = std::system(cmd.c_str());
    // WEXITSTATUS has a meaning only if the process exited normally, so this check comes first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    const std::string csv = ReadAll(root + "/results.csv");
    // A header and the five rows of "a"; the unreadable "b" adds none.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6) << csv;
    EXPECT_NE(ReadAll(root + "/summary.json").find("\"results_error\": \"results.txt: line 1 is not two numbers"),
              std::string::npos);
    const std::string table = ReadAll(root + "/table.txt");
    EXPECT_NE(table.find("exited with status 1"), std::string::npos) << table;
    EXPECT_NE(table.find("share of the renderer's limit"), std::string::npos) << table;
    EXPECT_NE(ReadAll(root + "/summary.json").find("\"popped_p99\": 0.025820"), std::string::npos);
    // rmdir removes only empty directories, so every file written above, by the test or by the
    // tool, has to be in this list. Both subdirectories then go before their parent.
    for (const char* f : {"/a/results.txt", "/a/status.txt", "/a/limit.txt", "/a/popping.txt", "/b/results.txt",
                          "/b/status.txt", "/results.csv", "/summary.json", "/table.txt"})
        std::remove((root + f).c_str());
    rmdir((root + "/a").c_str());
    rmdir((root + "/b").c_str());
    rmdir(dir);
}

// The lines before the flight, as the runner counted them by the clock: a line written just
// after the Play key and the one that reaches back over the intro are both left out, and
// results.csv starts at the flight (second 0 at the end of the last line left out). A model
// of one level is named in the table, and its levels and notes are in summary.json.
TEST(LodSummaryTool, LeavesOutTheLinesBeforeTheFlightAndWarnsAboutASingleLevel) {
    char dir[] = "/tmp/lodsummary-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir;
    mkdir((root + "/a").c_str(), 0755);
    WriteFile(root + "/a/results.txt", std::string("20000000.000000\t10.000000\r\n") + RESULTS);
    WriteFile(root + "/a/status.txt", "ok\n");
    WriteFile(root + "/a/lines_before_flight.txt", "2\n");
    WriteFile(root + "/a/model.txt", "levels\t1\nnote\tno edge of the 1600-triangle mesh can be collapsed\n");
    const std::string cmd =
        std::string(LODSUMMARY_EXE) + " --out " + root + " swpm_demo=" + root + "/a > " + root + "/table.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string json = ReadAll(root + "/summary.json");
    EXPECT_NE(json.find("\"lines_used\": 4,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"seconds\": 4.04,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"model_levels\": 1,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"model_notes\": [\"no edge of the 1600-triangle mesh can be collapsed\"]"), std::string::npos)
        << json;
    const std::string csv = ReadAll(root + "/results.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n', csv.find('\n') + 1) + 1),
              "program,second,triangles_per_second,fps\nswpm_demo,0.000,1200.000000,0.400000\n")
        << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6) << csv;
    EXPECT_NE(ReadAll(root + "/table.txt").find("warning: swpm_demo: its model has a single level of detail"),
              std::string::npos);

    // A limit figure cut short by an interrupted run is no figure, whatever its file holds.
    WriteFile(root + "/a/limit.txt", LIMIT);
    WriteFile(root + "/a/interrupted.txt", "limit\n");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string cut = ReadAll(root + "/summary.json");
    EXPECT_NE(cut.find("\"limit\": {\"status\": \"interrupted\"},"), std::string::npos) << cut;
    EXPECT_EQ(cut.find("share_mean"), std::string::npos) << cut;
    const std::string table = ReadAll(root + "/table.txt");
    EXPECT_EQ(table.find("share of the renderer's limit"), std::string::npos) << table;
    EXPECT_NE(table.find("swpm_demo: the renderer's limit: interrupted, so no figure"), std::string::npos) << table;
    std::remove((root + "/a/limit.txt").c_str());
    std::remove((root + "/a/interrupted.txt").c_str());
    for (const char* f : {"/a/results.txt", "/a/status.txt", "/a/lines_before_flight.txt", "/a/model.txt",
                          "/results.csv", "/summary.json", "/table.txt"})
        std::remove((root + f).c_str());
    rmdir((root + "/a").c_str());
    rmdir(dir);
}

}  // namespace
