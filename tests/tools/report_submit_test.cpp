// The report page's submission section, on summary.json members as lodsummary writes them.
#include <gtest/gtest.h>

#include <string>

#include "tools/report/report_submit.h"

namespace {

ReportProgram Program(const std::string& name, const char* summary) {
    ReportProgram p;
    p.name = name;
    p.summary = ReportJson::parse(summary);
    return p;
}

TEST(ReportSubmission, EveryRowsLinesWithWhatTheFigureStandsFor) {
    ReportRun run;
    run.programs.push_back(Program("swpm_demo", R"({"submission": [
        {"path": "per-tank", "fps": 165.16, "frames": 9911, "seconds": 60.0, "speedup": 1.0, "setup_morph_percent": 3.8},
        {"path": "batched", "fps": 1850.85, "frames": 111053, "seconds": 60.0, "speedup": 11.21,
         "setup_morph_percent": 33.3}]})"));
    run.programs.push_back(Program("full detail", R"({"submission": null})"));
    const std::string html = ReportSubmission(run);
    EXPECT_NE(html.find("id=\"submission-table\""), std::string::npos) << html;
    EXPECT_NE(html.find("1850.85"), std::string::npos) << html;
    EXPECT_NE(html.find("11.21"), std::string::npos) << html;
    EXPECT_NE(html.find("batched"), std::string::npos) << html;
    EXPECT_NE(html.find("GALLIUM_NOOP=1"), std::string::npos) << html;
    EXPECT_NE(html.find("draws for free"), std::string::npos) << html;

    ReportRun none;
    none.programs.push_back(Program("full detail", R"({"submission": null})"));
    const std::string empty = ReportSubmission(none);
    EXPECT_EQ(empty.find("submission-table"), std::string::npos) << empty;
    EXPECT_NE(empty.find("The submission figure"), std::string::npos) << empty;
}

}  // namespace
