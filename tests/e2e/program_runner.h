// Helpers of the end-to-end tests: start a program in a scratch directory with its model
// files, collect its standard output and exit status, find its windows by process and title and ask
// it to close the way a window manager does.
#pragma once

#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/runner/run_window.h"

namespace e2e {

struct Child {
    pid_t pid = -1;  // -1 once the child has been waited for
    int out = -1;
    std::string output;
    std::string dir;
};

// Kills and reaps the child when a test leaves early (a failed assertion), so no program
// outlives its test and holds the test runner's output open.
struct ChildReaper {
    Child& child;
    ~ChildReaper() {
        if (child.pid <= 0) return;
        kill(child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
        child.pid = -1;
        if (child.out >= 0) close(child.out);
    }
};

// Other tests open and close windows on the same server while a test walks the window
// tree, so a window can vanish between two requests: such errors are ignored instead of
// ending the test process (Xlib's default).
inline Display* OpenTestDisplay() { return RunOpenDisplay(nullptr); }

// The model files a program reads at start-up, by their prefix; none for another prefix.
inline std::vector<std::string> ModelFileNames(const char* prefix) {
    if (std::strcmp(prefix, "t72_") == 0) return {"t72_vb.txt", "t72_s.txt", "t72_e.txt"};
    if (std::strcmp(prefix, "t72d_") == 0) return {"t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"};
    return {};
}

// Copies the build's model files of the given prefix into `dir`, all but `skip` (a file
// name, or null). False when a file is missing or cannot be copied, or the prefix names
// no program's files.
inline bool CopyModelFiles(const char* prefix, const std::string& dir, const char* skip = nullptr) {
    const std::vector<std::string> names = ModelFileNames(prefix);
    if (names.empty()) return false;
    for (const std::string& name : names) {
        if (skip && name == skip) continue;
        std::FILE* in = std::fopen((std::string(LOD_MODEL_DIR) + "/" + name).c_str(), "rb");
        if (!in) return false;
        std::FILE* out = std::fopen((dir + "/" + name).c_str(), "wb");
        bool ok = out != nullptr;
        char buf[65536];
        size_t n;
        while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, out) == n;
        ok = ok && !std::ferror(in);
        std::fclose(in);
        if (out && std::fclose(out) != 0) ok = false;
        if (!ok) return false;
    }
    return true;
}

// Removes the scratch directory and the files the test or the program put there.
inline void RemoveScratch(const std::string& dir) {
    for (const char* name : {"t72_vb.txt", "t72_s.txt", "t72_e.txt", "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"})
        std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());  // left in place when the program wrote files of its own there
}

// Starts the program in a fresh scratch directory, holding the model files with the given
// prefix (none for null) but `skipFile`, with its standard output on a pipe.
// displayOverride, when set, replaces DISPLAY. A child without a pid when the model files
// cannot all be copied.
inline Child Start(const char* path, const char* displayOverride, const char* modelPrefix,
                   const char* skipFile = nullptr) {
    char dir[] = "/tmp/lod-e2e-XXXXXX";
    if (!mkdtemp(dir)) return {};
    if (modelPrefix && !CopyModelFiles(modelPrefix, dir, skipFile)) {
        RemoveScratch(dir);
        return {};
    }
    int fds[2];
    if (pipe(fds) != 0) return {};
    Child c;
    c.dir = dir;
    c.pid = fork();
    if (c.pid == 0) {
        if (chdir(dir) != 0) _exit(126);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (displayOverride) setenv("DISPLAY", displayOverride, 1);
        execl(path, path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    c.out = fds[0];
    fcntl(c.out, F_SETFL, O_NONBLOCK);
    return c;
}

inline void Drain(Child& c) {
    char buf[4096];
    ssize_t n;
    while ((n = read(c.out, buf, sizeof buf)) > 0) c.output.append(buf, static_cast<size_t>(n));
}

// Waits for the exit status (-1 after a timeout, the child is then killed).
inline int WaitExit(Child& c, int timeoutMs) {
    for (int waited = 0;; waited += 10) {
        Drain(c);
        int status = 0;
        const pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) {
            c.pid = -1;
            Drain(c);
            close(c.out);
            c.out = -1;
            RemoveScratch(c.dir);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (waited >= timeoutMs) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            c.pid = -1;
            close(c.out);
            c.out = -1;
            return -1;
        }
        usleep(10000);
    }
}

// The window lookups are the runner's own (tools/runner/run_window.h), so the tests find
// a program's windows the way the benchmark run does.
inline std::string NameOf(Display* dpy, Window w) { return RunWindowName(dpy, w); }

inline long PidOf(Display* dpy, Window w) { return RunWindowPid(dpy, w); }

// The first window below `from` that process `pid` created and whose name starts with
// `prefix`, or 0. Several programs may show the same title on one server at once (tests
// run in parallel), so the process decides which window is whose.
inline Window FindWindowOf(Display* dpy, Window from, long pid, const std::string& prefix) {
    return RunFindWindowOf(dpy, from, pid, prefix, false);
}

// Polls until a window of the child whose title starts with `prefix` exists; returns it.
inline Window WaitForTitle(Display* dpy, const Child& child, const std::string& prefix, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (Window w = FindWindowOf(dpy, DefaultRootWindow(dpy), child.pid, prefix)) return w;
        usleep(50000);
    }
    return 0;
}

// What a window manager sends when the user clicks the close button.
inline void SendDeleteWindow(Display* dpy, Window w) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &e);
    XFlush(dpy);
}

// Splits at LF, dropping the CR before it; onlyCrLf tells whether every line ended in CR LF.
inline std::vector<std::string> SplitCrLf(const std::string& s, bool* onlyCrLf) {
    std::vector<std::string> lines;
    *onlyCrLf = true;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            if (i == 0 || s[i - 1] != '\r') *onlyCrLf = false;
            lines.push_back(s.substr(start, i - start - (i > start && s[i - 1] == '\r' ? 1 : 0)));
            start = i + 1;
        }
    }
    if (start != s.size()) *onlyCrLf = false;
    return lines;
}

}  // namespace e2e
