// Child processes of the runner: the program being played, the figure tools and the helper
// tools whose output it reads.
//
// Contract:
//  - RunChildStart forks and executes `command.program` with `command.args` in `command.folder` (empty:
//    the runner's own), standard output and standard error to the named files (empty: the
//    runner's own; the files are created or truncated), with `command.env` added to the
//    environment. The child gets the default handling of SIGINT and SIGTERM back, is sent
//    SIGTERM when the runner dies, and with `ownGroup` runs in a process group of its own,
//    so a Ctrl-C on the terminal reaches only the runner, which then stops it in order.
//    Fails (1) when the files cannot be opened or the process cannot be made; a program
//    that cannot be executed exits with status 127.
//  - RunChildPoll reaps the child without waiting; RunChildStop sends SIGTERM, waits up to
//    `graceMs` and then kills it. Both leave `pid` at -1 once the child is reaped, with its
//    end in `code`: the exit status, or minus the signal that ended it.
//  - RunCapture runs a tool to its end and keeps its standard output (standard error
//    joined to it when `joinStderr`); `stop` (when not null) is polled and stops the tool
//    when it turns non-zero.
//  - RunExitText: "ok", "exited with status N" or "crashed (signal N)".
//  - Ends only the processes it started.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "core/error_text.h"

using RunError = ErrorText<512>;

struct RunCommand {
    std::string program;
    std::vector<std::string> args;
    std::string folder;
    std::string stdoutPath;
    std::string stderrPath;
    std::vector<std::pair<std::string, std::string>> env;
    bool ownGroup = false;
};

struct RunChild {
    pid_t pid = -1;
    int code = 0;
};

int RunChildStart(const RunCommand& command, RunChild& child, RunError& error);
bool RunChildPoll(RunChild& child);
void RunChildStop(RunChild& child, int graceMs);
// Waits for the child's end; when `*stop` turns non-zero, stops it as RunChildStop does.
void RunChildWait(RunChild& child, const volatile sig_atomic_t* stop);
int RunCapture(const RunCommand& command, bool joinStderr, const volatile sig_atomic_t* stop, std::string& out,
               int* code, RunError& error);
std::string RunExitText(int code);

// Waits for a tool's end like RunChildWait, printing "  LABEL: N s" every 10 s meanwhile.
void RunChildWaitProgress(RunChild& child, const volatile sig_atomic_t* stop, const std::string& label);
