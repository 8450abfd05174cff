// libFuzzer target: arbitrary bytes as the files the report page reads: summary.json (then
// the page and the comparison of the run with itself), results.csv and a demo's stretches.
// A run compared with itself differs in nothing, and a stretch never ends before it begins.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/report/report_compare.h"
#include "tools/report/report_page.h"
#include "tools/report/report_plot.h"
#include "tools/report/report_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    ReportRun run;
    run.dir = "/nonexistent";
    ReportError error;
    std::string problem;
    if (ReportParseResultsCsv(text, run.programs, &problem) == 0) {
        (void)ReportPlotScript(run, false, "x.svg");
        (void)ReportPlotScript(run, true, "x.svg");
    }
    run.demo = ReportParseDemo(text);
    for (const ReportStretch& s : run.demo.geomorphingOff)
        if (!(s.toSeconds > s.fromSeconds)) std::abort();

    ReportRun summary;
    summary.dir = "/nonexistent";
    if (ReportReadSummary(text, summary, error) == 0) {
        (void)ReportRunPage(summary, {}, "");
        const std::vector<ReportCompareRow> rows = ReportCompareFigures(summary, summary);
        for (const ReportCompareRow& r : rows)
            if (r.marked) std::abort();
        (void)ReportComparePage(summary, summary, rows, "/nonexistent", "");
        (void)ReportCompareText(summary, summary, rows);
    }
    return 0;
}
