/*
 * Makes small meshes in memory, writes them as OFF, OBJ, PLY or STL, runs the LODPREP_EXE program
 * and checks the model files it leaves. The check numbers vertices by position, replays the
 * recorded collapses from the finest mesh and compares the result with the stored triangles. Along
 * the way it tests that closed parts stay closed and that positions shared by separate parts stay
 * in each of them. Triangles are compared as multisets with a fixed first corner, so their order
 * is free but their winding counts.
 */
#include "tests/tools/mesh_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/prep/readback.h"

namespace meshfiles {

// Joins the meshes without welding: vertices at equal positions stay separate, and m's faces are
// moved up by the vertex count before the append. Normals are appended as they are, so if one of
// the two has none, the counts of n and v differ and WritePly leaves normals out.
void Mesh::add(const Mesh& m) {
    const uint32_t base = uint32_t(v.size());
    v.insert(v.end(), m.v.begin(), m.v.end());
    n.insert(n.end(), m.n.begin(), m.n.end());
    for (auto face : m.f) {
        for (uint32_t& i : face) i += base;
        f.push_back(face);
    }
}

// Closed box of quads with half side s around offset, n by n quads on each side. Points are named
// by whole lattice coordinates, so sides that meet find each other's vertices without comparing
// floats; n = 2 gives 26 vertices.
Mesh QuadBox(int n, P3 offset, float s, float bump) {
    Mesh m;
    std::map<std::array<int, 3>, uint32_t> id;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            auto at = [&](int i, int j) {
                std::array<int, 3> lattice;
                lattice[axis] = sign > 0 ? n : 0;
                lattice[(axis + 1) % 3] = i;
                lattice[(axis + 2) % 3] = j;
                // A point on an edge or corner of the box is reached from two or three sides and
                // must get one vertex, or the box would be open there.
                auto it = id.find(lattice);
                if (it != id.end()) return it->second;
                P3 p;
                for (int k = 0; k < 3; ++k) p[k] = offset[k] - s + 2 * s * float(lattice[k]) / float(n);
                // Only points inside a side are pushed out. Edge points belong to several sides,
                // and moving them would depend on which side came first. For i = 1, j = 2 the
                // factor is 13 % 5 / 4 = 0.75.
                if (i > 0 && i < n && j > 0 && j < n) p[axis] += float(sign) * bump * float((i * 7 + j * 3) % 5) / 4;
                id[lattice] = uint32_t(m.v.size());
                m.v.push_back(p);
                return uint32_t(m.v.size() - 1);
            };
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    std::vector<uint32_t> q = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                    // The corner order i then j faces along the positive axis, so the sides at the
                    // low end are turned round to face outward as well.
                    if (sign < 0) std::reverse(q.begin(), q.end());
                    m.f.push_back(q);
                }
        }
    return m;
}

// Cuts each quad of QuadBox along the diagonal from corner 0 to corner 2. The vertices stay
// shared, so the box stays closed, with 12 n² triangles.
Mesh TriBox(int n, P3 offset, float s, float bump) {
    Mesh q = QuadBox(n, offset, s, bump), m;
    m.v = q.v;
    for (const auto& f : q.f) {
        m.f.push_back({f[0], f[1], f[2]});
        m.f.push_back({f[0], f[2], f[3]});
    }
    return m;
}

// Closed cone with its tip at the origin and its flat cap at height h, which may be negative.
// Vertex 0 is the tip, 1 to segments the rim, and the last one the centre of the cap.
Mesh Cone(int segments, float h, float radius) {
    Mesh m;
    m.v.push_back({0, 0, 0});
    for (int k = 0; k < segments; ++k) {
        const double a = 2 * M_PI * k / segments;
        m.v.push_back({float(radius * std::cos(a)), float(radius * std::sin(a)), h});
    }
    const uint32_t centre = uint32_t(m.v.size());
    m.v.push_back({0, 0, h});
    for (int k = 0; k < segments; ++k) {
        // The modulo closes the ring: with 8 segments, k = 7 joins vertex 8 to vertex 1.
        const uint32_t a = uint32_t(1 + k), b = uint32_t(1 + (k + 1) % segments);
        // A negative h mirrors the cone, which would turn its faces inward, so both triangles are
        // wound the other way.
        if (h > 0) {
            m.f.push_back({0, b, a});
            m.f.push_back({centre, a, b});
        } else {
            m.f.push_back({0, a, b});
            m.f.push_back({centre, b, a});
        }
    }
    return m;
}

// Open flat sheet at z = 0 facing up, with (n + 1)² vertices. Its border edges have one triangle
// each, so it is not a closed part.
Mesh Grid(int n, float x0, float y0, float size) {
    Mesh m;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            m.v.push_back({x0 + size * float(i) / float(n), y0 + size * float(j) / float(n), 0});
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // A row holds n + 1 vertices, so b is the neighbour in the next row: for n = 2, i = 1,
            // j = 0, a is 3 and b is 6.
            const uint32_t a = uint32_t(i * (n + 1) + j), b = a + uint32_t(n + 1);
            m.f.push_back({a, b, b + 1});
            m.f.push_back({a, b + 1, a + 1});
        }
    return m;
}

// Closed sphere from two poles and rings - 1 circles of vertices, so rings must be at least 2: the
// index of the last circle is computed as rings - 2 in unsigned numbers.
Mesh Sphere(int rings, int segments, float radius) {
    Mesh m;
    m.v.push_back({0, 0, radius});
    for (int i = 1; i < rings; ++i) {
        const double th = M_PI * i / rings;
        for (int j = 0; j < segments; ++j) {
            const double ph = 2 * M_PI * j / segments;
            // A ripple of up to 2 % of the radius. It fades to nothing at both poles, and the
            // whole number 7 makes it meet itself after a full turn.
            const double r = radius * (1 + 0.02 * std::sin(5 * th) * std::cos(7 * ph));
            m.v.push_back({float(r * std::sin(th) * std::cos(ph)), float(r * std::sin(th) * std::sin(ph)),
                           float(r * std::cos(th))});
        }
    }
    m.v.push_back({0, 0, -radius});
    const uint32_t last = uint32_t(m.v.size() - 1), seg = uint32_t(segments);
    for (uint32_t j = 0; j < seg; ++j) m.f.push_back({0, 1 + j, 1 + (j + 1) % seg});
    // Written as i + 2 < rings because rings - 2 on the right would wrap for small unsigned
    // values. There is one band fewer than there are circles.
    for (uint32_t i = 0; i + 2 < uint32_t(rings); ++i)
        for (uint32_t j = 0; j < seg; ++j) {
            const uint32_t a = 1 + i * seg + j, b = 1 + i * seg + (j + 1) % seg, c = a + seg, d = b + seg;
            m.f.push_back({a, c, d});
            m.f.push_back({a, d, b});
        }
    // First vertex of the lowest circle: with 4 rings of 8 segments the circles start at 1, 9 and
    // 17, and the lower pole is 25.
    const uint32_t base = 1 + (uint32_t(rings) - 2) * seg;
    for (uint32_t j = 0; j < seg; ++j) m.f.push_back({last, base + (j + 1) % seg, base + j});
    return m;
}

// Box from -1 to 1 whose six sides each have vertices and normals of their own. Along the box's
// edges positions coincide exactly but vertex numbers differ, which makes hard edges; there are 6
// (n + 1)² vertices.
Mesh SplitBox(int n, float bump) {
    Mesh m;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            const uint32_t base = uint32_t(m.v.size());
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    P3 p, nr = {0, 0, 0};
                    p[axis] = float(sign);
                    p[(axis + 1) % 3] = -1.0f + 2.0f * float(i) / float(n);
                    p[(axis + 2) % 3] = -1.0f + 2.0f * float(j) / float(n);
                    if (i > 0 && i < n && j > 0 && j < n)
                        p[axis] += float(sign) * bump * float((i * 7 + j * 3) % 5) / 4;
                    // The normal stays that of the flat side, even at points the bump moves.
                    nr[axis] = float(sign);
                    m.v.push_back(p);
                    m.n.push_back(nr);
                }
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const uint32_t a = base + uint32_t(i * (n + 1) + j), b = a + uint32_t(n + 1), c = b + 1, d = a + 1;
                    if (sign > 0) {
                        m.f.push_back({a, b, c});
                        m.f.push_back({a, c, d});
                    } else {
                        m.f.push_back({a, c, b});
                        m.f.push_back({a, d, c});
                    }
                }
        }
    return m;
}

// An ASSERT in these writers leaves just the writer; the calling test goes on unless it checks for
// the failure itself.
void WriteOff(const std::string& path, const Mesh& m) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fprintf(f, "OFF\n%zu %zu 0\n", m.v.size(), m.f.size());
    // Nine significant digits bring a float back bit for bit, so equal positions stay equal after
    // reading.
    for (const P3& p : m.v) std::fprintf(f, "%.9g %.9g %.9g\n", p[0], p[1], p[2]);
    for (const auto& face : m.f) {
        std::fprintf(f, "%zu", face.size());
        for (uint32_t i : face) std::fprintf(f, " %u", i);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
}

void WriteObj(const std::string& path, const Mesh& m) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fprintf(f, "# written by the tests\n");
    for (const P3& p : m.v) std::fprintf(f, "v %.9g %.9g %.9g\n", p[0], p[1], p[2]);
    for (const auto& face : m.f) {
        std::fprintf(f, "f");
        // OBJ counts vertices from 1.
        for (uint32_t i : face) std::fprintf(f, " %u", i + 1);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
}

void WritePly(const std::string& path, const Mesh& m, bool binary) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    // Normals are written only when there is exactly one for each vertex.
    const bool normals = !m.n.empty() && m.n.size() == m.v.size();
    std::fprintf(f, "ply\nformat %s 1.0\nelement vertex %zu\nproperty float x\nproperty float y\nproperty float z\n%s",
                 binary ? "binary_little_endian" : "ascii", m.v.size(),
                 normals ? "property float nx\nproperty float ny\nproperty float nz\n" : "");
    std::fprintf(f, "element face %zu\nproperty list uchar int vertex_indices\nend_header\n", m.f.size());
    for (size_t v = 0; v < m.v.size(); ++v) {
        const P3& p = m.v[v];
        // Floats and indices go out as they lie in memory, which fits the header's
        // binary_little_endian on a little-endian machine.
        if (binary) {
            std::fwrite(p.data(), 4, 3, f);
            if (normals) std::fwrite(m.n[v].data(), 4, 3, f);
        } else {
            std::fprintf(f, "%.9g %.9g %.9g", p[0], p[1], p[2]);
            if (normals) std::fprintf(f, " %.9g %.9g %.9g", m.n[v][0], m.n[v][1], m.n[v][2]);
            std::fprintf(f, "\n");
        }
    }
    for (const auto& face : m.f) {
        if (binary) {
            // The header declares the corner count as uchar, so a binary face can have at most 255
            // corners.
            const unsigned char n = static_cast<unsigned char>(face.size());
            std::fwrite(&n, 1, 1, f);
            for (uint32_t i : face) std::fwrite(&i, 4, 1, f);
        } else {
            std::fprintf(f, "%zu", face.size());
            for (uint32_t i : face) std::fprintf(f, " %u", i);
            std::fprintf(f, "\n");
        }
    }
    std::fclose(f);
}

// Writes binary STL, which has no shared vertices: each triangle repeats its three positions, and
// a reader must weld them to get the connections back.
void WriteStl(const std::string& path, const Mesh& m) {
    std::vector<Tri> tris;
    // A fan from the first corner, right for convex faces: a quad 0 1 2 3 becomes 0 1 2 and 0 2 3.
    for (const auto& face : m.f)
        for (size_t i = 1; i + 1 < face.size(); ++i) tris.push_back({face[0], face[i], face[i + 1]});
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    // Text STL files start with "solid", so a reader that goes by the first word alone would take
    // this binary file for text.
    char header[80] = "solid made by the tests (binary all the same)";
    std::fwrite(header, 1, 80, f);
    const uint32_t n = uint32_t(tris.size());
    std::fwrite(&n, 4, 1, f);
    for (const Tri& t : tris) {
        const float normal[3] = {0, 0, 0};
        std::fwrite(normal, 4, 3, f);
        for (uint32_t i : t) std::fwrite(m.v[i].data(), 4, 3, f);
        const uint16_t attr = 0;
        std::fwrite(&attr, 2, 1, f);
    }
    std::fclose(f);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The process number keeps test processes running side by side apart. The same tag within one
// process gives the same folder again, with whatever it already holds.
std::string TempDir(const char* tag) {
    char buf[256];
    std::snprintf(buf, sizeof(buf), "/tmp/lodprep_input_%s_%ld", tag, long(getpid()));
    mkdir(buf, 0755);
    return buf;
}

// Names that do not exist are passed over, and the folder itself stays.
void RemoveModelFiles(const std::string& dir) {
    for (const char* n : {"t72_vb.txt", "t72_s.txt", "t72_e.txt", "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"})
        std::remove((dir + "/" + n).c_str());
}

// The command goes through the shell unquoted, so args can hold several words, but the scratch
// path must have no spaces. The scratch folder must exist before the call, since the shell opens
// both output files there. The status is -1 when there is no normal exit code.
RunResult RunLodprep(const std::string& args, const std::string& scratch) {
    RunResult r;
    const std::string out = scratch + "/stdout.txt", err = scratch + "/stderr.txt";
    const int rc = std::system((std::string(LODPREP_EXE) + " " + args + " > " + out + " 2> " + err).c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

namespace {

// Turns the smallest corner to the front without changing the winding: 7 3 5 becomes 3 5 7, but
// the flipped 7 5 3 becomes 3 7 5 and stays different.
Tri Canon(Tri t) {
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

// Triangles after collapses, kept up to date one copy pair at a time: a triangle that
// gets two corners at one position is gone.
struct Replay {
    std::vector<int> posId;  // per vertex: its position's number
    std::vector<Tri> tri;
    std::vector<char> alive;
    std::vector<std::vector<int>> of;  // per vertex: triangles that held it
    // Triangles still there, in Canon form. As a multiset it also counts doubled triangles.
    std::multiset<Tri> live;

    void init(const std::vector<int>& positions, int vertexCount, const std::vector<Tri>& tris) {
        posId = positions;
        tri = tris;
        alive.assign(tris.size(), 1);
        of.assign(size_t(vertexCount), {});
        live.clear();
        for (size_t t = 0; t < tris.size(); ++t) {
            for (uint32_t v : tris[t]) of[v].push_back(int(t));
            live.insert(Canon(tris[t]));
        }
    }
    // Replaces one vertex number by another in the triangles that hold it. The work is limited to
    // the triangles listed for that vertex, so a long history does not scan the whole mesh at each
    // step.
    void collapse(int from, int to) {
        std::vector<int> list;
        // Taking the list out empties the entry of the vertex that goes and leaves the loop free
        // to append to other lists.
        list.swap(of[size_t(from)]);
        for (int t : list) {
            // Triangles that are gone stay in the lists of their other corners and are passed over
            // here.
            if (!alive[t]) continue;
            Tri& x = tri[t];
            if (x[0] != uint32_t(from) && x[1] != uint32_t(from) && x[2] != uint32_t(from)) continue;
            // The old form must come out before the corners change, or it could no longer be
            // found. Erasing through the iterator removes one copy; erasing by value would remove
            // equal triangles too.
            live.erase(live.find(Canon(x)));
            for (uint32_t& v : x)
                if (v == uint32_t(from)) v = uint32_t(to);
            // Positions are compared, not vertex numbers. If vertices 4 and 9 lie at one place,
            // triangle 2 4 6 after the collapse of 2 to 9 is 9 4 6 and has no area, so it is gone.
            if (posId[x[0]] == posId[x[1]] || posId[x[1]] == posId[x[2]] || posId[x[0]] == posId[x[2]]) {
                alive[t] = 0;
                continue;
            }
            live.insert(Canon(x));
            of[size_t(to)].push_back(t);
        }
    }
};

std::multiset<Tri> Soup(const std::vector<Tri>& tris) {
    std::multiset<Tri> s;
    for (const Tri& t : tris) s.insert(Canon(t));
    return s;
}

// Parts (triangles connected through shared vertex numbers) that are closed at the
// finest level: each directed edge between positions has its opposite.
struct ClosedParts {
    std::vector<int> partOf;  // per vertex, -1 when its part is open
    int closed = 0;

    void init(const std::vector<Tri>& tris, const std::vector<int>& posId, int vertexCount);
    bool holds(const std::vector<Tri>& tris, const std::vector<int>& posId) const;
};

// Positions that two or more parts share at the finest level, per part: where the
// surface was kept apart, each part keeps every such position (no gap opens there).
// Parts that meet along a seam (an edge between positions that exactly two triangles
// share, in opposite directions: a hard edge, whose sides have vertices of their own)
// count as one part; a fin's edge (three triangles) keeps its parts apart.
struct SharedPositions {
    std::set<std::pair<int, int>> pairs;  // (part root, position)

    void init(const std::vector<Tri>& tris, const std::vector<int>& posId, int vertexCount) {
        std::vector<int> parent(static_cast<size_t>(vertexCount));
        for (int i = 0; i < vertexCount; ++i) parent[i] = i;
        // First join what shares vertex numbers; seams are joined afterwards.
        for (const Tri& t : tris) {
            parent[root(parent, int(t[1]))] = root(parent, int(t[0]));
            parent[root(parent, int(t[2]))] = root(parent, int(t[0]));
        }
        std::map<std::pair<int, int>, std::vector<uint32_t>> sides;  // position edge -> first corners, directed
        for (const Tri& t : tris)
            for (int k = 0; k < 3; ++k) sides[{posId[t[k]], posId[t[(k + 1) % 3]]}].push_back(t[k]);
        for (const auto& e : sides) {
            // Takes each edge once, from its lower position number, and wants exactly one triangle
            // in either direction. A fin's edge has three triangles, so one direction holds more
            // than one and the parts stay apart.
            if (e.first.first > e.first.second || e.second.size() != 1) continue;
            const auto back = sides.find({e.first.second, e.first.first});
            if (back == sides.end() || back->second.size() != 1) continue;
            // One corner of each triangle is enough, since the three corners of a triangle are
            // already in one part.
            parent[root(parent, int(back->second[0]))] = root(parent, int(e.second[0]));
        }
        partOf.resize(size_t(vertexCount));
        for (int v = 0; v < vertexCount; ++v) partOf[v] = root(parent, v);
        std::map<int, std::set<int>> partsAt;
        // Goes through triangle corners, so vertices that no triangle uses do not make a position
        // look shared.
        for (const Tri& t : tris)
            for (uint32_t v : t) partsAt[posId[v]].insert(partOf[v]);
        for (const auto& p : partsAt)
            if (p.second.size() > 1)
                for (int part : p.second) pairs.insert({part, p.first});
    }
    // Lists the part and position pairs that no triangle corner holds any more. The parts are
    // those of the finest level, which works for coarser triangles because vertex numbers mean the
    // same at each level.
    std::vector<std::pair<int, int>> missing(const std::vector<Tri>& tris, const std::vector<int>& posId) const {
        std::set<std::pair<int, int>> seen;
        for (const Tri& t : tris)
            for (uint32_t v : t) seen.insert({partOf[v], posId[v]});
        std::vector<std::pair<int, int>> out;
        for (const auto& p : pairs)
            if (!seen.count(p)) out.push_back(p);
        return out;
    }
    // Follows the parents to the one that is its own parent, shortening the chain on the way; the
    // root itself does not change.
    static int root(std::vector<int>& parent, int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    std::vector<int> partOf;
};

// Groups triangles by shared vertex numbers and keeps the groups that pass holds. Seams are not
// joined here: a box whose sides have their own vertices is six open parts, while SharedPositions
// makes it one.
void ClosedParts::init(const std::vector<Tri>& tris, const std::vector<int>& posId, int vertexCount) {
    std::vector<int> parent(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) parent[i] = i;
    auto find = [&](int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (const Tri& t : tris) {
        parent[find(int(t[1]))] = find(int(t[0]));
        parent[find(int(t[2]))] = find(int(t[0]));
    }
    partOf.assign(size_t(vertexCount), -1);
    for (int v = 0; v < vertexCount; ++v) partOf[v] = find(v);
    std::map<int, std::vector<Tri>> parts;
    for (const Tri& t : tris) parts[partOf[t[0]]].push_back(t);
    std::set<int> closedRoots;
    for (const auto& p : parts) {
        ClosedParts probe;
        // With part 0 for each vertex the probe skips nothing, so holds judges just the triangles
        // it is given.
        probe.partOf.assign(size_t(vertexCount), 0);
        if (probe.holds(p.second, posId)) closedRoots.insert(p.first);
    }
    for (int v = 0; v < vertexCount; ++v) partOf[v] = closedRoots.count(partOf[v]) ? partOf[v] : -1;
    closed = int(closedRoots.size());
}

// Counts each edge up in one direction and down in the other, per part: 2 to 5 adds 1, 5 to 2
// takes 1 away, and a closed part ends at 0. An edge whose ends share a position counts down with
// nothing against it and fails. A part with no triangles left passes.
bool ClosedParts::holds(const std::vector<Tri>& tris, const std::vector<int>& posId) const {
    std::map<std::array<int, 3>, int> balance;
    for (const Tri& t : tris) {
        const int part = partOf[t[0]];
        if (part < 0) continue;
        for (int k = 0; k < 3; ++k) {
            const int a = posId[t[k]], b = posId[t[(k + 1) % 3]];
            balance[{part, std::min(a, b), std::max(a, b)}] += a < b ? 1 : -1;
        }
    }
    for (const auto& e : balance)
        if (e.second != 0) return false;
    return true;
}

// Appends to both vectors, so they must come in empty. The history is read until a line no longer
// fits, and its pairs are the vertex that goes and the one that stays.
void ReadDlod(const std::string& dir, std::vector<std::vector<Tri>>& levels, std::vector<std::pair<int, int>>& hist) {
    std::ifstream f(dir + "/t72d_dlod.txt");
    int count = 0, capacity = 0;
    ASSERT_TRUE(f >> count >> capacity);
    for (int l = 0; l < count; ++l) {
        std::string word;
        int n = 0;
        ASSERT_TRUE(f >> word >> n);
        ASSERT_EQ(word, "STEP");
        std::vector<Tri> tris(static_cast<size_t>(n));
        for (Tri& t : tris) ASSERT_TRUE(f >> t[0] >> t[1] >> t[2]);
        levels.push_back(tris);
    }
    std::ifstream h(dir + "/t72d_ds.txt");
    int a = 0, b = 0;
    ASSERT_TRUE(h >> a >> b);
    std::string word;
    int zero = 0, removed = 0, kept = 0;
    while (h >> word >> zero >> removed >> kept) {
        ASSERT_EQ(word, "STEP");
        hist.push_back({removed, kept});
    }
}

std::vector<Tri> WindowOf(const PrepSwLoaded& sw, const PrepSwRecord& r) {
    std::vector<Tri> out;
    // The bound drops an incomplete last triangle: a count of 8 gives two.
    for (int i = r.start; i + 2 < r.start + r.count; i += 3)
        out.push_back({sw.indices[i], sw.indices[i + 1], sw.indices[i + 2]});
    return out;
}

}  // namespace

// Checks two sets of files against one finest mesh: first the t72_ records, each following from
// the one before, then the t72d_ levels, each reached by part of the history. recordStride must
// not be 0, as it divides the record number.
void ExpectModelFilesReplay(const std::string& dir, int recordStride) {
    PrepSwLoaded sw;
    PrepError err;
    ASSERT_EQ(PrepReadSwpm(dir, "t72_", sw, err), 0) << err.text;  // the programs' reader and its limits
    ASSERT_FALSE(sw.records.empty());
    ASSERT_LE(sw.vertexCount, 65535);
    std::vector<int> posId(size_t(sw.vertexCount));
    {
        std::map<std::array<float, 3>, int> ids;
        for (int v = 0; v < sw.vertexCount; ++v) {
            const std::array<float, 3> p = {sw.vertices[6 * v], sw.vertices[6 * v + 1], sw.vertices[6 * v + 2]};
            // A position seen before keeps its number, and a new one gets the current map size, so
            // numbers run 0, 1, 2. Six floats are stored per vertex, the position first; positions
            // match only when exactly equal.
            posId[v] = ids.emplace(p, int(ids.size())).first->second;
        }
    }
    const std::vector<Tri> finest = WindowOf(sw, sw.records.front());
    ClosedParts closed;
    closed.init(finest, posId, sw.vertexCount);
    SharedPositions shared;
    shared.init(finest, posId, sw.vertexCount);
    // Every window is the one before it with the record's collapsed vertex replaced by its
    // target and the triangles that lose a corner removed.
    Replay r;
    r.init(posId, sw.vertexCount, finest);
    int collapses = 0;
    for (size_t i = 1; i < sw.records.size(); ++i) {
        const PrepSwRecord& rec = sw.records[i];
        // A negative collapseFrom means no collapse, so the record must show the same triangles as
        // the one before.
        if (rec.collapseFrom >= 0) {
            r.collapse(rec.collapseFrom, rec.collapseTo);
            ++collapses;
        }
        // The count is compared at each record. The full comparison builds whole sets, so it is
        // kept for frame starts, each recordStride-th record and the last.
        ASSERT_EQ(size_t(rec.count / 3), r.live.size()) << "record " << i;
        if (rec.frameStart || i % size_t(recordStride) == 0 || i + 1 == sw.records.size()) {
            const std::vector<Tri> w = WindowOf(sw, rec);
            ASSERT_EQ(Soup(w), r.live) << "record " << i;
            ASSERT_TRUE(closed.holds(w, posId)) << "a closed part opens at record " << i;
            ASSERT_TRUE(shared.missing(w, posId).empty()) << "a kept-apart border moves at record " << i;
        }
    }
    std::vector<std::vector<Tri>> levels;
    std::vector<std::pair<int, int>> hist;
    ReadDlod(dir, levels, hist);
    ASSERT_EQ(Soup(levels.front()), Soup(finest));
    if (collapses == 0) {
        // a model without level of detail: one level, no history
        EXPECT_EQ(levels.size(), 1u);
        EXPECT_TRUE(hist.empty());
        return;
    }
    ASSERT_GE(levels.size(), 2u);
    // A fresh replay from the finest mesh, as r has already been taken through to the last record.
    Replay d;
    d.init(posId, sw.vertexCount, finest);
    // Runs on across the levels, so each level continues from where the one before matched instead
    // of starting the history again.
    size_t k = 0;
    for (size_t l = 1; l < levels.size(); ++l) {
        const std::multiset<Tri> want = Soup(levels[l]);
        ASSERT_LT(levels[l].size(), levels[l - 1].size());
        while (!(d.live.size() == want.size() && d.live == want)) {
            ASSERT_LT(k, hist.size()) << "level " << l << " is not the finest mesh after a prefix of the history";
            // Collapses never add triangles, so once fewer are left than the level has, no later
            // step can match.
            ASSERT_GE(d.live.size(), want.size()) << "level " << l;
            d.collapse(hist[k].first, hist[k].second);
            ++k;
        }
        ASSERT_TRUE(closed.holds(levels[l], posId)) << "a closed part opens at level " << l;
        ASSERT_TRUE(shared.missing(levels[l], posId).empty()) << "a kept-apart border moves at level " << l;
    }
}

}  // namespace meshfiles
