#include "tools/summary/summary_perf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// %lf also reads "inf" and "nan", so a full count of conversions does not yet mean usable numbers.
bool AllFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

}  // namespace

int SummaryParseLimit(const std::string& text, std::vector<SummaryLimitPoint>& points, ErrorText<256>& error) {
    points.clear();
    std::istringstream in(text);
    std::string line;
    bool heading = false;  // the heading of a same-picture figure came before
    for (int number = 1; std::getline(in, line); ++number) {
        size_t i = line.find_first_not_of(" \t");
        if (line.find("time_ms") != std::string::npos)
            heading = line.find(" same ") != std::string::npos && line.find(" unlit ") != std::string::npos;
        if (i != std::string::npos && line.compare(i, 6, "ERROR:") == 0) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            error.set("limit.txt line %d: %.200s", number, line.c_str() + i);
            points.clear();
            return 1;
        }
        if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[i]))) continue;
        double v[9];
        const int n = std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3],
                                  &v[4], &v[5], &v[6], &v[7], &v[8]);
        if (n != 9 || !AllFinite(v, 9)) {
            if (n == 6)
                error.set("limit.txt line %d: six numbers, an older limit figure (measure it again)", number);
            else
                error.set("limit.txt line %d: not nine numbers", number);
            points.clear();
            return 1;
        }
        if (!heading) {
            error.set(
                "limit.txt line %d: no \"same unlit\" heading before it, an older limit figure against the "
                "unlit reference alone (measure it again)",
                number);
            points.clear();
            return 1;
        }
        points.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
    }
    return 0;
}

int SummaryParsePopping(const std::string& text, std::vector<SummaryPopping>& rows, ErrorText<256>& error) {
    rows.clear();
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t g = line.find(" geomorphing ");
        if (g == std::string::npos || line.find(": frames ") == std::string::npos) continue;
        char state[4] = {};
        int frames = 0;
        double v[10];
        const int n = std::sscanf(line.c_str() + g,
                                  " geomorphing %3[onf]: frames %d mean %lf p99 %lf max %lf at %lf ms any %lf max %lf "
                                  "shown %lf p99 %lf max %lf at %lf ms",
                                  state, &frames, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
        // 12 is the state, the frame count and ten numbers. %3[onf] takes any mix of those
        // letters, such as "foo", hence the comparison with the two real words.
        if (n != 12 || (std::strcmp(state, "on") != 0 && std::strcmp(state, "off") != 0) || !AllFinite(v, 10)) {
            // A line that stops matching at "any" has given the state, the count and four numbers:
            // 6.
            if (n == 6)
                error.set("popping.txt line %d: no \"any\" share, an older popping figure (measure it again)", number);
            else
                error.set("popping.txt line %d: not a popping line", number);
            rows.clear();
            return 1;
        }
        rows.push_back(
            {std::strcmp(state, "on") == 0, frames, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
    }
    return 0;
}

bool SummaryLimitShare(const std::vector<SummaryLimitPoint>& points, SummaryLimitFigures* figures) {
    if (points.empty()) return false;
    const SummaryLimitPoint& first = points[0];
    // The extremes start from the first point, the mean from 0 as a sum: shares 0.5 and 0.7 give
    // 1.2 / 2 = 0.6.
    SummaryLimitFigures f{0, first.share, first.share, first.shareMin, first.shareMax};
    for (const SummaryLimitPoint& p : points) {
        f.mean += p.share;
        f.min = std::min(f.min, p.share);
        f.max = std::max(f.max, p.share);
        f.roundMin = std::min(f.roundMin, p.shareMin);
        f.roundMax = std::max(f.roundMax, p.shareMax);
    }
    f.mean /= static_cast<double>(points.size());
    *figures = f;
    return true;
}
