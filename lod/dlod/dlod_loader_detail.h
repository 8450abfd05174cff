// Loader internals shared with the tests and the fuzz target.
//
// - DlodLoadFrom: `load` with the way a file name becomes an open stream and the console
//   stream supplied by the caller, so that a load can come from memory and its console
//   lines be read back. `load` opens with fopen and writes to standard output.
// - DlodHistoryPass: step 9 of the load on a model whose vertices and levels are read:
//   ordinals, level numbers, merge deltas, "no history" lines; it removes the records it
//   used after each level and leaves the rest in `history`.
#pragma once

#include <cstdint>
#include <cstdio>

#include "lod/dlod/dlod_model.h"
#include "lod/format/format_io.h"

int DlodLoadFrom(DlodModel& model, const char* prefix, uint32_t usage, FormatOpenFn open, void* context, FILE* console);

int DlodHistoryPass(DlodModel& model, CollapseList& history, FILE* console);
