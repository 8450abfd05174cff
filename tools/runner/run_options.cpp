#include "tools/runner/run_options.h"

#include "app/curve_setting.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const RunRowInfo ROWS[] = {
    {"swpm_demo",
     "swpm_demo",
     "swpm_demo",
     "",
     {"t72_vb.txt", "t72_s.txt", "t72_e.txt"},
     "swpm",
     "swpm",
     "swpm",
     false},
    {"dlod_demo",
     "dlod_demo",
     "dlod_demo",
     "",
     {"t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"},
     "dlod",
     "dlod",
     "dlod",
     false},
    {"full detail",
     "full_detail",
     "swpm_demo",
     "full",
     {"t72_vb.txt", "t72_s.txt", "t72_e.txt"},
     nullptr,
     "full",
     "swpm",
     false},
    {"swpm_demo batched",
     "swpm_demo_batched",
     "swpm_demo",
     "",
     {"t72_vb.txt", "t72_s.txt", "t72_e.txt"},
     nullptr,
     "swpm_batched",
     "swpm",
     true},
    {"dlod_demo batched",
     "dlod_demo_batched",
     "dlod_demo",
     "",
     {"t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"},
     nullptr,
     "dlod_batched",
     "dlod",
     true},
};

struct RowName {
    const char* name;
    RunRowKind kind;
};

const RowName ROW_NAMES[] = {
    {"swpm", RunRowKind::SWPM},
    {"swpm_demo", RunRowKind::SWPM},
    {"dlod", RunRowKind::DLOD},
    {"dlod_demo", RunRowKind::DLOD},
    {"full", RunRowKind::FULL},
    {"full_detail", RunRowKind::FULL},
    {"full detail", RunRowKind::FULL},
    {"swpm_batched", RunRowKind::SWPM_BATCHED},
    {"swpm_demo_batched", RunRowKind::SWPM_BATCHED},
    {"swpm_demo batched", RunRowKind::SWPM_BATCHED},
    {"dlod_batched", RunRowKind::DLOD_BATCHED},
    {"dlod_demo_batched", RunRowKind::DLOD_BATCHED},
    {"dlod_demo batched", RunRowKind::DLOD_BATCHED},
};

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty string gives one empty part.
// The callers rely on this to refuse a stray comma.
std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        parts.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

bool ParseWhole(const std::string& s, unsigned low, unsigned high, unsigned* out) {
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(s.c_str(), &end, 10);
    if (*end || errno || v < low || v > high) return false;
    *out = static_cast<unsigned>(v);
    return true;
}

// The options that take a value, and where it goes.
std::string* ValueSlot(const std::string& name, RunOptions& o) {
    if (name == "--build") return &o.build;
    if (name == "--source") return &o.source;
    if (name == "--models") return &o.models;
    if (name == "--mesh") return &o.mesh;
    if (name == "--up") return &o.up;
    if (name == "--demo") return &o.demo;
    if (name == "--out") return &o.out;
    if (name == "--open") return &o.open;
    return nullptr;
}

int CheckTogether(const RunOptions& o, RunError& error) {
    if (!o.models.empty() && !o.mesh.empty()) {
        error.set("--models and --mesh exclude each other (--mesh makes the model folder)");
        return 1;
    }
    if (!o.up.empty()) {
        if (o.mesh.empty()) {
            error.set("--up says how --mesh's file stands; it needs --mesh");
            return 1;
        }
        static const char* const AXES[] = {"x", "y", "z", "-x", "-y", "-z", "+x", "+y", "+z"};
        bool known = false;
        for (const char* axis : AXES) known = known || o.up == axis;
        if (!known) {
            error.set("--up takes x, y, z, -x, -y or -z (got \"%.40s\")", o.up.c_str());
            return 1;
        }
    }
    if (!o.open.empty() && o.open != "swpm" && o.open != "dlod") {
        error.set("--open takes swpm or dlod (got \"%s\")", o.open.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

const RunRowInfo& RunRowOf(RunRowKind kind) { return ROWS[static_cast<int>(kind)]; }

int RunParseRows(const std::string& list, std::vector<RunRowKind>& rows, RunError& error) {
    rows.clear();
    for (const std::string& name : SplitCommas(list)) {
        const RowName* found = nullptr;
        for (const RowName& r : ROW_NAMES)
            if (name == r.name) found = &r;
        if (!found) {
            error.set(
                "--only takes swpm (or swpm_demo), dlod (or dlod_demo), full (or full_detail), swpm_batched "
                "and dlod_batched, comma-separated (got \"%s\")",
                name.c_str());
            return 1;
        }
        for (RunRowKind k : rows) {
            if (k == found->kind) {
                error.set("--only names the row %s twice", RunRowOf(k).label);
                return 1;
            }
        }
        rows.push_back(found->kind);
    }
    return 0;
}

// The programs' own rule for LOD_CURVE, so a curve the runner takes is one they take.
int RunParseCurve(const std::string& text, double curve[5], RunError& error) {
    CurveParameters parsed{};
    CurveError reason;
    if (CurveFromText(text.c_str(), &parsed, reason) != 0) {
        error.set("--curve \"%.120s\": %s (five decimal numbers alpha,beta,gamma,eta,omega, as LOD_CURVE takes)",
                  text.c_str(), reason.get());
        return 1;
    }
    const float values[5] = {parsed.alpha, parsed.beta, parsed.gamma, parsed.eta, parsed.omega};
    for (int i = 0; i < 5; ++i) curve[i] = values[i];
    return 0;
}

int RunParseOptions(const std::vector<std::string>& args, RunOptions& o, RunError& error) {
    bool rowsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // The record leaves out the two folder options and --check-options. Values are added below
        // once they are known to be there, so "--stride 5" is recorded as "--stride 5" with single
        // spaces.
        if (a != "--build" && a != "--source" && a != "--check-options") o.given += (o.given.empty() ? "" : " ") + a;
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--no-figures") {
            o.figures = false;
        } else if (a == "--accept-warnings") {
            o.acceptWarnings = true;
        } else if (a == "--check-options") {
            o.checkOnly = true;
        } else if (std::string* slot = ValueSlot(a, o)) {
            if (!hasValue || args[i + 1].empty()) {
                error.set("%s needs a value (see --help)", a.c_str());
                return 1;
            }
            *slot = args[++i];
            if (a != "--build" && a != "--source") o.given += " " + *slot;
        } else if (a == "--only" || a == "--stride" || a == "--image-stride" || a == "--curve") {
            // Only a missing value is caught here; an empty one is refused by the parser of each
            // of these options.
            if (!hasValue) {
                error.set("%s needs a value (see --help)", a.c_str());
                return 1;
            }
            const std::string& v = args[++i];
            o.given += " " + v;
            if (a == "--only") {
                // The list is cleared on each call, so a second --only replaces the first instead
                // of adding to it.
                if (RunParseRows(v, o.rows, error) != 0) return 1;
                rowsGiven = true;
            } else if (a == "--stride") {
                if (!ParseWhole(v, 1, 1000000, &o.stride)) {
                    error.set("--stride takes a whole number from 1 to 1000000 (got \"%s\")", v.c_str());
                    return 1;
                }
            } else if (a == "--image-stride") {
                if (!ParseWhole(v, 1, 1000000, &o.imageStride)) {
                    error.set("--image-stride takes a whole number from 1 to 1000000 (got \"%s\")", v.c_str());
                    return 1;
                }
            } else {
                if (RunParseCurve(v, o.curve, error) != 0) return 1;
                o.hasCurve = true;
                o.curveText = v;
            }
        } else {
            error.set("unknown argument \"%s\" (see --help)", a.c_str());
            return 1;
        }
    }
    // Filled in after the loop, so the default never mixes with rows the user named.
    if (!rowsGiven) o.rows = {RunRowKind::SWPM, RunRowKind::DLOD, RunRowKind::FULL};
    return CheckTogether(o, error);
}
