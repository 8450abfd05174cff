#include "tools/runner/run_play.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/runner/run_child.h"
#include "tools/runner/run_folder.h"
#include "tools/runner/run_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Reads at most `limit` bytes. A shorter file gives a shorter string, and one that cannot be
// opened gives "".
std::string ReadText(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string text(limit, '\0');
    in.read(&text[0], static_cast<std::streamsize>(limit));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// -1 keeps a missing file apart from an empty one: the watch loop asks whether results.txt exists,
// the final check whether it holds anything.
long FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// One output stream of the program: read through a pipe, kept in memory (the first 4 MB)
// and written to its file. A write that fails (a full disk) is remembered with its reason;
// what the program said is still read from memory.
struct Output {
    int pipe = -1;
    int file = -1;
    std::string path;
    std::string text;
    std::string error;
};

const size_t OUTPUT_KEPT = 4u << 20;

void Drain(Output& o) {
    if (o.pipe < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(o.pipe, buf, sizeof buf);
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(o.pipe);
                o.pipe = -1;
            }
            return;
        }
        if (o.text.size() < OUTPUT_KEPT) o.text.append(buf, static_cast<size_t>(n));
        for (ssize_t done = 0; o.error.empty() && done < n;) {
            const ssize_t w = write(o.file, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                o.error = "cannot write " + o.path + ": " + std::strerror(errno);
                break;
            }
            done += w;
        }
    }
}

int OpenOutput(Output& o, const std::string& path, RunError& error) {
    o.path = path;
    o.file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int fds[2];
    if (o.file < 0 || pipe2(fds, O_CLOEXEC) != 0) {
        error.set("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return 1;
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    o.pipe = fds[0];
    return fds[1];
}

void CloseOutput(Output& o) {
    Drain(o);
    if (o.pipe >= 0) close(o.pipe);
    if (o.file >= 0 && close(o.file) != 0 && o.error.empty())
        o.error = "cannot write " + o.path + ": " + std::strerror(errno);
    o.pipe = o.file = -1;
}

// What the program itself said went wrong: an "ERROR: " line on either stream, else the
// first line it printed.
std::string SaidText(const Output& out, const Output& err, bool firstLineToo) {
    for (const Output* o : {&out, &err}) {
        const std::string line = RunFirstErrorLine(o->text);
        if (!line.empty()) return line;
    }
    if (!firstLineToo) return "";
    std::string first = out.text.substr(0, 300);
    first = first.substr(0, first.find('\n'));
    if (!first.empty() && first.back() == '\r') first.pop_back();
    return first;
}

// Typed as a user types it: the focus on the top-level window (the toolkit hands the keys
// to the render area), then P.
bool PressPlay(Display* dpy, Window w) {
    XRaiseWindow(dpy, w);
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    // Sends the focus request to the X server before xdotool, a separate client, types its key;
    // the pause then gives the program time to react to the focus.
    XSync(dpy, False);
    usleep(200000);
    RunCommand key{"/usr/bin/xdotool", {"key", "p"}, "", "/dev/null", "/dev/null", {}, false};
    std::string out;
    int code = 1;
    RunError error;
    if (access(key.program.c_str(), X_OK) != 0) key.program = "xdotool";
    return RunCapture(key, true, nullptr, out, &code, error) == 0 && code == 0;
}

// A terminal gets one line rewritten in place, other output a line per ten seconds. The test for a
// negative `lastLine` is needed for the first line: -1 / 10 is 0 in C++, the same as for 0 to 9
// seconds played.
void Progress(const std::string& label, int played, int total, int* lastLine) {
    if (isatty(1)) {
        std::printf("\r  %s: %3d s of %d s played ", label.c_str(), played, total);
    } else if (played / 10 != *lastLine / 10 || *lastLine < 0) {
        std::printf("  %s: %d s of %d s played\n", label.c_str(), played, total);
        *lastLine = played;
    }
    std::fflush(stdout);
}

int WaitForWindow(Display* dpy, RunChild& child, const RunPlayInput& command, Window* win, Output* outputs) {
    const Clock::time_point start = Clock::now();
    while (SecondsSince(start) < 30) {
        Drain(outputs[0]);
        Drain(outputs[1]);
        if (command.stop && *command.stop) return 1;
        if (RunChildPoll(child)) return 1;
        *win = RunFindWindowOf(dpy, DefaultRootWindow(dpy), child.pid, "", true);
        if (*win) return 0;
        usleep(100000);
    }
    return 1;
}

// The frame rate (second number) of every whole line in the file so far.
std::vector<double> LineRates(const std::string& path) {
    std::vector<double> rates;
    std::istringstream in(ReadText(path, 1 << 20));
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // no line end yet: the program is writing it
        const size_t tab = line.find('\t');
        rates.push_back(tab == std::string::npos ? 0 : std::strtod(line.c_str() + tab + 1, nullptr));
    }
    return rates;
}

}  // namespace

int RunLinesBeforeFlight(const std::vector<double>& seenS, const std::vector<double>& rates, double introEndS) {
    if (introEndS <= 0 || seenS.empty()) return 1;
    size_t k = 0;
    while (k < seenS.size() && seenS[k] < introEndS) ++k;
    if (k >= seenS.size()) return static_cast<int>(k);
    // Line k or line k + 1 reaches back over the intro: the one with the longer interval.
    double intervalK = seenS[k] - (k > 0 ? seenS[k - 1] : 0);
    if (k == 0) intervalK = rates.empty() || !(rates[0] > 0) ? 1.0 : std::ceil(rates[0] - 1e-4) / rates[0];
    const bool next = k + 1 < seenS.size() && seenS[k + 1] - seenS[k] > intervalK;
    return static_cast<int>(k + (next ? 2 : 1));
}

namespace {

// Watches the playback until the program ends or must be stopped; "" while all is well.
// `beforeIntroEnd` gets the results lines before the flight (RunLinesBeforeFlight), `outputs`
// are drained meanwhile. `typed` is when the Play key was about to be typed: the program's demo clock cannot start
// before it, so a line seen before `typed` + the intro's end was written before the intro
// ended (none is written while it shows), and the line that reaches back into it comes later.
std::string WatchPlayback(RunChild& child, const RunPlayInput& command, Clock::time_point typed, int* beforeIntroEnd,
                          Output* outputs) {
    const int total = static_cast<int>((command.endMs + 999) / 1000);
    const std::string results = command.folder + "/results.txt";
    const Clock::time_point start = Clock::now();
    const double introEndS = static_cast<double>(command.introEndMs) / 1000.0;
    int lastLine = -1;
    std::string status;
    std::vector<double> seenS, rates;
    while (!RunChildPoll(child)) {
        Drain(outputs[0]);
        Drain(outputs[1]);
        // When each results line showed, until a few past the intro's end.
        if (introEndS > 0 && seenS.size() < 8) {
            rates = LineRates(results);
            while (seenS.size() < rates.size()) seenS.push_back(SecondsSince(typed));
        }
        const int played = static_cast<int>(SecondsSince(start));
        Progress(command.label, played, total, &lastLine);
        if (command.stop && *command.stop) {
            status = "interrupted";
        } else if (FileSize(results) < 0 && played >= 45) {
            status =
                "playback did not start: no results.txt " + std::to_string(played) + " s after the Play key (stopped)";
        } else if (played > total + command.marginS) {
            status = "did not end: stopped " + std::to_string(command.marginS) + " s after its demo should have (" +
                     std::to_string(total) + " s)";
        }
        if (!status.empty()) break;
        usleep(100000);
    }
    if (isatty(1)) std::printf("\n");
    *beforeIntroEnd = RunLinesBeforeFlight(seenS, rates, introEndS);
    return status;
}

}  // namespace

int RunPressPlay(Display* dpy, long pid, int timeoutMs) {
    // Only the sleeps are counted, not the time the search takes. A timeout of 0 still looks once;
    // 250 looks at 0, 100 and 200.
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (const Window w = RunFindWindowOf(dpy, DefaultRootWindow(dpy), pid, "", true))
            return PressPlay(dpy, w) ? 0 : 1;
        usleep(100000);
    }
    return 1;
}

std::string RunFirstErrorLine(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, 7, "ERROR: ") == 0) {
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        start = end + 1;
    }
    return "";
}

int RunMarginSeconds(unsigned long long endMs) {
    const char* given = std::getenv("LOD_RUN_MARGIN");
    if (given && *given) {
        char* end = nullptr;
        const long v = std::strtol(given, &end, 10);
        // Anything but a whole number from 0 to 99999 is ignored and the computed margin used. 0
        // is accepted and allows no extra time.
        if (!*end && v >= 0 && v < 100000) return static_cast<int>(v);
    }
    // A demo of 90000 ms gives 45 s; one of 40000 ms gives 20 s, which is raised to 30.
    const int half = static_cast<int>((endMs + 999) / 1000 / 2);
    return half > 30 ? half : 30;
}

int RunPlay(Display* dpy, const RunPlayInput& command, std::string& status) {
    RunCommand program{command.program, {}, command.folder, "", "", command.env, true};
    RunChild child;
    RunError error;
    status.clear();
    Output outputs[2];
    const int outFd = OpenOutput(outputs[0], command.folder + "/report.txt", error);
    const int errFd = outFd < 0 ? -1 : OpenOutput(outputs[1], command.folder + "/stderr.txt", error);
    if (outFd >= 0) program.stdoutPath = "/dev/fd/" + std::to_string(outFd);
    if (errFd >= 0) program.stderrPath = "/dev/fd/" + std::to_string(errFd);
    const bool started = outFd >= 0 && errFd >= 0 && RunChildStart(program, child, error) == 0;
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    if (!started) {
        status = std::string("could not start: ") + error.get();
    } else {
        Window win = 0;
        if (WaitForWindow(dpy, child, command, &win, outputs) != 0) {
            if (command.stop && *command.stop) {
                status = "interrupted";
            } else if (child.pid > 0) {
                status = "showed no window within 30 s (stopped)";
            } else {
                CloseOutput(outputs[0]);
                CloseOutput(outputs[1]);
                const std::string said = SaidText(outputs[0], outputs[1], true);
                const std::string ended = child.code == 0 ? "ended" : RunExitText(child.code);
                status = ended + " before showing its window" + (said.empty() ? "" : ": " + said);
            }
        } else if (const Clock::time_point typed = Clock::now(); !PressPlay(dpy, win)) {
            status = "the Play key could not be typed (xdotool failed; stopped)";
        } else {
            int beforeIntroEnd = 0;
            status = WatchPlayback(child, command, typed, &beforeIntroEnd, outputs);
            RunError written;
            if (RunWriteText(command.folder + "/lines_before_flight.txt", std::to_string(beforeIntroEnd) + "\n",
                             written) != 0 &&
                status.empty())
                status = written.get();
        }
        RunChildStop(child, 3000);
        CloseOutput(outputs[0]);
        CloseOutput(outputs[1]);
        if (status.empty()) {
            status = RunExitText(child.code);
            const std::string said = SaidText(outputs[0], outputs[1], false);
            if (!said.empty()) {
                status = status == "ok" ? said : status + ": " + said;
            } else if (status == "ok" && FileSize(command.folder + "/results.txt") <= 0) {
                status = "ended without writing results (did the playback start?)";
            }
        }
    }
    // What the program printed that could not be kept on disk: the row fails with the reason.
    for (const Output& o : outputs)
        if (!o.error.empty()) status = (status == "ok" ? "" : status + "; ") + o.error;
    RunError written;
    if (RunWriteText(command.folder + "/status.txt", status + "\n", written) != 0)
        status = (status == "ok" ? "" : status + "; ") + written.get();
    return status == "ok" ? 0 : 1;
}
