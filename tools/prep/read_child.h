// Mesh readers run where their failures cannot take the tool down: in a child process
// that hands what it read back through a pipe.
//
// Contract:
//  - PrepReadInChild forks once and runs `reader(path, raw, err)` in the child; what the
//    child read (`raw`, the result and its error text) comes back as if it had been read
//    here. A reader that crashes, asserts, runs out of memory or time comes back as 1 with
//    the cause in `err` and `raw.stopped` set (a crash) or `raw.outOfMemory`.
//  - The child may take 1 GiB and 64 bytes per byte of the file beyond what it maps
//    already (a count inside the file that asks for more ends as an allocation failure),
//    ten seconds of processor time plus one a megabyte of the file, and four times that
//    in wall-clock time (a reader that waits for ever on a file it opened is stopped).
//    Its standard error goes nowhere: the parent says what happened. When no child can
//    be made, the reader runs in this process.
//  - Allocates the pipe's message (about the size of what was read).
#pragma once

#include <cstdint>
#include <string>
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
    // what the importer library's reader says about the file (tools/prep/mesh_import.h)
    std::string format;              // the format's name; empty: the caller knows it
    int up = 0;                      // the file's up axis by its format: 0 unknown, else +-1, 2, 3 (x, y, z)
    std::vector<std::string> notes;  // what was left out
    // the counts as the file holds them: vertices, faces of three or more corners, those of
    // four or more, and the triangles made from those
    uint64_t fileVertices = 0, fileFaces = 0, filePolygons = 0, polygonTriangles = 0;
    size_t vertexCount() const { return pos.size() / 3; }
};

int PrepReadInChild(const char* path, int (*reader)(const char* path, PrepRawMesh& raw, PrepError& err),
                    PrepRawMesh& raw, PrepError& err);

// The processor seconds the child may take for `path` (for messages and tests).
unsigned long PrepReadCpuSeconds(const char* path);
