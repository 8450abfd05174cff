#include "tools/report/report_page.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/report/report_html.h"
#include "tools/report/report_submit.h"

namespace {

using JsonRows = std::vector<std::pair<std::string, const ReportJson*>>;

bool IsPicture(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = path.substr(dot);
    return ext == ".png" || ext == ".svg" || ext == ".jpg" || ext == ".jpeg";
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool IsTopLevel(const std::string& path) { return path.find('/') == std::string::npos; }

std::string Percent(double share) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "&plusmn;%.1f %%", 100 * share);
    return buf;
}

std::string Problems(const ReportRun& run, const std::string& plotError) {
    if (run.problems.empty() && plotError.empty()) return "";
    std::string out = "<ul class=\"problems\">\n";
    for (const std::string& p : run.problems) out += "<li>" + ReportEscape(p) + "</li>\n";
    if (!plotError.empty()) out += "<li>plots: " + ReportEscape(plotError) + "</li>\n";
    return out + "</ul>\n";
}

std::string WhatRan(const ReportRun& run) {
    std::string out = "<h2 id=\"what-ran\">What ran</h2>\n";
    ReportPairs provenance;
    if (const ReportJson* p = ReportMember(run.summary, "run") ? ReportMember(run.summary, "run")
                                                               : ReportMember(run.summary, "provenance"))
        ReportFlatten(*p, "", provenance);
    if (provenance.empty()) {
        out += ReportNotMeasured(
            "Provenance (model and demo with their hashes, renderer, processor, commit, options, "
            "date)");
    } else {
        ReportTable t{{"what", "value"}, {}};
        for (const auto& kv : provenance) t.rows.push_back({ReportEscape(kv.first), ReportEscape(kv.second)});
        out += ReportTableHtml(t, "provenance");
    }
    ReportTable rows{{"row", "folder", "how it ended", "results lines"}, {}};
    for (const ReportProgram& p : run.programs) {
        const std::string status = ReportString(p.summary, "status");
        const std::string folder =
            p.folder.empty() ? "-" : "<a href=\"" + ReportHref(p.folder) + "/\">" + ReportEscape(p.folder) + "</a>";
        rows.rows.push_back({ReportEscape(p.name), folder,
                             status == "ok" ? "ok" : "<span class=\"bad\">" + ReportEscape(status) + "</span>",
                             std::to_string(p.lines.size())});
    }
    out += ReportTableHtml(rows, "rows");
    if (!run.demo.found) return out + ReportNotMeasured("The flight (no demo.txt in a row folder)");
    std::string flight = "<p>The flight: " + ReportCell(true, run.demo.endSeconds, 1) + " s after the intro";
    for (const ReportStretch& s : run.demo.geomorphingOff)
        flight += "; geomorphing off from " + ReportCell(true, s.fromSeconds, 1) + " s to " +
                  ReportCell(true, s.toSeconds, 1) + " s";
    return out + flight + ".</p>\n";
}

std::string SummaryTable(const ReportRun& run) {
    std::string out = "<h2 id=\"summary-table\">Summary</h2>\n";
    ReportTable t{{"program", "status", "seconds", "frames", "FPS mean", "median", "5th pct", "MTPS", "speed-up",
                   "spread of the FPS mean"},
                  {}};
    const ReportJson* speedups = ReportMember(run.summary, "speedup_over_baseline");
    for (const ReportProgram& p : run.programs) {
        const ReportJson& s = p.summary;
        double v[6] = {};
        const char* keys[6] = {"seconds", "frames", "fps_mean", "fps_median", "fps_p5", "mtps_mean"};
        const int decimals[6] = {1, 0, 2, 2, 2, 2};
        std::vector<std::string> row{ReportEscape(p.name), ReportEscape(ReportString(s, "status"))};
        for (int i = 0; i < 6; ++i) {
            const bool has = ReportNumber(s, keys[i], &v[i]);
            row.push_back(ReportCell(has, v[i], decimals[i]));
        }
        double speedup = 0;
        if (p.name == run.baseline)
            row.push_back("baseline");
        else if (speedups && ReportNumber(*speedups, p.name.c_str(), &speedup))
            row.push_back(ReportCell(true, speedup, 2) + "x");
        else
            row.push_back("-");
        const ReportSpread spread = ReportProgramSpread(p, false, REPORT_MEAN);
        row.push_back(spread.known ? Percent(spread.relative) : "-");
        t.rows.push_back(std::move(row));
    }
    out += ReportTableHtml(t, "summary");
    out +=
        "<p>FPS mean is frames over seconds; median and 5th percentile are over the per-second lines; the first "
        "line of each program is left out. The spread is two standard errors of the mean, from the noise of the lines "
        "(their second differences).";
    if (!run.baseline.empty())
        out += " Speed-up: mean FPS over that of &quot;" + ReportEscape(run.baseline) + "&quot;.";
    return out + "</p>\n";
}

std::string Plots(const ReportRun& run, const std::vector<ReportPlot>& plots) {
    std::string out = "<h2 id=\"plots\">Over the flight</h2>\n";
    bool any = false;
    for (const ReportPlot& p : plots) {
        if (!p.made) continue;
        out += ReportPicture(p.file, p.title);
        any = true;
    }
    if (!any)
        return out + ReportNotMeasured(run.hasResultsCsv ? "Plots (no results line past the first)"
                                                         : "Plots (no results.csv)");
    if (!run.demo.geomorphingOff.empty()) out += "<p>Shaded: geomorphing off.</p>\n";
    return out;
}

std::string Profile(const ReportRun& run) {
    std::string out = "<h2 id=\"profile\">Profile, share of the frame time in %</h2>\n";
    std::vector<ReportJson> merged;
    JsonRows rows;
    merged.reserve(run.programs.size());
    for (const ReportProgram& p : run.programs) {
        const ReportJson* prof = ReportMember(p.summary, "profile");
        if (!prof || !prof->is_object()) continue;
        ReportJson m = ReportJson::object();
        if (const ReportJson* c = ReportMember(*prof, "cpu")) m["processor"] = *c;
        if (const ReportJson* c = ReportMember(*prof, "mhz")) m["MHz"] = *c;
        if (const ReportJson* c = ReportMember(*prof, "execution_seconds")) m["frame time s"] = *c;
        if (const ReportJson* sh = ReportMember(*prof, "shares_percent"); sh && sh->is_object())
            for (auto it = sh->begin(); it != sh->end(); ++it) m[it.key()] = *it;
        merged.push_back(std::move(m));
        rows.push_back({p.name, &merged.back()});
    }
    const std::string table = ReportJsonTable(rows, "program", "profile-table");
    return out + (table.empty() ? ReportNotMeasured("The profile report") : table);
}

std::string Limit(const ReportRun& run) {
    std::string out = "<h2 id=\"limit\">Share of the renderer's limit</h2>\n";
    JsonRows shares, points;
    for (const ReportProgram& p : run.programs) {
        const ReportJson* limit = ReportMember(p.summary, "limit");
        if (!limit || !limit->is_object()) continue;
        shares.push_back({p.name, limit});
        if (const ReportJson* pts = ReportMember(*limit, "points"); pts && pts->is_array())
            for (const ReportJson& pt : *pts) points.push_back({p.name, &pt});
    }
    const std::string table = ReportJsonTable(shares, "program", "limit-table");
    if (table.empty()) return out + ReportNotMeasured("The renderer's limit");
    out += table +
           "<p>The program's MTPS over that of the same picture (lit, grid and text), its triangles drawn in one "
           "call, held still, at points of the flight:</p>\n";
    return out + ReportJsonTable(points, "program", "limit-points");
}

std::string Popping(const ReportRun& run) {
    std::string out = "<h2 id=\"popping\">Popping</h2>\n";
    JsonRows rows;
    for (const ReportProgram& p : run.programs) {
        const ReportJson* popping = ReportMember(p.summary, "popping");
        if (popping && popping->is_array())
            for (const ReportJson& r : *popping) rows.push_back({p.name, &r});
    }
    const std::string table = ReportJsonTable(rows, "program", "popping-table");
    out += table.empty() ? ReportNotMeasured("The popping figure")
                         : table +
                               "<p>Shares of the window whose colour level switching alone changes per sampled "
                               "frame (0 to 1).</p>\n";
    bool plot = false;
    for (const ReportFile& f : run.files) {
        if (!IsTopLevel(f.path) || !StartsWith(f.path, "popping") || !IsPicture(f.path)) continue;
        out += ReportPicture(f.path, "Popping per sampled frame (" + f.path + ")");
        plot = true;
    }
    return plot ? out : out + ReportNotMeasured("The per-frame popping plot");
}

std::string ImageError(const ReportRun& run) {
    std::string out = "<h2 id=\"image-error\">Image error</h2>\n";
    JsonRows rows;
    for (const ReportProgram& p : run.programs)
        if (const ReportJson* e = ReportMember(p.summary, "image_error")) rows.push_back({p.name, e});
    const std::string table = ReportJsonTable(rows, "program", "image-error-table");
    out += table.empty() ? ReportNotMeasured("The image error against full detail") : table;
    for (const ReportProgram& p : run.programs) {
        if (p.folder.empty()) continue;
        std::string pictures;
        for (const ReportFile& f : run.files)
            if (StartsWith(f.path, p.folder + "/") && IsPicture(f.path))
                pictures += ReportPicture(f.path, f.path.substr(p.folder.size() + 1));
        if (!pictures.empty()) out += "<h3>" + ReportEscape(p.name) + "</h3>\n" + pictures;
    }
    return out;
}

std::string OtherPictures(const ReportRun& run, const std::vector<ReportPlot>& plots) {
    std::string out;
    for (const ReportFile& f : run.files) {
        if (!IsTopLevel(f.path) || !IsPicture(f.path) || StartsWith(f.path, "popping")) continue;
        bool own = false;
        for (const ReportPlot& p : plots) own = own || p.file == f.path;
        if (!own) out += ReportPicture(f.path, f.path);
    }
    return out.empty() ? "" : "<h2 id=\"pictures\">Other pictures of the run</h2>\n" + out;
}

std::string Files(const ReportRun& run) {
    ReportTable t{{"file", "bytes"}, {}};
    for (const ReportFile& f : run.files)
        t.rows.push_back(
            {"<a href=\"" + ReportHref(f.path) + "\">" + ReportEscape(f.path) + "</a>", std::to_string(f.bytes)});
    return "<h2 id=\"files\">Files of the run</h2>\n" + ReportTableHtml(t, "files");
}

std::string RelativeTo(const std::string& path, const std::string& base) {
    std::error_code ec;
    const std::filesystem::path rel = std::filesystem::relative(path, base, ec);
    return ec || rel.empty() ? std::filesystem::absolute(path, ec).generic_string() : rel.generic_string();
}

}  // namespace

std::string ReportRunPage(const ReportRun& run, const std::vector<ReportPlot>& plots, const std::string& plotError) {
    std::string page = ReportPageStart("Benchmark run " + run.stamp);
    page += Problems(run, plotError);
    page += WhatRan(run) + SummaryTable(run) + Plots(run, plots) + Profile(run) + Limit(run) + ReportSubmission(run) +
            Popping(run);
    page += ImageError(run) + OtherPictures(run, plots) + Files(run);
    return page + ReportPageEnd();
}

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
        "<th>spread</th></tr>\n";
    for (const ReportCompareRow& r : rows) {
        char ratio[32] = "-", spread[48] = "-";
        if (r.hasRatio) std::snprintf(ratio, sizeof ratio, "%.3f", r.ratio);
        if (r.hasSpread) std::snprintf(spread, sizeof spread, "&plusmn;%.1f %%", 100 * (std::exp(r.spread) - 1));
        const int decimals = r.figure.rfind("image error", 0) == 0 ? 4 : 3;
        table += std::string(r.marked ? "<tr class=\"mark\">" : "<tr>") + "<td>" + ReportEscape(r.program) +
                 "</td><td>" + ReportEscape(r.figure) + "</td><td class=\"n\">" + ReportCell(r.hasA, r.a, decimals) +
                 "</td><td class=\"n\">" + ReportCell(r.hasB, r.b, decimals) + "</td><td class=\"n\">" + ratio +
                 (r.marked ? " *" : "") + "</td><td class=\"n\">" + spread + "</td></tr>\n";
    }
    page += table + "</table>\n";
    page +=
        "<p>B/A is the ratio of the two runs' figures. Marked (*): the difference is larger than the two runs' "
        "spreads combined, each two standard errors from the noise of their per-second lines. Image "
        "error has no such spread and is never marked.</p>\n";
    return page + ReportPageEnd();
}
