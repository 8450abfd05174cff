/*
 * Merges vertices by position, groups the triangle corners at each position into fans, and makes
 * each fan one welded vertex. Positions, triangles, copy counts and locks are then all indexed by
 * fan number, while `weldOf` leads from input vertices to it.
 */
#include "tools/prep/weld.h"

#include "tools/prep/mesh_repair.h"

int PrepWeldMesh(const PrepMesh& mesh, PrepWeld& weld, PrepError& err) {
    weld = PrepWeld();
    std::vector<int> posOf;
    std::vector<float> wpos;
    const int positions = PrepWeldPositions(mesh.pos, posOf, wpos);
    std::vector<uint32_t> posTris(mesh.tris.size());
    for (size_t c = 0; c < mesh.tris.size(); ++c) posTris[c] = uint32_t(posOf[mesh.tris[c]]);
    PrepFans fans;
    PrepFindFans(posTris, positions, fans);
    weld.count = int(fans.fanPos.size());
    if (weld.count >= 65536)
        PREP_FAIL(err, "mesh has %d vertices after welding; at most 65535 fit 16-bit indices", weld.count);
    const int n = mesh.vertexCount();
    // a vertex in no triangle belongs to the first fan of its position
    weld.weldOf.assign(size_t(n), -1);
    for (size_t c = 0; c < mesh.tris.size(); ++c) {
        int& w = weld.weldOf[mesh.tris[c]];
        // An input vertex has one slot in `weldOf`, so corners in two different fans cannot both
        // be recorded; -1 means no corner has claimed it yet.
        if (w >= 0 && w != fans.cornerFan[c])
            PREP_FAIL(err, "vertex %u is used by two separate fans of triangles", mesh.tris[c]);
        w = fans.cornerFan[c];
    }
    // A position number is stored as a welded number here, which relies on the first fan of
    // position p being numbered p.
    for (int v = 0; v < n; ++v)
        if (weld.weldOf[v] < 0) weld.weldOf[v] = posOf[v];
    weld.pos.resize(3 * size_t(weld.count));
    for (int f = 0; f < weld.count; ++f)
        for (int i = 0; i < 3; ++i) weld.pos[3 * size_t(f) + i] = wpos[3 * size_t(fans.fanPos[f]) + i];
    weld.copyCount.assign(size_t(weld.count), 0);
    for (int v = 0; v < n; ++v) weld.copyCount[weld.weldOf[v]]++;
    weld.locked = fans.locked;
    weld.tris.resize(mesh.tris.size());
    for (size_t c = 0; c < mesh.tris.size(); ++c) weld.tris[c] = uint32_t(fans.cornerFan[c]);
    return 0;
}
