// Plays a demo in one program, unattended, the way a user does.
//
// Contract:
//  - RunPlay starts the program in `folder` (which already holds the model files and
//    demo.txt; standard output to report.txt, standard error to stderr.txt, `env` added),
//    waits up to 30 s for its top-level window (found by the program's process id among
//    all windows, whatever frames a window manager puts around it), gives that window the
//    keyboard focus and types P through the X server (xdotool), as a user would. It prints
//    the seconds played of the expected total at least every 10 s, and stops the program
//    when it has not ended `marginS` seconds after its demo should have, or when no results
//    line came 45 s after the Play key.
//  - With an intro (`introEndMs`, when the first intro ends on the demo's clock), the
//    results lines before the flight are counted by the clock (RunLinesBeforeFlight) and
//    written to folder/lines_before_flight.txt for the summary, which leaves them out.
//  - The row's end is written to folder/status.txt and returned in `status`: "ok", or what
//    went wrong. A program that printed an "ERROR: " line (on either stream) fails its row
//    with that line even when it ended well. When `*stop` turns non-zero the program is
//    stopped and the row is "interrupted".
//  - Returns 0 only for "ok". Needs an open display and xdotool; ends only the process it
//    started.
#pragma once

#include <X11/Xlib.h>
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

struct RunPlayInput {
    std::string label;
    std::string program;
    std::string folder;
    unsigned long long endMs = 0;
    unsigned long long introEndMs = 0;
    int marginS = 30;
    std::vector<std::pair<std::string, std::string>> env;
    const volatile sig_atomic_t* stop = nullptr;
};

int RunPlay(Display* dpy, const RunPlayInput& command, std::string& status);
// Waits up to `timeoutMs` for the top-level window of process `pid`, focuses it and types
// P, as RunPlay does; 1 when there is no such window or the key could not be typed.
int RunPressPlay(Display* dpy, long pid, int timeoutMs);
// The first line of `text` that starts with "ERROR: ", without its line end; "" when none.
std::string RunFirstErrorLine(const std::string& text);
// How many results lines come before the flight: `seenS` is when each line showed, in
// seconds from just before the Play key was typed (the demo's clock starts after it),
// `rates` their frame rates. Lines seen before the intro ended were written before it (none
// is written while it shows); of the next two, the one with the longer interval reaches back
// over the intro (a line written in the frame that took the Play key can show late when
// frames are slow), and it is the last left out. 1 without an intro: the first line alone,
// whose interval reaches back before the Play key.
int RunLinesBeforeFlight(const std::vector<double>& seenS, const std::vector<double>& rates, double introEndS);
// The margin a program may run past its demo: LOD_RUN_MARGIN when set, else half the demo,
// at least 30 s.
int RunMarginSeconds(unsigned long long endMs);
