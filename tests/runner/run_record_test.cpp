#include <gtest/gtest.h>

#include <string>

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
    const RunRecord record = {{"gl_renderer", "llvmpipe (LLVM 15.0.6, 256 bits)"},
                              {"options", "--demo \"my flight.txt\"\t--only swpm"},
                              {"commit", "unknown"}};
    RunError error;
    ASSERT_EQ(RunWriteProvenance(path, record, error), 0);
    std::string text;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        text.assign(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    std::remove(path.c_str());
    rmdir(name);
    SummaryRecord back;
    SummaryError summaryError;
    ASSERT_EQ(SummaryParseRecord(text, back, summaryError), 0);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].second, "--demo \"my flight.txt\" --only swpm");  // the tab became a space

    SummaryProgram p;
    p.name = "swpm_demo";
    p.status = "ok";
    SummaryCompute(p);
    const std::string json = SummaryJson({p}, "full detail", back);
    EXPECT_EQ(json.rfind("{\n  \"run\": {\n    \"gl_renderer\": \"llvmpipe (LLVM 15.0.6, 256 bits)\",\n", 0), 0u)
        << json;
    EXPECT_NE(
        json.find("\"options\": \"--demo \\\"my flight.txt\\\" --only swpm\",\n    \"commit\": \"unknown\"\n  },"),
        std::string::npos)
        << json;
    EXPECT_EQ(SummaryRecordText(back).substr(0, 45), "gl_renderer: llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(SummaryJson({p}, "full detail").rfind("{\n  \"programs\"", 0), 0u);  // no record, no "run"

    EXPECT_EQ(SummaryParseRecord("a\tb\n\nno tab here\n", back, summaryError), 1);
    EXPECT_STREQ(summaryError.get(), "line 3: not \"key<TAB>value\"");
    EXPECT_EQ(SummaryParseRecord("\tvalue\n", back, summaryError), 1);
}

TEST(RunRecord, ProcessorBrandIsNamed) {
    const std::string brand = RunCpuBrand();
    EXPECT_FALSE(brand.empty());
    EXPECT_EQ(brand.find('\n'), std::string::npos);
}

}  // namespace
