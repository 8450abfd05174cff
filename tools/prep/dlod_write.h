// Discrete levels from the collapse sequence: 6 to 10 levels, each the mesh
// after a prefix of the sequence, from the full mesh to the base mesh with
// strictly decreasing triangle counts, each ordered for the vertex cache.
// The history file lists every collapse pair in sequence order.
#pragma once

#include <array>
#include <string>

#include "tools/prep/simplify.h"

struct PrepDlod {
    std::vector<std::vector<std::array<uint32_t, 3>>> levels;  // finest first
    std::vector<size_t> prefix;                                // groups applied for each level
};

int PrepBuildDlod(const PrepMesh& mesh, const PrepWeld& weld, const PrepSequence& seq, int levelCount, PrepDlod& out,
                  PrepError& err);

// Writes base + "dlod.txt" and base + "ds.txt" (CR LF line ends).
int PrepWriteDlodFiles(const std::string& base, const PrepDlod& d, const PrepSequence& seq, int vertexCount,
                       PrepError& err);

// 36-entry FIFO misses per triangle of a triangle order, from an empty cache.
double PrepAcmr(const std::vector<std::array<uint32_t, 3>>& tris);
// meshoptimizer's FIFO (36 entries) order of the same triangles.
std::vector<std::array<uint32_t, 3>> PrepMeshoptFifoOrder(const std::vector<std::array<uint32_t, 3>>& tris,
                                                          int vertexCount);
