// The report page and the comparison of a run with every figure: headings in words with their
// units, the numbers in the terminal's units, the worst frame's pictures, the file list, the
// warnings, interrupted figures, summary.json members of the wrong type, and what a file name
// may not do to the page.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/report/report_fields.h"
#include "tools/report/report_run.h"

namespace fs = std::filesystem;

namespace {

// One run of swpm_demo and full detail with every figure, as summary.json writes it.
const char SUMMARY[] = R"({
  "run": {"commit": "0123456789abcdef", "processor": "AMD EPYC", "gl_renderer": "llvmpipe", "status": "ok",
          "model_hash": "all1", "model_hash_swpm": "s1", "model_hash_dlod": "d1", "model_hash_full": "f1",
          "demo_hash": "h1"},
  "programs": [
    {"program": "swpm_demo", "status": "ok", "results_lines": 21, "lines_used": 20, "seconds": 20, "frames": 200,
     "fps_mean": 10, "fps_median": 10, "fps_p5": 8, "mtps_mean": 20, "model_levels": 12,
     "limit": {"share_mean": 0.824, "share_min": 0.8, "share_max": 0.86, "round_share_min": 0.717,
               "round_share_max": 0.913, "points": [
       {"time_ms": 4000, "triangles": 7996296, "program_mtps": 35.71, "fixed_mtps": 41.46, "trivial_mtps": 39.34,
        "share": 0.861, "share_min": 0.826, "share_max": 0.883, "frame_ms": 280.6}]},
     "popping": [
       {"geomorphing": true, "frames": 39, "popped_mean": 0.00044, "popped_p99": 0.00117, "popped_max": 0.00118,
        "max_at_ms": 16500, "changed_mean": 0.02938, "changed_max": 0.06917, "shown_mean": 0.00045,
        "shown_p99": 0.00119, "shown_max": 0.0012, "shown_max_at_ms": 15500}],
     "image_error": {"frames": 10, "psnr_mean": 29.23, "psnr_p5": null, "differing_p95": 3.5382,
                     "differing_p99": 3.6382, "differing_max": 3.7382, "worst_ms": 16000, "fps": 3.779,
                     "threshold": 16},
     "profile": {"cpu": "AMD EPYC", "mhz": 2445, "execution_seconds": 22.15,
                 "shares_percent": {"SetupMorph": 0.1, "SetupBase": 0.2, "RenderMorph": 45.8, "RenderBase": 49.8,
                                    "UpdateTanks": 0.1, "SwapBuffers": 3.2}}},
    {"program": "full detail", "status": "ok", "seconds": 20, "frames": 40, "fps_mean": 2, "fps_median": 2,
     "fps_p5": 1.6, "mtps_mean": 30, "limit": null, "popping": [], "image_error": null, "profile": null}
  ],
  "baseline": "full detail",
  "speedup_over_baseline": {"swpm_demo": 5}
})";

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Csv(const std::string& label, double fps) {
    std::string out;
    char line[128];
    for (int i = 0; i <= 20; ++i) {
        std::snprintf(line, sizeof line, "%s,%d.000,%.1f,%.6f\n", label.c_str(), i + 1, 2e6 * fps,
                      fps * (i % 2 ? 1.01 : 0.99));
        out += line;
    }
    return out;
}

class ReportPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lod-report-page-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A run folder with `summary` as its summary.json, results lines and row folders.
    fs::path MakeRun(const std::string& name, const ReportJson& summary) {
        const fs::path dir = m_dir / name;
        WriteText(dir / "summary.json", summary.dump(2));
        WriteText(dir / "results.csv",
                  "program,second,triangles_per_second,fps\n" + Csv("swpm_demo", 10) + Csv("full detail", 2));
        for (const char* row : {"swpm_demo", "full_detail"}) {
            WriteText(dir / row / "demo.txt", "0000000 REST\r\n0005000 WMSG 273 40007 0\r\n0020000 WMSG 16 0 0\r\n");
            WriteText(dir / row / "status.txt", "ok\n");
        }
        return dir;
    }

    static ReportJson Summary() { return ReportJson::parse(SUMMARY); }

    // lodreport with the arguments; its output in `out`, its exit status returned.
    int Tool(const std::string& args, std::string* out) {
        const fs::path log = m_dir / "tool.txt";
        const int status =
            std::system((std::string(LODREPORT_EXE) + " " + args + " >" + log.string() + " 2>&1").c_str());
        *out = ReadText(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Page(const fs::path& run, int expectedStatus = 0) {
        std::string out;
        EXPECT_EQ(Tool(run.string(), &out), expectedStatus) << out;
        return ReadText(run / "report.html");
    }

    fs::path m_dir;
};

// The table with this id, from its start to its end.
std::string Table(const std::string& page, const std::string& id) {
    const size_t start = page.find("<table id=\"" + id + "\">");
    if (start == std::string::npos) return "";
    return page.substr(start, page.find("</table>", start) - start);
}

TEST_F(ReportPageTest, HeadingsInWordsWithUnitsAndNumbersInTheTerminalsUnits) {
    const std::string page = Page(MakeRun("run", Summary()));
    // Every heading is words: no member name of summary.json (they all hold an underscore).
    const std::regex heading("<th[^>]*>([^<]*)</th>");
    int headings = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), heading); it != std::sregex_iterator(); ++it) {
        ++headings;
        EXPECT_EQ((*it)[1].str().find('_'), std::string::npos) << (*it)[1].str();
    }
    EXPECT_GT(headings, 40);
    const struct {
        const char* table;
        const char* text;  // a heading with its unit, or a cell
    } expected[] = {
        {"summary", "time measured (s)"},
        {"summary", "<td class=\"n\">10.000</td>"},
        {"summary", "speed-up over full detail (&times;)"},
        {"summary", "<td class=\"n\">5.000</td>"},
        // Popping in % as the terminal prints it, and its moments in seconds.
        {"popping-table", "level switching alone (% of the window)"},
        {"popping-table",
         "<td class=\"n\">0.044</td><td class=\"n\">0.117</td><td class=\"n\">0.118</td>"
         "<td class=\"n\">16.5</td><td class=\"n\">2.938</td><td class=\"n\">6.917</td>"},
        {"popping-table",
         "<td class=\"n\">0.045</td><td class=\"n\">0.119</td><td class=\"n\">0.120</td>"
         "<td class=\"n\">15.5</td>"},
        {"popping-table", "<td>on</td>"},
        {"limit-table", "lowest single round"},
        {"limit-table", "<td class=\"n\">0.717</td>"},
        {"limit-points", "at (s of the flight)"},
        {"limit-points", "<td class=\"n\">4.0</td><td class=\"n\">7996296</td><td class=\"n\">35.71</td>"},
        {"image-error-table", "PSNR against full detail (dB)"},
        {"image-error-table", "<td class=\"n\">29.23</td><td class=\"n\">inf</td><td class=\"n\">3.5382</td>"},
        {"image-error-table", "<td class=\"n\">16.0</td><td class=\"n\">3.78</td>"},
        {"image-error-table", "the measure&#39;s FPS"},
        {"profile-table", "clock (MHz)"},
        {"profile-table", "share of the frame time (%)"},
    };
    for (const auto& e : expected) {
        const std::string table = Table(page, e.table);
        ASSERT_FALSE(table.empty()) << e.table;
        EXPECT_NE(table.find(e.text), std::string::npos) << e.table << ": " << e.text << "\n" << table;
    }
    // The threshold is a constant of the measure: said in words, not a column.
    EXPECT_EQ(Table(page, "image-error-table").find(">16<"), std::string::npos);
    // The summary comes before the plots and the figures.
    EXPECT_LT(page.find("id=\"summary\""), page.find("id=\"plots\""));
    EXPECT_LT(page.find("id=\"plots\""), page.find("id=\"provenance\""));
}

TEST(ReportFields, SubmissionLinesAndMembersWithoutAFieldAreHeadedInWords) {
    const ReportJson line = ReportJson::parse(R"({"path": "batched", "fps": 1850.853, "frames": 111053,
        "seconds": 60.0, "speedup": 11.214, "setup_morph_percent": 33.3, "draw_calls": 3, "upload_ms": 2.5,
        "idle_percent": 4})");
    const std::string table = ReportFieldTable(REPORT_SUBMISSION, {{"swpm_demo", &line}}, "program", "submission");
    const std::regex heading("<th[^>]*>([^<]*)</th>");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), heading); it != std::sregex_iterator(); ++it)
        EXPECT_EQ((*it)[1].str().find('_'), std::string::npos) << (*it)[1].str();
    for (const char* text :
         {"FPS with drawing free", "<td>batched</td><td class=\"n\">1850.85</td>",
          "<td class=\"n\">11.21</td><td class=\"n\">33.3</td>", ">draw calls<", ">upload (ms)<", ">idle (%)<"})
        EXPECT_NE(table.find(text), std::string::npos) << text << "\n" << table;
}

TEST_F(ReportPageTest, WorstFramePicturesAreCaptionedThumbnailsAndFileNamesStayText) {
    const fs::path run = MakeRun("run", Summary());
    for (const char* png : {"image_worst_lod.png", "image_worst_full.png", "image_worst_diff.png"})
        WriteText(run / "swpm_demo" / png, "picture");
    const std::string hostile = "x\" onerror=\"alert(1).png";
    WriteText(run / "swpm_demo" / hostile, "picture");
    WriteText(run / "plot.log", "");
    WriteText(run / "swpm_demo" / "lodtune.log", "");
    WriteText(run / "swpm_demo" / "empty.png", "");
    WriteText(run / "report.html", "an earlier page");
    const std::string page = Page(run);

    EXPECT_NE(page.find("swpm_demo: the worst frame, 16.0 s into the flight"), std::string::npos);
    const std::string lod = "<figure class=\"thumb\"><a href=\"swpm_demo/image_worst_lod.png\">";
    const std::string full = "<figure class=\"thumb\"><a href=\"swpm_demo/image_worst_full.png\">";
    const std::string diff = "<figure class=\"thumb\"><a href=\"swpm_demo/image_worst_diff.png\">";
    ASSERT_NE(page.find(lod), std::string::npos);
    ASSERT_NE(page.find(diff), std::string::npos);
    EXPECT_LT(page.find(lod), page.find(full));
    EXPECT_LT(page.find(full), page.find(diff));
    EXPECT_NE(page.find("red: pixels where a channel differs by more than 16 of 255", page.find(diff)),
              std::string::npos);

    // A quote in a file name ends no attribute: the name is escaped text, its address percent-encoded.
    EXPECT_EQ(page.find("\" onerror=\""), std::string::npos);
    EXPECT_NE(page.find("alt=\"x&quot; onerror=&quot;alert(1).png\""), std::string::npos);
    EXPECT_NE(page.find("href=\"swpm_demo/x%22%20onerror%3D%22alert%281%29.png\""), std::string::npos);

    // The file list: every file with bytes, not the page itself nor the empty ones.
    const size_t files = page.find("<ul id=\"files\"");
    ASSERT_NE(files, std::string::npos);
    const std::string list = page.substr(files);
    EXPECT_NE(list.find("href=\"results.csv\""), std::string::npos);
    EXPECT_NE(list.find("href=\"swpm_demo/image_worst_lod.png\""), std::string::npos);
    for (const char* left :
         {"href=\"report.html\"", "href=\"plot.log\"", "href=\"swpm_demo/lodtune.log\"", "swpm_demo/empty.png"})
        EXPECT_EQ(page.find(left), std::string::npos) << left;
    EXPECT_NE(list.find("3 empty files not listed"), std::string::npos);
}

TEST_F(ReportPageTest, ASingleLevelModelIsWarnedAboutWithTheNotes) {
    ReportJson single = Summary();
    single["programs"][0]["model_levels"] = 1;
    single["programs"][0]["model_notes"] = {"no edge of the mesh can be collapsed"};
    const std::string warned = Page(MakeRun("single", single));
    const size_t warn = warned.find("<div class=\"warn\"><b>swpm_demo</b>: its model has a single level of detail");
    ASSERT_NE(warn, std::string::npos);
    EXPECT_NE(warned.find("<li>no edge of the mesh can be collapsed</li>", warn), std::string::npos);
    EXPECT_NE(Table(warned, "summary").find("<tr class=\"warn\"><td>swpm_demo</td>"), std::string::npos);
    EXPECT_LT(warn, warned.find("<table id=\"summary\">"));

    ReportJson older = Summary();
    older["programs"][0].erase("model_levels");
    // The baseline draws every tank at its finest: a single level by design, never warned about.
    ReportJson baseline = Summary();
    baseline["programs"][1]["model_levels"] = 1;
    for (const ReportJson& summary : {Summary(), older, baseline}) {
        const std::string page = Page(MakeRun("levels", summary));
        EXPECT_EQ(page.find("class=\"warn\""), std::string::npos);
    }
}

TEST_F(ReportPageTest, AnInterruptedFigureShowsItsStatusAndNoNumbers) {
    ReportJson cut = Summary();
    ReportJson& p = cut["programs"][0];
    p["limit"] = ReportJson::parse(R"({"status": "interrupted", "share_mean": 0.123,
                                       "points": [{"time_ms": 4000, "share": 0.456}]})");
    p["popping"] = ReportJson::parse(R"([{"geomorphing": true, "status": "interrupted", "popped_mean": 0.00789}])");
    p["image_error"] = ReportJson::parse(R"({"status": "interrupted", "psnr_mean": 12.34})");
    const fs::path run = MakeRun("cut", cut);
    WriteText(run / "swpm_demo" / "image_worst_lod.png", "picture");
    const std::string page = Page(run);
    for (const char* table : {"limit-table", "popping-table", "image-error-table"})
        EXPECT_NE(Table(page, table).find("class=\"bad\">interrupted</td>"), std::string::npos) << table;
    EXPECT_NE(Table(page, "popping-table").find("<td>on</td>"), std::string::npos);
    for (const char* number : {"0.123", "0.456", "0.789", "12.34"}) EXPECT_EQ(page.find(number), std::string::npos);
    EXPECT_NE(page.find("swpm_demo: the worst frame (its second is not recorded)"), std::string::npos);

    std::string out;
    const fs::path whole = MakeRun("whole", Summary());
    ASSERT_EQ(Tool("--compare " + whole.string() + " " + run.string() + " --out " + m_dir.string(), &out), 0) << out;
    EXPECT_NE(out.find("image error"), std::string::npos);
    EXPECT_NE(out.find("interrupted"), std::string::npos) << out;
    EXPECT_EQ(out.find("12.34"), std::string::npos) << out;
    EXPECT_EQ(out.find("PSNR mean"), std::string::npos) << out;
    EXPECT_NE(ReadText(m_dir / "compare.html").find(">interrupted</span>"), std::string::npos);

    // Stopped before any number: the whole popping figure as one object, a limit of its status alone.
    p["limit"] = ReportJson::parse(R"({"status": "interrupted"})");
    p["popping"] = ReportJson::parse(R"({"status": "interrupted"})");
    const std::string bare = Page(MakeRun("bare", cut));
    for (const char* table : {"limit-table", "popping-table"})
        EXPECT_NE(Table(bare, table).find("<td>swpm_demo</td><td colspan=\"1\" class=\"bad\">interrupted</td>"),
                  std::string::npos)
            << table << "\n"
            << Table(bare, table);
}

TEST_F(ReportPageTest, MembersOfTheWrongTypeAreNamedAsProblems) {
    const struct {
        const char* pointer;  // JSON pointer of the member
        const char* value;    // JSON
        const char* said;
    } cases[] = {
        {"/programs/0/fps_mean", "\"fast\"", "programs[0] (swpm_demo): fps_mean is a string (\"fast\"), not a number"},
        {"/programs/0/status", "5", "programs[0] (swpm_demo): status is a number (5), not a string"},
        {"/programs/0/frames", "1.5", "frames is a number (1.5), not a whole number"},
        {"/programs/0/limit/share_mean", "\"x\"", "limit.share_mean is a string"},
        {"/programs/0/limit/points/0/share", "[1]", "limit.points[0].share is a list, not a number"},
        {"/programs/0/popping/0/geomorphing", "\"yes\"", "popping[0].geomorphing is a string (\"yes\"), not true or"},
        {"/programs/0/popping", "3", "popping is a number (3), not a list of objects"},
        {"/programs/0/image_error/psnr_mean", "true", "image_error.psnr_mean is true or false"},
        {"/programs/0/profile/shares_percent/RenderBase", "\"49\"", "profile.shares_percent.RenderBase is a string"},
        {"/programs/0/model_notes", "[1]", "model_notes is a list, not a list of strings"},
        {"/programs/1/program", "7", "programs[1] has no program name"},
        {"/speedup_over_baseline/swpm_demo", "\"5x\"", "speedup_over_baseline.swpm_demo is a string"},
        {"/run/model_hash_swpm", "7", "run.model_hash_swpm is a number (7), not a string"},
        {"/baseline", "0", "baseline is a number (0), not a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        ReportJson summary = Summary();
        summary[ReportJson::json_pointer(c.pointer)] = ReportJson::parse(c.value);
        const fs::path run = MakeRun("wrong", summary);
        std::string out;
        EXPECT_EQ(Tool(run.string(), &out), 1) << out;
        EXPECT_NE(out.find(std::string("ERROR: ") + run.string() + ": summary.json: "), std::string::npos) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        const std::string page = ReadText(run / "report.html");
        EXPECT_NE(page.find("<ul class=\"problems\">"), std::string::npos);
        fs::remove_all(run);
    }
    // The comparison is written all the same and fails with the run's problems.
    ReportJson wrong = Summary();
    wrong["programs"][0]["fps_median"] = "fast";
    const fs::path good = MakeRun("good", Summary()), bad = MakeRun("bad", wrong);
    std::string out;
    EXPECT_EQ(Tool("--compare " + good.string() + " " + bad.string() + " --out " + m_dir.string(), &out), 1) << out;
    EXPECT_NE(out.find("ERROR: " + bad.string() + ": summary.json: programs[0] (swpm_demo): fps_median is a string"),
              std::string::npos)
        << out;
    EXPECT_TRUE(fs::exists(m_dir / "compare.html"));

    // Unknown members and rows are newer runs' and pass; a huge number is printed whole.
    ReportJson newer = Summary();
    newer["programs"][0]["batched"] = ReportJson::parse(R"({"draws": "few"})");
    newer["programs"][0]["fps_mean"] = -1e308;
    newer["programs"][0]["image_error"]["psnr_p5"] = 1e300;
    newer["programs"].push_back(ReportJson::parse(R"({"program": "swpm_demo batched", "submission": [1, 2]})"));
    const std::string page = Page(MakeRun("newer", newer));
    EXPECT_NE(Table(page, "summary").find("<td class=\"n\">-1e+308</td>"), std::string::npos);
    EXPECT_NE(Table(page, "image-error-table").find("<td class=\"n\">1e+300</td>"), std::string::npos);
    EXPECT_EQ(page.find("0000000000"), std::string::npos);
    EXPECT_NE(Table(page, "summary").find("<td>swpm_demo batched</td>"), std::string::npos);
}

TEST_F(ReportPageTest, CompareJudgesEveryTimingFigureAndShowsCountsWhole) {
    ReportJson faster = Summary();
    faster["programs"][0]["image_error"]["fps"] = 7.5;
    const fs::path a = MakeRun("a", Summary()), b = MakeRun("b", faster);
    // The measure's per-frame times, for the spread of its FPS: about 3.8 and 7.5 FPS.
    const auto frames = [](double ms) {
        std::string text;
        char line[96];
        for (int i = 0; i < 10; ++i) {
            std::snprintf(line, sizeof line, "frame %d psnr 30 differing 1%% frame_ms %.3f\n", 2000 * (i + 1),
                          ms * (i % 2 ? 1.02 : 0.98));
            text += line;
        }
        return text;
    };
    WriteText(a / "swpm_demo" / "image_error.txt", frames(265));
    WriteText(b / "swpm_demo" / "image_error.txt", frames(133));
    std::string out;
    ASSERT_EQ(Tool("--compare " + a.string() + " " + b.string() + " --out " + m_dir.string(), &out), 0) << out;
    const std::regex frameRow(R"(swpm_demo +image error: sampled frames +10 +10 +- +-\n)");
    EXPECT_TRUE(std::regex_search(out, frameRow)) << out;
    const std::regex worstRow(R"(image error: worst frame at \(s\) +16\.0 +16\.0 +- )");
    EXPECT_TRUE(std::regex_search(out, worstRow)) << out;
    EXPECT_EQ(out.find("threshold"), std::string::npos) << out;
    EXPECT_EQ(out.find(".0000 "), std::string::npos) << out;
    const std::regex fpsRow(R"(image error: the measure's FPS +3\.78 +7\.50 +1\.985\* +[0-9.]+%\n)");
    EXPECT_TRUE(std::regex_search(out, fpsRow)) << out;
    // Without the per-frame times the measure's FPS is shown unjudged, and said so.
    fs::remove(b / "swpm_demo" / "image_error.txt");
    ASSERT_EQ(Tool("--compare " + a.string() + " " + b.string() + " --out " + m_dir.string(), &out), 0) << out;
    EXPECT_NE(out.find("1.985?"), std::string::npos) << out;
    EXPECT_NE(out.find("? a timing figure whose spread is not known"), std::string::npos) << out;
}

TEST_F(ReportPageTest, CompareTakesThePerModelHashesBothRunsHold) {
    // A run of every row against one of swpm_demo alone: their hash over the files the rows
    // read differs, the model each row plays does not.
    ReportJson all = Summary(), only = Summary();
    only["run"]["model_hash"] = "swpm-only";
    only["run"].erase("model_hash_dlod");
    only["programs"].erase(1);
    const fs::path a = MakeRun("all", all), b = MakeRun("only", only);
    std::string out;
    EXPECT_EQ(Tool("--compare " + a.string() + " " + b.string() + " --out " + m_dir.string(), &out), 0) << out;

    const struct {
        const char* key;
        const char* value;
        int status;
        const char* said;
    } cases[] = {
        {"model_hash_swpm", "s2", 1, "model_hash_swpm differs (s1 against s2)"},
        {"model_hash_full", "f2", 1, "model_hash_full differs (f1 against f2)"},
        {"demo_hash", "h2", 1, "demo_hash differs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ReportJson changed = only;
        changed["run"][c.key] = c.value;
        const fs::path run = MakeRun("changed", changed);
        EXPECT_EQ(Tool("--compare " + a.string() + " " + run.string() + " --out " + m_dir.string(), &out), c.status)
            << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        fs::remove_all(run);
    }
    // Runs that hash only the files their rows read still compare by that hash.
    ReportJson oldA = all, oldB = only;
    for (ReportJson* s : {&oldA, &oldB})
        for (const char* k : {"model_hash_swpm", "model_hash_dlod", "model_hash_full"}) (*s)["run"].erase(k);
    EXPECT_EQ(Tool("--compare " + MakeRun("oldA", oldA).string() + " " + MakeRun("oldB", oldB).string() + " --out " +
                       m_dir.string(),
                   &out),
              1);
    EXPECT_NE(out.find("model_hash differs (all1 against swpm-only)"), std::string::npos) << out;
}

}  // namespace
