#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/report/report_html.h"
#include "tools/report/report_page.h"

namespace {

std::string RelativeTo(const std::string& path, const std::string& base) {
    std::error_code ec;
    const std::filesystem::path rel = std::filesystem::relative(path, base, ec);
    return ec || rel.empty() ? std::filesystem::absolute(path, ec).generic_string() : rel.generic_string();
}

std::string Value(bool has, double v, int decimals, const std::string& text) {
    return text.empty() ? ReportCell(has, v, decimals) : "<span class=\"bad\">" + ReportEscape(text) + "</span>";
}

}  // namespace

std::string ReportComparePage(const ReportRun& a, const ReportRun& b, const std::vector<ReportCompareRow>& rows,
                              const std::string& outDir, const std::string& note) {
    std::string page = ReportPageStart("Run " + b.stamp + " against run " + a.stamp);
    if (!note.empty()) page += "<p class=\"bad\">Compared although " + ReportEscape(note) + ".</p>\n";
    ReportTable runs{{"", "run", "folder"}, {}};
    const ReportRun* both[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        const std::string rel = RelativeTo(both[i]->dir, outDir);
        std::error_code ec;
        const bool hasPage = std::filesystem::is_regular_file(both[i]->dir + "/report.html", ec);
        const std::string stamp = ReportEscape(both[i]->stamp);
        runs.rows.push_back({i ? "B" : "A",
                             hasPage ? "<a href=\"" + ReportHref(rel) + "/report.html\">" + stamp + "</a>" : stamp,
                             "<a href=\"" + ReportHref(rel) + "/\">" + ReportEscape(rel) + "</a>"});
    }
    page += ReportTableHtml(runs, "runs");
    std::string table =
        "<table id=\"compare\">\n<tr><th>program</th><th>figure</th><th>A</th><th>B</th><th>B/A</th>"
        "<th>spread (&plusmn;%)</th></tr>\n";
    bool unjudged = false;
    for (const ReportCompareRow& r : rows) {
        char ratio[32] = "-", spread[48] = "-";
        const bool open = r.timing && !r.hasSpread && r.hasRatio;
        unjudged = unjudged || open;
        if (r.hasRatio) std::snprintf(ratio, sizeof ratio, "%.3f%s", r.ratio, r.marked ? " *" : open ? " ?" : "");
        if (r.hasSpread) std::snprintf(spread, sizeof spread, "%.1f", 100 * (std::exp(r.spread) - 1));
        if (!r.timing && r.hasRatio) std::snprintf(spread, sizeof spread, "no spread");
        table += std::string(r.marked ? "<tr class=\"mark\">" : "<tr>") + "<td>" + ReportEscape(r.program) +
                 "</td><td>" + ReportEscape(r.figure) + "</td><td class=\"n\">" +
                 Value(r.hasA, r.a, r.decimals, r.textA) + "</td><td class=\"n\">" +
                 Value(r.hasB, r.b, r.decimals, r.textB) + "</td><td class=\"n\">" + ratio + "</td><td class=\"n\">" +
                 spread + "</td></tr>\n";
    }
    page += table + "</table>\n";
    page +=
        "<p>B/A is the ratio of the two runs' figures. Marked (*): the difference is larger than the two runs' "
        "spreads combined, each two standard errors from the noise of their per-second lines (for the image-error "
        "measure's FPS, of its per-frame times). The image error itself has no such spread and is never marked.";
    if (unjudged) page += " ?: a timing figure whose spread is not known (fewer than three lines), not judged.";
    return page + "</p>\n" + ReportPageEnd();
}
