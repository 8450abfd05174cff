// Indexed triangle mesh used by every stage of the model preparation tool.
// Positions and normals are three floats per vertex; `tris` holds three
// vertex numbers per triangle, counter-clockwise seen from outside.
// Stages report failure by returning 1 and writing a message into a
// caller-supplied PrepError text (the project's fixed-size error text); 0 is
// success.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/error_text.h"

struct PrepMesh {
    std::vector<float> pos;
    std::vector<float> nrm;
    std::vector<uint32_t> tris;

    int vertexCount() const { return int(pos.size() / 3); }
    int triangleCount() const { return int(tris.size() / 3); }
};

// Fixed-size error text of the tool's modules.
constexpr int PREP_ERROR_TEXT_SIZE = 512;
using PrepError = ErrorText<PREP_ERROR_TEXT_SIZE>;

#define PREP_FAIL(err, ...)     \
    do {                        \
        (err).set(__VA_ARGS__); \
        return 1;               \
    } while (0)

// Smooth, area-weighted vertex normals from the triangles (cross products
// summed per vertex, then normalised). Vertices in no triangle get (0, 0, 1).
void PrepComputeNormals(PrepMesh& mesh);

// Drops vertices that no triangle uses and renumbers the rest in order.
void PrepCompactVertices(PrepMesh& mesh);

// Removes triangles with a repeated vertex number.
void PrepDropDegenerate(PrepMesh& mesh);

// Turns the mesh (positions and normals) so that the axis `up` (+-1, 2, 3 for x, y, z)
// points along +Z, by a rotation (the winding stays as it is); 3 leaves it as it is.
void PrepTurnUp(PrepMesh& mesh, int up);
// "+x", "-y", ... for an up axis.
const char* PrepUpName(int up);
