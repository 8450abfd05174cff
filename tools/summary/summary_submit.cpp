#include "tools/summary/summary_submit.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "tools/summary/summary.h"

static_assert(SUMMARY_SUBMIT_PHASES == SUMMARY_PHASE_COUNT, "one share per profile phase");

namespace {

void Add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Add(std::string& out, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
}

std::string Number(double v, int decimals) {
    if (!std::isfinite(v)) return "null";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

const char* const KEYS[SUMMARY_SUBMIT_PHASES] = {"setup_morph", "setup_base",   "render_morph",
                                                 "render_base", "update_tanks", "swap_buffers"};

}  // namespace

int SummaryParseSubmit(const std::string& text, std::vector<SummarySubmitLine>& lines, ErrorText<256>& error) {
    lines.clear();
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 6, "ERROR:") == 0) {
            error.set("submit.txt line %d: %.200s", number, line.c_str());
            lines.clear();
            return 1;
        }
        if (line.compare(0, 7, "submit ") != 0) continue;
        SummarySubmitLine l;
        double morph = 0, renderMorph = 0, base = 0, renderBase = 0, update = 0, swap = 0;
        int batched = -1;
        char renderer[128] = {};
        const int n = std::sscanf(line.c_str(),
                                  "submit fps %lf frames %lf seconds %lf setup_morph %lf render_morph %lf setup_base "
                                  "%lf render_base %lf update_tanks %lf swap_buffers %lf batched %d renderer %127s",
                                  &l.fps, &l.frames, &l.seconds, &morph, &renderMorph, &base, &renderBase, &update,
                                  &swap, &batched, renderer);
        const double v[] = {l.fps, l.frames, l.seconds, morph, renderMorph, base, renderBase, update, swap};
        bool finite = true;
        for (double x : v) finite = finite && std::isfinite(x);
        if (n != 11 || !finite || (batched != 0 && batched != 1)) {
            error.set("submit.txt line %d: not a submission line", number);
            lines.clear();
            return 1;
        }
        l.batched = batched == 1;
        const double shares[SUMMARY_SUBMIT_PHASES] = {morph, base, renderMorph, renderBase, update, swap};
        for (int i = 0; i < SUMMARY_SUBMIT_PHASES; ++i) l.shares[i] = shares[i];
        l.renderer = renderer;
        lines.push_back(l);
    }
    return 0;
}

bool SummarySubmitSpeedup(const std::vector<SummaryProgram>& programs, const SummaryProgram& p,
                          const SummarySubmitLine& line, double* speedup) {
    const SummarySubmitLine* perTank = nullptr;
    for (const SummarySubmitLine& l : p.submit)
        if (!l.batched) perTank = &l;
    const std::string suffix = " batched";
    if (!perTank && p.name.size() > suffix.size() &&
        p.name.compare(p.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        const std::string base = p.name.substr(0, p.name.size() - suffix.size());
        for (const SummaryProgram& other : programs)
            if (other.name == base)
                for (const SummarySubmitLine& l : other.submit)
                    if (!l.batched) perTank = &l;
    }
    if (!perTank || perTank->fps <= 0) return false;
    *speedup = line.fps / perTank->fps;
    return true;
}

void SummaryAppendSubmitJson(std::string& out, const std::vector<SummaryProgram>& programs, const SummaryProgram& p) {
    if (p.submit.empty()) {
        out += "      \"submission\": null,\n";
        return;
    }
    out += "      \"submission\": [";
    for (size_t i = 0; i < p.submit.size(); ++i) {
        const SummarySubmitLine& l = p.submit[i];
        double s = 0;
        const bool hasSpeedup = SummarySubmitSpeedup(programs, p, l, &s);
        Add(out, "%s\n        {\"path\": \"%s\", \"fps\": %s, \"frames\": %s, \"seconds\": %s, \"speedup\": %s",
            i ? "," : "", l.batched ? "batched" : "per-tank", Number(l.fps, 2).c_str(), Number(l.frames, 0).c_str(),
            Number(l.seconds, 2).c_str(), hasSpeedup ? Number(s, 2).c_str() : "null");
        for (int k = 0; k < SUMMARY_SUBMIT_PHASES; ++k)
            Add(out, ", \"%s_percent\": %s", KEYS[k], Number(l.shares[k], 1).c_str());
        out += "}";
    }
    out += "],\n";
}

void SummaryAppendSubmitTable(std::string& out, const std::vector<SummaryProgram>& programs) {
    bool any = false;
    for (const SummaryProgram& p : programs) any = any || !p.submit.empty();
    if (!any) return;
    Add(out,
        "\nsubmission (FPS on the flight under GALLIUM_NOOP=1: every GL call made, nothing drawn, the frame on a "
        "card that draws for free; speed-up over the per-tank path; profile shares in %%):\n");
    Add(out, "%-18s %-8s %9s %8s %10s %9s %11s %10s %11s %11s\n", "program", "path", "FPS", "speed-up",
        SUMMARY_PHASES[0], SUMMARY_PHASES[1], SUMMARY_PHASES[2], SUMMARY_PHASES[3], SUMMARY_PHASES[4],
        SUMMARY_PHASES[5]);
    for (const SummaryProgram& p : programs) {
        for (const SummarySubmitLine& l : p.submit) {
            double s = 0;
            const std::string speed = SummarySubmitSpeedup(programs, p, l, &s) ? Number(s, 2) + "x" : "-";
            Add(out, "%-18s %-8s %9.1f %8s %10.1f %9.1f %11.1f %10.1f %11.1f %11.1f\n", p.name.c_str(),
                l.batched ? "batched" : "per-tank", l.fps, speed.c_str(), l.shares[0], l.shares[1], l.shares[2],
                l.shares[3], l.shares[4], l.shares[5]);
        }
    }
}
