/*
 * Follows a run's record from the runner that writes it to the summary that reads it. The first
 * test calls the functions of both sides directly: RunWriteProvenance, SummaryParseRecord, then
 * the JSON and text output. The last test does the same through the built summary program, with
 * small result files in a temporary folder and checks on the exit status, the printed text and
 * summary.json. Between them, one test asks for the name of this machine's processor.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/runner/run_child.h"
#include "tools/runner/run_provenance.h"
#include "tools/summary/summary.h"
#include "tools/summary/summary_write.h"

namespace {

// The record the runner writes is what the summary reads back and puts at the head of
// summary.json, keys in order and values escaped.
TEST(RunRecord, WrittenReadBackAndPutAtTheHeadOfTheJson) {
    char name[] = "/tmp/lod-record-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string path = std::string(name) + "/provenance.txt";
    // The record is a list of pairs, not a sorted map, because the order of the keys has to
    // survive to the JSON. The options value carries quotes and a tab, the characters most likely
    // to damage one of the two formats.
    const RunRecord record = {{"gl_renderer", "llvmpipe (LLVM 15.0.6, 256 bits)"},
                              {"options", "--demo \"my flight.txt\"\t--only swpm"},
                              {"commit", "unknown"}};
    RunError error;
    ASSERT_EQ(RunWriteProvenance(path, record, error), 0);
    std::string text;
    {
        // The file is read back in binary, so the parser gets exactly the bytes the writer
        // produced.
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        text.assign(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    // The text is already in memory, so the file can go now. rmdir works only on an empty folder,
    // which fixes the order of these two calls.
    std::remove(path.c_str());
    rmdir(name);
    SummaryRecord back;
    SummaryError summaryError;
    ASSERT_EQ(SummaryParseRecord(text, back, summaryError), 0);
    ASSERT_EQ(back.size(), 3u);
    // A tab separates key from value in the file, so one inside a value is replaced when the
    // record is written; the original tab cannot be recovered.
    EXPECT_EQ(back[1].second, "--demo \"my flight.txt\" --only swpm");  // the tab became a space

    SummaryProgram p;
    p.name = "swpm_demo";
    p.status = "ok";
    // The derived numbers are computed before the program is handed to SummaryJson.
    SummaryCompute(p);
    const std::string json = SummaryJson({p}, "full detail", back);
    // Calling rfind with position 0 can match only at the start, so this asks whether the JSON
    // begins with the text.
    EXPECT_EQ(json.rfind("{\n  \"run\": {\n    \"gl_renderer\": \"llvmpipe (LLVM 15.0.6, 256 bits)\",\n", 0), 0u)
        << json;
    // Quotes inside the value appear with a backslash, and the last key of the object has no comma
    // after it.
    EXPECT_NE(
        json.find("\"options\": \"--demo \\\"my flight.txt\\\" --only swpm\",\n    \"commit\": \"unknown\"\n  },"),
        std::string::npos)
        << json;
    // The expected line is 45 characters long: 13 for the key, colon and blank, and 32 for the
    // value.
    EXPECT_EQ(SummaryRecordText(back).substr(0, 45), "gl_renderer: llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(SummaryJson({p}, "full detail").rfind("{\n  \"programs\"", 0), 0u);  // no record, no "run"

    EXPECT_EQ(SummaryParseRecord("a\tb\n\nno tab here\n", back, summaryError), 1);
    EXPECT_STREQ(summaryError.get(), "line 3: not \"key<TAB>value\"");
    // A line that starts with the tab has an empty key and is refused.
    EXPECT_EQ(SummaryParseRecord("\tvalue\n", back, summaryError), 1);
}

TEST(RunRecord, ProcessorBrandIsNamed) {
    const std::string brand = RunCpuBrand();
    EXPECT_FALSE(brand.empty());
    // The record keeps one entry per line, so a line end inside the brand would split the entry.
    EXPECT_EQ(brand.find('\n'), std::string::npos);
}

}  // namespace

namespace {

// A flight flown with keys gives the figure tools one frame to sample: the summary says the
// figure means nothing for it, and the run's record reaches summary.json through the tool.
TEST(RunRecord, SummaryToolTakesTheRecordAndNotesFiguresOfOneFrame) {
    char name[] = "/tmp/lod-summary-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string dir = name;
    // An ASSERT inside the lambda leaves only the lambda, not the test; the test goes on after a
    // file that could not be opened and then fails at later checks.
    const auto write = [&](const std::string& file, const std::string& text) {
        FILE* f = std::fopen((dir + "/" + file).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    write("results.txt", "1000000\t2.0\r\n1000000\t2.0\r\n1000000\t2.0\r\n");
    write("status.txt", "ok\n");
    // Both lines say "frames 1", the count that must trigger the note about the popping figure.
    write("popping.txt",
          "swpm_demo geomorphing on: frames 1 mean 0.01000 p99 0.01000 max 0.01000 at 0 ms any 0.01000 max 0.01000 "
          "shown 0.01000 p99 0.01000 max 0.01000 at 0 ms\n"
          "swpm_demo geomorphing off: frames 1 mean 0.02000 p99 0.02000 max 0.02000 at 0 ms any 0.02000 max 0.02000 "
          "shown 0.02000 p99 0.02000 max 0.02000 at 0 ms\n");
    // The first frame is identical to its reference, which makes its PSNR and the mean infinite;
    // the fifth percentile stays finite. This covers both forms in one file.
    write("image_error.txt",
          "# image error of swpm_demo against every tank at its finest level\n"
          "frame 1000 psnr inf differing 0.0000% frame_ms 20.000\n"
          "frame 2000 psnr 31.50 differing 1.2500% frame_ms 30.000\n"
          "summary swpm_demo frames 2 psnr_mean inf psnr_p5 31.50 differing_p95 1.2500% differing_p99 1.2500% "
          "differing_max 1.2500% worst_ms 2000 fps 40.0 threshold 16\n");
    write("provenance.txt", "demo\t/home/me/my flight.txt\nstatus\tok\n");
    std::string out;
    // Starting at 1 means that the 0 expected below has to come from the tool.
    int code = 1;
    RunError error;
    // The program's name is a macro set by the build. As the stderr text is captured too, out also
    // holds the messages printed when an assertion fails.
    ASSERT_EQ(RunCapture({LODSUMMARY_EXE,
                          {"--out", dir, "--provenance", dir + "/provenance.txt", "swpm_demo=" + dir},
                          "",
                          "",
                          "",
                          {},
                          false},
                         true, nullptr, out, &code, error),
              0);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("swpm_demo: the popping figure sampled 1 frame(s) of this flight"), std::string::npos) << out;
    // The record is printed before everything else, one "key: value" line for each entry.
    EXPECT_EQ(out.rfind("demo: /home/me/my flight.txt\nstatus: ok\n", 0), 0u) << out;
    FILE* f = std::fopen((dir + "/summary.json").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[8192];
    // At most 8192 bytes are read, so the parts checked below must lie within that length if the
    // summary grows.
    const std::string json(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
    EXPECT_NE(json.find("\"run\": {\n    \"demo\": \"/home/me/my flight.txt\",\n    \"status\": \"ok\"\n  },"),
              std::string::npos)
        << json;
    // The image error: plain numbers, null for the PSNR of identical pictures, and a table.
    EXPECT_NE(json.find("\"image_error\": {\"frames\": 2, \"psnr_mean\": null, \"psnr_p5\": 31.50, "
                        "\"differing_p95\": 1.2500, \"differing_p99\": 1.2500, \"differing_max\": 1.2500, "
                        "\"worst_ms\": 2000, \"fps\": 40.000, \"threshold\": 16},"),
              std::string::npos)
        << json;
    // The table prints infinity as "inf", where the JSON has null, and gives the worst moment in
    // seconds: 2000 ms becomes 2.0.
    EXPECT_NE(out.find("swpm_demo          2       inf     31.50    1.2500    1.2500    1.2500      2.0     40.00"),
              std::string::npos)
        << out;

    // A damaged image-error file is named, and the rest of the summary is written.
    write("image_error.txt", "frame 1000 psnr 30 differing 1%\n");
    // This call leaves out the provenance option, so the record is optional for the tool.
    ASSERT_EQ(RunCapture({LODSUMMARY_EXE, {"--out", dir, "swpm_demo=" + dir}, "", "", "", {}, false}, true, nullptr,
                         out, &code, error),
              0);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("swpm_demo: image_error.txt line 1: not a frame line"), std::string::npos) << out;

    write("provenance.txt", "no tab\n");
    ASSERT_EQ(RunCapture({LODSUMMARY_EXE,
                          {"--out", dir, "--provenance", dir + "/provenance.txt", "swpm_demo=" + dir},
                          "",
                          "",
                          "",
                          {},
                          false},
                         true, nullptr, out, &code, error),
              0);
    // A damaged record ends with status 2, unlike the damaged image-error file above, which is
    // only noted and leaves the status at 0.
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find("line 1"), std::string::npos) << out;
    // The folder can be removed only when empty, so the list also has to name the files the tool
    // puts there, such as summary.json. A new output file must be added here.
    for (const char* file : {"results.txt", "status.txt", "popping.txt", "image_error.txt", "provenance.txt",
                             "summary.json", "results.csv"})
        std::remove((dir + "/" + file).c_str());
    rmdir(name);
}

}  // namespace
