// Checks a demo before an unattended run and makes the run's copy of it end the program.
//
// Contract:
//  - DemoCheck reads the text as the player does (lines split at LF, tokens at space, CR and
//    LF, the command known by its first four characters) and fails (1, the line number in
//    the error text) on what would stall or break an unattended run: a line longer than the
//    player's 511 characters, a time stamp that is not a number, a line without a command,
//    an unknown command (the player halts at it for good), a command with fewer arguments
//    than it reads, and a demo without any line. Blank lines are skipped.
//  - It also plays the clock: each line is due at the later of its own time and the time of
//    the line before it, and REST restarts the clock. `endMs` is when the first line that
//    ends the program (WMSG 16) is due, or else the first that stops the playback (WMSG 273
//    40012), or else the last line; `closes` tells whether the program ends by itself.
//    `intros` lists the INTR picture names in order.
//  - DemoForRun returns the text unchanged when it closes the program. A line that stops the
//    playback becomes "WMSG 16 0 0" with its own time stamp (what follows it never played
//    and is left out); without either, a "WMSG 16 0 0" line one second after the last line
//    is added. Either way the program ends once the flight is over.
#pragma once

#include <string>
#include <vector>

#include "core/error_text.h"

struct DemoInfo {
    unsigned lines = 0;  // lines with a command
    unsigned long long endMs = 0;
    bool closes = false;
    bool stopsPlayback = false;
    std::vector<std::string> intros;
};

using DemoError = ErrorText<256>;

int DemoCheck(const std::string& text, DemoInfo& info, DemoError& error);
std::string DemoForRun(const std::string& text);
