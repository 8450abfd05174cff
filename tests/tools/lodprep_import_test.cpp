// lodprep on the formats the importer library reads, written here by hand (glTF with an
// embedded, a binary and an external buffer, COLLADA), on meshes whose every corner is
// its own vertex, and the up axis.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/tools/mesh_files.h"
#include "tools/prep/readback.h"

namespace {

using namespace meshfiles;

std::string Base64(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(in[i])) << 16;
        if (i + 1 < in.size()) n |= uint32_t(uint8_t(in[i + 1])) << 8;
        if (i + 2 < in.size()) n |= uint32_t(uint8_t(in[i + 2]));
        out += abc[(n >> 18) & 63];
        out += abc[(n >> 12) & 63];
        out += i + 1 < in.size() ? abc[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? abc[n & 63] : '=';
    }
    return out;
}

void Append(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }

// One glTF mesh: positions and (triangle, line or point) indices in one buffer.
struct GltfPart {
    Mesh mesh;
    int mode = 4;           // 4 triangles, 1 lines, 0 points: `mesh.f` then holds 2 or 1 corners a face
    std::string node = "";  // the node's members beyond "mesh" (a transform), empty: none
};

// The parts' buffer and the JSON that names it by `uri` ("" for a .glb's own chunk).
std::string GltfJson(const std::vector<GltfPart>& parts, std::string& buffer, const std::string& uri) {
    std::string meshes, nodes, accessors, views, sceneNodes;
    buffer.clear();
    int accessor = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const GltfPart& p = parts[i];
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        const size_t posAt = buffer.size();
        for (const P3& v : p.mesh.v) {
            Append(buffer, v.data(), 12);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::fmin(lo[k], v[k]);
                hi[k] = std::fmax(hi[k], v[k]);
            }
        }
        const size_t idxAt = buffer.size();
        size_t indices = 0;
        for (const auto& f : p.mesh.f) {
            if (p.mode == 4)
                for (size_t k = 1; k + 1 < f.size(); ++k) {
                    const uint32_t t[3] = {f[0], f[k], f[k + 1]};
                    Append(buffer, t, 12);
                    indices += 3;
                }
            else
                for (uint32_t c : f) {
                    Append(buffer, &c, 4);
                    ++indices;
                }
        }
        char b[1024];
        std::snprintf(b, sizeof(b),
                      "%s{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu},{\"buffer\":0,\"byteOffset\":%zu,"
                      "\"byteLength\":%zu}",
                      views.empty() ? "" : ",", posAt, idxAt - posAt, idxAt, buffer.size() - idxAt);
        views += b;
        std::snprintf(
            b, sizeof(b),
            "%s{\"bufferView\":%d,\"componentType\":5126,\"count\":%zu,\"type\":\"VEC3\",\"min\":[%g,%g,%g],"
            "\"max\":[%g,%g,%g]},{\"bufferView\":%d,\"componentType\":5125,\"count\":%zu,\"type\":\"SCALAR\"}",
            accessors.empty() ? "" : ",", accessor, p.mesh.v.size(), lo[0], lo[1], lo[2], hi[0], hi[1], hi[2],
            accessor + 1, indices);
        accessors += b;
        std::snprintf(b, sizeof(b),
                      "%s{\"name\":\"part%zu\",\"primitives\":[{\"attributes\":{\"POSITION\":%d},\"indices\":%d,"
                      "\"mode\":%d}]}",
                      meshes.empty() ? "" : ",", i, accessor, accessor + 1, p.mode);
        meshes += b;
        nodes += std::string(nodes.empty() ? "" : ",") + "{\"mesh\":" + std::to_string(i) +
                 (p.node.empty() ? "" : "," + p.node) + "}";
        sceneNodes += std::string(sceneNodes.empty() ? "" : ",") + std::to_string(i);
        accessor += 2;
    }
    while (buffer.size() % 4) buffer.push_back('\0');
    const std::string uriMember = uri.empty() ? "" : ",\"uri\":\"" + uri + "\"";
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + sceneNodes + "]}],\"nodes\":[" +
           nodes + "],\"meshes\":[" + meshes + "],\"accessors\":[" + accessors + "],\"bufferViews\":[" + views +
           "],\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) + uriMember + "}]}";
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// glTF with the buffer inside as a data URI.
std::string GltfEmbedded(const std::vector<GltfPart>& parts) {
    std::string buffer;
    GltfJson(parts, buffer, "x");  // the buffer's bytes first, for the URI
    return GltfJson(parts, buffer, "data:application/octet-stream;base64," + Base64(buffer));
}

// Binary glTF: header, JSON chunk, buffer chunk.
std::string Glb(const std::vector<GltfPart>& parts) {
    std::string buffer;
    std::string json = GltfJson(parts, buffer, "");
    while (json.size() % 4) json.push_back(' ');
    std::string out;
    const uint32_t head[3] = {0x46546C67u, 2u, uint32_t(12 + 8 + json.size() + 8 + buffer.size())};
    Append(out, head, 12);
    const uint32_t jsonChunk[2] = {uint32_t(json.size()), 0x4E4F534Au};
    Append(out, jsonChunk, 8);
    out += json;
    const uint32_t binChunk[2] = {uint32_t(buffer.size()), 0x004E4942u};
    Append(out, binChunk, 8);
    out += buffer;
    return out;
}

// COLLADA with one mesh of triangles (or lines), Z up.
std::string Collada(const Mesh& m, bool lines = false) {
    std::string pos, idx;
    char b[128];
    for (const P3& v : m.v) {
        std::snprintf(b, sizeof(b), "%.9g %.9g %.9g ", v[0], v[1], v[2]);
        pos += b;
    }
    size_t count = 0;
    for (const auto& f : m.f) {
        if (lines) {
            for (size_t k = 0; k < f.size(); ++k)
                idx += std::to_string(f[k]) + " " + std::to_string(f[(k + 1) % f.size()]) + " ";
            count += f.size();
        } else {
            for (size_t k = 1; k + 1 < f.size(); ++k) {
                idx += std::to_string(f[0]) + " " + std::to_string(f[k]) + " " + std::to_string(f[k + 1]) + " ";
                ++count;
            }
        }
    }
    const std::string prim = lines ? "lines" : "triangles";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><up_axis>Z_UP</up_axis></asset>\n"
           "<library_geometries><geometry id=\"g\" name=\"cone\"><mesh>\n"
           "<source id=\"p\"><float_array id=\"pa\" count=\"" +
           std::to_string(3 * m.v.size()) + "\">" + pos +
           "</float_array><technique_common><accessor source=\"#pa\" count=\"" + std::to_string(m.v.size()) +
           "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
           "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n<" +
           prim + " count=\"" + std::to_string(count) +
           "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" + idx + "</p></" + prim +
           ">\n</mesh></geometry></library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#g\"/></node>"
           "</visual_scene></library_visual_scenes>\n"
           "<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
}

// Every corner its own vertex with its face's normal, as flat-shaded exports are.
Mesh Unshared(const Mesh& m) {
    Mesh out;
    for (const auto& f : m.f)
        for (size_t k = 1; k + 1 < f.size(); ++k) {
            const P3 &a = m.v[f[0]], &b = m.v[f[k]], &c = m.v[f[k + 1]];
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const P3 nn = {float(n[0] / l), float(n[1] / l), float(n[2] / l)};
            const uint32_t base = uint32_t(out.v.size());
            for (const P3* p : {&a, &b, &c}) {
                out.v.push_back(*p);
                out.n.push_back(nn);
            }
            out.f.push_back({base, base + 1, base + 2});
        }
    return out;
}

// The box's size as the summary prints it, by axis.
struct Size {
    double x, y, z;
};
bool ReadSize(const std::string& out, Size& s) {
    const size_t at = out.find("size      ");
    return at != std::string::npos && std::sscanf(out.c_str() + at, "size      %lf x %lf x %lf", &s.x, &s.y, &s.z) == 3;
}

class LodprepImport : public ::testing::Test {
protected:
    void SetUp() override { m_dir = TempDir("import"); }
    void TearDown() override {
        for (const std::string& d : m_made) {
            RemoveModelFiles(d);
            rmdir(d.c_str());
        }
        for (const std::string& f : m_files) std::remove(f.c_str());
        rmdir(m_dir.c_str());
    }
    std::string file(const std::string& name) {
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

struct ImportCase {
    const char* file;
    std::function<std::string()> bytes;
    int status;
    std::vector<const char*> said;  // what standard output (status 0) or the one error line must hold
    Size size = {0, 0, 0};          // the prepared mesh's size (status 0)
};

TEST_F(LodprepImport, EachFileGetsItsModelOrItsCause) {
    // two boxes 2 units wide; the second one's node moves it 3 up the file's +Y and halves it
    const std::vector<GltfPart> two = {{TriBox(6), 4, ""},
                                       {TriBox(6), 4, "\"translation\":[0,3,0],\"scale\":[0.5,0.5,0.5]"}};
    Mesh lines = Grid(3, 0, 0, 1);
    for (auto& f : lines.f) f.resize(2);
    Mesh points = Grid(3, 0, 0, 1);
    points.f.clear();
    for (uint32_t i = 0; i < points.v.size(); ++i) points.f.push_back({i});
    Mesh bad = TriBox(2);
    bad.v[5][2] = std::nanf("");
    const std::string bin = file("external.bin");
    const ImportCase cases[] = {
        {"two.gltf",
         [&] { return GltfEmbedded(two); },
         0,
         {"(glTF): 436 vertices, 864 faces, 2 parts", "up +z, the file's +y (its format's convention)", "8 levels"},
         {2, 2, 4.5}},
        {"two.glb",
         [&] { return Glb(two); },
         0,
         {"(glTF binary): 436 vertices, 864 faces, 2 parts", "8 levels"},
         {2, 2, 4.5}},
        {"external.gltf",
         [&] {
             std::string buffer;
             const std::string json = GltfJson(two, buffer, "external.bin");
             WriteBytes(bin, buffer);
             return json;
         },
         0,
         {"(glTF): 436 vertices", "8 levels"},
         {2, 2, 4.5}},
        {"missing.gltf",
         [&] {
             std::string buffer;
             return GltfJson(two, buffer, "nowhere.bin");
         },
         1,
         {"the importer library refused the file", "\"nowhere.bin\""}},
        // the library turns COLLADA's Z up to its +Y, which is turned back
        {"cone.dae",
         [] { return Collada(Cone(48, 3.0f, 1.0f)); },
         0,
         {"(COLLADA): 288 vertices, 96 faces", "8 levels"},
         {2, 2, 3}},
        {"lines.dae", [&] { return Collada(Grid(3, 0, 0, 1), true); }, 1, {"no triangles, only 54 lines and 0 points"}},
        {"lines.gltf",
         [&] {
             return GltfEmbedded({{lines, 1, ""}});
         },
         1,
         {"no triangles, only 18 lines and 0 points"}},
        {"mixed.glb",
         [&] {
             return Glb({{TriBox(6), 4, ""}, {lines, 1, ""}, {points, 0, ""}});
         },
         0,
         {"note      18 lines and 16 points left out", "8 levels"},
         {2, 2, 2}},
        {"nan.glb",
         [&] {
             return Glb({{bad, 4, ""}});
         },
         1,
         {"mesh 0 \"part0\", vertex 5 has a non-finite coordinate (z = nan)"}},
        // a name without an ending: the library finds the format by the content, and the
        // library's +Y (from COLLADA's Z up) is taken as it stands, as +Z for any format
        {"cone_dae",
         [] { return Collada(Cone(48, 3.0f, 1.0f)); },
         0,
         {"(found by the importer library): 288 vertices", "up +z\n", "8 levels"},
         {2, 3, 2}},
        {"garbage.glb",
         [] { return std::string("glTF\x02\0\0\0garbage", 15); },
         1,
         {"the importer library refused the file: "}},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = file(c.file), dir = out(c.file);
        WriteBytes(path, c.bytes());
        const RunResult r = RunLodprep("--out " + dir + " " + path, m_dir);
        ASSERT_EQ(r.status, c.status) << r.out << r.err;
        const std::string& text = c.status == 0 ? r.out : r.err;
        for (const char* s : c.said) EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
        if (c.status != 0) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind("lodprep: \"" + path + "\": ", 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_FALSE(Exists(dir + "/t72_vb.txt"));
            continue;
        }
        Size s;
        ASSERT_TRUE(ReadSize(r.out, s)) << r.out;
        EXPECT_NEAR(s.x, c.size.x, 0.11) << r.out;
        EXPECT_NEAR(s.y, c.size.y, 0.11) << r.out;
        EXPECT_NEAR(s.z, c.size.z, 0.11) << r.out;
        ExpectModelFilesReplay(dir);
    }
    // the same in the JSON summary
    const std::string dir = out("json");
    const RunResult r = RunLodprep("--json --out " + dir + " " + file("mixed.glb"), m_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* s : {"\"format\": \"glTF binary\"", "\"up\": \"+y\", \"upFrom\": \"format\", \"size\": [",
                          "\"boxMin\": [", "\"notes\": [\"18 lines and 16 points left out"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s << " in\n" << r.out;
}

// A mesh whose corners are all separate is welded to its creases and simplified like any
// other: a flat-shaded sphere (normals per face), the same as an STL (no normals), and a
// flat-shaded box whose eight corners and twelve edges are creases that stay.
TEST_F(LodprepImport, MeshesWhoseCornersAreAllSeparateGetLevels) {
    const Mesh sphere = Unshared(Sphere(16, 24, 1.0f));
    ASSERT_EQ(sphere.v.size(), 3 * sphere.f.size());
    const std::string ply = file("flat_sphere.ply"), stl = file("flat_sphere.stl"), box = file("flat_box.ply");
    WritePly(ply, sphere, true);
    WriteStl(stl, sphere);
    WritePly(box, Unshared(QuadBox(6, {0, 0, 0}, 1.0f, 0.0f)), true);
    for (const std::string& path : {ply, stl, box}) {
        SCOPED_TRACE(path);
        const std::string dir = out(path.substr(path.rfind('/') + 1));
        const RunResult r = RunLodprep("--out " + dir + " " + path, m_dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("no edge"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("8 levels"), std::string::npos) << r.out;
        ExpectModelFilesReplay(dir);
        // the sphere's copies all join (its neighbouring faces differ by 15 degrees at most)
        if (path == ply) EXPECT_NE(r.out.find("wrote     " + dir + ": 362 vertices"), std::string::npos) << r.out;
        // the box's faces are flat: every corner on a face joins, every box edge stays a crease
        if (path == box) EXPECT_NE(r.out.find("wrote     " + dir + ": 294 vertices"), std::string::npos) << r.out;
    }
}

// --up names the file's up axis; the mesh is turned so that it points along +Z, by a
// rotation (a mirror would turn the surface inside out).
TEST_F(LodprepImport, TheUpAxisIsTurnedToZ) {
    // a cone 3 high, 2 wide, its tip at the origin, built along +Z and then put into the
    // file by a rotation that takes +Z to the axis the file calls up
    const Mesh cone = Cone(32, 3.0f, 1.0f);
    const std::string path = file("cone.obj");
    const struct {
        const char* up;
        std::function<P3(P3)> place;  // from the cone's frame into the file's
    } cases[] = {
        {"", [](P3 p) { return p; }},
        {"z", [](P3 p) { return p; }},
        {"-z",
         [](P3 p) {
             return P3{p[0], -p[1], -p[2]};
         }},
        {"+y",
         [](P3 p) {
             return P3{p[0], p[2], -p[1]};
         }},
        {"-y",
         [](P3 p) {
             return P3{p[0], -p[2], p[1]};
         }},
        {"x",
         [](P3 p) {
             return P3{p[2], p[1], -p[0]};
         }},
        {"-x",
         [](P3 p) {
             return P3{-p[2], p[1], p[0]};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.up);
        Mesh m = cone;
        for (P3& v : m.v) v = c.place(v);
        WriteObj(path, m);
        const std::string dir = out("up");
        const RunResult r = RunLodprep(std::string(*c.up ? "--up " : "") + c.up + " --out " + dir + " " + path, m_dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t at = r.out.find("from (");
        double lo[3], hi[3];
        ASSERT_NE(at, std::string::npos) << r.out;
        ASSERT_EQ(std::sscanf(r.out.c_str() + at, "from (%lf, %lf, %lf) to (%lf, %lf, %lf)", &lo[0], &lo[1], &lo[2],
                              &hi[0], &hi[1], &hi[2]),
                  6)
            << r.out;
        EXPECT_NEAR(lo[2], 0.0, 1e-3) << r.out;  // the tip at the bottom
        EXPECT_NEAR(hi[2], 3.0, 1e-3) << r.out;  // the base above it
        EXPECT_NEAR(hi[0] - lo[0], 2.0, 0.01) << r.out;
        EXPECT_NEAR(hi[1] - lo[1], 2.0, 0.01) << r.out;
        // the surface faces outwards: the tip's normal points down, away from the base
        PrepSwLoaded sw;
        PrepError err;
        ASSERT_EQ(PrepReadSwpm(dir, "t72_", sw, err), 0) << err.text;
        int tip = -1;
        for (int v = 0; v < sw.vertexCount; ++v)
            if (std::fabs(sw.vertices[6 * size_t(v) + 2]) < 1e-4f) tip = v;
        ASSERT_GE(tip, 0);
        EXPECT_LT(sw.vertices[6 * size_t(tip) + 5], -0.5f);
        RemoveModelFiles(dir);
    }
    const RunResult bad = RunLodprep("--up w " + path, m_dir);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--up needs x, y, z, -x, -y or -z"), std::string::npos) << bad.err;
}

}  // namespace
