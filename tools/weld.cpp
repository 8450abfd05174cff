/*
 * Loads a triangle mesh through OpenMesh into flat arrays, and separately numbers vertices so that
 * equal positions share one number. The two functions are independent and meet only in PrepMesh;
 * each resets its output first, so a failed call leaves no data from an earlier one.
 */
#include "tools/weld.h"

#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

int PrepWeldMesh(const PrepMesh& mesh, PrepWeld& weld, PrepError& err) {
  weld = PrepWeld();
  std::map<std::array<uint32_t, 3>, int> ids;
  const int n = mesh.vertexCount();
  weld.weldOf.resize(n);
  for (int v = 0; v < n; ++v) {
    std::array<uint32_t, 3> key;
    for (int i = 0; i < 3; ++i) {
      float f = mesh.pos[3 * size_t(v) + i];
      if (f == 0.0f) f = 0.0f;  // -0 and +0 are one position
      std::memcpy(&key[i], &f, 4);
    }
    // emplace stores the current count only for a new key, so welded numbers follow first
    // appearance. A cube with 24 vertices, three per corner, welds to 8 with a copyCount of 3
    // each.
    auto it = ids.emplace(key, weld.count);
    if (it.second) {
      ++weld.count;
      for (int i = 0; i < 3; ++i) weld.pos.push_back(mesh.pos[3 * size_t(v) + i]);
      weld.copyCount.push_back(0);
    }
    weld.weldOf[v] = it.first->second;
    weld.copyCount[it.first->second]++;
  }
  if (weld.count >= 65536)
    PREP_FAIL(err, "mesh has %d vertices after welding; at most 65535 fit 16-bit indices", weld.count);
  weld.tris.reserve(mesh.tris.size());
  // Order and corners are kept, so triangle i is the same one in both meshes.
  for (uint32_t v : mesh.tris) weld.tris.push_back(uint32_t(weld.weldOf[v]));
  return 0;
}

int PrepReadMeshFile(const char* path, PrepMesh& mesh, PrepError& err) {
  mesh = PrepMesh();
  {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) PREP_FAIL(err, "cannot open mesh file \"%s\"", path);
  }
  // A polygon mesh keeps larger faces as they are, so the valence test below can refuse them;
  // OpenMesh's triangle mesh would split them on reading.
  typedef OpenMesh::PolyMesh_ArrayKernelT<> Poly;
  Poly in;
  // The normal property must exist before the read. opt goes in as the request and comes back
  // telling what the file held.
  in.request_vertex_normals();
  OpenMesh::IO::Options opt = OpenMesh::IO::Options::VertexNormal;
  if (!OpenMesh::IO::read_mesh(in, path, opt))
    PREP_FAIL(err, "cannot read mesh file \"%s\" (unknown format or malformed)", path);
  if (in.n_faces() == 0) PREP_FAIL(err, "mesh file \"%s\" holds no triangles", path);
  for (auto f : in.faces()) {
    if (in.valence(f) != 3)
      PREP_FAIL(err, "mesh file \"%s\" is not a triangle mesh (face %d has %u corners)", path, f.idx(),
                unsigned(in.valence(f)));
  }
  for (auto v : in.vertices()) {
    auto p = in.point(v);
    for (int i = 0; i < 3; ++i) {
      if (!std::isfinite(p[i])) PREP_FAIL(err, "mesh file \"%s\" has a vertex with a non-finite coordinate", path);
      mesh.pos.push_back(p[i]);
    }
  }
  for (auto f : in.faces())
    for (auto v : in.fv_range(f)) mesh.tris.push_back(uint32_t(v.idx()));
  const bool fileNormals = opt.check(OpenMesh::IO::Options::VertexNormal);
  PrepDropDegenerate(mesh);
  if (mesh.tris.empty()) PREP_FAIL(err, "mesh file \"%s\" holds no triangles", path);
  // File normals are added before compaction, while entry i still belongs to vertex i of the file;
  // a zero-length one becomes +z.
  if (fileNormals) {
    for (auto v : in.vertices()) {
      auto nv = in.normal(v);
      double l = std::sqrt(double(nv[0]) * nv[0] + double(nv[1]) * nv[1] + double(nv[2]) * nv[2]);
      for (int i = 0; i < 3; ++i) mesh.nrm.push_back(l > 0 ? float(nv[i] / l) : (i == 2 ? 1.0f : 0.0f));
    }
    PrepCompactVertices(mesh);
  } else {
    PrepCompactVertices(mesh);
    PrepComputeNormals(mesh);
  }
  return 0;
}
