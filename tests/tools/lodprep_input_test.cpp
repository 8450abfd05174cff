// lodprep on meshes as people have them: polygons, non-manifold edges and vertices,
// T-junctions, degenerate and repeated triangles, loose parts, more vertices than 16-bit
// indices hold, in each of the four formats. Every mesh goes through the program, and
// its files are then loaded by the programs' own reader and replayed window by window
// and level by level. Bad files end with one message and status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>

#include "tests/tools/mesh_files.h"
#include "tools/prep/mesh_fit.h"
#include "tools/prep/read_child.h"

namespace {

using namespace meshfiles;

// Box with a fin along one of its edges: that edge is shared by three triangles.
Mesh BoxWithFin() {
    Mesh m = TriBox(6);
    std::vector<uint32_t> edge;
    for (uint32_t i = 0; i < m.v.size(); ++i)
        if (m.v[i][1] == 1.0f && m.v[i][2] == 1.0f) edge.push_back(i);
    std::sort(edge.begin(), edge.end(), [&](uint32_t a, uint32_t b) { return m.v[a][0] < m.v[b][0]; });
    std::vector<uint32_t> top;
    for (uint32_t i : edge) {
        top.push_back(uint32_t(m.v.size()));
        m.v.push_back({m.v[i][0], 1.5f, 1.5f});
    }
    for (size_t k = 0; k + 1 < edge.size(); ++k) {
        m.f.push_back({edge[k], edge[k + 1], top[k + 1]});
        m.f.push_back({edge[k], top[k + 1], top[k]});
    }
    return m;
}

// Two closed cones whose tips are one vertex of the file.
Mesh BowTie() {
    Mesh m = Cone(24, 1.0f, 0.7f), lower = Cone(24, -1.0f, 0.7f);
    const uint32_t base = uint32_t(m.v.size());
    m.add(lower);
    for (size_t f = m.f.size() - lower.f.size(); f < m.f.size(); ++f)
        for (uint32_t& i : m.f[f])
            if (i == base) i = 0;  // the lower tip is the upper one
    return m;
}

// A fine grid beside a coarse one: the fine side's border points lie on the coarse
// side's edges (T-junctions), every second one at a coarse corner.
Mesh TJunction() {
    Mesh m = Grid(8, 0, 0, 1);
    m.add(Grid(4, 1, 0, 1));
    return m;
}

// A closed box with a zero-area triangle, two repeated ones (one of them with its corners
// rotated), one whose corners are three
// vertices of which two share a position, and one turned over (its three edges each
// run the same way as a neighbour's).
Mesh Messy() {
    Mesh m = TriBox(6);
    std::vector<uint32_t> line;
    for (uint32_t i = 0; i < m.v.size(); ++i)
        if (m.v[i][1] == -1.0f && m.v[i][2] == -1.0f) line.push_back(i);
    std::sort(line.begin(), line.end(), [&](uint32_t a, uint32_t b) { return m.v[a][0] < m.v[b][0]; });
    m.f.push_back({line[0], line[1], line[2]});
    m.f.push_back(m.f[5]);
    m.f.push_back({m.f[9][1], m.f[9][2], m.f[9][0]});  // a repeat with its corners rotated
    m.v.push_back(m.v[m.f[7][0]]);
    m.f.push_back({m.f[7][0], uint32_t(m.v.size() - 1), m.f[7][2]});
    std::swap(m.f[20][1], m.f[20][2]);  // one triangle turned over
    return m;
}

// A triangle soup (every face has corners of its own) of a closed box, in which every
// second copy of a zero coordinate is written as -0: the weld must take -0 and +0 as one.
Mesh SignedZeroSoup() {
    const Mesh box = TriBox(4);
    Mesh m;
    for (const auto& f : box.f) {
        std::vector<uint32_t> face;
        for (uint32_t i : f) {
            P3 p = box.v[i];
            for (float& c : p)
                if (c == 0.0f && m.v.size() % 2) c = -0.0f;
            face.push_back(uint32_t(m.v.size()));
            m.v.push_back(p);
        }
        m.f.push_back(face);
    }
    return m;
}

// Files of a box of 12 triangles (fewer than --base) as exporters write them: materials,
// vertex colours, CR LF line ends.
void WriteCubeObj(const std::string& path, const Mesh& m) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "# exported\nmtllib cube.mtl\no Cube\n");
    for (const P3& p : m.v) std::fprintf(f, "v %g %g %g 0.8 0.2 0.2\n", p[0], p[1], p[2]);
    std::fprintf(f, "usemtl Red\ns off\n");
    for (const auto& face : m.f) std::fprintf(f, "f %u %u %u\n", face[0] + 1, face[1] + 1, face[2] + 1);
    std::fclose(f);
}
void WriteCubeOffCrLf(const std::string& path, const Mesh& m) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "OFF\r\n%zu %zu 0\r\n", m.v.size(), m.f.size());
    for (const P3& p : m.v) std::fprintf(f, "%g %g %g\r\n", p[0], p[1], p[2]);
    for (const auto& face : m.f) std::fprintf(f, "3 %u %u %u\r\n", face[0], face[1], face[2]);
    std::fclose(f);
}
// A PLY whose header has a line an old exporter wrote without the "comment" keyword.
void WritePlyUnknownLine(const std::string& path, const Mesh& m) {
    WritePly(path, m, true);
    std::string bytes = Slurp(path);
    bytes.insert(bytes.find("element"), "Created by Exporter 2.1 source file: tank.max\n");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Hard edges (copies at one position, made by the weld from the file's normals) with a
// fin along one of them: the box edge at y = z = 1 carries a third wall.
Mesh SplitBoxWithFin() {
    Mesh m = SplitBox(6);
    std::vector<uint32_t> edge;  // the y = 1 side's copies along the edge
    for (uint32_t i = 0; i < m.v.size(); ++i)
        if (m.v[i][1] == 1.0f && m.v[i][2] == 1.0f && m.n[i][1] == 1.0f) edge.push_back(i);
    std::sort(edge.begin(), edge.end(), [&](uint32_t a, uint32_t b) { return m.v[a][0] < m.v[b][0]; });
    std::vector<uint32_t> top;
    for (uint32_t i : edge) {
        top.push_back(uint32_t(m.v.size()));
        m.v.push_back({m.v[i][0], 1.5f, 1.5f});
        m.n.push_back({0, -0.70710677f, 0.70710677f});
    }
    for (size_t k = 0; k + 1 < edge.size(); ++k) {
        m.f.push_back({edge[k], edge[k + 1], top[k + 1]});
        m.f.push_back({edge[k], top[k + 1], top[k]});
    }
    return m;
}

// The T-junctions of TJunction() between two grids shaded apart (another normal on each
// side): where their borders meet at a point, that point has two copies.
Mesh SplitTJunction() {
    Mesh m = TJunction();
    m.n.assign(m.v.size(), {0, 0, 1});
    for (size_t i = 81; i < m.n.size(); ++i) m.n[i] = {0, 0.09950372f, 0.99503719f};
    return m;
}

Mesh TwoParts() {
    Mesh m = QuadBox(5);
    m.add(QuadBox(4, {4, 0, 0}));
    return m;
}

// A prism on an L-shaped floor plan: walls of quads, and the two caps one concave
// polygon each with every wall corner on its outline.
Mesh LPrism(int n) {
    const float plan[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    std::vector<std::array<float, 2>> outline;
    for (int s = 0; s < 6; ++s)
        for (int i = 0; i < n; ++i) {
            const float t = float(i) / float(n);
            const float* a = plan[s];
            const float* b = plan[(s + 1) % 6];
            outline.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t});
        }
    Mesh m;
    const uint32_t ring = uint32_t(outline.size());
    for (int layer = 0; layer <= n; ++layer)
        for (const auto& p : outline) m.v.push_back({p[0], p[1], float(layer) / float(n)});
    for (uint32_t layer = 0; layer < uint32_t(n); ++layer)
        for (uint32_t i = 0; i < ring; ++i) {
            const uint32_t a = layer * ring + i, b = layer * ring + (i + 1) % ring;
            m.f.push_back({a, b, b + ring, a + ring});
        }
    std::vector<uint32_t> top, bottom;
    for (uint32_t i = 0; i < ring; ++i) {
        top.push_back(uint32_t(n) * ring + i);
        bottom.push_back(ring - 1 - i);
    }
    m.f.push_back(top);
    m.f.push_back(bottom);
    return m;
}

struct GoodCase {
    const char* file;  // its ending picks the format
    std::function<Mesh()> make;
    std::function<void(const std::string&, const Mesh&)> write;
    std::vector<const char*> summary;  // texts the summary must hold
    const char* levels = "8 levels";
    const char* warning = nullptr;  // what standard error must hold (nothing when null)
};

void WritePlyText(const std::string& p, const Mesh& m) { WritePly(p, m, false); }
void WritePlyBinary(const std::string& p, const Mesh& m) { WritePly(p, m, true); }

class LodprepInput : public ::testing::Test {
protected:
    void SetUp() override { m_dir = TempDir("in"); }
    void TearDown() override {
        for (const std::string& d : m_made) {
            RemoveModelFiles(d);
            rmdir(d.c_str());
        }
        for (const std::string& f : m_files) std::remove(f.c_str());
        rmdir(m_dir.c_str());
    }
    std::string file(const char* name) {
        m_files.push_back(m_dir + "/" + name);
        return m_files.back();
    }
    std::string out(const std::string& name) {
        m_made.push_back(m_dir + "/out_" + name);
        return m_made.back();
    }
    std::string m_dir;
    std::vector<std::string> m_files, m_made;
};

TEST_F(LodprepInput, OrdinaryMeshesArePreparedAndEveryWindowAndLevelReplays) {
    const GoodCase cases[] = {
        {"quads.off",
         [] { return QuadBox(6); },
         WriteOff,
         {"(OFF): 218 vertices, 216 faces, 1 part", "216 polygons cut into 432 triangles"}},
        {"quads.obj",
         [] { return QuadBox(6); },
         WriteObj,
         {"(OBJ): 218 vertices, 216 faces", "216 polygons cut into 432 triangles"}},
        {"quads.ply", [] { return QuadBox(6); }, WritePlyText, {"(PLY): 218 vertices, 216 faces", "216 polygons"}},
        {"quads_binary.ply", [] { return QuadBox(6); }, WritePlyBinary, {"(PLY): 218 vertices", "216 polygons"}},
        {"quads.stl", [] { return QuadBox(6); }, WriteStl, {"(STL): 218 vertices, 432 faces", "repaired  nothing"}},
        {"lprism.obj", [] { return LPrism(4); }, WriteObj, {"2 not convex, by ear clipping"}},
        {"bowtie.off", BowTie, WriteOff, {"1 split vertex", "1 vertex copy added", "2 vertices locked"}},
        {"fin.off", BoxWithFin, WriteOff, {"6 non-manifold edges", "7 split vertices"}},
        {"tjunction.obj", TJunction, WriteObj, {"5 split vertices"}},
        {"messy.off",
         Messy,
         WriteOff,
         {"1 degenerate", "1 zero-area", "2 duplicate triangles", "3 non-manifold edges"}},
        {"twoparts.obj", TwoParts, WriteObj, {"2 parts"}},
        {"split.ply", [] { return SplitBox(6); }, WritePlyBinary, {"(PLY): 294 vertices, 432 faces"}},
        {"split_fin.ply", SplitBoxWithFin, WritePlyBinary, {"6 non-manifold edges"}},
        {"split_tjunction.ply", SplitTJunction, WritePlyText, {"(PLY): 106 vertices, 160 faces"}},
        {"signed_zero.obj", SignedZeroSoup, WriteObj, {"joined 478 alike vertex copies", "1 part"}},
        {"cube.obj",
         [] { return TriBox(1); },
         WriteCubeObj,
         {"(OBJ): 8 vertices, 12 faces", "note      the mesh is already coarse (12 triangles, --base 40)"},
         "1 level"},
        {"cube_crlf.off",
         [] { return TriBox(1); },
         WriteCubeOffCrLf,
         {"(OFF): 8 vertices, 12 faces", "already coarse"},
         "1 level"},
        {"unknown_line.ply",
         [] { return QuadBox(3); },
         WritePlyUnknownLine,
         {"(PLY): 56 vertices, 54 faces"},
         "8 levels",
         "warning: PLY header line 3 \"Created by Exporter 2.1 source file: tank.max\" has no keyword; read as a "
         "comment"},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = file(c.file), outDir = out(c.file);
        c.write(path, c.make());
        const RunResult r = RunLodprep("--out " + outDir + " " + path, m_dir);
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.warning)
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("read      \"" + path + "\""), std::string::npos) << r.out;
        for (const char* s : c.summary) EXPECT_NE(r.out.find(s), std::string::npos) << s << " in\n" << r.out;
        EXPECT_NE(r.out.find(c.levels), std::string::npos) << r.out;
        ExpectModelFilesReplay(outDir);
    }
}

PrepMesh ToPrepMesh(const Mesh& m) {
    PrepMesh p;
    for (const P3& v : m.v) p.pos.insert(p.pos.end(), v.begin(), v.end());
    for (const auto& f : m.f)
        for (size_t i = 1; i + 1 < f.size(); ++i) p.tris.insert(p.tris.end(), {f[0], f[i], f[i + 1]});
    return p;
}

// 68042 vertices, 136080 triangles: more than 16-bit indices hold.
Mesh OverTheLimit() { return Sphere(190, 360, 1.0f); }

TEST(MeshFit, SimplifiesOnlyAsFarAsTheVerticesNeed) {
    PrepMesh m = ToPrepMesh(OverTheLimit());
    PrepFitStats st;
    PrepError err;
    ASSERT_EQ(PrepFitMesh(m, 0, st, err), 0) << err.text;
    EXPECT_TRUE(st.simplified);
    EXPECT_EQ(st.fromVertices, 68042);
    EXPECT_EQ(st.fromTriangles, 136080);
    EXPECT_EQ(st.toVertices, m.vertexCount());
    EXPECT_EQ(st.toTriangles, m.triangleCount());
    EXPECT_LE(m.vertexCount(), PREP_MAX_VERTICES);
    EXPECT_GT(m.vertexCount(), 60000);
    for (uint32_t v : m.tris) ASSERT_LT(v, uint32_t(m.vertexCount()));
    // a mesh that fits is left as it is
    PrepMesh small = ToPrepMesh(Sphere(40, 60, 1.0f)), copy = small;
    ASSERT_EQ(PrepFitMesh(small, 0, st, err), 0);
    EXPECT_FALSE(st.simplified);
    EXPECT_EQ(small.tris, copy.tris);
    EXPECT_EQ(small.pos, copy.pos);
}

TEST_F(LodprepInput, OverTheVertexLimitIsSimplifiedFirst) {
    const std::string path = file("big.ply"), outDir = out("big");
    WritePly(path, OverTheLimit(), true);
    // a finest count keeps the run short; how far the fitting goes on its own is
    // MeshFit's test
    const RunResult r = RunLodprep("--finest 20000 --out " + outDir + " " + path, m_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    int from = 0, to = 0, fromTris = 0, toTris = 0;
    const size_t at = r.out.find("simplified first from ");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "simplified first from %d to %d vertices (%d to %d triangles)", &from,
                          &to, &fromTris, &toTris),
              4);
    EXPECT_EQ(from, 68042);
    EXPECT_EQ(fromTris, 136080);
    EXPECT_LE(to, 65535);
    EXPECT_LE(toTris, 20000);
    EXPECT_GT(toTris, 18000);
    EXPECT_NE(r.out.find("to fit 16-bit indices"), std::string::npos);
    ExpectModelFilesReplay(outDir, 61);  // every window counted, every 61st compared in full
}

TEST_F(LodprepInput, FinestTriangleCountCanBeChosen) {
    const std::string path = file("fine.off"), outDir = out("fine");
    WriteOff(path, QuadBox(12));  // 1728 triangles
    const RunResult r = RunLodprep("--finest 600 --out " + outDir + " " + path, m_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("to the finest count asked for"), std::string::npos) << r.out;
    int vertices = 0, finest = 0, coarsest = 0;
    const size_t at = r.out.find("wrote ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find(": ", at), ": %d vertices, %d to %d triangles", &vertices, &finest,
                          &coarsest),
              3);
    EXPECT_LE(finest, 600);
    EXPECT_GT(finest, 500);
    ExpectModelFilesReplay(outDir);
    // a finest count at or below the base count is refused
    EXPECT_EQ(RunLodprep("--finest 40 --out " + outDir + " " + path, m_dir).status, 1);
}

struct BadCase {
    const char* file;
    std::function<std::string()> content;
    const char* cause;
};

TEST_F(LodprepInput, BadFilesEndWithOneMessageAndStatusOne) {
    auto make = [&](const char* name, const Mesh& m, void (*write)(const std::string&, const Mesh&)) {
        const std::string p = file(name);
        write(p, m);
        return Slurp(p);
    };
    const std::string off = make("good.off", QuadBox(6), WriteOff), stl = make("good.stl", QuadBox(6), WriteStl);
    const std::string ply = make("good.ply", QuadBox(6), WritePlyBinary);
    auto cut = [](const std::string& s, double share) { return s.substr(0, size_t(double(s.size()) * share)); };
    const BadCase cases[] = {
        {"in_vertices.off", [&]() { return cut(off, 0.4); }, "truncated"},
        {"in_faces.off", [&]() { return cut(off, 0.97); }, "truncated"},
        {"cut.stl", [&]() { return cut(stl, 0.9); }, "truncated or damaged"},
        {"cut.ply", [&]() { return cut(ply, 0.95); }, "truncated"},
        {"absurd.off", []() { return std::string("OFF\n353535235358 1 0\n0 0 0\n3 0 0 0\n"); },
         "announces 353535235358 vertices"},
        {"absurd.ply",
         []() {
             return std::string(
                 "ply\nformat ascii 1.0\nelement vertex 3000000000\nproperty float x\nproperty float y\n"
                 "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n");
         },
         "announces 3000000000 of element \"vertex\""},
        {"scene.xyz", [&]() { return off; }, "unknown format"},
        {"scene.3ds", [&]() { return off; }, "the importer library refused the file: "},
        {"points.obj", []() { return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\n"); }, "no triangles"},
        {"empty.off", []() { return std::string(); }, "empty"},
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's own address space leaves the reader's memory unbounded
        // OpenMesh's reader collects a face's corners by the count it reads
        {"huge_face.off", []() { return std::string("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n4000000000 0 1 2\n"); },
         "memory ran out while reading"},
#endif
        // a face corner without a vertex number (OpenMesh's reader asserts on it), one that is no
        // number and one too large for any (the reader drops either face without a word)
        {"asserts.obj", []() { return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf /1 2 3\n"); },
         "line 4: face corner \"/1\" is not a vertex number"},
        {"word.obj", []() { return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 abc\n"); },
         "line 5: face corner \"abc\" is not a vertex number"},
        {"overflow.obj", []() { return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999999999999\n"); },
         "line 4: face corner 99999999999999999999 is beyond any vertex number"},
        {"large.obj", []() { return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4294967297\n"); },
         "line 4: face names vertex 4294967297, which the file does not have (it has 3)"},
        // face numbers as the file has them (OBJ counts from 1)
        {"wrong.obj", []() { return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n"); },
         "line 4: face names vertex 4, which the file does not have (it has 3)"},
        {"zero.obj", []() { return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n"); },
         "line 4: face names vertex 0; vertices are numbered from 1"},
        {"back.obj", []() { return std::string("v 0 0 0\nv 1 0 0\nf -1 -2 -3\nv 0 1 0\n"); },
         "line 3: face names vertex -3, but only 2 vertices come before it"},
        {"wrong.off", []() { return std::string("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n"); },
         "face 1 names vertex 3, which the file does not have (it has 3)"},
        // a stray byte glued to the face list's property name sends OpenMesh's PLY reader into
        // a loop that never ends (found by fuzzing): the reading child is stopped
        {"loops.ply",
         []() {
             std::string bytes =
                 "ply\nformat binary_little_endian 1.0\nelement vertex 8\nproperty float x\nproperty float y\n"
                 "property float z\nelement face 6\nproperty list uchar int vertex_indices\xfd"
                 "end_header\n";
             const char* hex =
                 "0000000000000000000000000000803f00000000000000000000803f0000803f00001000000000000000803f0000000000000"
                 "000000000000000803f0000803f000000000000803f000080690000803f0000803f000000000000803f0000803f0400000000"
                 "03000000020000000100000004040000000500000006000000070000000400000000010000000500000004000000040100000"
                 "002000000060000000500000004020000000300000007000000060000000403000000000000000400000007000000";
             for (const char* h = hex; h[0] && h[1]; h += 2) bytes += char(std::stoi(std::string(h, 2), nullptr, 16));
             return bytes;
         },
         "did not finish the file within"},
    };
    const std::string outDir = out("bad");
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = file(c.file);
        {
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            const std::string bytes = c.content();
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        const RunResult r = RunLodprep("--out " + outDir + " " + path, m_dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("lodprep: \"" + path + "\": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(outDir + "/t72_vb.txt"));
    }
    // the file that was cut is fine as a whole
    const std::string whole = file("whole.off");
    std::FILE* f = std::fopen(whole.c_str(), "wb");
    std::fwrite(off.data(), 1, off.size(), f);
    std::fclose(f);
    EXPECT_EQ(RunLodprep("--out " + outDir + " " + whole, m_dir).status, 0);
}

// A tetrahedron whose third vertex has `y` as its second coordinate, in each text format;
// `line` is that vertex's line.
struct TextTetra {
    const char* file;
    const char* before;  // up to the bad value
    const char* after;
    int line;
};
const TextTetra TEXT_TETRAS[] = {
    {"t.obj", "v 0 0 0\nv 1 0 0\nv 0 ", " 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n", 3},
    {"t.off", "OFF\n4 4 0\n0 0 0\n1 0 0\n0 ", " 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n", 5},
    {"t.ply",
     "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
     "element face 4\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 ",
     " 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n", 12},
    {"t.stl", "solid t\nfacet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 ",
     " 0\nendloop\nendfacet\nfacet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 0 0 1\nvertex 1 0 0\nendloop\n"
     "endfacet\nfacet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 0 1 0\nvertex 0 0 1\nendloop\nendfacet\n"
     "facet normal 0 0 0\nouter loop\nvertex 1 0 0\nvertex 0 0 1\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n",
     6},
};

// A value the reader cannot parse would be dropped (and every later face shift onto
// another vertex) or merged with any vertex: each ends with status 1 naming its line, or
// in a binary file its vertex.
TEST_F(LodprepInput, UnparsableAndNonFiniteCoordinatesNameTheirLineOrVertex) {
    const std::string outDir = out("coord");
    auto run = [&](const std::string& path, const std::string& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return RunLodprep("--out " + outDir + " " + path, m_dir);
    };
    for (const TextTetra& t : TEXT_TETRAS) {
        SCOPED_TRACE(t.file);
        const std::string path = file(t.file);
        ASSERT_EQ(run(path, std::string(t.before) + "1" + t.after).status, 0) << "the sound file is prepared";
        RemoveModelFiles(outDir);
        const std::string line = "line " + std::to_string(t.line) + ": ";
        for (const char* bad : {"nan", "-nan", "inf", "1e999", "0x1p3", "word", "1e40", ""}) {
            SCOPED_TRACE(bad);
            const RunResult r = run(path, std::string(t.before) + bad + t.after);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_NE(r.err.find("\": " + line), std::string::npos) << r.err;
            EXPECT_FALSE(Exists(outDir + "/t72_vb.txt"));
        }
    }
    // binary: the vertex (PLY), the triangle and corner (STL)
    Mesh box = QuadBox(3);
    box.v[2][1] = std::nanf("");
    const std::string ply = file("nan.ply"), stl = file("inf.stl");
    WritePly(ply, box, true);
    RunResult r = RunLodprep("--out " + outDir + " " + ply, m_dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vertex 2 has a non-finite coordinate (y = nan)"), std::string::npos) << r.err;
    box.v[2][1] = 0.5f;
    box.v[box.f[4][2]][2] = -INFINITY;
    WriteStl(stl, box);
    r = RunLodprep("--out " + outDir + " " + stl, m_dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("triangle 7, corner 2 has a non-finite coordinate (-inf)"), std::string::npos) << r.err;
    // a point cloud of the size its header announces holds no triangles
    Mesh cloud = Sphere(40, 40, 1.0f);
    cloud.f.clear();
    const std::string points = file("points.ply");
    WritePly(points, cloud, true);
    r = RunLodprep("--out " + outDir + " " + points, m_dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no triangles"), std::string::npos) << r.err;
}

TEST_F(LodprepInput, OnlyRegularFilesAreRead) {
    // a FIFO nobody writes to would hold an ordinary open for ever
    const std::string fifo = file("pipe.off"), folder = file("folder.obj");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {fifo, folder}) {
        SCOPED_TRACE(path);
        const RunResult r = RunLodprep("--out " + out("special") + " " + path, m_dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "lodprep: \"" + path + "\": not a regular file\n");
    }
}

// The reading child hands back everything a reader gave, and says plainly what became of a
// reader that crashed or ran out of memory.
TEST(ReadChild, WhatTheReaderGaveComesBackAndItsFailuresAreNamed) {
    const char* path = "/proc/self/exe";  // any regular file: its size sets the limits
    PrepRawMesh raw;
    PrepError err;
    auto gives = [](const char*, PrepRawMesh& r, PrepError& e) {
        r.pos = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        r.nrm = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        r.normals = true;
        r.corners = {3, 2};
        r.vertexOf = {0, 1, 2, 2, 0};
        r.format = "glTF";
        r.up = -2;
        r.notes = {"1 line and 0 points left out", ""};
        r.fileVertices = 7;
        r.fileFaces = 5;
        r.filePolygons = 3;
        r.polygonTriangles = 4;
        e.set("what the reader said");
        return 0;
    };
    ASSERT_EQ(PrepReadInChild(path, gives, raw, err), 0);
    EXPECT_EQ(raw.pos, std::vector<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(raw.nrm.size(), 9u);
    EXPECT_TRUE(raw.normals);
    EXPECT_EQ(raw.corners, std::vector<uint32_t>({3, 2}));
    EXPECT_EQ(raw.vertexOf, std::vector<int>({0, 1, 2, 2, 0}));
    EXPECT_EQ(raw.format, "glTF");
    EXPECT_EQ(raw.up, -2);
    EXPECT_EQ(raw.notes, std::vector<std::string>({"1 line and 0 points left out", ""}));
    EXPECT_EQ(raw.fileVertices + raw.fileFaces + raw.filePolygons + raw.polygonTriangles, 19u);
    EXPECT_STREQ(err.text, "what the reader said");
    EXPECT_FALSE(raw.stopped);

    auto crashes = [](const char*, PrepRawMesh&, PrepError&) -> int {
        std::raise(SIGSEGV);
        return 0;
    };
    EXPECT_EQ(PrepReadInChild(path, crashes, raw, err), 1);
    EXPECT_TRUE(raw.stopped);
    EXPECT_NE(std::string(err.text).find("the reader crashed on the file"), std::string::npos) << err.text;

#ifndef __SANITIZE_ADDRESS__  // the sanitizer's own address space leaves the reader's memory unbounded
    auto grows = [](const char*, PrepRawMesh& r, PrepError&) {
        r.pos.resize(size_t(1) << 34);  // 64 GiB, far beyond the child's limit
        return 0;
    };
    EXPECT_EQ(PrepReadInChild(path, grows, raw, err), 1);
    EXPECT_TRUE(raw.pos.empty());
    EXPECT_NE(std::string(err.text).find("ran out of memory"), std::string::npos) << err.text;
#endif
}

}  // namespace
