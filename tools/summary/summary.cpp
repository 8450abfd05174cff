#include "tools/summary/summary.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

// SummaryParseReport builds its search keys from these names, so they must match the printed
// report letter for letter. A name's place here is also its index in `shares`.
const char* const SUMMARY_PHASES[SUMMARY_PHASE_COUNT] = {"SetupMorph", "SetupBase",   "RenderMorph",
                                                         "RenderBase", "UpdateTanks", "SwapBuffers"};

namespace {

// Reads one finite number at *p, skipping blanks before it; advances *p past it.
bool ReadNumber(const char** p, const char* end, double* value) {
    const char* s = *p;
    while (s < end && (*s == ' ' || *s == '\t')) ++s;
    if (s == end) return false;
    // strtod needs a terminated text: copy the token (numbers here are short).
    char token[64];
    size_t n = 0;
    while (s + n < end && s[n] != ' ' && s[n] != '\t' && s[n] != '\r' && n + 1 < sizeof token) {
        token[n] = s[n];
        ++n;
    }
    token[n] = '\0';
    char* stop = nullptr;
    errno = 0;
    const double v = std::strtod(token, &stop);
    // The whole token must be a number: "12x", "nan" and values out of double's range are refused.
    // On failure neither *value nor *p has been changed.
    if (stop == token || *stop != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    *value = v;
    *p = s + n;
    return true;
}

void EstimateInterval(SummaryLine& line) {
    // The program closes an interval at the first frame at or past one second, so the
    // frame count is the smallest whole number whose interval reaches a second.
    if (line.fps > 0) {
        // A rate of 59.5 gives 60 frames and 60 / 59.5 = 1.0084 seconds. The small subtraction
        // keeps a rate such as 60.00001 from being rounded up to 61 frames, and the lower bound of
        // one frame keeps a tiny rate from giving an interval of zero.
        line.frames = std::max(1.0, std::ceil(line.fps - 1e-4));
        line.interval = line.frames / line.fps;
    } else {
        // A rate of zero or less counts as one second without frames, which avoids the division
        // and still moves the time axis on.
        line.frames = 0;
        line.interval = 1.0;
    }
}

std::string LineAt(const std::string& text, size_t start) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

int SummaryParseResults(const std::string& text, std::vector<SummaryLine>& lines, bool* droppedPartial,
                        SummaryError& error) {
    lines.clear();
    *droppedPartial = false;
    double second = 0;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t newline = text.find('\n', start);
        ++number;
        // A last line without its line end is dropped even if it holds two numbers, since the
        // second one may have lost digits.
        if (newline == std::string::npos) {
            *droppedPartial = true;  // the program stopped in the middle of writing it
            break;
        }
        const char* p = text.data() + start;
        const char* end = text.data() + newline;
        if (end > p && end[-1] == '\r') --end;
        SummaryLine line{};
        if (!ReadNumber(&p, end, &line.trianglesPerSecond) || !ReadNumber(&p, end, &line.fps)) {
            // The quoted line is limited to 80 characters to leave room in the fixed-size error
            // text.
            error.set("line %d is not two numbers: \"%.80s\"", number, LineAt(text, start).c_str());
            return 1;
        }
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        if (p != end) {
            error.set("line %d has more than two numbers: \"%.80s\"", number, LineAt(text, start).c_str());
            return 1;
        }
        EstimateInterval(line);
        // The end times are a running sum of estimates: rates of 59.5 and 60 end at 1.0084 and
        // 2.0084 seconds.
        second += line.interval;
        line.second = second;
        lines.push_back(line);
        start = newline + 1;
    }
    return 0;
}

int SummaryParseReport(const std::string& text, SummaryReport& report) {
    static const char MARKER[] = "Mhz execution time: ";
    const size_t at = text.find(MARKER);
    if (at == std::string::npos) return 1;
    const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    // The line is taken apart backwards from the marker, because the processor's name may contain
    // spaces. "Some CPU 3000Mhz execution time: 12.50 sec" gives the name "Some CPU" and 3000. A
    // space found before the start of the line means that the name is missing.
    const size_t space = text.rfind(' ', at);
    if (space == std::string::npos || space < lineStart) return 1;
    report.cpu = text.substr(lineStart, space - lineStart);
    char* stop = nullptr;
    report.mhz = std::strtod(text.c_str() + space + 1, &stop);
    // The number must end exactly where the marker begins; anything between them means that this
    // is not the report line.
    if (stop != text.c_str() + at) return 1;
    report.executionSeconds = std::strtod(text.c_str() + at + sizeof MARKER - 1, &stop);
    if (std::strncmp(stop, " sec", 4) != 0) return 1;
    for (int i = 0; i < SUMMARY_PHASE_COUNT; ++i) {
        const std::string key = std::string("  ") + SUMMARY_PHASES[i] + ":\t";
        // Each search starts at the marker, so the same words earlier in the output are passed
        // over.
        const size_t k = text.find(key, at);
        if (k == std::string::npos) return 1;
        report.shares[i] = std::strtod(text.c_str() + k + key.size(), &stop);
        if (*stop != '%') return 1;
    }
    return 0;
}

// The values are passed by copy, so sorting leaves the caller's order alone. For 10, 20, 30 and
// 40, p = 50 gives rank 1.5 and the result 25; p = 5 gives rank 0.15 and 11.5. A p outside 0 to
// 100 would lead to an index outside the values.
double SummaryPercentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double rank = p / 100.0 * static_cast<double>(values.size() - 1);
    const size_t low = static_cast<size_t>(std::floor(rank));
    // At p = 100 `low` is already the last index, so `high` is held there too.
    const size_t high = std::min(values.size() - 1, low + 1);
    const double t = rank - static_cast<double>(low);
    return values[low] + (values[high] - values[low]) * t;
}

void SummaryCompute(SummaryProgram& program) {
    SummaryFigures f;
    std::vector<double> rates;
    double triangles = 0;
    const size_t skip = static_cast<size_t>(std::max(1, program.linesBeforeFlight));
    for (size_t i = skip; i < program.lines.size(); ++i) {
        const SummaryLine& line = program.lines[i];
        f.seconds += line.interval;
        f.frames += line.frames;
        triangles += line.trianglesPerSecond * line.interval;
        rates.push_back(line.fps);
    }
    f.linesUsed = static_cast<int>(rates.size());
    f.hasFigures = f.linesUsed > 0 && f.seconds > 0;
    if (f.hasFigures) {
        f.fpsMean = f.frames / f.seconds;
        f.mtpsMean = triangles / f.seconds * 0.000001;
        f.fpsMedian = SummaryPercentile(rates, 50);
        f.fpsP5 = SummaryPercentile(rates, 5);
    }
    program.figures = f;
}

int SummaryParseRecord(const std::string& text, SummaryRecord& record, SummaryError& error) {
    record.clear();
    size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Empty lines are skipped but still counted, so the number in an error matches the line in
        // the file. Unlike in the results, a last line without its line end is accepted.
        if (line.empty()) continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) {
            error.set("line %d: not \"key<TAB>value\"", number);
            return 1;
        }
        // Only the first tab separates, so a value may be empty or contain further tabs. Repeated
        // keys are all kept, in file order.
        record.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return 0;
}
