/*
 * Starts programs by fork and exec with their output sent to files or a pipe, and follows each one
 * until it is reaped. The shared state is RunChild: its pid is positive from a successful
 * RunChildStart until the child is reaped, then -1, with the result in code. RunChildPoll does the
 * ordinary reaping, and the waiting functions are loops around it that can turn to RunChildStop.
 * RunCapture reuses the same path by passing its pipe as a file name, so it must empty the pipe
 * before it waits.
 */
#include "tools/runner/run_child.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const RunCommand& command, char* const* argv, int outFd, int errFd, pid_t parent) {
    // Exec resets caught signals by itself but keeps ignored ones ignored and keeps the signal
    // mask, so both are put back explicitly.
    struct sigaction plain;
    std::memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    sigaction(SIGINT, &plain, nullptr);
    sigaction(SIGTERM, &plain, nullptr);
    sigaction(SIGPIPE, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (command.ownGroup) setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A runner that died before the prctl call would never trigger the death signal. The changed
    // parent pid reveals that case.
    if (getppid() != parent) _exit(126);
    // The copies made by dup2 do not inherit close-on-exec, so they outlive the exec while the
    // opened descriptors do not.
    if (outFd >= 0) dup2(outFd, 1);
    if (errFd >= 0) dup2(errFd, 2);
    if (!command.folder.empty() && chdir(command.folder.c_str()) != 0) _exit(126);
    // No PATH search takes place, and a relative program path is resolved after the chdir, so from
    // command.folder.
    execv(argv[0], argv);
    _exit(127);
}

int OpenOutput(const std::string& path, RunError& error) {
    // -1 means both "no file wanted" and "open failed". Callers tell them apart by looking at the
    // path again.
    if (path.empty()) return -1;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) error.set("cannot write %s: %s", path.c_str(), std::strerror(errno));
    return fd;
}

// One int holds both kinds of end: exit status 3 gives 3, death by signal 9 gives -9.
int EndCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

}  // namespace

int RunChildStart(const RunCommand& command, RunChild& child, RunError& error) {
    const int outFd = OpenOutput(command.stdoutPath, error);
    if (!command.stdoutPath.empty() && outFd < 0) return 1;
    // With equal paths both streams share one descriptor and so one file offset. Two separate
    // opens would overwrite each other's text.
    const int errFd = command.stderrPath == command.stdoutPath ? outFd : OpenOutput(command.stderrPath, error);
    if (!command.stderrPath.empty() && errFd < 0) {
        if (outFd >= 0) close(outFd);
        return 1;
    }
    std::vector<std::string> env = {};
    for (const auto& kv : command.env) env.push_back(kv.first + "=" + kv.second);
    // Built before the fork because allocating is not safe after it. The pointers lead into
    // command's own strings, which must stay unchanged until the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    // The environment is set before the fork (setenv is not safe after it) and put back after.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const auto& kv : command.env) {
        const char* old = std::getenv(kv.first.c_str());
        // The leading "=" separates a variable that was set but empty ("=") from one that was not
        // set (""), which is later unset again.
        saved.emplace_back(kv.first, old ? std::string("=") + old : std::string());
        setenv(kv.first.c_str(), kv.second.c_str(), 1);
    }
    const pid_t pid = fork();
    if (pid == 0) ExecChild(command, argv.data(), outFd, errFd, parent);
    // Kept now, since the setenv and close calls below may overwrite errno before the message is
    // made.
    const int forkErrno = errno;
    for (const auto& kv : saved) {
        if (kv.second.empty()) {
            unsetenv(kv.first.c_str());
        } else {
            setenv(kv.first.c_str(), kv.second.c_str() + 1, 1);
        }
    }
    if (outFd >= 0) close(outFd);
    if (errFd >= 0 && errFd != outFd) close(errFd);
    if (pid < 0) {
        error.set("cannot start %s: %s", command.program.c_str(), std::strerror(forkErrno));
        return 1;
    }
    // The child makes its group itself; doing it here too closes the window before it has.
    if (command.ownGroup) setpgid(pid, pid);
    child.pid = pid;
    child.code = 0;
    return 0;
}

bool RunChildPoll(RunChild& child) {
    // A child already reaped or never started counts as ended, so polling again is harmless and
    // leaves code as it was.
    if (child.pid <= 0) return true;
    int status = 0;
    const pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r != child.pid) return false;
    child.code = EndCode(status);
    child.pid = -1;
    return true;
}

void RunChildStop(RunChild& child, int graceMs) {
    if (child.pid <= 0) return;
    if (RunChildPoll(child)) return;
    // The pid cannot have passed to another process: until it is reaped, an ended child keeps it.
    kill(child.pid, SIGTERM);
    // Checks every 20 ms, so a grace of 2000 allows about 100 polls before SIGKILL.
    for (int waited = 0; waited < graceMs; waited += 20) {
        if (RunChildPoll(child)) return;
        usleep(20000);
    }
    kill(child.pid, SIGKILL);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.code = EndCode(status);
    child.pid = -1;
}

void RunChildWait(RunChild& child, const volatile sig_atomic_t* stop) {
    while (!RunChildPoll(child)) {
        // After the stop pid is -1, so the next poll returns true and ends the loop.
        if (stop && *stop) RunChildStop(child, 2000);
        usleep(5000);
    }
}

int RunCapture(const RunCommand& command, bool joinStderr, const volatile sig_atomic_t* stop, std::string& out,
               int* code, RunError& error) {
    out.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error.set("cannot make a pipe: %s", std::strerror(errno));
        return 1;
    }
    RunCommand piped = command;
    piped.stdoutPath = "/dev/fd/" + std::to_string(fds[1]);
    // /dev/fd/N is opened in the runner, before the fork: it duplicates the pipe's end.
    if (joinStderr) piped.stderrPath = piped.stdoutPath;
    RunChild child;
    const int started = RunChildStart(piped, child, error);
    // RunChildStart has closed its own descriptor, so this is the runner's last write end. Left
    // open, it would keep read from ever reporting the end of the output.
    close(fds[1]);
    if (started != 0) {
        close(fds[0]);
        return 1;
    }
    // A blocking read would keep the loop from looking at stop while the tool is silent.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno != EAGAIN && errno != EINTR) break;
        if (stop && *stop) {
            RunChildStop(child, 2000);
            break;
        }
        usleep(10000);
    }
    close(fds[0]);
    // The tool may close its output before it ends.
    RunChildWait(child, stop);
    *code = child.code;
    return 0;
}

std::string RunExitText(int code) {
    if (code == 0) return "ok";
    if (code < 0) return "crashed (signal " + std::to_string(-code) + ")";
    return "exited with status " + std::to_string(code);
}

void RunChildWaitProgress(RunChild& child, const volatile sig_atomic_t* stop, const std::string& label) {
    for (int waited = 0; !RunChildPoll(child); waited += 50) {
        if (stop && *stop) RunChildStop(child, 2000);
        // Time is counted in 50 ms sleeps, not read from a clock: 200 rounds make 10000 and print
        // "10 s".
        if (waited > 0 && waited % 10000 == 0) {
            std::printf("  %s: %d s\n", label.c_str(), waited / 1000);
            std::fflush(stdout);
        }
        usleep(50000);
    }
}
