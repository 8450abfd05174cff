// OpenMesh's mesh readers, run where their failures cannot take the tool down: in a
// child process that hands the vertices and faces back through a pipe.
//
// Contract:
//  - PrepReadRaw reads `path` with OpenMesh's reader for its name's ending and gives
//    the vertices (positions, and normals when the file has them) and the faces exactly
//    as the reader delivered them: corner counts and vertex numbers, unchecked.
//  - The reader's own failures (it refuses the file, throws, runs out of memory,
//    asserts or crashes on a malformed file) come back as 1 with the cause in `err`;
//    whatever it delivered before failing is still in `raw`, for the caller's check of
//    an early end.
//  - Forks once per call; the child may take 1 GiB and 64 bytes per byte of the file
//    beyond what it maps already (a count inside the file that asks for more ends as an
//    allocation failure). When no child can be made, the reader runs in this process.
//    The reader's console messages are switched off.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/prep/prep_mesh.h"

struct PrepRawMesh {
    std::vector<float> pos;  // three per vertex
    std::vector<float> nrm;  // three per vertex, when `normals`
    bool normals = false;
    std::vector<uint32_t> corners;  // per face: how many corners the reader gave
    std::vector<int> vertexOf;      // the corners of all faces, one after another
    bool outOfMemory = false;       // the reader failed for want of memory
    bool stopped = false;           // the reader crashed or was stopped: it read nothing it could tell
    size_t vertexCount() const { return pos.size() / 3; }
};

int PrepReadRaw(const char* path, PrepRawMesh& raw, PrepError& err);
