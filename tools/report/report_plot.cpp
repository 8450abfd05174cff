#include "tools/report/report_plot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace {

// A gnuplot string in double quotes.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        // A raw line break would split the script line inside the string.
        if (c == '\n' || c == '\r') c = ' ';
        out += c;
    }
    return out + "\"";
}

// A file name in single quotes (gnuplot takes '' for a quote there and nothing else).
std::string SingleQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// A temporary file that is removed when it goes out of scope.
struct TempFile {
    std::string path;
    // Below zero when the file could not be made; the destructor then leaves path alone.
    int fd = -1;
    explicit TempFile(const char* suffix) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/lodreport.XXXXXX" + suffix;
        // mkstemps replaces the six X in place, so path holds the real name afterwards; it needs
        // the suffix length to find them.
        fd = mkstemps(&path[0], static_cast<int>(std::string(suffix).size()));
    }
    ~TempFile() {
        if (fd >= 0) {
            close(fd);
            unlink(path.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
};

// write may take fewer bytes than asked, so the rest is offered again until all are gone; a result
// of zero or less gives up.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Runs gnuplot on the script; 1 with its first line of complaint when it fails.
int RunGnuplot(const std::string& script, ReportError& error) {
    TempFile in(".gp"), err(".log");
    if (in.fd < 0 || err.fd < 0 || !WriteAll(in.fd, script)) {
        error.set("cannot write a temporary file for gnuplot");
        return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Sends the child's error output to the log file, from which the complaint is read after it
    // ends.
    posix_spawn_file_actions_adddup2(&actions, err.fd, 2);
    char* argv[] = {const_cast<char*>("gnuplot"), const_cast<char*>(in.path.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "gnuplot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error.set("cannot start gnuplot (is gnuplot-nox installed?)");
        return 1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    std::string said;
    ReportReadFile(err.path, said);
    // Looking for the line end from the first character that is not blank keeps leading empty
    // lines from cutting the text to nothing.
    said = said.substr(0, said.find_first_of("\r\n", said.find_first_not_of(" \r\n")));
    // A child ended by a signal has no exit status and counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error.set("gnuplot failed%s%s", said.empty() ? "" : ": ", said.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

std::string ReportPlotScript(const ReportRun& run, bool triangles, const std::string& outPath) {
    std::string data, plot;
    // The time axis is the flight's; without its demo it reaches the last line.
    const bool flight = run.demo.found && run.demo.endSeconds > 0;
    double lastSecond = flight ? run.demo.endSeconds : 0;
    int block = 0;
    for (const ReportProgram& p : run.programs) {
        if (p.lines.size() < 2) continue;
        ++block;
        data += "$d" + std::to_string(block) + " << EOD\n";
        for (size_t i = 1; i < p.lines.size(); ++i) {
            const double t = p.lines[i].second - p.lines[0].second;
            const double v = triangles ? p.lines[i].trianglesPerSecond / 1e6 : p.lines[i].fps;
            if (!triangles && !(v > 0)) continue;  // no place on a log scale
            char line[96];
            std::snprintf(line, sizeof line, "%.3f %.6g\n", t, v);
            data += line;
            if (!flight) lastSecond = std::max(lastSecond, t);
        }
        data += "EOD\n";
        plot += std::string(plot.empty() ? "plot " : ", \\\n     ") + "$d" + std::to_string(block) +
                " using 1:2 with linespoints pt 7 ps 0.4 lw 1.5 title " + Quoted(p.name);
    }
    if (block == 0) return "";
    std::string s = "set terminal svg size 960,380 font \"Liberation Sans,12\" noenhanced background rgb 'white'\n";
    s += "set output " + SingleQuoted(outPath) + "\n" + data;
    s += "set title " +
         Quoted(std::string(triangles ? "Triangles" : "Frames") + " per second over the flight, run " + run.stamp) +
         "\n";
    s += "set grid\nset key outside right top\nset xlabel \"seconds of the flight\"\n";
    s += triangles ? "set ylabel \"million triangles per second\"\nset yrange [0:*]\n"
                   : "set ylabel \"frames per second (log scale)\"\nset logscale y\n";
    char range[64];
    std::snprintf(range, sizeof range, "set xrange [0:%.3f]\n", lastSecond > 0 ? lastSecond : 1.0);
    s += range;
    int object = 0;
    for (const ReportStretch& st : run.demo.geomorphingOff) {
        char obj[256];
        ++object;
        std::snprintf(obj, sizeof obj,
                      "set object %d rect from %.3f, graph 0 to %.3f, graph 1 behind fc rgb '#e4e4e4' fs solid "
                      "noborder\nset label %d \"geomorphing off\" at %.3f, graph 0.96 center\n",
                      object, st.fromSeconds, st.toSeconds, object, 0.5 * (st.fromSeconds + st.toSeconds));
        s += obj;
    }
    return s + plot + "\n";
}

int ReportMakePlots(const ReportRun& run, std::vector<ReportPlot>& plots, ReportError& error) {
    plots.clear();
    plots.push_back({"report_fps.svg", "Frames per second over the flight (log scale)", false});
    plots.push_back({"report_mtps.svg", "Million triangles per second over the flight", false});
    for (size_t i = 0; i < plots.size(); ++i) {
        const std::string out = run.dir + "/" + plots[i].file;
        // The position picks the figure: entry 0 is frames, entry 1 triangles, so the order of the
        // two pushes matters.
        const std::string script = ReportPlotScript(run, i == 1, out);
        std::error_code ec;
        if (script.empty()) {
            std::filesystem::remove(out, ec);  // a picture of an earlier page would show other lines
            continue;
        }
        if (RunGnuplot(script, error) != 0) return 1;
        if (!std::filesystem::is_regular_file(out, ec) || std::filesystem::file_size(out, ec) == 0) {
            error.set("gnuplot left no picture %s", out.c_str());
            return 1;
        }
        plots[i].made = true;
    }
    return 0;
}
