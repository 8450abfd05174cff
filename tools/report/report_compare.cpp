#include "tools/report/report_compare.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/report/report_fields.h"

namespace {

// The files of a row folder that say which model and flight it played.
const char* const SUBJECT_FILES[] = {"t72_vb.txt",    "t72_s.txt",   "t72_e.txt", "t72d_vb.txt",
                                     "t72d_dlod.txt", "t72d_ds.txt", "demo.txt"};

// Scales the standard error of a mean to that of a median or 5th percentile of normally
// distributed values; phi is the normal density. Percentiles are less certain than the mean, so
// their factors exceed 1.
double KindFactor(ReportFigureKind kind) {
    switch (kind) {
    case REPORT_MEDIAN: return 1.2533;  // sqrt(pi / 2)
    case REPORT_P5: return 2.1131;      // sqrt(0.05 * 0.95) / phi(1.645)
    default: return 1.0;
    }
}

// Independent errors add as squares: 0.03 and 0.04 combine to 0.05.
double Combined(const ReportSpread& x, const ReportSpread& y) {
    return std::sqrt(x.relative * x.relative + y.relative * y.relative);
}

ReportCompareRow MakeRow(const std::string& program, const std::string& figure, bool hasA, double a, bool hasB,
                         double b, int decimals, bool timing) {
    ReportCompareRow r;
    r.decimals = decimals;
    r.timing = timing;
    r.program = program;
    r.figure = figure;
    r.hasA = hasA;
    r.a = a;
    r.hasB = hasB;
    r.b = b;
    r.hasRatio = hasA && hasB && a > 0 && b > 0;
    if (r.hasRatio) r.ratio = b / a;
    return r;
}

// Call it after MakeRow has settled the ratio, because a row without a ratio gets neither a spread
// nor a mark.
void SetSpread(ReportCompareRow& r, bool known, double spread) {
    r.hasSpread = known && r.hasRatio;
    r.spread = spread;
    // The logarithm treats gains and losses alike: ratios 2 and 0.5 are equally far from 1. A
    // ratio of 1.05 gives 0.049, so it is marked at a spread of 0.04 but not at 0.05.
    r.marked = r.hasSpread && std::fabs(std::log(r.ratio)) > spread;
}

bool Speedup(const ReportRun& run, const std::string& name, double* v) {
    const ReportJson* s = ReportMember(run.summary, "speedup_over_baseline");
    return s && ReportNumber(*s, name.c_str(), v);
}

// The frame rates of the image-error measure's sampled frames ("frame ... frame_ms M" lines of the
// row folder's image_error.txt), for the spread of its FPS.
std::vector<double> MeasureRates(const ReportRun& run, const ReportProgram& p) {
    std::vector<double> rates;
    std::string text;
    if (p.folder.empty() || !ReportReadFile(run.dir + "/" + p.folder + "/image_error.txt", text)) return rates;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t at = line.find(" frame_ms ");
        if (line.compare(0, 6, "frame ") != 0 || at == std::string::npos) continue;
        const double ms = std::strtod(line.c_str() + at + 10, nullptr);
        if (ms > 0 && std::isfinite(ms)) rates.push_back(1000 / ms);
    }
    return rates;
}

struct ImageFigure {
    const char* key;
    const char* label;
    int decimals;
    double scale;
    bool timing;
    bool ratio;  // false for a count or a moment of the flight, whose ratio means nothing
};

// What the comparison shows of the image error; the threshold, a constant of the measure, is left out.
const ImageFigure IMAGE_FIGURES[] = {
    {"frames", "image error: sampled frames", 0, 1, false, false},
    {"psnr_mean", "image error: PSNR of all frames (dB)", 2, 1, false, true},
    {"psnr_p5", "image error: PSNR 5th pct (dB)", 2, 1, false, true},
    {"differing_p95", "image error: differing 95th pct (%)", 4, 1, false, true},
    {"differing_p99", "image error: differing 99th pct (%)", 4, 1, false, true},
    {"differing_max", "image error: differing max (%)", 4, 1, false, true},
    {"worst_ms", "image error: worst frame at (s)", 1, 0.001, false, false},
    {"fps", "image error: the measure's FPS", 2, 1, true, true},
};
const char* const IMAGE_CONSTANTS[] = {"threshold", "status"};

void AddImageErrorRows(const ReportRun& ra, const ReportRun& rb, const ReportProgram& a, const ReportProgram& b,
                       std::vector<ReportCompareRow>& rows) {
    const ReportJson* ia = ReportMember(a.summary, "image_error");
    const ReportJson* ib = ReportMember(b.summary, "image_error");
    if (!ia || !ib || !ia->is_object() || !ib->is_object()) return;
    const std::string sa = ReportString(*ia, "status"), sb = ReportString(*ib, "status");
    if ((!sa.empty() && sa != "ok") || (!sb.empty() && sb != "ok")) {
        ReportCompareRow r = MakeRow(a.name, "image error", false, 0, false, 0, 0, false);
        r.textA = sa.empty() ? "ok" : sa;
        r.textB = sb.empty() ? "ok" : sb;
        rows.push_back(r);
        return;
    }
    for (const ImageFigure& f : IMAGE_FIGURES) {
        double x = 0, y = 0;
        if (!ReportNumber(*ia, f.key, &x) || !ReportNumber(*ib, f.key, &y)) continue;
        ReportCompareRow r = MakeRow(a.name, f.label, true, x * f.scale, true, y * f.scale, f.decimals, f.timing);
        r.hasRatio = r.hasRatio && f.ratio;
        if (f.timing) {
            const ReportSpread pa = ReportLineSpread(MeasureRates(ra, a), REPORT_MEAN);
            const ReportSpread pb = ReportLineSpread(MeasureRates(rb, b), REPORT_MEAN);
            SetSpread(r, pa.known && pb.known, Combined(pa, pb));
        }
        rows.push_back(r);
    }
    // Members of newer runs: shown, whole numbers as such, never judged.
    for (auto it = ia->begin(); it != ia->end(); ++it) {
        bool listed = false;
        for (const ImageFigure& f : IMAGE_FIGURES) listed = listed || it.key() == f.key;
        for (const char* c : IMAGE_CONSTANTS) listed = listed || it.key() == c;
        double x = 0, y = 0;
        if (listed || !ReportNumber(*ia, it.key().c_str(), &x) || !ReportNumber(*ib, it.key().c_str(), &y)) continue;
        const bool whole = x == std::floor(x) && y == std::floor(y);
        rows.push_back(MakeRow(a.name, "image error: " + it.key(), true, x, true, y, whole ? 0 : 4, false));
    }
}

void AddProgramRows(const ReportRun& ra, const ReportRun& rb, const ReportProgram& a, const ReportProgram& b,
                    std::vector<ReportCompareRow>& rows) {
    struct Figure {
        const char* key;
        const char* label;
        bool triangles;
        ReportFigureKind kind;
    };
    static const Figure FIGURES[] = {{"fps_mean", "FPS mean", false, REPORT_MEAN},
                                     {"fps_median", "FPS median", false, REPORT_MEDIAN},
                                     {"fps_p5", "FPS 5th pct", false, REPORT_P5},
                                     {"mtps_mean", "MTPS", true, REPORT_MEAN}};
    for (const Figure& f : FIGURES) {
        double va = 0, vb = 0;
        const bool ha = ReportNumber(a.summary, f.key, &va), hb = ReportNumber(b.summary, f.key, &vb);
        ReportCompareRow r = MakeRow(a.name, f.label, ha, va, hb, vb, 3, true);
        const ReportSpread sa = ReportProgramSpread(a, f.triangles, f.kind);
        const ReportSpread sb = ReportProgramSpread(b, f.triangles, f.kind);
        SetSpread(r, sa.known && sb.known, Combined(sa, sb));
        rows.push_back(r);
    }
    double va = 0, vb = 0;
    const bool ha = Speedup(ra, a.name, &va), hb = Speedup(rb, b.name, &vb);
    if (ha || hb) {
        ReportCompareRow r = MakeRow(a.name, "speed-up", ha, va, hb, vb, 3, true);
        const ReportProgram* baseA = ReportFindProgram(ra, ra.baseline);
        const ReportProgram* baseB = ReportFindProgram(rb, rb.baseline);
        if (baseA && baseB) {
            const ReportSpread s[4] = {
                ReportProgramSpread(a, false, REPORT_MEAN), ReportProgramSpread(b, false, REPORT_MEAN),
                ReportProgramSpread(*baseA, false, REPORT_MEAN), ReportProgramSpread(*baseB, false, REPORT_MEAN)};
            double sum = 0;
            bool known = true;
            for (const ReportSpread& x : s) {
                known = known && x.known;
                sum += x.relative * x.relative;
            }
            SetSpread(r, known, std::sqrt(sum));
        }
        rows.push_back(r);
    }
    AddImageErrorRows(ra, rb, a, b, rows);
}

bool IsModelHash(const std::string& key) { return key.find("model") != std::string::npos; }

bool IsPerModelHash(const std::string& key) { return key.compare(0, 11, "model_hash_") == 0; }

// The model and demo hashes of a run's provenance.
ReportPairs SubjectHashes(const ReportRun& run) {
    ReportPairs all, hashes;
    const ReportJson* p =
        ReportMember(run.summary, "run") ? ReportMember(run.summary, "run") : ReportMember(run.summary, "provenance");
    if (p) ReportFlatten(*p, "", all);
    for (const auto& kv : all) {
        const std::string& k = kv.first;
        const bool subject = IsModelHash(k) || k.find("demo") != std::string::npos;
        if (subject && k.find("hash") != std::string::npos) hashes.push_back(kv);
    }
    return hashes;
}

bool HasPerModelHash(const ReportPairs& hashes) {
    for (const auto& kv : hashes)
        if (IsPerModelHash(kv.first)) return true;
    return false;
}

// 0 same, 1 differ (why), 2 no model hash in common. Where both runs hash each model on its own,
// those decide and the hash over the files the chosen rows read (which differs between a run of
// every row and one of some) is left out.
int SameByHashes(const ReportRun& a, const ReportRun& b, std::string* why) {
    const ReportPairs ha = SubjectHashes(a), hb = SubjectHashes(b);
    const bool perModel = HasPerModelHash(ha) && HasPerModelHash(hb);
    int models = 0;
    for (const auto& x : ha)
        for (const auto& y : hb) {
            if (x.first != y.first) continue;
            const bool model = IsModelHash(x.first);
            if (perModel && model && !IsPerModelHash(x.first)) continue;
            models += model;
            if (x.second != y.second) {
                *why = "provenance " + x.first + " differs (" + x.second + " against " + y.second + ")";
                return 1;
            }
        }
    return models ? 0 : 2;
}

// Compares whole file contents in the folders of programs common to both runs. Returns 0 when all
// files compared are equal, and 1 with the reason otherwise.
int SameByFiles(const ReportRun& a, const ReportRun& b, std::string* why) {
    int compared = 0;
    for (const ReportProgram& pa : a.programs) {
        const ReportProgram* pb = ReportFindProgram(b, pa.name);
        if (!pb || pa.folder.empty() || pb->folder.empty()) continue;
        for (const char* name : SUBJECT_FILES) {
            std::string fa, fb;
            const bool ha = ReportReadFile(a.dir + "/" + pa.folder + "/" + name, fa);
            const bool hb = ReportReadFile(b.dir + "/" + pb->folder + "/" + name, fb);
            // A file absent from both folders says nothing, but one present on a single side
            // counts as a difference.
            if (!ha && !hb) continue;
            ++compared;
            if (ha != hb || fa != fb) {
                *why = pa.name + ": " + name + (ha != hb ? " is in only one of the runs" : " differs");
                return 1;
            }
        }
    }
    if (compared) return 0;
    *why =
        "cannot tell whether they played the same models and demo: no model or demo hash in their provenance "
        "and no model files or demo copy in the folders of their common rows";
    // Having nothing to compare is reported like a difference, so the caller does not take unknown
    // runs for equal ones.
    return 1;
}

std::string Number(bool has, double v, int decimals) { return has ? ReportFormatNumber(v, decimals) : "-"; }

}  // namespace

// Estimates the noise from second differences of the logarithms, which cancel a constant level and
// a steady trend, so a smooth change in speed during the flight adds little to it.
ReportSpread ReportLineSpread(const std::vector<double>& values, ReportFigureKind kind) {
    ReportSpread s;
    const size_t n = values.size();
    // One second difference takes three values; with fewer the spread stays unknown.
    if (n < 3) return s;
    // The logarithm needs positive values. Written as !(v > 0), the test rejects NaN too.
    for (double v : values)
        if (!(v > 0) || !std::isfinite(v)) return s;
    double sum = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        const double d = std::log(values[i + 1]) - 2 * std::log(values[i]) + std::log(values[i - 1]);
        sum += d * d;
    }
    // The weights 1, -2, 1 multiply the variance of independent noise by 1 + 4 + 1 = 6, which is
    // divided out over the n - 2 differences.
    const double noise = std::sqrt(sum / (6.0 * static_cast<double>(n - 2)));
    s.known = true;
    // Two standard errors of the mean: noise 0.05 over 100 values gives 2 * 0.05 / 10 = 0.01,
    // before the factor for the kind.
    s.relative = 2.0 * noise / std::sqrt(static_cast<double>(n)) * KindFactor(kind);
    return s;
}

ReportSpread ReportProgramSpread(const ReportProgram& program, bool triangles, ReportFigureKind kind) {
    std::vector<double> values;
    // The first line is left out, so a program needs at least four lines for a known spread.
    for (size_t i = 1; i < program.lines.size(); ++i)
        values.push_back(triangles ? program.lines[i].trianglesPerSecond : program.lines[i].fps);
    return ReportLineSpread(values, kind);
}

std::vector<ReportCompareRow> ReportCompareFigures(const ReportRun& a, const ReportRun& b) {
    std::vector<ReportCompareRow> rows;
    // Rows follow the program order of run A, and programs found in only one run are dropped.
    for (const ReportProgram& pa : a.programs) {
        const ReportProgram* pb = ReportFindProgram(b, pa.name);
        if (pb) AddProgramRows(a, b, pa, *pb, rows);
    }
    return rows;
}

int ReportSameSubject(const ReportRun& a, const ReportRun& b, std::string* why) {
    bool common = false;
    for (const ReportProgram& p : a.programs) common = common || ReportFindProgram(b, p.name) != nullptr;
    if (!common) {
        *why = "the runs have no row in common";
        return 1;
    }
    const int byHashes = SameByHashes(a, b, why);
    // Files are consulted only when the runs share no hash; a hash verdict, equal or different, is
    // final.
    return byHashes == 2 ? SameByFiles(a, b, why) : byHashes;
}

std::string ReportCompareText(const ReportRun& a, const ReportRun& b, const std::vector<ReportCompareRow>& rows) {
    std::string out = "A: " + a.dir + " (" + a.stamp + ")\nB: " + b.dir + " (" + b.stamp + ")\n\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-12s %-38s %11s %11s %8s %9s\n", "program", "figure", "A", "B", "B/A", "spread");
    out += line;
    bool unjudged = false;
    for (const ReportCompareRow& r : rows) {
        char ratio[32] = "-", spread[32] = "-";
        const bool open = r.timing && !r.hasSpread && r.hasRatio;
        unjudged = unjudged || open;
        if (r.hasRatio) std::snprintf(ratio, sizeof ratio, "%.3f%s", r.ratio, r.marked ? "*" : open ? "?" : "");
        if (r.hasSpread) std::snprintf(spread, sizeof spread, "%.1f%%", 100 * (std::exp(r.spread) - 1));
        const std::string va = r.textA.empty() ? Number(r.hasA, r.a, r.decimals) : r.textA;
        const std::string vb = r.textB.empty() ? Number(r.hasB, r.b, r.decimals) : r.textB;
        std::snprintf(line, sizeof line, "%-12s %-38s %11s %11s %8s %9s\n", r.program.c_str(), r.figure.c_str(),
                      va.c_str(), vb.c_str(), ratio, spread);
        out += line;
    }
    out += "\n* the difference is larger than the two runs' own spread (from their per-second lines)\n";
    if (unjudged) out += "? a timing figure whose spread is not known (fewer than three lines): not judged\n";
    return out;
}
