#include "tools/summary/summary_write.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a fixed buffer, so one call adds at most 511 characters. Longer pieces have to be
// split over several calls, as the JSON objects below are.
void Append(std::string& out, const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what it stored: for 600 it
    // stored 511, and only those are appended. A negative result, a format error, appends nothing.
    if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

// Quotes a field only when a comma, a quote or a line break would upset the row. Quotes inside are
// doubled, so a"b becomes "a""b".
std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    // The unsigned type matters: where char is signed, a byte from 0x80 up would be negative, pass
    // the test against 0x20 and come out as an escape. This way UTF-8 text is copied unchanged.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char u[8];
                std::snprintf(u, sizeof u, "\\u%04x", c);
                out += u;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string JsonNumber(bool has, double v, int decimals) {
    // JSON has no way to write infinity or NaN, so these become null as well. A PSNR of +infinity
    // is therefore null in the JSON, while the table shows "inf".
    if (!has || !std::isfinite(v)) return "null";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The table's counterpart of JsonNumber. It returns text rather than a number so that a missing
// value can share a right-aligned %s column with the others.
std::string Cell(bool has, double v, int decimals) {
    if (!has || !std::isfinite(v)) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A figure as summary.json holds it (rounded to `stored` decimals), shown with `decimals`:
// the table and the page round the one value the same way.
std::string StoredCell(bool has, double v, int stored, int decimals) {
    if (!has || !std::isfinite(v)) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", stored, v);
    return Cell(true, std::strtod(buf, nullptr), decimals);
}

// The result points into `s` and holds only as long as that vector is unchanged. A null result
// means the program has no ratio, as is the case for the baseline itself.
const SummarySpeedup* FindSpeedup(const std::vector<SummarySpeedup>& s, const std::string& name) {
    for (const SummarySpeedup& e : s)
        if (e.first == name) return &e;
    return nullptr;
}

// "limit" (null when not measured) and "popping" (empty when not measured).
void AppendFiguresJson(std::string& out, const SummaryProgram& p) {
    SummaryLimitFigures lf;
    if (SummaryLimitShare(p.limit, &lf)) {
        Append(out, "      \"limit\": {\"share_mean\": %s, \"share_min\": %s, \"share_max\": %s, ",
               JsonNumber(true, lf.mean, 3).c_str(), JsonNumber(true, lf.min, 3).c_str(),
               JsonNumber(true, lf.max, 3).c_str());
        Append(out, "\"round_share_min\": %s, \"round_share_max\": %s, \"points\": [",
               JsonNumber(true, lf.roundMin, 3).c_str(), JsonNumber(true, lf.roundMax, 3).c_str());
        for (size_t i = 0; i < p.limit.size(); ++i) {
            const SummaryLimitPoint& l = p.limit[i];
            Append(out, "%s\n        {\"time_ms\": %s, \"triangles\": %s, \"program_mtps\": %s, ", i ? "," : "",
                   JsonNumber(true, l.timeMs, 0).c_str(), JsonNumber(true, l.triangles, 0).c_str(),
                   JsonNumber(true, l.programMtps, 2).c_str());
            Append(out, "\"same_picture_mtps\": %s, \"unlit_mtps\": %s, \"share\": %s, ",
                   JsonNumber(true, l.sameMtps, 2).c_str(), JsonNumber(true, l.unlitMtps, 2).c_str(),
                   JsonNumber(true, l.share, 3).c_str());
            Append(out, "\"share_min\": %s, \"share_max\": %s, \"frame_ms\": %s}",
                   JsonNumber(true, l.shareMin, 3).c_str(), JsonNumber(true, l.shareMax, 3).c_str(),
                   JsonNumber(true, l.frameMs, 1).c_str());
        }
        out += "]},\n";
    } else if (!p.limitStatus.empty()) {
        Append(out, "      \"limit\": {\"status\": %s},\n", JsonString(p.limitStatus).c_str());
    } else {
        out += "      \"limit\": null,\n";
    }
    if (!p.poppingStatus.empty()) Append(out, "      \"popping_status\": %s,\n", JsonString(p.poppingStatus).c_str());
    out += "      \"popping\": [";
    for (size_t i = 0; i < p.popping.size(); ++i) {
        const SummaryPopping& r = p.popping[i];
        Append(out, "%s\n        {\"geomorphing\": %s, \"frames\": %d, \"popped_mean\": %s, ", i ? "," : "",
               r.geomorphing ? "true" : "false", r.frames, JsonNumber(true, r.mean, 6).c_str());
        Append(out, "\"popped_p99\": %s, \"popped_max\": %s, \"max_at_ms\": %s, ", JsonNumber(true, r.p99, 6).c_str(),
               JsonNumber(true, r.max, 6).c_str(), JsonNumber(true, r.maxAtMs, 0).c_str());
        Append(out, "\"changed_mean\": %s, \"changed_max\": %s, ", JsonNumber(true, r.changedMean, 6).c_str(),
               JsonNumber(true, r.changedMax, 6).c_str());
        Append(out, "\"shown_mean\": %s, \"shown_p99\": %s, \"shown_max\": %s, \"shown_max_at_ms\": %s}",
               JsonNumber(true, r.shownMean, 6).c_str(), JsonNumber(true, r.shownP99, 6).c_str(),
               JsonNumber(true, r.shownMax, 6).c_str(), JsonNumber(true, r.shownMaxAtMs, 0).c_str());
    }
    out += "],\n";
    if (p.hasImage) {
        const SummaryImage& e = p.image;
        Append(out, "      \"image_error\": {\"frames\": %d, \"psnr_mean\": %s, \"psnr_p5\": %s, ", e.frames,
               JsonNumber(true, e.psnrMean, 2).c_str(), JsonNumber(true, e.psnrP5, 2).c_str());
        Append(out, "\"differing_p95\": %s, \"differing_p99\": %s, \"differing_max\": %s, ",
               JsonNumber(true, e.differingP95, 4).c_str(), JsonNumber(true, e.differingP99, 4).c_str(),
               JsonNumber(true, e.differingMax, 4).c_str());
        Append(out, "\"worst_ms\": %s, \"fps\": %s, \"threshold\": %d},\n", JsonNumber(true, e.worstMs, 0).c_str(),
               JsonNumber(true, e.fps, 3).c_str(), e.threshold);
    } else if (!p.imageStatus.empty()) {
        Append(out, "      \"image_error\": {\"status\": %s},\n", JsonString(p.imageStatus).c_str());
    } else {
        out += "      \"image_error\": null,\n";
    }
    if (!p.figuresError.empty()) Append(out, "      \"figures_error\": %s,\n", JsonString(p.figuresError).c_str());
}

// "inf" for identical pictures, else two decimals.
std::string Psnr(double v) {
    // isinf is true for both signs, but the image parser lets only +infinity through.
    if (std::isinf(v)) return "inf";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

void AppendImageTable(std::string& out, const std::vector<SummaryProgram>& programs) {
    bool any = false;
    for (const SummaryProgram& p : programs) any = any || p.hasImage;
    if (!any) return;
    Append(out,
           "\nimage error against every tank at full detail (PSNR in dB; PSNR all: of the mean squared error over all the frames; differing: share of pixels where a "
           "channel differs by more than the threshold, %%; meas. FPS: of the measure's own draws, not the "
           "flight's):\n");
    Append(out, "%-12s %7s %9s %9s %9s %9s %9s %8s %9s\n", "program", "frames", "PSNR all", "PSNR p5", "diff 95th",
           "diff 99th", "diff max", "worst s", "meas. FPS");
    for (const SummaryProgram& p : programs) {
        if (!p.hasImage) continue;
        const SummaryImage& e = p.image;
        Append(out, "%-12s %7d %9s %9s %9.4f %9.4f %9.4f %8.1f %9.2f\n", p.name.c_str(), e.frames,
               Psnr(e.psnrMean).c_str(), Psnr(e.psnrP5).c_str(), e.differingP95, e.differingP99, e.differingMax,
               e.worstMs / 1000, e.fps);
    }
}

// The sections of the table for the limit and the popping figure, when any program has them.
void AppendFiguresTable(std::string& out, const std::vector<SummaryProgram>& programs) {
    bool anyLimit = false, anyPopping = false;
    for (const SummaryProgram& p : programs) {
        anyLimit = anyLimit || !p.limit.empty();
        anyPopping = anyPopping || !p.popping.empty();
    }
    if (anyLimit) {
        Append(out,
               "\nshare of the renderer's limit (MTPS over that of the same picture, lit, with grid and text, "
               "its triangles in one draw, held still):\n");
        Append(out, "%-12s %7s %7s %7s %7s %14s\n", "program", "points", "mean", "min", "max", "rounds min-max");
        for (const SummaryProgram& p : programs) {
            SummaryLimitFigures lf;
            if (!SummaryLimitShare(p.limit, &lf)) continue;
            Append(out, "%-12s %7zu %7.3f %7.3f %7.3f %8.3f-%.3f\n", p.name.c_str(), p.limit.size(), lf.mean, lf.min,
                   lf.max, lf.roundMin, lf.roundMax);
        }
    }
    AppendImageTable(out, programs);
    if (anyPopping) {
        Append(out,
               "\npopping (share of the window that level switching alone changes per frame by more than 8 of "
               "255 in a channel, %%; any: every change; shown: with the tanks whose level of detail drops at "
               "the near plane):\n");
        Append(out, "%-12s %11s %7s %9s %9s %9s %8s %9s %10s %9s\n", "program", "geomorphing", "frames", "mean",
               "99th pct", "max", "max at s", "any mean", "shown mean", "shown max");
        for (const SummaryProgram& p : programs)
            for (const SummaryPopping& r : p.popping)
                Append(out, "%-12s %11s %7d %9.3f %9.3f %9.3f %8.1f %9.3f %10.3f %9.3f\n", p.name.c_str(),
                       r.geomorphing ? "on" : "off", r.frames, 100 * r.mean, 100 * r.p99, 100 * r.max, r.maxAtMs / 1000,
                       100 * r.changedMean, 100 * r.shownMean, 100 * r.shownMax);
    }
}

void AppendProgramJson(std::string& out, const std::vector<SummaryProgram>& programs, const SummaryProgram& p) {
    const SummaryFigures& f = p.figures;
    const bool h = f.hasFigures;
    Append(out, "    {\n      \"program\": %s,\n      \"status\": %s,\n", JsonString(p.name).c_str(),
           JsonString(p.status).c_str());
    if (!p.resultsError.empty()) Append(out, "      \"results_error\": %s,\n", JsonString(p.resultsError).c_str());
    Append(out, "      \"results_lines\": %zu,\n      \"lines_used\": %d,\n", p.lines.size(), f.linesUsed);
    Append(out, "      \"seconds\": %s,\n      \"frames\": %s,\n", JsonNumber(h, f.seconds, 2).c_str(),
           JsonNumber(h, f.frames, 0).c_str());
    Append(out, "      \"fps_mean\": %s,\n      \"fps_median\": %s,\n      \"fps_p5\": %s,\n",
           JsonNumber(h, f.fpsMean, 3).c_str(), JsonNumber(h, f.fpsMedian, 3).c_str(),
           JsonNumber(h, f.fpsP5, 3).c_str());
    Append(out, "      \"mtps_mean\": %s,\n", JsonNumber(h, f.mtpsMean, 3).c_str());
    Append(out, "      \"lines_before_flight\": %d,\n", std::max(1, p.linesBeforeFlight));
    if (p.modelLevels >= 0) {
        Append(out, "      \"model_levels\": %d,\n", p.modelLevels);
    } else {
        out += "      \"model_levels\": null,\n";
    }
    out += "      \"model_notes\": [";
    for (size_t i = 0; i < p.modelNotes.size(); ++i) out += (i ? ", " : "") + JsonString(p.modelNotes[i]);
    out += "],\n";
    AppendFiguresJson(out, p);
    SummaryAppendSubmitJson(out, programs, p);
    if (!p.hasReport) {
        out += "      \"profile\": null\n    }";
        return;
    }
    const SummaryReport& r = p.report;
    Append(out, "      \"profile\": {\n        \"cpu\": %s,\n        \"mhz\": %s,\n", JsonString(r.cpu).c_str(),
           JsonNumber(true, r.mhz, 0).c_str());
    Append(out, "        \"execution_seconds\": %s,\n        \"shares_percent\": {",
           JsonNumber(true, r.executionSeconds, 2).c_str());
    for (int i = 0; i < SUMMARY_PHASE_COUNT; ++i)
        Append(out, "%s\"%s\": %s", i ? ", " : "", SUMMARY_PHASES[i], JsonNumber(true, r.shares[i], 1).c_str());
    out += "}\n      }\n    }";
}

}  // namespace

std::vector<SummarySpeedup> SummarySpeedups(const std::vector<SummaryProgram>& programs, const std::string& baseline) {
    std::vector<SummarySpeedup> out;
    const SummaryProgram* base = nullptr;
    // The search does not stop at a match: if several programs bear the baseline's name, the last
    // one is used.
    for (const SummaryProgram& p : programs)
        if (p.name == baseline) base = &p;
    // Written as !(x > 0) so that a NaN mean is refused along with zero, and the division below
    // has a positive divisor. Without a usable baseline the list is empty, which callers take as
    // no ratios at all.
    if (!base || !base->figures.hasFigures || !(base->figures.fpsMean > 0)) return out;
    // Compares addresses, not names, so only the chosen baseline entry is left out. With a
    // baseline of 20 FPS, a program at 50 gets 50 / 20 = 2.5.
    for (const SummaryProgram& p : programs)
        if (&p != base && p.figures.hasFigures) out.push_back({p.name, p.figures.fpsMean / base->figures.fpsMean});
    return out;
}

std::string SummaryCsv(const std::vector<SummaryProgram>& programs) {
    std::string out = "program,second,triangles_per_second,fps\n";
    for (const SummaryProgram& p : programs) {
        const std::string name = CsvField(p.name);
        // From the last line before the flight, whose end is the flight's start (second 0).
        const size_t first = static_cast<size_t>(std::max(1, p.linesBeforeFlight) - 1);
        if (first >= p.lines.size()) continue;
        const double origin = p.lines[first].second;
        for (size_t i = first; i < p.lines.size(); ++i) {
            const SummaryLine& l = p.lines[i];
            Append(out, "%s,%.3f,%.6f,%.6f\n", name.c_str(), l.second - origin, l.trianglesPerSecond, l.fps);
        }
    }
    return out;
}

std::string SummaryJson(const std::vector<SummaryProgram>& programs, const std::string& baseline,
                        const SummaryRecord& record) {
    std::string out = "{\n";
    if (!record.empty()) {
        out += "  \"run\": {\n";
        for (size_t i = 0; i < record.size(); ++i)
            Append(out, "    %s: %s%s\n", JsonString(record[i].first).c_str(), JsonString(record[i].second).c_str(),
                   i + 1 < record.size() ? "," : "");
        out += "  },\n";
    }
    out += "  \"programs\": [\n";
    for (size_t i = 0; i < programs.size(); ++i) {
        AppendProgramJson(out, programs, programs[i]);
        out += i + 1 < programs.size() ? ",\n" : "\n";
    }
    Append(out, "  ],\n  \"baseline\": %s,\n  \"speedup_over_baseline\": {", JsonString(baseline).c_str());
    const std::vector<SummarySpeedup> s = SummarySpeedups(programs, baseline);
    for (size_t i = 0; i < s.size(); ++i)
        Append(out, "%s%s: %s", i ? ", " : "", JsonString(s[i].first).c_str(),
               JsonNumber(true, s[i].second, 3).c_str());
    out += "}\n}\n";
    return out;
}

std::string SummaryRecordText(const SummaryRecord& record) {
    std::string out;
    // Keys and values are copied as they are, so a line break within a value would start a new
    // line of the text.
    for (const auto& kv : record) out += kv.first + ": " + kv.second + "\n";
    return out;
}

std::string SummaryTable(const std::vector<SummaryProgram>& programs, const std::string& baseline) {
    const std::vector<SummarySpeedup> speedups = SummarySpeedups(programs, baseline);
    std::string out;
    Append(out, "%-12s %8s %7s %9s %9s %9s %9s %9s  %s\n", "program", "seconds", "frames", "FPS mean", "median",
           "5th pct", "MTPS", "speed-up", "status");
    for (const SummaryProgram& p : programs) {
        const SummaryFigures& f = p.figures;
        const SummarySpeedup* s = FindSpeedup(speedups, p.name);
        const std::string speed = s ? Cell(true, s->second, 2) + "x" : "-";
        const bool h = f.hasFigures;
        Append(out, "%-12s %8s %7s %9s %9s %9s %9s %9s  %s\n", p.name.c_str(), StoredCell(h, f.seconds, 2, 1).c_str(),
               Cell(h, f.frames, 0).c_str(), StoredCell(h, f.fpsMean, 3, 2).c_str(),
               StoredCell(h, f.fpsMedian, 3, 2).c_str(), StoredCell(h, f.fpsP5, 3, 2).c_str(),
               StoredCell(h, f.mtpsMean, 3, 2).c_str(), speed.c_str(), p.status.c_str());
    }
    // A row whose model has one level draws every tank whole: its speed-up measures nothing
    // of the level of detail.
    for (const SummaryProgram& p : programs)
        if (p.name != baseline && p.modelLevels == 1)
            Append(out,
                   "warning: %s: its model has a single level of detail, so it draws every tank whole and its "
                   "figures say nothing about level of detail\n",
                   p.name.c_str());
    for (const SummaryProgram& p : programs)
        if (p.name != baseline)
            for (const std::string& note : p.modelNotes)
                Append(out, "note: %s: model: %.400s\n", p.name.c_str(), note.c_str());
    Append(out, "\nprofile, share of the frame time in %%:\n%-12s %10s %10s %12s %11s %12s %12s %9s\n", "program",
           SUMMARY_PHASES[0], SUMMARY_PHASES[1], SUMMARY_PHASES[2], SUMMARY_PHASES[3], SUMMARY_PHASES[4],
           SUMMARY_PHASES[5], "frame s");
    for (const SummaryProgram& p : programs) {
        const bool h = p.hasReport;
        const double* sh = p.report.shares;
        Append(out, "%-12s %10s %10s %12s %11s %12s %12s %9s\n", p.name.c_str(), Cell(h, sh[0], 1).c_str(),
               Cell(h, sh[1], 1).c_str(), Cell(h, sh[2], 1).c_str(), Cell(h, sh[3], 1).c_str(),
               Cell(h, sh[4], 1).c_str(), Cell(h, sh[5], 1).c_str(), Cell(h, p.report.executionSeconds, 1).c_str());
    }
    AppendFiguresTable(out, programs);
    for (const SummaryProgram& p : programs) {
        const std::pair<const char*, const std::string*> cut[] = {{"the renderer's limit", &p.limitStatus},
                                                                  {"the popping figure", &p.poppingStatus},
                                                                  {"the image error", &p.imageStatus}};
        for (const auto& c : cut)
            if (!c.second->empty())
                Append(out, "%s: %s: %s, so no figure\n", p.name.c_str(), c.first, c.second->c_str());
    }
    SummaryAppendSubmitTable(out, programs);
    if (!speedups.empty()) Append(out, "\nspeed-up: mean FPS over that of \"%s\"\n", baseline.c_str());
    return out;
}
