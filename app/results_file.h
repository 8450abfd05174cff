// "results.txt" of a timed run: one line per statistics interval, triangles per second and
// frames per second ("%lf\t%lf\r\n").
//
// Contract:
//  - ResultsOpen creates or truncates the file ("w+b"); ResultsAppend writes one whole line
//    unbuffered, so the file holds every line of the run so far. A failed open or
//    write returns 1 with "<path> <- ..." and the reason in `error`; a failed write first
//    cuts the file back to its last whole line, and closes it. ResultsClose closes it.
//  - A run that cannot keep its results says so once: the frame prints the text as an
//    "ERROR: " line and writes no more (nor reopens the file, which would empty it) until
//    the playback ends. GL-free; nothing allocates.
#pragma once

#include "core/error_text.h"

#include <cstdint>
#include <cstdio>

using ResultsError = ErrorText<512>;

struct ResultsFile {
    std::FILE* file = nullptr;
    uint64_t bytes = 0;   // bytes of the whole lines written
    bool failed = false;  // this playback's results could not be kept
    char path[256] = {};
};

int ResultsOpen(ResultsFile& results, const char* path, ResultsError& error);
int ResultsAppend(ResultsFile& results, double trianglesPerSecond, double framesPerSecond, ResultsError& error);
void ResultsClose(ResultsFile& results);
