#include "tools/report/report_submit.h"

#include <utility>
#include <vector>

#include "tools/report/report_fields.h"
#include "tools/report/report_html.h"

std::string ReportSubmission(const ReportRun& run) {
    std::string out = "<h2 id=\"submission\">Submission: the frame when drawing is free</h2>\n";
    std::vector<std::pair<std::string, const ReportJson*>> rows;
    for (const ReportProgram& p : run.programs) {
        const ReportJson* lines = ReportMember(p.summary, "submission");
        if (lines && lines->is_array())
            for (const ReportJson& l : *lines) rows.push_back({p.name, &l});
    }
    const std::string table = ReportFieldTable(REPORT_SUBMISSION, rows, "program", "submission-table");
    if (table.empty()) return out + ReportNotMeasured("The submission figure");
    return out + table +
           "<p>Each row's flight played under Mesa&#39;s no-op driver (GALLIUM_NOOP=1): every GL call is made, "
           "nothing is drawn. What is left is the processor&#39;s work of a frame: the level-of-detail bookkeeping, "
           "the tank update and the submission of the draws, the frame on a graphics card that draws for free. "
           "It is no frame rate of any real card, whose driver costs differ from Mesa&#39;s and which does not draw "
           "for free, and it says nothing about the picture. The speed-up is over the per-tank path of the same "
           "program; the shares are the profile&#39;s, in percent of those frames' time.</p>\n";
}
