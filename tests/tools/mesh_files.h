// Small meshes made at test time, written as OBJ, OFF, PLY and STL files, and a check
// of the six model files that uses nothing but the files: the programs' own reader
// loads the sliding-window set, every window is the finest mesh after the collapses
// recorded so far, every discrete level is the finest mesh after a prefix of the
// history, every part that is closed at the finest level stays closed, and where parts
// share a position at the finest level (the surface was kept apart there) each of them
// keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace meshfiles {

typedef std::array<float, 3> P3;
typedef std::array<uint32_t, 3> Tri;

struct Mesh {
    std::vector<P3> v;
    std::vector<std::vector<uint32_t>> f;  // faces: three or more corners
    std::vector<P3> n;                     // vertex normals (PLY only), none when empty
    void add(const Mesh& m);               // appends another mesh's vertices and faces
};

// Box of n x n quads per side, corners at offset +- s; `bump` pushes the inner points
// of each side outwards so that the sides are not flat.
Mesh QuadBox(int n, P3 offset = {0, 0, 0}, float s = 1.0f, float bump = 0.05f);
// The same box cut into triangles (two per quad).
Mesh TriBox(int n, P3 offset = {0, 0, 0}, float s = 1.0f, float bump = 0.05f);
// Closed cone of `segments` sides: tip at the origin, base disc at height h (h < 0 below).
Mesh Cone(int segments, float h, float radius);
// Open grid of n x n quad cells (two triangles each) in the z = 0 plane.
Mesh Grid(int n, float x0, float y0, float size);
// Closed, gently rippled sphere with `rings` x `segments` quads (triangles at the poles).
Mesh Sphere(int rings, int segments, float radius);
// Box of six separately shaded sides of n x n quads (two triangles each), with vertex
// normals: each side has vertices of its own, so every box edge and corner is a hard
// edge whose positions the weld shares between copies.
Mesh SplitBox(int n, float bump = 0.05f);

void WriteOff(const std::string& path, const Mesh& m);
void WriteObj(const std::string& path, const Mesh& m);
void WritePly(const std::string& path, const Mesh& m, bool binary);
void WriteStl(const std::string& path, const Mesh& m);  // binary, polygons as fans

// Runs lodprep with `args`; stdout and stderr are captured.
struct RunResult {
    int status = -1;
    std::string out, err;
};
RunResult RunLodprep(const std::string& args, const std::string& scratch);

// Checks the six files in `dir` (gtest assertions), replaying every record's collapse on
// its own: each window must be the one before it with the collapsed vertex replaced by its
// target and the triangles that get two corners at one position removed. `recordStride`
// > 1 compares only every so many windows in full (all are counted). A model without
// collapses must have one level and no history.
void ExpectModelFilesReplay(const std::string& dir, int recordStride = 1);

std::string Slurp(const std::string& path);
bool Exists(const std::string& path);
std::string TempDir(const char* tag);
void RemoveModelFiles(const std::string& dir);

}  // namespace meshfiles
