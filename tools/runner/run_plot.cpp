#include "tools/runner/run_plot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/summary/summary_image.h"

namespace {

// Runs of spaces give no empty tokens, and a carriage return ends a token, so lines with Windows
// line ends read the same.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : line) {
        if (c == ' ' || c == '\r') {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty()) tokens.push_back(token);
    return tokens;
}

// gnuplot takes its variables as one -e string; a label is quoted with ' and holds none.
std::string Quoted(const std::string& s) {
    // A ' inside would end the gnuplot string early, so it becomes a double quote: it's turns into
    // 'it"s'. Backslashes need no care, as gnuplot takes them literally between single quotes.
    std::string out = "'";
    for (char c : s) out += c == '\'' ? '"' : c;
    return out + "'";
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// The shaded stretches and the flight's length, where the time axis ends.
std::string TimelineVars(const RunTimeline& timeline) {
    const auto& off = timeline.geomorphingOff;
    std::string vars = "; ns=" + std::to_string(off.size());
    if (timeline.endS > 0) vars += "; xmax=" + Number(timeline.endS);
    for (size_t i = 0; i < off.size(); ++i)
        vars += "; a" + std::to_string(i + 1) + "=" + Number(off[i].first) + "; b" + std::to_string(i + 1) + "=" +
                Number(off[i].second);
    return vars;
}

int Gnuplot(const std::string& vars, const std::string& script, const std::string& log, RunError& error) {
    // Standard error goes to the log, which the error text below points to.
    RunCommand gnuplot{"/usr/bin/gnuplot", {"-e", vars, script}, "", "/dev/null", log, {}, false};
    RunChild child;
    if (RunChildStart(gnuplot, child, error) != 0) return 1;
    RunChildWait(child, nullptr);
    if (child.code != 0) {
        error.set("gnuplot %s (see %s)", RunExitText(child.code).c_str(), log.c_str());
        return 1;
    }
    return 0;
}

bool HasFrameLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "frame ") == 0) return true;
    return false;
}

}  // namespace

// Works in two passes: the first collects the toggles in demo time, the second shifts them to
// count from the end of the intro, which may not be known yet when a toggle is read.
void RunDemoTimeline(const std::string& demo, RunTimeline& t) {
    t = RunTimeline();
    std::istringstream in(demo);
    std::string line;
    unsigned long long origin = 0, due = 0;
    bool sawIntro = false, introDone = false, geomorphing = true;
    double offSince = 0;
    std::vector<std::pair<unsigned long long, bool>> toggles;  // due, geomorphing after it
    while (std::getline(in, line)) {
        const std::vector<std::string> tok = Tokens(line);
        if (tok.size() < 2) continue;
        const unsigned long long stamp = std::strtoull(tok[0].c_str(), nullptr, 10);
        // Stamps count from `origin`, which a REST line moves to the time reached so far. After a
        // REST due at 5000, a line stamped 200 is due at 5200. Time never runs backwards: a
        // smaller stamp leaves `due` where it was.
        if (origin + stamp > due) due = origin + stamp;
        const std::string word = tok[1].substr(0, 4);
        if (word == "INTR") sawIntro = true;
        if (word == "REST") {
            origin = due;
            // Only the first REST after an INTR ends the intro; later ones just move the origin.
            if (sawIntro && !introDone) {
                t.introEndS = due / 1000.0;
                introDone = true;
            }
        }
        // The message carries no on or off state, so the state is tracked here, starting with
        // geomorphing on and flipped each time.
        if (word == "WMSG" && tok.size() >= 4 && tok[2] == "273" && tok[3] == "40007") {
            geomorphing = !geomorphing;
            toggles.emplace_back(due, geomorphing);
        }
    }
    const double end = due / 1000.0 - t.introEndS;
    t.endS = end;
    bool off = false;
    // Pairs each switch-off with the next switch-on. With the intro ending at 5000 ms, toggles at
    // 8000 and 12500 give the stretch 3 to 7.5 s.
    for (const auto& toggle : toggles) {
        const double at = toggle.first / 1000.0 - t.introEndS;
        if (!toggle.second && !off) {
            offSince = at;
            off = true;
        } else if (toggle.second && off) {
            t.geomorphingOff.emplace_back(offSince, at);
            off = false;
        }
    }
    // Geomorphing still off at the last line: the stretch runs to the end of the demo.
    if (off) t.geomorphingOff.emplace_back(offSince, end);
}

std::map<std::string, double> RunFirstSeconds(const std::string& csv) {
    std::map<std::string, double> first;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        const std::string program = line.substr(0, comma);
        // Keeps the first line of each program, whatever its value; later lines are skipped.
        if (first.count(program)) continue;
        // strtod stops at the next comma, so just the second column is read.
        first[program] = std::strtod(line.c_str() + comma + 1, nullptr);
    }
    return first;
}

int RunPlot(const RunPlotInput& input, RunError& error) {
    std::ifstream in(input.csv, std::ios::binary);
    std::stringstream csv;
    csv << in.rdbuf();
    const std::map<std::string, double> first = RunFirstSeconds(csv.str());
    std::string vars = "csv=" + Quoted(input.csv) + "; out=" + Quoted(input.out) + "; heading=" + Quoted(input.title);
    int n = 0;
    for (const std::string& label : input.labels) {
        const auto f = first.find(label);
        if (f == first.end()) continue;  // a row without results lines draws nothing
        ++n;
        vars += "; p" + std::to_string(n) + "=" + Quoted(label) + "; f" + std::to_string(n) + "=" + Number(f->second);
    }
    vars += "; n=" + std::to_string(n) + TimelineVars(input.timeline);
    if (n == 0) {
        error.set("no results lines, so no plot");
        return 1;
    }
    return Gnuplot(vars, input.script, input.log, error);
}

int RunPoppingPlot(const RunPoppingPlotInput& input, RunError& error) {
    std::string vars = "out=" + Quoted(input.out) + "; heading=" + Quoted(input.title);
    int n = 0;
    for (const auto& row : input.rows) {
        if (!HasFrameLines(row.second)) continue;
        ++n;
        vars +=
            "; p" + std::to_string(n) + "=" + Quoted(row.first) + "; d" + std::to_string(n) + "=" + Quoted(row.second);
    }
    if (n == 0) {
        error.set("no sampled frames in any popping.txt, so no popping plot");
        return 1;
    }
    vars += "; n=" + std::to_string(n) + TimelineVars(input.timeline);
    return Gnuplot(vars, input.script, input.log, error);
}

// Unlike the popping plot, a file that cannot be read or parsed fails the whole plot; one without
// frame lines is just skipped. The rows are gathered into one data file, with a block per row in
// the same order as the labels p1, p2 and so on.
int RunFpsErrorPlot(const RunFpsErrorPlotInput& input, RunError& error) {
    std::string data,
        vars = "data=" + Quoted(input.data) + "; out=" + Quoted(input.out) + "; heading=" + Quoted(input.title);
    int n = 0;
    for (const auto& row : input.rows) {
        std::ifstream in(row.second, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        SummaryImage image;
        ErrorText<256> parseError;
        if (!in || SummaryParseImage(text.str(), image, parseError) != 0) {
            error.set("%s: %s", row.second.c_str(), in ? parseError.get() : "cannot be read");
            return 1;
        }
        if (image.frameLines.empty()) continue;
        ++n;
        vars += "; p" + std::to_string(n) + "=" + Quoted(row.first);
        data += "# " + row.first + "\n";
        // Frame time becomes frame rate, 20 ms giving 50.000; the test for a positive time avoids
        // dividing by zero.
        for (const SummaryImageFrame& f : image.frameLines)
            if (f.frameMs > 0) data += "frame " + Number(f.differing) + " " + Number(1000 / f.frameMs) + "\n";
        // The two blank lines after the summary end the block: gnuplot treats what follows as a
        // new data set, which a script can pick by index.
        data += "summary " + Number(image.differingP99) + " " + Number(image.fps) + "\n\n\n";
    }
    if (n == 0) {
        error.set("no sampled frames in any image_error.txt, so no plot of frame rate against image error");
        return 1;
    }
    std::ofstream out(input.data, std::ios::binary | std::ios::trunc);
    out << data;
    // Closed before the check, so a write that fails only when the buffer is flushed is noticed,
    // and gnuplot finds the file complete.
    out.close();
    if (!out) {
        error.set("cannot write %s", input.data.c_str());
        return 1;
    }
    return Gnuplot(vars + "; n=" + std::to_string(n), input.script, input.log, error);
}
