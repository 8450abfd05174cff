// Reading a user's mesh file: OBJ, OFF, PLY, STL in text or binary through OpenMesh's
// readers, with the file checked around them (tools/mesh_check.h); every other format
// that the importer library reads through it (tools/mesh_import.h).
//
// Contract:
//  - Faces come as the reader gives them: corners repeated in a row count once; a face
//    with fewer than three different corners is dropped and counted; a polygon is cut
//    into triangles, a convex one as a fan from its first corner, any other one by ear
//    clipping in the plane of its average normal (a fan again where that finds no ear,
//    as for a self-crossing outline).
//  - Normals come from the file when it has vertex normals (made unit length);
//    otherwise `mesh.nrm` stays empty for the caller to compute.
//  - Fails (1, the cause in `err`, without the file name) for an unknown format, a file
//    that cannot be opened, counts the file cannot hold, a file that ends early, a face
//    naming a vertex the file does not have, a non-finite coordinate, a file the reader
//    refuses, memory running out while reading, and a file without a triangle; a
//    missing, unparsable or non-finite coordinate and, in OBJ, a face number the file
//    has no vertex for fail naming the line or vertex (tools/mesh_values.h). Any
//    exception from the reader is caught here. A name with an ending that neither reads
//    fails as an unknown format. `stats.up` is +Z but where the format says otherwise.
//  - Allocates the mesh and the reader's own copy of the vertices while reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/prep/prep_mesh.h"

struct PrepReadStats {
    std::string format;
    long vertices = 0, faces = 0;       // as the file holds them
    long polygons = 0;                  // faces with four or more corners
    long polygonTriangles = 0;          // triangles made from them
    long earClipped = 0;                // polygons that were not convex
    long fanFallback = 0;               // of those, polygons without an ear (cut as a fan all the same)
    long smallFaces = 0;                // faces with fewer than three different corners
    bool normals = false;               // vertex normals from the file
    std::vector<std::string> warnings;  // what was read otherwise than it stands (tools/mesh_check.h)
    std::vector<std::string> notes;     // what the file holds that was left out (tools/mesh_import.h)
    int up = 3;                         // the file's up axis by its format: +-1, 2, 3 for x, y, z
};

int PrepReadMeshFile(const char* path, PrepMesh& mesh, PrepReadStats& stats, PrepError& err);

// Cuts one polygon (vertex numbers into `pos`, three floats each) into triangles,
// appended to `tris`; returns false when it had to fall back to a fan although the
// polygon is not convex. Exposed for tests.
bool PrepTriangulate(const std::vector<float>& pos, const std::vector<uint32_t>& poly, std::vector<uint32_t>& tris,
                     bool& convex);
