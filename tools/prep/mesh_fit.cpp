/*
 * Reduces a mesh in rounds until it meets the vertex limit and the optional triangle limit. A
 * round estimates a triangle target, simplifies the index list, and lets PrepRepairMesh process
 * the result before the sizes are tested again. The simplifier replaces just the indices, so the
 * vertex count is judged after the repair.
 */
#include "tools/prep/mesh_fit.h"

#include <meshoptimizer.h>

#include <algorithm>

#include "tools/prep/mesh_repair.h"

namespace {

bool Fits(const PrepMesh& mesh, int finest) {
    return mesh.vertexCount() <= PREP_MAX_VERTICES && (finest <= 0 || mesh.triangleCount() <= finest);
}

}  // namespace

int PrepFitMesh(PrepMesh& mesh, int finest, PrepFitStats& stats, PrepError& err) {
    stats = PrepFitStats();
    stats.fromVertices = stats.toVertices = mesh.vertexCount();
    stats.fromTriangles = stats.toTriangles = mesh.triangleCount();
    while (!Fits(mesh, finest)) {
        if (++stats.rounds > 8)
            PREP_FAIL(err, "cannot simplify the mesh to 65535 vertices (still %d after %d rounds)", mesh.vertexCount(),
                      stats.rounds - 1);
        const int tris = mesh.triangleCount(), verts = mesh.vertexCount();
        long target = tris;
        if (finest > 0) target = std::min<long>(target, finest);
        // Assumes that vertices shrink in step with triangles and aims 3% lower: 200000 triangles
        // on 100000 vertices give a target of 127137.
        if (verts > PREP_MAX_VERTICES)
            target = std::min<long>(target, long(double(tris) * 0.97 * PREP_MAX_VERTICES / verts));
        target = std::max<long>(target, 1);
        std::vector<unsigned> out(mesh.tris.size());
        size_t n = meshopt_simplify(out.data(), mesh.tris.data(), mesh.tris.size(), mesh.pos.data(), size_t(verts), 12,
                                    size_t(target) * 3, 1.0f, 0, nullptr);
        // A result up to 10% over is accepted: for 1000 triangles, up to 3300 indices.
        if (n > size_t(target) * 3 * 11 / 10) {
            // borders and seams hold the careful simplifier back: the sloppy one ignores them
            n = meshopt_simplifySloppy(out.data(), mesh.tris.data(), mesh.tris.size(), mesh.pos.data(), size_t(verts),
                                       12, size_t(target) * 3, 1.0f, nullptr);
        }
        // Without fewer indices than before, another round would start from the same mesh.
        if (n == 0 || n >= mesh.tris.size())
            PREP_FAIL(err, "cannot simplify the mesh below %d triangles and %d vertices", tris, verts);
        out.resize(n);
        mesh.tris.assign(out.begin(), out.end());
        PrepRepairStats repaired;
        PrepRepairMesh(mesh, repaired);
        if (mesh.tris.empty()) PREP_FAIL(err, "simplifying the mesh to fit left no triangle");
        stats.simplified = true;
    }
    stats.toVertices = mesh.vertexCount();
    stats.toTriangles = mesh.triangleCount();
    return 0;
}
