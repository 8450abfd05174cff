// Repair and triangulation on their own: polygons are cut without leaving their
// outline, a vertex two fans share is copied once per fan and joined copies are
// counted, and whatever triangle soup comes in, the repaired mesh is one the half-edge
// simplifier accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tools/prep/mesh_read.h"
#include "tools/prep/mesh_repair.h"
#include "tools/prep/simplify.h"
#include "tools/prep/weld.h"

namespace {

double SignedArea(const std::vector<float>& pos, uint32_t a, uint32_t b, uint32_t c) {
    const float* p = &pos[3 * a];
    const float* q = &pos[3 * b];
    const float* r = &pos[3 * c];
    return 0.5 * ((double(q[0]) - p[0]) * (double(r[1]) - p[1]) - (double(q[1]) - p[1]) * (double(r[0]) - p[0]));
}

struct PolygonCase {
    const char* name;
    std::vector<std::array<float, 2>> outline;  // counter-clockwise in the z = 0 plane
    double area;
    bool convex;
};

TEST(Triangulate, PolygonsAreCutWithinTheirOutline) {
    const PolygonCase cases[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0, true},
        {"hexagon", {{2, 0}, {1, 1.7f}, {-1, 1.7f}, {-2, 0}, {-1, -1.7f}, {1, -1.7f}}, 10.2, true},
        // a fan from the first corner would turn its first triangle over
        {"L", {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}}, 3.0, false},
        {"L from its inner corner", {{1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}}, 3.0, false},
        {"comb",
         {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},
         11.0,
         false},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> pos;
        std::vector<uint32_t> poly;
        for (const auto& p : c.outline) {
            poly.push_back(uint32_t(pos.size() / 3));
            pos.insert(pos.end(), {p[0], p[1], 0.0f});
        }
        std::vector<uint32_t> tris;
        bool convex = false;
        EXPECT_TRUE(PrepTriangulate(pos, poly, tris, convex));
        EXPECT_EQ(convex, c.convex);
        ASSERT_EQ(tris.size(), 3 * (poly.size() - 2));
        double total = 0;
        for (size_t t = 0; t < tris.size(); t += 3) {
            const double a = SignedArea(pos, tris[t], tris[t + 1], tris[t + 2]);
            EXPECT_GT(a, 0) << "triangle " << t / 3 << " is turned over or flat";
            total += a;
        }
        EXPECT_NEAR(total, c.area, 1e-5);
    }
    // a self-crossing outline (a five-pointed star drawn in one stroke) is not convex
    // and still gives three triangles for its five corners
    std::vector<float> pos;
    std::vector<uint32_t> star;
    for (int k = 0; k < 5; ++k) {
        const double a = 2 * M_PI * (2 * k) / 5;
        star.push_back(uint32_t(k));
        pos.insert(pos.end(), {float(std::cos(a)), float(std::sin(a)), 0.0f});
    }
    std::vector<uint32_t> tris;
    bool convex = true;
    PrepTriangulate(pos, star, tris, convex);
    EXPECT_FALSE(convex);
    EXPECT_EQ(tris.size(), 9u);
}

// Two closed tetrahedra meeting at one vertex of the file (a bow-tie vertex).
PrepMesh TwoTetrahedraAtOnePoint() {
    PrepMesh m;
    m.pos = {0, 0, 0, 1, 0, 1, 0, 1, 1, -1, -1, 1, 1, 0, -1, 0, 1, -1, -1, -1, -1};
    const uint32_t up[4][3] = {{0, 2, 1}, {0, 3, 2}, {0, 1, 3}, {1, 2, 3}};
    for (const auto& t : up) m.tris.insert(m.tris.end(), {t[0], t[1], t[2]});
    for (const auto& t : up) {
        uint32_t v[3];
        for (int k = 0; k < 3; ++k) v[k] = t[k] == 0 ? 0 : t[k] + 3;
        m.tris.insert(m.tris.end(), {v[0], v[2], v[1]});  // mirrored below, so turned the other way
    }
    return m;
}

TEST(Repair, ABowTieVertexGetsACopyPerFanAndBothAreLocked) {
    PrepMesh m = TwoTetrahedraAtOnePoint();
    PrepRepairStats st;
    PrepRepairMesh(m, st);
    EXPECT_EQ(st.splitPositions, 1);
    EXPECT_EQ(st.addedCopies, 1);
    EXPECT_EQ(st.nonManifoldEdges, 0);
    EXPECT_EQ(st.parts, 1);
    ASSERT_EQ(m.vertexCount(), 8);
    EXPECT_EQ(m.triangleCount(), 8);
    PrepWeld w;
    PrepError err;
    ASSERT_EQ(PrepWeldMesh(m, w, err), 0) << err.text;
    ASSERT_EQ(w.count, 8);
    int locked = 0;
    for (int v = 0; v < w.count; ++v)
        if (w.locked[v]) {
            ++locked;
            EXPECT_EQ(w.pos[3 * v] + w.pos[3 * v + 1] + w.pos[3 * v + 2], 0.0f);  // at the shared point
        }
    EXPECT_EQ(locked, 2);
    // the same mesh again is left as it is
    PrepMesh again = m;
    PrepRepairMesh(again, st);
    EXPECT_EQ(again.tris, m.tris);
    EXPECT_EQ(st.addedCopies + st.mergedCopies + st.degenerate + st.zeroArea + st.duplicate, 0);
}

TEST(Repair, AlikeCopiesAreJoinedOnlyWhereNormalsAgree) {
    // a square of two triangles whose diagonal's vertices are given twice (a texture seam)
    PrepMesh m;
    m.pos = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0};
    m.tris = {0, 1, 2, 4, 5, 3};
    PrepRepairStats st;
    PrepMesh plain = m;
    PrepRepairMesh(plain, st);
    EXPECT_EQ(st.mergedCopies, 2);
    EXPECT_EQ(plain.vertexCount(), 4);
    // with normals from the file, copies that differ in their normal stay
    m.nrm = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0};
    PrepRepairMesh(m, st);
    EXPECT_EQ(st.mergedCopies, 1);
    EXPECT_EQ(m.vertexCount(), 5);
}

// Two triangles hinged along the x axis, every corner its own vertex with its face's
// normal (a flat-shaded export): their hinge's copies become one vertex with the mean of
// both normals below the crease angle, and stay apart (a crease) above it.
TEST(Repair, CopiesAcrossAFlatterEdgeThanTheCreaseAngleJoin) {
    for (const double degrees : {1.0, 20.0, 44.0, 46.0, 90.0}) {
        SCOPED_TRACE(degrees);
        const double a = degrees * M_PI / 180;
        // the first triangle in the z = 0 plane, the second one turned down by `a` about x
        const float c = float(std::cos(a)), s = float(std::sin(a));
        PrepMesh m;
        m.pos = {0, 0, 0, 1, 0, 0, 0.5f, 1, 0, 1, 0, 0, 0, 0, 0, 0.5f, -c, -s};
        m.nrm = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, -s, c, 0, -s, c, 0, -s, c};
        m.tris = {0, 1, 2, 3, 4, 5};
        PrepRepairStats st;
        PrepRepairMesh(m, st);
        const bool joined = degrees < 45;
        EXPECT_EQ(m.vertexCount(), joined ? 4 : 6);
        EXPECT_EQ(st.smoothedCopies, joined ? 2 : 0);
        EXPECT_EQ(st.mergedCopies, 0);
        if (!joined) continue;
        // the hinge's normal halfway between the faces', of unit length
        for (uint32_t v : {m.tris[0], m.tris[1]}) {
            const float* n = &m.nrm[3 * v];
            EXPECT_NEAR(n[0], 0, 1e-6);
            EXPECT_NEAR(n[1], -std::sin(a / 2), 1e-5);
            EXPECT_NEAR(n[2], std::cos(a / 2), 1e-5);
        }
        EXPECT_EQ(m.nrm[3 * m.tris[2] + 2], 1.0f);  // the corners off the hinge keep theirs
    }
}

// Random triangles over a few positions: every edge and vertex condition a real mesh
// can have (edges of three and more triangles, edges run twice the same way, pinched
// vertices, repeated and degenerate triangles) in every mix.
TEST(Repair, AnyTriangleSoupBecomesAMeshTheSimplifierTakes) {
    std::mt19937 rng(20240611);
    int simplified = 0;
    for (int round = 0; round < 300; ++round) {
        const int positions = 5 + int(rng() % 20), triangles = 4 + int(rng() % 60);
        PrepMesh m;
        for (int v = 0; v < positions; ++v)
            for (int i = 0; i < 3; ++i) m.pos.push_back(float(rng() % 7));
        // some positions twice, under another vertex number
        for (int v = 0; v < positions / 3; ++v)
            for (int i = 0; i < 3; ++i) m.pos.push_back(m.pos[3 * (rng() % positions) + i]);
        const uint32_t n = uint32_t(m.vertexCount());
        for (int t = 0; t < triangles; ++t)
            for (int k = 0; k < 3; ++k) m.tris.push_back(rng() % n);
        PrepRepairStats st;
        PrepRepairMesh(m, st);
        if (m.tris.empty()) continue;
        PrepComputeNormals(m);
        PrepWeld w;
        PrepError err;
        ASSERT_EQ(PrepWeldMesh(m, w, err), 0) << "round " << round << ": " << err.text;
        PrepSimplifyOptions opt;
        opt.targetTriangles = 1;
        PrepSequence seq;
        ASSERT_EQ(PrepSimplify(m, w, opt, seq, err), 0) << "round " << round << ": " << err.text;
        // a mesh with no edge left to collapse has no groups
        if (!seq.groups.empty()) ++simplified;
    }
    EXPECT_GT(simplified, 40);  // not a test of failures alone
}

}  // namespace
