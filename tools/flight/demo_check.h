// Checks a demo before an unattended run and makes the run's copy of it end the program.
//
// Contract:
//  - DemoCheck reads the text as the player does (lines split at LF, tokens at space, CR and
//    LF, the command known by its first four characters) and fails (1, the line number in
//    the error text) on what would stall or break an unattended run: a line longer than the
//    player's 511 characters, a time stamp that is not a number, a line without a command,
//    an unknown command (the player halts at it for good), a command with fewer arguments
//    than it reads, and a demo without any line. Blank lines are skipped. Time stamps are
//    what the player can time: digits worth at most 4294967295 ms (it keeps them in 32
//    bits: a larger one would wrap and fire early, a negative one would wait for 49 days).
//    An INTR picture name must be printable ASCII without a comma (the names are listed
//    comma-separated). Texts show the demo's own bytes through DemoPrintable.
//  - A DATA value must be a number as written (the player's reading: sign, digits, a point
//    or comma, an exponent; "inf", "nan" or "1.5x" fail) and finite as the 32-bit float the
//    player keeps (1e39 fails): the programs would draw from a camera at infinity.
//  - Warnings: lines that stop or block a played run, or change what it measures, without
//    breaking the demo are listed in `warnings` with their line numbers, up to the line that
//    ends the run: the P key (KEYD 80, Play stops the playback), the R key (KEYD 82) and the
//    Record command (WMSG 273 40011), which a playing program refuses in a message box, and
//    the Objects command (WMSG 273 40014), whose dialog waits for an answer; P and R with
//    Shift, Control or Alt held by earlier KEYD lines are no menu keys and pass. A camera
//    angle past 10000 radians or a position past 1000, a key the check does not know (KEYD
//    other than the modifiers, arrows, keypad, the switches' letters, Home and 1), a command the programs do not know,
//    and every window message but the close and the commands (a resize changes the view
//    measured; move, activation, keys and the quit message do nothing when a demo sends
//    them; mouse messages turn the camera; others are unknown) are warned about too. A
//    command's number is read as the program reads it (the low 16 bits of wParam, numbers
//    as the player parses them).
//  - It also plays the clock: each line is due at the later of its own time and the time of
//    the line before it, and REST restarts the clock. `endMs` is when the first line that
//    ends the program (WMSG 16: the programs ignore the quit message 2348 from a demo) is
//    due, or else the first that stops the playback (WMSG 273 40012), or else the last line;
//    `closes` tells whether the program ends by itself. `intros` lists the INTR picture
//    names in order; `introEndMs` is when the first intro ends (the REST after the first
//    INTR; the end when none follows it; 0 without an intro): the programs count no frame
//    before it.
//  - DemoForRun returns the text unchanged when it closes the program. A line that stops the
//    playback becomes "WMSG 16 0 0" with its own time stamp (what follows it never played
//    and is left out); without either, a "WMSG 16 0 0" line one second after the last line
//    is added (at the last line's own time when a second later is past the largest stamp
//    the player can time). Either way the program ends once the flight is over.
#pragma once

#include <string>
#include <vector>

#include "core/error_text.h"

struct DemoWarning {
    unsigned line;     // 1-based, counting every line of the file
    const char* text;  // what the line does to a played run (a constant)
};

struct DemoInfo {
    unsigned lines = 0;  // lines with a command
    unsigned long long endMs = 0;
    unsigned long long introEndMs = 0;
    bool closes = false;
    bool stopsPlayback = false;
    std::vector<std::string> intros;
    std::vector<DemoWarning> warnings;
};

using DemoError = ErrorText<256>;

int DemoCheck(const std::string& text, DemoInfo& info, DemoError& error);
// `text` in double quotes, at most `max` bytes of it ("..." after a longer one), with every
// byte outside printable ASCII, a quote and a backslash written as \xNN.
std::string DemoPrintable(const std::string& text, size_t max);
std::string DemoForRun(const std::string& text);
