// Welding: vertices at bit-identical positions are one vertex of the welded
// topology. A mesh with hard edges keeps its copies (same position, other
// normal) as output vertices; `weldOf` maps each copy to its welded vertex.
#pragma once

#include "tools/prep_mesh.h"

struct PrepWeld {
  std::vector<int> weldOf;           // per input vertex
  std::vector<float> pos;            // per welded vertex
  std::vector<uint32_t> tris;        // the input's triangles in welded numbers
  std::vector<int> copyCount;        // per welded vertex: how many copies
  int count = 0;
};

// Welds `mesh`. Fails when the welded vertex count is 65536 or more.
int PrepWeldMesh(const PrepMesh& mesh, PrepWeld& weld, PrepError& err);

// Reads a user's mesh (OBJ, OFF, PLY, STL) into `mesh`: refuses files that
// cannot be read, faces that are not triangles and meshes without triangles.
// Normals come from the file when it has them, else area-weighted.
int PrepReadMeshFile(const char* path, PrepMesh& mesh, PrepError& err);
