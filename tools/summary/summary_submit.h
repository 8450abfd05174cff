// The submission figure as read back from a row's folder ("submit.txt", written by
// <program>_submit under GALLIUM_NOOP=1): the flight's frame rate when drawing is free,
// per-tank and batched, with the profile shares of those frames.
//
// Contract:
//  - SummaryParseSubmit takes the lines "submit fps F frames N seconds S setup_morph P
//    render_morph P setup_base P render_base P update_tanks P swap_buffers P batched 0|1
//    renderer NAME"; other lines are skipped; a line that starts with "submit " but does
//    not hold all of its finite numbers, or an "ERROR: " line, fails with its line number.
//  - SummarySubmitSpeedup: a line's FPS over the per-tank FPS of the same program: the
//    row's own per-tank line, or for a row "X batched" the per-tank line of row "X"; false
//    when there is none.
//  - SummaryAppendSubmitJson adds the program's "submission" member (an array of lines, or
//    null); SummaryAppendSubmitTable the printed section, when any row has the figure.
//  - Nothing here touches files. Allocation is by the standard containers.
#pragma once

#include <string>
#include <vector>

#include "core/error_text.h"

constexpr int SUMMARY_SUBMIT_PHASES = 6;

struct SummarySubmitLine {
    bool batched = false;
    double fps = 0, frames = 0, seconds = 0;
    double shares[SUMMARY_SUBMIT_PHASES] = {};  // percent, in the order of SUMMARY_PHASES
    std::string renderer;
};

struct SummaryProgram;

int SummaryParseSubmit(const std::string& text, std::vector<SummarySubmitLine>& lines, ErrorText<256>& error);
bool SummarySubmitSpeedup(const std::vector<SummaryProgram>& programs, const SummaryProgram& p,
                          const SummarySubmitLine& line, double* speedup);
void SummaryAppendSubmitJson(std::string& out, const std::vector<SummaryProgram>& programs, const SummaryProgram& p);
void SummaryAppendSubmitTable(std::string& out, const std::vector<SummaryProgram>& programs);
