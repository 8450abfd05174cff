// OpenMesh's mesh readers (OBJ, OFF, PLY, STL), run in a reading child
// (tools/prep/read_child.h) that hands the vertices and faces back.
//
// Contract:
//  - PrepReadRaw reads `path` with OpenMesh's reader for its name's ending and gives
//    the vertices (positions, and normals when the file has them) and the faces exactly
//    as the reader delivered them: corner counts and vertex numbers, unchecked.
//  - The reader's own failures (it refuses the file, throws, runs out of memory,
//    asserts or crashes on a malformed file) come back as 1 with the cause in `err`;
//    whatever it delivered before failing is still in `raw`, for the caller's check of
//    an early end.
//  - Forks once per call, with the child's memory and time limits; the reader's console
//    messages are switched off.
#pragma once

#include "tools/prep/read_child.h"

int PrepReadRaw(const char* path, PrepRawMesh& raw, PrepError& err);
