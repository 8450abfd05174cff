#include "tools/report/report_page.h"

#include <cstdio>

#include "tools/report/report_fields.h"
#include "tools/report/report_html.h"
#include "tools/report/report_submit.h"

namespace {

using JsonRows = std::vector<std::pair<std::string, const ReportJson*>>;

// The worst frame's pictures that the image-error measure leaves in a row folder, in the order shown.
const char* const WORST_PICTURES[] = {"image_worst_lod.png", "image_worst_full.png", "image_worst_diff.png"};

bool IsPicture(const ReportFile& f) {
    const size_t dot = f.path.rfind('.');
    if (dot == std::string::npos || f.bytes == 0) return false;
    const std::string ext = f.path.substr(dot);
    return ext == ".png" || ext == ".svg" || ext == ".jpg" || ext == ".jpeg";
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Paths are relative to the run folder, so one without a slash lies directly in it.
bool IsTopLevel(const std::string& path) { return path.find('/') == std::string::npos; }

bool HasFile(const ReportRun& run, const std::string& path) {
    for (const ReportFile& f : run.files)
        if (f.path == path && f.bytes > 0) return true;
    return false;
}

std::string Percent(double share) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "&plusmn;%.1f", 100 * share);
    return buf;
}

const ReportJson* Record(const ReportRun& run) {
    const ReportJson* r = ReportMember(run.summary, "run");
    return r ? r : ReportMember(run.summary, "provenance");
}

std::string RecordText(const ReportRun& run, const char* key) {
    const ReportJson* r = Record(run);
    return r ? ReportString(*r, key) : std::string();
}

// "a, b and c"
std::string Listed(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

// A row that was to measure a level of detail and whose model has none; the baseline (every
// tank at its finest) is a single level by design.
bool SingleLevel(const ReportRun& run, const ReportProgram& p) {
    double levels = 0;
    return p.name != run.baseline && ReportNumber(p.summary, "model_levels", &levels) && levels == 1;
}

std::vector<std::string> ModelNotes(const ReportProgram& p) {
    std::vector<std::string> notes;
    const ReportJson* m = ReportMember(p.summary, "model_notes");
    if (m && m->is_array())
        for (const ReportJson& n : *m)
            if (n.is_string()) notes.push_back(n.get<std::string>());
    return notes;
}

std::string Problems(const ReportRun& run, const std::string& plotError) {
    if (run.problems.empty() && plotError.empty()) return "";
    std::string out = "<ul class=\"problems\">\n";
    for (const std::string& p : run.problems) out += "<li>" + ReportEscape(p) + "</li>\n";
    if (!plotError.empty()) out += "<li>plots: " + ReportEscape(plotError) + "</li>\n";
    return out + "</ul>\n";
}

// What ran and how it ended, in a sentence, then what a reader must know before the figures.
std::string Lead(const ReportRun& run) {
    std::vector<std::string> rows;
    for (const ReportProgram& p : run.programs) rows.push_back("<b>" + ReportEscape(p.name) + "</b>");
    std::string out = "<p class=\"lead\">" + Listed(rows) + (rows.size() == 1 ? " played " : " each played ");
    out +=
        run.demo.found ? "a flight of " + ReportCell(true, run.demo.endSeconds, 1) + " s" : std::string("the flight");
    const std::string renderer = RecordText(run, "gl_renderer"), processor = RecordText(run, "processor");
    const std::string commit = RecordText(run, "commit");
    if (!renderer.empty()) out += " on " + ReportEscape(renderer);
    if (!processor.empty()) out += (renderer.empty() ? " on " : ", ") + ReportEscape(processor);
    if (!commit.empty()) out += " (commit " + ReportEscape(commit.substr(0, 10)) + ")";
    const std::string status = RecordText(run, "status");
    if (status == "ok")
        out += "; the run ended ok.";
    else if (!status.empty())
        out += "; the run ended <span class=\"bad\">" + ReportEscape(status) + "</span>.";
    else
        out += ".";
    out += "</p>\n";
    for (const ReportProgram& p : run.programs) {
        const std::string s = ReportString(p.summary, "status");
        if (!s.empty() && s != "ok")
            out += "<div class=\"warn\"><b>" + ReportEscape(p.name) + "</b> did not end ok (" + ReportEscape(s) +
                   "): its figures are not those of a whole flight.</div>\n";
        if (!SingleLevel(run, p)) continue;
        out += "<div class=\"warn\"><b>" + ReportEscape(p.name) +
               "</b>: its model has a single level of detail, so this row draws every tank at full detail and its "
               "speed-up measures no level of detail.";
        const std::vector<std::string> notes = ModelNotes(p);
        if (!notes.empty()) {
            out += " The model preparation said:<ul>";
            for (const std::string& n : notes) out += "<li>" + ReportEscape(n) + "</li>";
            out += "</ul>";
        }
        out += "</div>\n";
    }
    return out;
}

std::string Contents() {
    return "<nav>On this page: <a href=\"#summary-table\">summary</a><a href=\"#plots\">over the flight</a>"
           "<a href=\"#image-error\">image error</a><a href=\"#popping\">popping</a><a href=\"#limit\">renderer&#39;s "
           "limit</a><a href=\"#submission\">submission</a><a href=\"#profile\">profile</a><a href=\"#what-ran\">what "
           "ran</a><a href=\"#file-list\">files</a>"
           "</nav>\n";
}

std::string SummaryTable(const ReportRun& run) {
    static const char* const KEYS[] = {"seconds", "frames", "fps_mean", "fps_median", "fps_p5", "mtps_mean"};
    std::string out = "<h2 id=\"summary-table\">Summary</h2>\n<table id=\"summary\">\n<tr>";
    const std::string base = run.baseline.empty() ? "the baseline" : ReportEscape(run.baseline);
    out += "<th rowspan=\"2\">program</th><th rowspan=\"2\">" +
           std::string(ReportFindField(REPORT_ROW, "status")->heading) + "</th>";
    std::string second;
    for (const char* key : KEYS) {
        const ReportField& f = *ReportFindField(REPORT_ROW, key);
        if (*f.group) {
            if (std::string(key) == "fps_mean")
                out += std::string("<th colspan=\"3\" class=\"group\">") + f.group + "</th>";
            second += std::string("<th>") + f.heading + "</th>";
        } else {
            out += std::string("<th rowspan=\"2\">") + f.heading + "</th>";
        }
    }
    out += "<th rowspan=\"2\">speed-up over " + base + " (&times;)</th>";
    out += "<th rowspan=\"2\">spread of the FPS mean (&plusmn;%)</th></tr>\n<tr>" + second + "</tr>\n";
    const ReportJson* speedups = ReportMember(run.summary, "speedup_over_baseline");
    for (const ReportProgram& p : run.programs) {
        const bool single = SingleLevel(run, p);
        out += single ? "<tr class=\"warn\">" : "<tr>";
        const std::string status =
            ReportFieldText(ReportMember(p.summary, "status"), *ReportFindField(REPORT_ROW, "status"));
        out += "<td>" + ReportEscape(p.name) + "</td><td" + (status == "ok" ? "" : " class=\"bad\"") + ">" + status +
               (single ? " (single level of detail)" : "") + "</td>";
        for (const char* key : KEYS)
            out += "<td class=\"n\">" +
                   ReportFieldText(ReportMember(p.summary, key), *ReportFindField(REPORT_ROW, key)) + "</td>";
        double speedup = 0;
        if (p.name == run.baseline)
            out += "<td>baseline</td>";
        else if (speedups && ReportNumber(*speedups, p.name.c_str(), &speedup))
            out += "<td class=\"n\">" + ReportCell(true, speedup, 3) + "</td>";
        else
            out += "<td class=\"n\">-</td>";
        const ReportSpread spread = ReportProgramSpread(p, false, REPORT_MEAN);
        out += "<td class=\"n\">" + (spread.known ? Percent(spread.relative) : std::string("-")) + "</td></tr>\n";
    }
    out +=
        "</table>\n<p>FPS mean is frames over seconds; median and 5th percentile are over the per-second lines; "
        "the lines before the flight (those that reach back into the intro) are left out.";
    if (!run.baseline.empty()) out += " Speed-up: mean FPS over that of " + base + ".";
    return out +
           " The spread is two standard errors of the mean, from the noise of the lines (their second "
           "differences): a difference between runs smaller than it is noise.</p>\n";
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
    // Reached only with a picture above, so the shading is not explained where none is shown.
    if (!run.demo.geomorphingOff.empty()) out += "<p>Shaded: geomorphing off.</p>\n";
    return out;
}

// The worst frame's pictures of one row, side by side, with what they show.
std::string WorstFrame(const ReportRun& run, const ReportProgram& p) {
    const ReportJson* e = ReportMember(p.summary, "image_error");
    double ms = 0, threshold = 0;
    const bool measured = e && e->is_object() && ReportFigureStatus(*e) == "ok";
    const bool hasSecond = measured && ReportNumber(*e, "worst_ms", &ms);
    const bool hasThreshold = measured && ReportNumber(*e, "threshold", &threshold);
    const std::string name = ReportEscape(p.name);
    std::string pictures;
    const std::string captions[3] = {
        p.name + " as it draws the frame", "the same frame with every tank at full detail",
        "red: pixels where a channel differs by more than " +
            (hasThreshold ? ReportCell(true, threshold, 0) + " of 255" : std::string("the threshold")) +
            "; elsewhere the full-detail picture at a quarter of its brightness"};
    for (int i = 0; i < 3; ++i) {
        const std::string path = p.folder + "/" + WORST_PICTURES[i];
        if (HasFile(run, path)) pictures += ReportThumbnail(path, captions[i]);
    }
    for (const ReportFile& f : run.files) {
        if (!StartsWith(f.path, p.folder + "/") || !IsPicture(f)) continue;
        const std::string file = f.path.substr(p.folder.size() + 1);
        bool worst = false;
        for (const char* w : WORST_PICTURES) worst = worst || file == w;
        if (!worst) pictures += ReportThumbnail(f.path, file);
    }
    if (pictures.empty()) return "";
    const std::string when = hasSecond ? ", " + ReportCell(true, ms / 1000, 1) + " s into the flight"
                                       : std::string(" (its second is not recorded)");
    return "<h3>" + name + ": the worst frame" + when + "</h3>\n<div class=\"pictures\">\n" + pictures + "</div>\n";
}

std::string ImageError(const ReportRun& run) {
    std::string out = "<h2 id=\"image-error\">Image error</h2>\n";
    JsonRows rows;
    for (const ReportProgram& p : run.programs)
        if (const ReportJson* e = ReportMember(p.summary, "image_error")) rows.push_back({p.name, e});
    const std::string table = ReportFieldTable(REPORT_IMAGE_ERROR, rows, "program", "image-error-table");
    if (table.empty()) return out + ReportNotMeasured("The image error against full detail");
    out += table +
           "<p>Each sampled frame of the flight against the same frame with every tank at full detail: PSNR, and the "
           "share of the window&#39;s pixels that differ. The measure&#39;s FPS is that of its own draws (replayed "
           "frames timed alone, the picture read back between them), not the frame rate of the flight above.</p>\n";
    for (const ReportProgram& p : run.programs)
        if (!p.folder.empty()) out += WorstFrame(run, p);
    if (HasFile(run, "fps_error.png"))
        out +=
            ReportPicture("fps_error.png", "Frame rate of the measure's draws against the share of differing pixels");
    return out;
}

std::string Popping(const ReportRun& run) {
    std::string out = "<h2 id=\"popping\">Popping</h2>\n";
    JsonRows rows;
    for (const ReportProgram& p : run.programs) {
        const ReportJson* popping = ReportMember(p.summary, "popping");
        if (popping && popping->is_array())
            for (const ReportJson& r : *popping) rows.push_back({p.name, &r});
        else if (popping && popping->is_object())
            rows.push_back({p.name, popping});  // one status for the whole figure
    }
    const std::string table = ReportFieldTable(REPORT_POPPING, rows, "program", "popping-table");
    out += table.empty() ? ReportNotMeasured("The popping figure")
                         : table +
                               "<p>Shares of the window, in %, whose colour changes by more than 8 of 255 in a "
                               "channel from one sampled frame to the next: by level switching alone (the camera "
                               "and the tanks held still), by any change, and as shown, with the tanks whose level "
                               "of detail drops where they reach the near plane.</p>\n";
    bool plot = false;
    for (const ReportFile& f : run.files) {
        if (!IsTopLevel(f.path) || !StartsWith(f.path, "popping") || !IsPicture(f)) continue;
        out += ReportPicture(f.path, "Popping per sampled frame");
        plot = true;
    }
    return plot || table.empty() ? out : out + ReportNotMeasured("The per-frame popping plot");
}

std::string Limit(const ReportRun& run) {
    std::string out = "<h2 id=\"limit\">Share of the renderer&#39;s limit</h2>\n";
    JsonRows shares, points;
    for (const ReportProgram& p : run.programs) {
        const ReportJson* limit = ReportMember(p.summary, "limit");
        if (!limit || !limit->is_object()) continue;
        shares.push_back({p.name, limit});
        const ReportJson* pts = ReportMember(*limit, "points");
        if (ReportFigureStatus(*limit) == "ok" && pts && pts->is_array())
            for (const ReportJson& pt : *pts) points.push_back({p.name, &pt});
    }
    const std::string table = ReportFieldTable(REPORT_LIMIT, shares, "program", "limit-table");
    if (table.empty()) return out + ReportNotMeasured("The renderer's limit");
    out += table +
           "<p>The program&#39;s triangles per second over those of the reference, its triangles drawn in one "
           "call, held still, at points of the flight (1 is the renderer&#39;s limit; the columns name what each "
           "reference draws):</p>\n";
    return out + ReportFieldTable(REPORT_LIMIT_POINT, points, "program", "limit-points");
}

std::string Profile(const ReportRun& run) {
    std::string out = "<h2 id=\"profile\">Profile</h2>\n";
    std::vector<ReportJson> merged;
    JsonRows rows;
    merged.reserve(run.programs.size());
    for (const ReportProgram& p : run.programs) {
        const ReportJson* prof = ReportMember(p.summary, "profile");
        if (!prof || !prof->is_object()) continue;
        ReportJson m = ReportJson::object();
        for (auto it = prof->begin(); it != prof->end(); ++it)
            if (it.key() != "shares_percent") m[it.key()] = *it;
        if (const ReportJson* sh = ReportMember(*prof, "shares_percent"); sh && sh->is_object())
            for (auto it = sh->begin(); it != sh->end(); ++it) m[it.key()] = *it;
        merged.push_back(std::move(m));
        rows.push_back({p.name, &merged.back()});
    }
    const std::string table = ReportFieldTable(REPORT_PROFILE, rows, "program", "profile-table");
    return out + (table.empty() ? ReportNotMeasured("The profile report") : table);
}

std::string WhatRan(const ReportRun& run) {
    std::string out = "<h2 id=\"what-ran\">What ran</h2>\n";
    ReportTable rows{{"row", "folder", "how it ended", "results lines", "levels of detail of the model"}, {}};
    for (const ReportProgram& p : run.programs) {
        const std::string status = ReportString(p.summary, "status");
        const std::string folder =
            p.folder.empty() ? "-" : "<a href=\"" + ReportHref(p.folder) + "/\">" + ReportEscape(p.folder) + "</a>";
        double levels = 0;
        rows.rows.push_back({ReportEscape(p.name), folder,
                             status == "ok" ? "ok" : "<span class=\"bad\">" + ReportEscape(status) + "</span>",
                             std::to_string(p.lines.size()),
                             ReportNumber(p.summary, "model_levels", &levels) ? ReportCell(true, levels, 0) : "-"});
    }
    out += ReportTableHtml(rows, "rows");
    for (const ReportProgram& p : run.programs) {
        const std::vector<std::string> notes = ModelNotes(p);
        if (notes.empty() || SingleLevel(run, p)) continue;
        out += "<p>" + ReportEscape(p.name) + ", the model preparation said:</p><ul>";
        for (const std::string& n : notes) out += "<li>" + ReportEscape(n) + "</li>";
        out += "</ul>\n";
    }
    if (!run.demo.found) {
        out += ReportNotMeasured("The flight (no demo.txt in a row folder)");
    } else {
        std::string flight = "<p>The flight: " + ReportCell(true, run.demo.endSeconds, 1) + " s after the intro";
        for (const ReportStretch& s : run.demo.geomorphingOff)
            flight += "; geomorphing off from " + ReportCell(true, s.fromSeconds, 1) + " s to " +
                      ReportCell(true, s.toSeconds, 1) + " s";
        out += flight + ".</p>\n";
    }
    ReportPairs provenance;
    if (const ReportJson* p = Record(run)) ReportFlatten(*p, "", provenance);
    if (provenance.empty())
        return out + ReportNotMeasured(
                         "Provenance (model and demo with their hashes, renderer, processor, commit, options, date)");
    ReportTable t{{"what", "value"}, {}};
    for (const auto& kv : provenance) t.rows.push_back({ReportEscape(kv.first), ReportEscape(kv.second)});
    return out + ReportTableHtml(t, "provenance");
}

std::string OtherPictures(const ReportRun& run, const std::vector<ReportPlot>& plots) {
    std::string out;
    for (const ReportFile& f : run.files) {
        if (!IsTopLevel(f.path) || !IsPicture(f) || StartsWith(f.path, "popping") || f.path == "fps_error.png")
            continue;
        bool own = false;
        for (const ReportPlot& p : plots) own = own || p.file == f.path;
        if (!own) out += ReportThumbnail(f.path, f.path == "results.png" ? "results.png: the runner's plot" : f.path);
    }
    return out.empty() ? "" : "<h2 id=\"pictures\">Other pictures of the run</h2>\n" + out;
}

std::string Size(unsigned long long bytes) {
    char buf[48];
    if (bytes < 10000)
        std::snprintf(buf, sizeof buf, "%llu bytes", bytes);
    else if (bytes < 10000000)
        std::snprintf(buf, sizeof buf, "%llu kB", (bytes + 500) / 1000);
    else
        std::snprintf(buf, sizeof buf, "%llu MB", (bytes + 500000) / 1000000);
    return buf;
}

// Every file of the run but the page itself; empty files (logs that stayed empty) are counted, not listed.
std::string Files(const ReportRun& run) {
    std::string list;
    int empty = 0;
    for (const ReportFile& f : run.files) {
        if (f.path == "report.html") continue;
        if (f.bytes == 0) {
            ++empty;
            continue;
        }
        list +=
            "<li><a href=\"" + ReportHref(f.path) + "\">" + ReportEscape(f.path) + "</a> " + Size(f.bytes) + "</li>\n";
    }
    std::string out =
        "<h2 id=\"file-list\">Files of the run</h2>\n<ul id=\"files\" class=\"files\">\n" + list + "</ul>\n";
    if (empty)
        out += "<p>" + std::to_string(empty) + (empty == 1 ? " empty file" : " empty files") + " not listed.</p>\n";
    return out;
}

}  // namespace

std::string ReportRunPage(const ReportRun& run, const std::vector<ReportPlot>& plots, const std::string& plotError) {
    std::string page = ReportPageStart("Benchmark run " + run.stamp);
    page += Problems(run, plotError) + Lead(run) + Contents();
    page += SummaryTable(run) + Plots(run, plots) + ImageError(run) + Popping(run) + Limit(run) +
            ReportSubmission(run) + Profile(run);
    page += WhatRan(run) + OtherPictures(run, plots) + Files(run);
    return page + ReportPageEnd();
}
