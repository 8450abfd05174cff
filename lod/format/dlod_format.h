// The discrete-level files: prefix + "dlod.txt" (the levels' triangles) and
// prefix + "ds.txt" (the simplification history). Both are white-space separated
// decimal numbers and words; CR, LF and blank lines are all white space.
//
//   dlod.txt   L capacity, then L times: STEP n, then n triangles of three vertex numbers
//   ds.txt     two numbers (not used), then up to the end: STEP 0 removed kept
//
// Contract:
//  - DlodReadLevels appends one DlodLevel {3n, first index, ordinal 0} per level to
//    `levels` and its triangles' vertex numbers to `indices` (malloc'ed, never beyond the
//    header's capacity; the caller frees it, also after a failure), `indexCount` being
//    the number read. Returns 0, or 1 with one of:
//      "error reading DLOD IB"     the header, a "STEP n" line or a triangle cannot be read
//      "DLOD IB contains a negative count"
//      "DLOD IB contains no levels"
//      "DLOD IB contains more indices than its header allows"
//      "DLOD IB levels are not ordered from finest to coarsest"   (strictly fewer triangles)
//      "DLOD IB contains a vertex number outside VB"              (not in [0, vertexCount))
//      "out of memory"
//  - DlodReadHistory appends one CollapseRecord per step line, in file order. Returns 0,
//    or 1 with "error reading simplification history" (a short header, a line that is not
//    "STEP 0 a b"), "simplification history contains a vertex number outside VB" or
//    "out of memory".
//  - Numbers are decimal integers and nothing else; one beyond any range gets the text of
//    the range it breaks (a vertex number outside VB, more indices than the capacity); a
//    capacity beyond the 32-bit range counts as the largest 32-bit one. A read error is
//    no end of the history file.
//  - Neither opens nor closes the stream. The arrays grow with what is read: a count or
//    capacity the file does not back with triangles or records costs no memory.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/pooled_list.h"
#include "lod/format/format_io.h"

// One discrete level: a run of triangles in the shared index array.
struct DlodLevel {
    int32_t indexCount = 0;  // 3 × the level's triangle count
    int32_t firstIndex = 0;  // position of its first index
    int32_t ordinal = 0;     // 0-based position in the file; set by the history pass
};

constexpr int DLOD_LEVELS_PER_BLOCK = 128;
using DlodLevelList = PooledList<DlodLevel, DLOD_LEVELS_PER_BLOCK>;

// One step of the simplification history.
struct CollapseRecord {
    int32_t removedVertex = 0;
    int32_t keptVertex = 0;
    bool used = false;
};

constexpr int DLOD_HISTORY_PER_BLOCK = 16384;
using CollapseList = PooledList<CollapseRecord, DLOD_HISTORY_PER_BLOCK>;

int DlodReadLevels(FILE* file, int32_t vertexCount, DlodLevelList& levels, uint16_t** indices, int32_t* indexCount,
                   FormatError& err);

int DlodReadHistory(FILE* file, int32_t vertexCount, CollapseList& history, FormatError& err);
