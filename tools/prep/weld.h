// Welding: a vertex of the welded topology is one fan of triangle corners at one
// position (tools/mesh_repair.h): on a manifold mesh, vertices at bit-identical
// positions are one welded vertex; where joining them would make the surface
// non-manifold, each fan is a welded vertex of its own and is locked. A mesh with hard
// edges keeps its copies (same position, other normal) as output vertices; `weldOf`
// maps each copy to its welded vertex.
#pragma once

#include "tools/prep/prep_mesh.h"

struct PrepWeld {
    std::vector<int> weldOf;     // per input vertex
    std::vector<float> pos;      // per welded vertex
    std::vector<uint32_t> tris;  // the input's triangles in welded numbers
    std::vector<int> copyCount;  // per welded vertex: how many copies
    std::vector<char> locked;    // per welded vertex: shares its position with another (never removed)
    int count = 0;
};

// Welds `mesh`. Fails when the welded vertex count is 65536 or more, and when a vertex
// is used by two fans (PrepRepairMesh gives such a vertex a copy per fan).
int PrepWeldMesh(const PrepMesh& mesh, PrepWeld& weld, PrepError& err);
