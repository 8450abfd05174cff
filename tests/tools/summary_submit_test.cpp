// The submission figure in the summary: submit.txt as <program>_submit prints it, the
// speed-up of the batched path over the per-tank one (in the row, or from the per-tank row
// of the same program), the JSON member and the printed section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/summary/summary.h"
#include "tools/summary/summary_write.h"

namespace {

const char* const TANK =
    "submit fps 165.16 frames 9911 seconds 60.002 setup_morph 3.82 render_morph 29.00 setup_base 6.71 render_base "
    "44.97 update_tanks 3.39 swap_buffers 1.55 batched 0 renderer NOOP\n";
const char* const BATCHED =
    "submit fps 1850.85 frames 111053 seconds 60.000 setup_morph 33.30 render_morph 0.54 setup_base 6.55 "
    "render_base 0.27 update_tanks 39.93 swap_buffers 7.14 batched 1 renderer NOOP\r\n";

SummaryProgram Program(const std::string& name, const std::string& submit) {
    SummaryProgram p;
    p.name = name;
    p.status = "ok";
    ErrorText<256> error;
    EXPECT_EQ(SummaryParseSubmit(submit, p.submit, error), 0) << error.get();
    return p;
}

TEST(SummarySubmit, LinesAreReadInPhaseOrderAndTheSpeedupFound) {
    const SummaryProgram row = Program("swpm_demo", std::string(TANK) + BATCHED);
    ASSERT_EQ(row.submit.size(), 2u);
    EXPECT_FALSE(row.submit[0].batched);
    EXPECT_TRUE(row.submit[1].batched);
    EXPECT_DOUBLE_EQ(row.submit[1].fps, 1850.85);
    EXPECT_EQ(row.submit[1].renderer, "NOOP");
    // SUMMARY_PHASES order: SetupMorph, SetupBase, RenderMorph, RenderBase, UpdateTanks, SwapBuffers.
    const double expected[] = {33.30, 6.55, 0.54, 0.27, 39.93, 7.14};
    for (int i = 0; i < SUMMARY_SUBMIT_PHASES; ++i) EXPECT_DOUBLE_EQ(row.submit[1].shares[i], expected[i]) << i;

    const SummaryProgram batchedRow = Program("swpm_demo batched", BATCHED);
    const SummaryProgram lone = Program("dlod_demo batched", BATCHED);
    const std::vector<SummaryProgram> run = {row, batchedRow, lone};
    double s = 0;
    ASSERT_TRUE(SummarySubmitSpeedup(run, row, row.submit[1], &s));
    EXPECT_NEAR(s, 1850.85 / 165.16, 1e-12);
    ASSERT_TRUE(SummarySubmitSpeedup(run, batchedRow, batchedRow.submit[0], &s)) << "from the swpm_demo row";
    EXPECT_NEAR(s, 1850.85 / 165.16, 1e-12);
    EXPECT_FALSE(SummarySubmitSpeedup(run, lone, lone.submit[0], &s)) << "no dlod_demo row in this run";

    const std::string json = SummaryJson(run, "full detail");
    EXPECT_NE(json.find("{\"path\": \"batched\", \"fps\": 1850.85, \"frames\": 111053, \"seconds\": 60.00, "
                        "\"speedup\": 11.21, \"setup_morph_percent\": 33.3"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"speedup\": null"), std::string::npos) << json;
    const std::string table = SummaryTable(run, "full detail");
    EXPECT_NE(table.find("GALLIUM_NOOP=1"), std::string::npos) << table;
    EXPECT_NE(table.find("swpm_demo batched  batched     1850.8   11.21x"), std::string::npos) << table;
}

TEST(SummarySubmit, MalformedLinesNameTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"heading\nsubmit fps 1 frames 2 seconds 3\n", "submit.txt line 2: not a submission line"},
        {"submit fps nan frames 2 seconds 3 setup_morph 1 render_morph 1 setup_base 1 render_base 1 update_tanks 1 "
         "swap_buffers 1 batched 0 renderer X\n",
         "submit.txt line 1: not a submission line"},
        {"submit fps 1 frames 2 seconds 3 setup_morph 1 render_morph 1 setup_base 1 render_base 1 update_tanks 1 "
         "swap_buffers 1 batched 2 renderer X\n",
         "submit.txt line 1: not a submission line"},
        {"\nERROR: no batched draws: they need OpenGL 4.3\n",
         "submit.txt line 2: ERROR: no batched draws: they need OpenGL 4.3"},
    };
    for (const Case& c : cases) {
        std::vector<SummarySubmitLine> lines;
        ErrorText<256> error;
        EXPECT_EQ(SummaryParseSubmit(c.text, lines, error), 1) << c.text;
        EXPECT_STREQ(error.get(), c.error) << c.text;
        EXPECT_TRUE(lines.empty());
    }
}

}  // namespace
