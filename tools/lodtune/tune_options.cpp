/*
 * Turns lodtune's arguments into a TuneOptions in one left-to-right pass, then checks what only
 * the whole line can tell. The number parsers write their result only on success, so a refused
 * value leaves the field as it was. Options absent from the line keep their initial values, except
 * that stride and repeat are settled last, once the mode is known.
 */
#include "tools/lodtune/tune_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char TUNE_USAGE[] =
    "usage: lodtune --program swpm|dlod [--models DIR] [--demo FILE] [--budget P] [--time-limit S]\n"
    "               [--stride N] [--repeat R]\n"
    "       lodtune --program swpm|dlod --measure --out DIR [--curve A,B,G,E,O] [--models DIR] [--demo FILE]\n"
    "               [--stride N] [--repeat R]\n";

namespace {

bool ParseNumber(const char* text, double low, double high, double* value) {
    if (!text || !*text) return false;
    // strtod sets errno on a range error but does not clear it, so an old value would look like a
    // failure.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // A text without a number, or with a tail as in "5x", leaves end short of the terminator. NaN
    // passes both range comparisons, so isfinite has to catch it.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < low || v > high) return false;
    *value = v;
    return true;
}

bool ParseWhole(const char* text, int low, int high, int* value) {
    double v = 0;
    // The range check comes first, so the later cast fits an int; "1e2" passes as 100, "2.5" does
    // not.
    if (!ParseNumber(text, low, high, &v) || v != std::floor(v)) return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

bool TuneParseCurve(const char* text, TuneCurve* curve) {
    float v[5];
    const char* p = text;
    for (int i = 0; i < 5; ++i) {
        const char* comma = std::strchr(p, ',');
        // The first four fields need a comma after them and the fifth must have none: "1,2,3,4"
        // fails at i = 3, six fields at i = 4.
        if ((i < 4) != (comma != nullptr)) return false;
        const std::string field = comma ? std::string(p, comma) : std::string(p);
        double d = 0;
        if (!ParseNumber(field.c_str(), -1e30, 1e30, &d)) return false;
        v[i] = static_cast<float>(d);
        p = comma ? comma + 1 : p;
    }
    *curve = TuneCurve{v[0], v[1], v[2], v[3], v[4]};
    return true;
}

int TuneParseOptions(int argc, const char* const* argv, TuneOptions& o, TuneError& error) {
    o = TuneOptions{};
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true, takesValue = true;
        if (std::strcmp(a, "--program") == 0) {
            ok = value && (std::strcmp(value, "swpm") == 0 || std::strcmp(value, "dlod") == 0);
            if (ok) o.program = value;
        } else if (std::strcmp(a, "--models") == 0 || std::strcmp(a, "--demo") == 0 || std::strcmp(a, "--out") == 0) {
            ok = value && *value;
            // The letter after the dashes tells the three apart, as the branch admits no others.
            if (ok) (a[2] == 'm' ? o.models : a[2] == 'd' ? o.demo : o.out) = value;
        } else if (std::strcmp(a, "--budget") == 0) {
            ok = ParseNumber(value, 0.0, 100.0, &o.budget);
        } else if (std::strcmp(a, "--time-limit") == 0) {
            ok = ParseNumber(value, 1.0, 1e7, &o.timeLimitS);
        } else if (std::strcmp(a, "--stride") == 0) {
            ok = ParseWhole(value, 1, 100000, &o.stride);
        } else if (std::strcmp(a, "--repeat") == 0) {
            ok = ParseWhole(value, 1, 100, &o.repeat);
        } else if (std::strcmp(a, "--curve") == 0) {
            ok = value && TuneParseCurve(value, &o.curve);
        } else if (std::strcmp(a, "--measure") == 0) {
            o.measure = true;
            takesValue = false;
        } else {
            error.set("unknown argument \"%s\"", a);
            return 1;
        }
        if (!ok) {
            error.set("%s takes %s (got \"%s\")", a,
                      std::strcmp(a, "--program") == 0  ? "swpm or dlod"
                      : std::strcmp(a, "--budget") == 0 ? "a share of pixels in %, 0 to 100"
                      : std::strcmp(a, "--curve") == 0  ? "five numbers A,B,G,E,O"
                      : a[2] == 't'                     ? "seconds, at least 1"
                      : a[2] == 's' || a[2] == 'r'      ? "a whole number above 0"
                                                        : "a name",
                      value ? value : "");
            return 1;
        }
        // Steps over the value just used, so it is not read as an option.
        if (takesValue) ++i;
    }
    if (o.program.empty()) {
        error.set("--program swpm|dlod is required");
        return 1;
    }
    if (o.measure && o.out.empty()) {
        error.set("--measure needs --out DIR");
        return 1;
    }
    // ParseWhole refuses 0 for both, so 0 can only mean not given. Waiting until here lets
    // --measure stand before or after the other options.
    if (o.repeat == 0) o.repeat = o.measure ? 1 : 3;
    if (o.stride == 0) o.stride = o.measure ? 20 : 40;
    return 0;
}
