#include "tools/prep/mesh_repair.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>

namespace {

// Disjoint sets with path halving.
struct Sets {
    std::vector<int> parent;
    explicit Sets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    void join(int a, int b) {
        a = find(a);
        b = find(b);
        // The lower root wins, so a set's root is its smallest member whatever the order of joins.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

struct KeyHash {
    size_t operator()(const std::array<uint32_t, 3>& k) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (uint32_t x : k) h = (h ^ x) * 0x100000001B3ull;
        return size_t(h ^ (h >> 29));
    }
};

// One triangle side: the undirected edge as a key, and whether the triangle runs
// from the lower to the higher number.
struct Side {
    uint64_t key;
    uint32_t tri;
    uint8_t corner;
    bool up;
};

// `map` holds one number per corner of `tris`, not per vertex, so corners that share an entry in
// `tris` can still lie on different edges.
std::vector<Side> Sides(const std::vector<uint32_t>& tris, const std::vector<int>* map) {
    const size_t nt = tris.size() / 3;
    std::vector<Side> sides(3 * nt);
    for (size_t t = 0; t < nt; ++t)
        for (int k = 0; k < 3; ++k) {
            uint64_t a = tris[3 * t + k], b = tris[3 * t + (k + 1) % 3];
            if (map) {
                a = uint64_t((*map)[3 * t + k]);
                b = uint64_t((*map)[3 * t + (k + 1) % 3]);
            }
            // Side 7 -> 3 and side 3 -> 7 get the same key, 3 in the upper half and 7 in the
            // lower; only `up` tells them apart, false and true.
            sides[3 * t + k] = {a < b ? (a << 32 | b) : (b << 32 | a), uint32_t(t), uint8_t(k), a < b};
        }
    std::sort(sides.begin(), sides.end(), [](const Side& x, const Side& y) {
        // No two sides compare equal, so the order is fixed, and with it which triangle
        // PrepFindFans cuts loose.
        return x.key != y.key ? x.key < y.key : (x.tri != y.tri ? x.tri < y.tri : x.corner < y.corner);
    });
    return sides;
}

// Calls f(first, count) for every run of sides on one edge.
template <typename F>
void ForEachEdge(const std::vector<Side>& sides, F f) {
    for (size_t i = 0; i < sides.size();) {
        size_t j = i + 1;
        while (j < sides.size() && sides[j].key == sides[i].key) ++j;
        f(i, j - i);
        i = j;
    }
}

bool Manifold(const std::vector<Side>& sides, size_t i, size_t n) {
    // A border edge has one side and passes. The triangle test refuses one folded onto itself: 1 2
    // 1 runs 1 -> 2 and back within one triangle.
    return n == 1 || (n == 2 && sides[i].up != sides[i + 1].up && sides[i].tri != sides[i + 1].tri);
}

// Fan numbers from the joined corners (see the header for the numbering).
void NumberFans(const std::vector<uint32_t>& posTris, int positionCount, Sets& sets, PrepFans& fans) {
    const size_t nc = posTris.size();
    std::vector<int> fanOfRoot(nc, -1);
    std::vector<char> primaryUsed(size_t(positionCount), 0);
    fans.fanPos.resize(size_t(positionCount));
    std::iota(fans.fanPos.begin(), fans.fanPos.end(), 0);
    fans.cornerFan.assign(nc, -1);
    int next = positionCount;
    for (size_t c = 0; c < nc; ++c) {
        const int r = sets.find(int(c));
        if (fanOfRoot[r] < 0) {
            const int p = int(posTris[c]);
            if (!primaryUsed[p]) {
                primaryUsed[p] = 1;
                fanOfRoot[r] = p;
            } else {
                // With 5 positions, the first extra fan, found at position 2, becomes fan 5, and
                // fanPos[5] is 2. Joined corners share a position, so any of them can name it.
                fanOfRoot[r] = next++;
                fans.fanPos.push_back(p);
            }
        }
        fans.cornerFan[c] = fanOfRoot[r];
    }
}

bool ZeroArea(const float* a, const float* b, const float* c) {
    // The test is relative to the side lengths, so a small but well-shaped triangle stays. Points
    // (0,0,0), (1,0,0), (2,1e-7,0) give 1e-14 against about 4e-12 and count as a line.
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2], vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // the sine of the corner's angle below 1e-6
    return x * x + y * y + z * z <= 1e-12 * uu * vv;
}

}  // namespace

int PrepWeldPositions(const std::vector<float>& pos, std::vector<int>& posOf, std::vector<float>& weldedPos) {
    const size_t n = pos.size() / 3;
    std::unordered_map<std::array<uint32_t, 3>, int, KeyHash> ids;
    ids.reserve(n);
    posOf.resize(n);
    weldedPos.clear();
    int count = 0;
    for (size_t v = 0; v < n; ++v) {
        std::array<uint32_t, 3> key;
        for (int i = 0; i < 3; ++i) {
            float f = pos[3 * v + i];
            if (f == 0.0f) f = 0.0f;  // -0 and +0 are one position
            std::memcpy(&key[i], &f, 4);
        }
        // emplace leaves a known key alone, so `count` is used only for a new one: vertices A, B,
        // A get 0, 1, 0.
        auto it = ids.emplace(key, count);
        if (it.second) {
            ++count;
            weldedPos.insert(weldedPos.end(), &pos[3 * v], &pos[3 * v] + 3);
        }
        posOf[v] = it.first->second;
    }
    return count;
}

void PrepFindFans(const std::vector<uint32_t>& posTris, int positionCount, PrepFans& fans) {
    fans = PrepFans();
    fans.positions = positionCount;
    const size_t nt = posTris.size() / 3;
    const std::vector<Side> sides = Sides(posTris, nullptr);
    // A marked triangle takes part in no join, so each of its corners is a fan of its own. Marks
    // are never taken back, so the loop below ends after at most one round per triangle and a last
    // one that changes nothing.
    std::vector<char> loose(nt, 0);
    for (size_t t = 0; t < nt; ++t) {
        const uint32_t* c = &posTris[3 * t];
        loose[t] = c[0] == c[1] || c[1] == c[2] || c[0] == c[2];  // joins nothing
    }
    ForEachEdge(sides, [&](size_t i, size_t n) { fans.nonManifoldEdges += Manifold(sides, i, n) ? 0 : 1; });
    for (;;) {
        // Built anew each round, because joins cannot be undone once a triangle is cut loose.
        Sets sets(3 * nt);
        ForEachEdge(sides, [&](size_t i, size_t n) {
            if (n != 2 || !Manifold(sides, i, n) || loose[sides[i].tri] || loose[sides[i + 1].tri]) return;
            // Triangles 0 1 2 and 2 1 3 share edge 1-2: corner 1 joins corner 4 at position 1, and
            // corner 2 joins corner 3 at position 2.
            const Side &s = sides[i], &o = sides[i + 1];
            // s runs a -> b, o runs b -> a
            sets.join(int(3 * s.tri + s.corner), int(3 * o.tri + (o.corner + 1) % 3));
            sets.join(int(3 * s.tri + (s.corner + 1) % 3), int(3 * o.tri + o.corner));
        });
        NumberFans(posTris, positionCount, sets, fans);
        // a welded edge must still be used at most once in each direction and by two triangles
        const std::vector<Side> welded = Sides(posTris, &fans.cornerFan);
        bool changed = false;
        // Triangles kept apart at a bad edge can still be joined by a path through their
        // neighbours, and so share both its fans. The first triangle of the run stays, and the
        // others are cut loose.
        ForEachEdge(welded, [&](size_t i, size_t n) {
            if (Manifold(welded, i, n)) return;
            for (size_t k = i + 1; k < i + n; ++k)
                if (!loose[welded[k].tri]) {
                    loose[welded[k].tri] = 1;
                    ++fans.detached;
                    changed = true;
                }
        });
        if (!changed) break;
    }
    std::vector<int> perPos(size_t(positionCount), 0);
    for (int p : fans.fanPos) perPos[p]++;
    for (int n : perPos) fans.splitPositions += n > 1 ? 1 : 0;
    fans.locked.resize(fans.fanPos.size());
    for (size_t f = 0; f < fans.fanPos.size(); ++f) fans.locked[f] = perPos[fans.fanPos[f]] > 1;
}

void PrepRepairMesh(PrepMesh& mesh, PrepRepairStats& stats) {
    stats = PrepRepairStats();
    std::vector<int> posOf;
    std::vector<float> wpos;
    const int positions = PrepWeldPositions(mesh.pos, posOf, wpos);
    const size_t nt = mesh.tris.size() / 3;
    // drop degenerate, zero-area and repeated triangles
    std::vector<std::pair<std::array<uint32_t, 3>, uint32_t>> keyed;
    std::vector<char> keep(nt, 1);
    for (size_t t = 0; t < nt; ++t) {
        std::array<uint32_t, 3> w;
        for (int k = 0; k < 3; ++k) w[k] = uint32_t(posOf[mesh.tris[3 * t + k]]);
        if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) {
            keep[t] = 0;
            ++stats.degenerate;
            continue;
        }
        if (ZeroArea(&wpos[3 * w[0]], &wpos[3 * w[1]], &wpos[3 * w[2]])) {
            keep[t] = 0;
            ++stats.zeroArea;
            continue;
        }
        std::rotate(w.begin(), std::min_element(w.begin(), w.end()), w.end());
        keyed.push_back({w, uint32_t(t)});
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 1; i < keyed.size(); ++i)
        if (keyed[i].first == keyed[i - 1].first) {
            keep[keyed[i].second] = 0;
            ++stats.duplicate;
        }
    std::vector<uint32_t> tris, posTris;
    for (size_t t = 0; t < nt; ++t)
        if (keep[t])
            for (int k = 0; k < 3; ++k) {
                tris.push_back(mesh.tris[3 * t + k]);
                posTris.push_back(uint32_t(posOf[mesh.tris[3 * t + k]]));
            }
    {
        Sets parts{size_t(positions)};
        for (size_t c = 0; c < posTris.size(); c += 3) {
            parts.join(int(posTris[c]), int(posTris[c + 1]));
            parts.join(int(posTris[c]), int(posTris[c + 2]));
        }
        std::vector<char> root(size_t(positions), 0);
        for (uint32_t p : posTris) root[parts.find(int(p))] = 1;
        for (char r : root) stats.parts += r;
    }
    PrepFans fans;
    PrepFindFans(posTris, positions, fans);
    stats.nonManifoldEdges = fans.nonManifoldEdges;
    stats.splitPositions = fans.splitPositions;
    stats.detached = fans.detached;
    // one fan per vertex: a vertex that two fans use gets a copy for each further fan
    const bool normals = mesh.nrm.size() == mesh.pos.size();
    std::vector<int> fanOf(size_t(mesh.vertexCount()), -1);
    std::map<std::pair<uint32_t, int>, uint32_t> copyOf;
    for (size_t c = 0; c < tris.size(); ++c) {
        const uint32_t v = tris[c];
        const int f = fans.cornerFan[c];
        if (fanOf[v] < 0) fanOf[v] = f;
        if (fanOf[v] == f) continue;
        auto it = copyOf.find({v, f});
        if (it == copyOf.end()) {
            const uint32_t nv = uint32_t(mesh.vertexCount());
            for (int i = 0; i < 3; ++i) mesh.pos.push_back(mesh.pos[3 * size_t(v) + i]);
            if (normals)
                for (int i = 0; i < 3; ++i) mesh.nrm.push_back(mesh.nrm[3 * size_t(v) + i]);
            fanOf.push_back(f);
            it = copyOf.emplace(std::make_pair(v, f), nv).first;
            ++stats.addedCopies;
        }
        tris[c] = it->second;
    }
    // alike copies become one vertex: the same fan and, with normals, the same normal
    const size_t nv = fanOf.size();
    Sets same(nv);
    std::map<std::array<uint32_t, 4>, uint32_t> alike;
    for (size_t v = 0; v < nv; ++v) {
        if (fanOf[v] < 0) continue;
        std::array<uint32_t, 4> key = {uint32_t(fanOf[v]), 0, 0, 0};
        if (normals) std::memcpy(&key[1], &mesh.nrm[3 * v], 12);
        auto it = alike.emplace(key, uint32_t(v));
        if (!it.second) same.join(int(v), int(it.first->second));
    }
    // and so do the two corners of a fan on either side of an edge whose normals differ by
    // less than the crease angle: a flat-shaded mesh, or one whose every corner is its own
    // vertex, keeps its vertices apart only at its creases
    std::vector<char> smoothed(nv, 0);
    if (normals) {
        const std::vector<Side> sides = Sides(posTris, nullptr);
        auto join = [&](uint32_t a, uint32_t b) {
            if (a == b || fanOf[a] != fanOf[b] || same.find(int(a)) == same.find(int(b))) return;
            const float *na = &mesh.nrm[3 * size_t(a)], *nb = &mesh.nrm[3 * size_t(b)];
            const double dot = double(na[0]) * nb[0] + double(na[1]) * nb[1] + double(na[2]) * nb[2];
            const double la = double(na[0]) * na[0] + double(na[1]) * na[1] + double(na[2]) * na[2];
            const double lb = double(nb[0]) * nb[0] + double(nb[1]) * nb[1] + double(nb[2]) * nb[2];
            if (!(la > 0 && lb > 0) || dot < PREP_CREASE_COS * std::sqrt(la * lb)) return;
            same.join(int(a), int(b));
            smoothed[a] = smoothed[b] = 1;
        };
        ForEachEdge(sides, [&](size_t i, size_t n) {
            if (n != 2 || !Manifold(sides, i, n)) return;
            const Side &e = sides[i], &o = sides[i + 1];
            // e runs a -> b, o runs b -> a
            join(tris[3 * e.tri + e.corner], tris[3 * o.tri + (o.corner + 1) % 3]);
            join(tris[3 * e.tri + (e.corner + 1) % 3], tris[3 * o.tri + o.corner]);
        });
    }
    // each set becomes its lowest vertex; a set of unlike normals gets their mean
    std::vector<uint32_t> rep(nv);
    std::vector<double> sum;
    if (normals) sum.assign(3 * nv, 0.0);
    for (size_t v = 0; v < nv; ++v) {
        rep[v] = uint32_t(same.find(int(v)));
        if (rep[v] != v) {
            ++(smoothed[v] && std::memcmp(&mesh.nrm[3 * v], &mesh.nrm[3 * size_t(rep[v])], 12) != 0
                   ? stats.smoothedCopies
                   : stats.mergedCopies);
        }
        if (normals)
            for (int i = 0; i < 3; ++i) sum[3 * size_t(rep[v]) + i] += mesh.nrm[3 * v + i];
    }
    if (stats.smoothedCopies > 0)
        for (size_t v = 0; v < nv; ++v) {
            if (rep[v] != v) continue;
            const double* m = &sum[3 * v];
            const double l = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            if (l > 0)
                for (int i = 0; i < 3; ++i) mesh.nrm[3 * v + i] = float(m[i] / l);
        }
    for (uint32_t& v : tris) v = rep[v];
    mesh.tris.swap(tris);
    PrepCompactVertices(mesh);
}
