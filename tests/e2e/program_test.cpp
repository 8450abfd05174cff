// Both programs start, show their title and frame rate, end on the window manager's close
// request with the closing report, and fail cleanly without an X server.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <regex>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string output;
    std::string dir;
};

// Copies the build's model files that start with `prefix` into `dir`.
bool CopyModelFiles(const char* prefix, const std::string& dir) {
    for (const char* suffix : {"vb.txt", "s.txt", "e.txt", "dlod.txt", "ds.txt"}) {
        const std::string from = std::string(LOD_MODEL_DIR) + "/" + prefix + suffix;
        std::FILE* in = std::fopen(from.c_str(), "rb");
        if (!in) continue;
        std::FILE* out = std::fopen((dir + "/" + prefix + suffix).c_str(), "wb");
        if (!out) {
            std::fclose(in);
            return false;
        }
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
        std::fclose(in);
        std::fclose(out);
    }
    return true;
}

// Starts the program in a fresh scratch directory, holding the model files with the given
// prefix (none for null), with its standard output on a pipe. displayOverride, when set,
// replaces DISPLAY.
Child Start(const char* path, const char* displayOverride, const char* modelPrefix) {
    char dir[] = "/tmp/lod-e2e-XXXXXX";
    if (!mkdtemp(dir)) return {};
    if (modelPrefix && !CopyModelFiles(modelPrefix, dir)) return {};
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

// Removes the scratch directory and the files the test or the program put there.
void RemoveScratch(const std::string& dir) {
    for (const char* name : {"t72_vb.txt", "t72_s.txt", "t72_e.txt", "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"})
        std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());  // left in place when the program wrote files of its own there
}

void Drain(Child& c) {
    char buf[4096];
    ssize_t n;
    while ((n = read(c.out, buf, sizeof buf)) > 0) c.output.append(buf, static_cast<size_t>(n));
}

// Waits for the exit status (-1 after a timeout, the child is then killed).
int WaitExit(Child& c, int timeoutMs) {
    for (int waited = 0;; waited += 10) {
        Drain(c);
        int status = 0;
        const pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) {
            Drain(c);
            close(c.out);
            RemoveScratch(c.dir);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (waited >= timeoutMs) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            close(c.out);
            return -1;
        }
        usleep(10000);
    }
}

std::string NameOf(Display* dpy, Window w) {
    char* name = nullptr;
    std::string s;
    if (XFetchName(dpy, w, &name) && name) {
        s = name;
        XFree(name);
    }
    return s;
}

// The first window below `from` whose name starts with `prefix`, or 0.
Window FindByTitle(Display* dpy, Window from, const std::string& prefix) {
    if (NameOf(dpy, from).rfind(prefix, 0) == 0) return from;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, from, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = FindByTitle(dpy, children[i], prefix);
    if (children) XFree(children);
    return found;
}

// Polls until a window title starting with `prefix` exists; returns that window.
Window WaitForTitle(Display* dpy, const std::string& prefix, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (Window w = FindByTitle(dpy, DefaultRootWindow(dpy), prefix)) return w;
        usleep(50000);
    }
    return 0;
}

// What a window manager sends when the user clicks the close button.
void SendDeleteWindow(Display* dpy, Window w) {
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

std::vector<std::string> SplitCrLf(const std::string& s, bool* onlyCrLf) {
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

struct Program {
    const char* path;
    const char* title;
    const char* modelPrefix;  // model files the program reads at start-up
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.title; }

class ProgramTest : public ::testing::TestWithParam<Program> {};

TEST_P(ProgramTest, RunsShowsItsFrameRateAndClosesWithTheReport) {
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr) << "needs an X display";
    Child c = Start(GetParam().path, nullptr, GetParam().modelPrefix);
    ASSERT_GT(c.pid, 0);

    const std::string title = GetParam().title;
    Window w = WaitForTitle(dpy, title, 20000);
    ASSERT_NE(w, 0u) << "no window titled " << title << "; output: " << c.output;
    // The main loop runs: the frame rate appears in the title.
    w = WaitForTitle(dpy, title + " - FPS: ", 20000);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(std::regex_match(NameOf(dpy, w), std::regex(title + " - FPS: [0-9]+\\.[0-9]")));

    SendDeleteWindow(dpy, w);
    const int status = WaitExit(c, 20000);
    XCloseDisplay(dpy);
    EXPECT_EQ(status, 0) << c.output;

    bool onlyCrLf = false;
    const std::vector<std::string> lines = SplitCrLf(c.output, &onlyCrLf);
    EXPECT_TRUE(onlyCrLf) << "every line ends with CR LF:\n" << c.output;
    ASSERT_EQ(lines.size(), 7u) << c.output;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(".+ [0-9]+Mhz execution time: [0-9]+\\.[0-9]{2} sec")))
        << lines[0];
    const char* phases[] = {"SetupMorph", "SetupBase", "RenderMorph", "RenderBase", "UpdateTanks", "SwapBuffers"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(lines[1 + i].find(phases[i]), std::string::npos) << lines[1 + i];
        EXPECT_EQ(lines[1 + i].back(), '%') << lines[1 + i];
    }
}

TEST_P(ProgramTest, WithoutAnXServerPrintsTheErrorLineAndExitsWithOne) {
    // A display number with no server behind it.
    Child c = Start(GetParam().path, ":59999", GetParam().modelPrefix);
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(WaitExit(c, 20000), 1);
    EXPECT_EQ(c.output, "ERROR: cannot open display => failed to create render window\r\n");
}

INSTANTIATE_TEST_SUITE_P(Both, ProgramTest,
                         ::testing::Values(Program{SWPM_DEMO_PATH, "Timedemo: SWPM", "t72_"},
                                           Program{DLOD_DEMO_PATH, "Timedemo: DLOD", "t72d_"}),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return std::string(info.param.title).substr(10);
                         });

}  // namespace
