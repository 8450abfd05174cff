// Fitting a mesh to the programs' 16-bit indices (and to a chosen finest triangle count)
// before preparation: meshoptimizer's simplifier (which keeps attribute seams and
// borders closed on any index buffer) reduces the triangles until the vertices that
// are left, hard-edge copies included, number at most 65535.
//
// Contract:
//  - PrepFitMesh leaves a mesh that already fits (and has no more than `finest`
//    triangles when `finest` > 0) untouched. Otherwise it simplifies to
//    min(finest, an estimate of what fits), repairs the result (tools/mesh_repair.h)
//    and repeats with a lower target while the vertices still do not fit.
//  - Fails (1, the cause in `err`) when the simplifier cannot get below the limit.
//  - Allocates index and vertex arrays of the mesh's size.
#pragma once

#include "tools/prep/prep_mesh.h"

constexpr int PREP_MAX_VERTICES = 65535;

struct PrepFitStats {
    bool simplified = false;
    int fromVertices = 0, fromTriangles = 0, toVertices = 0, toTriangles = 0;
    int rounds = 0;
};

int PrepFitMesh(PrepMesh& mesh, int finest, PrepFitStats& stats, PrepError& err);
