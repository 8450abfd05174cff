#include "tools/lodtune/tune_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char TUNE_USAGE[] =
    "usage: lodtune --program swpm|dlod [--budget start|P | --speed start] [--time-limit S]\n"
    "               [--models DIR] [--demo FILE] [--stride N] [--repeat R]\n"
    "       lodtune --program swpm|dlod --verify A,B,G,E,O [--models DIR] [--demo FILE] [--stride N] [--repeat R]\n"
    "       lodtune --program swpm|dlod --measure --out DIR [--curve A,B,G,E,O] [--models DIR] [--demo FILE]\n"
    "               [--stride N] [--repeat R]\n"
    "       lodtune --help\n";

const char TUNE_HELP[] =
    "lodtune: the image error of a program's level of detail against full detail, and the search\n"
    "for its response curve lambda = A * ((proj - O) / E)^G + B (the curve panel's five values).\n"
    "It replays a flight through the program's own passes in a window of its own (needs a display;\n"
    "without one: . scripts/xvfb.sh; lod_start_xvfb).\n"
    "\n"
    "Tuning (the default):\n"
    "  --budget start     the fastest curve whose image error (the mean share of differing pixels\n"
    "                     over the sampled frames) is no more than the start curve's (default)\n"
    "  --budget P         the same within P % of the pixels; refused at once when P is below the\n"
    "                     finest curve's own error\n"
    "  --speed start      the most accurate curve that draws no more triangles than the start curve\n"
    "  --time-limit S     seconds for the whole run, timing included (default 600)\n"
    "  --repeat R         rounds of the interleaved timing of the start and the tuned curve (default 2)\n"
    "  Curves are ranked by the triangles they draw over the sampled frames; each line also gives\n"
    "  the draws' time, and the start and the tuned curve are timed against each other at the end.\n"
    "  The last line: curve alpha=.. beta=.. gamma=.. eta=.. omega=.. error=X% budget=Y%|speed=start\n"
    "  triangles=T speedup=S (T and S: the tuned curve's over the start curve's).\n"
    "\n"
    "Verifying:\n"
    "  --verify A,B,G,E,O plays that curve and the start curve over the whole flight in real time,\n"
    "                     interleaved, R pairs (--repeat, default 3), and prints the FPS ratio with\n"
    "                     its spread and both curves' image error (every 10th frame step sampled)\n"
    "\n"
    "Measuring:\n"
    "  --measure --out DIR  the image error of one curve (--curve, default the start curve 1,0.04,1,15,0)\n"
    "                     into DIR/image_error.txt and the worst frame's pictures\n"
    "\n"
    "Common:\n"
    "  --program swpm|dlod  the program (required)\n"
    "  --models DIR       the model files (default: the working folder when it holds them, else the build's)\n"
    "  --demo FILE        the flight (default: flight.txt in the model folder, the flight the run plays)\n"
    "  --stride N         sample every N-th frame step of 50 ms (default 20; 10 when verifying)\n"
    "\n"
    "Exit status: 0 done; 1 bad arguments, files or a failed replay (an ERROR: line says which),\n"
    "or no evaluated curve within a numeric budget.\n";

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
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return 2;
    bool budgetGiven = false;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true, takesValue = true;
        if (std::strcmp(a, "--program") == 0) {
            ok = value && (std::strcmp(value, "swpm") == 0 || std::strcmp(value, "dlod") == 0);
            if (ok) o.program = value;
        } else if (std::strcmp(a, "--models") == 0 || std::strcmp(a, "--demo") == 0 || std::strcmp(a, "--out") == 0) {
            ok = value && *value;
            if (ok) (a[2] == 'm' ? o.models : a[2] == 'd' ? o.demo : o.out) = value;
        } else if (std::strcmp(a, "--budget") == 0) {
            budgetGiven = true;
            if (value && std::strcmp(value, "start") == 0)
                o.budget = -1.0;
            else
                ok = ParseNumber(value, 0.0, 100.0, &o.budget);
        } else if (std::strcmp(a, "--speed") == 0) {
            ok = value && std::strcmp(value, "start") == 0;
            o.speed = true;
        } else if (std::strcmp(a, "--verify") == 0) {
            ok = value && TuneParseCurve(value, &o.curve);
            o.verify = true;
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
            const char* wants = std::strcmp(a, "--program") == 0  ? "swpm or dlod"
                                : std::strcmp(a, "--budget") == 0 ? "start or a share of pixels in %, 0 to 100"
                                : std::strcmp(a, "--speed") == 0  ? "start"
                                : std::strcmp(a, "--curve") == 0 || std::strcmp(a, "--verify") == 0
                                    ? "five numbers A,B,G,E,O"
                                : a[2] == 't'                ? "seconds, at least 1"
                                : a[2] == 's' || a[2] == 'r' ? "a whole number above 0"
                                                             : "a name";
            error.set("%s takes %s (got \"%s\")", a, wants, value ? value : "");
            return 1;
        }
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
    if (o.measure && o.verify) {
        error.set("--measure and --verify exclude each other");
        return 1;
    }
    if (o.speed && budgetGiven) {
        error.set("--budget and --speed exclude each other");
        return 1;
    }
    if (o.repeat == 0) o.repeat = o.measure ? 1 : o.verify ? 3 : 2;
    if (o.stride == 0) o.stride = o.verify ? 10 : 20;
    return 0;
}
