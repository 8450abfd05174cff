#include "tools/prep/tank.h"

#include <cmath>
#include <functional>

namespace {

struct V2 {
    double u, v;
};
struct V3 {
    double x, y, z;
};
using Ring = std::vector<V3>;

const double PI = 3.14159265358979323846;

// The corner q between p and r rounded with `radius`: unit vectors from q towards p (a)
// and towards r (b), half the corner's angle, and how far from q the arc meets each edge.
struct RoundedCorner {
    double ax, ay, bx, by, half, t;
};

RoundedCorner CornerAt(V2 p, V2 q, V2 r, double radius) {
    RoundedCorner c;
    c.ax = p.u - q.u;
    c.ay = p.v - q.v;
    c.bx = r.u - q.u;
    c.by = r.v - q.v;
    double la = std::hypot(c.ax, c.ay), lb = std::hypot(c.bx, c.by);
    c.ax /= la;
    c.ay /= la;
    c.bx /= lb;
    c.by /= lb;
    c.half = std::acos(std::fmax(-1.0, std::fmin(1.0, c.ax * c.bx + c.ay * c.by))) / 2;
    c.t = radius / std::tan(c.half);
    return c;
}

// Convex polygon (counter-clockwise) with rounded corners; straight edges are
// cut into pieces no longer than `spacing`.
std::vector<V2> RoundedPolygon(const std::vector<V2>& c, double radius, int arcSegs, double spacing) {
    const size_t n = c.size();
    std::vector<V2> out;
    for (size_t i = 0; i < n; ++i) {
        V2 p = c[(i + n - 1) % n], q = c[i], r = c[(i + 1) % n];
        const RoundedCorner k0 = CornerAt(p, q, r, radius);
        const double ax = k0.ax, ay = k0.ay, bx = k0.bx, by = k0.by, half = k0.half, t = k0.t;
        V2 s{q.u + ax * t, q.v + ay * t}, e{q.u + bx * t, q.v + by * t};
        double bis = radius / std::sin(half);
        double mx = ax + bx, my = ay + by, ml = std::hypot(mx, my);
        V2 ctr{q.u + mx / ml * bis, q.v + my / ml * bis};
        double a0 = std::atan2(s.v - ctr.v, s.u - ctr.u), a1 = std::atan2(e.v - ctr.v, e.u - ctr.u);
        while (a1 < a0) a1 += 2 * PI;
        for (int k = 0; k <= arcSegs; ++k) {
            double a = a0 + (a1 - a0) * k / arcSegs;
            out.push_back({ctr.u + radius * std::cos(a), ctr.v + radius * std::sin(a)});
        }
        // straight edge to the next corner's start tangent point
        V2 q2 = c[(i + 1) % n], r2 = c[(i + 2) % n];
        const RoundedCorner k1 = CornerAt(q, q2, r2, radius);
        V2 ns{q2.u + k1.ax * k1.t, q2.v + k1.ay * k1.t};
        double len = std::hypot(ns.u - e.u, ns.v - e.v);
        int pieces = std::max(1, int(std::ceil(len / spacing)));
        for (int k = 1; k < pieces; ++k)
            out.push_back({e.u + (ns.u - e.u) * k / pieces, e.v + (ns.v - e.v) * k / pieces});
    }
    return out;
}

// Moves every point of a convex counter-clockwise loop inwards by d.
std::vector<V2> Inset(const std::vector<V2>& p, double d) {
    const size_t n = p.size();
    std::vector<V2> out(n);
    for (size_t i = 0; i < n; ++i) {
        V2 a = p[(i + n - 1) % n], b = p[(i + 1) % n];
        double tx = b.u - a.u, ty = b.v - a.v, l = std::hypot(tx, ty);
        // inward normal of a counter-clockwise loop is the tangent turned left
        out[i] = {p[i].u - ty / l * d, p[i].v + tx / l * d};
    }
    return out;
}

std::vector<V2> Scaled(const std::vector<V2>& p, double s) {
    V2 c{0, 0};
    for (const V2& q : p) {
        c.u += q.u;
        c.v += q.v;
    }
    c.u /= p.size();
    c.v /= p.size();
    std::vector<V2> out;
    for (const V2& q : p) out.push_back({c.u + (q.u - c.u) * s, c.v + (q.v - c.v) * s});
    return out;
}

std::vector<V2> Circle(int n, double r) {
    std::vector<V2> out;
    for (int k = 0; k < n; ++k) out.push_back({r * std::cos(2 * PI * k / n), r * std::sin(2 * PI * k / n)});
    return out;
}

// Appends a closed part: consecutive rings joined by quads, both ends closed
// by a fan around the ring's centroid. The winding is made outward afterwards.
void AddLoft(PrepMesh& m, const std::vector<Ring>& rings) {
    const uint32_t base = uint32_t(m.vertexCount());
    const size_t n = rings[0].size(), nr = rings.size();
    for (const Ring& r : rings)
        for (const V3& p : r) {
            m.pos.push_back(float(p.x));
            m.pos.push_back(float(p.y));
            m.pos.push_back(float(p.z));
        }
    const size_t triStart = m.tris.size();
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        m.tris.push_back(a);
        m.tris.push_back(b);
        m.tris.push_back(c);
    };
    for (size_t i = 0; i + 1 < nr; ++i)
        for (size_t k = 0; k < n; ++k) {
            uint32_t a = base + uint32_t(i * n + k), b = base + uint32_t(i * n + (k + 1) % n);
            uint32_t c = base + uint32_t((i + 1) * n + (k + 1) % n), d = base + uint32_t((i + 1) * n + k);
            tri(a, b, c);
            tri(a, c, d);
        }
    for (int end = 0; end < 2; ++end) {
        const Ring& r = end ? rings[nr - 1] : rings[0];
        V3 c{0, 0, 0};
        for (const V3& p : r) {
            c.x += p.x;
            c.y += p.y;
            c.z += p.z;
        }
        c.x /= n;
        c.y /= n;
        c.z /= n;
        uint32_t ci = uint32_t(m.vertexCount());
        m.pos.push_back(float(c.x));
        m.pos.push_back(float(c.y));
        m.pos.push_back(float(c.z));
        uint32_t rb = base + uint32_t((end ? nr - 1 : 0) * n);
        for (size_t k = 0; k < n; ++k) {
            if (end)
                tri(ci, rb + uint32_t(k), rb + uint32_t((k + 1) % n));
            else
                tri(ci, rb + uint32_t((k + 1) % n), rb + uint32_t(k));
        }
    }
    // outward winding: positive signed volume
    double vol = 0;
    for (size_t t = triStart; t < m.tris.size(); t += 3) {
        const float* a = &m.pos[3 * m.tris[t]];
        const float* b = &m.pos[3 * m.tris[t + 1]];
        const float* c = &m.pos[3 * m.tris[t + 2]];
        vol += a[0] * (double(b[1]) * c[2] - double(b[2]) * c[1]) - a[1] * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
               a[2] * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    if (vol < 0)
        for (size_t t = triStart; t < m.tris.size(); t += 3) std::swap(m.tris[t + 1], m.tris[t + 2]);
}

// A prism of a convex profile swept between y0 and y1 with bevelled ends;
// the ends are closed by rings shrinking to the centroid.
void AddBevelledPrism(PrepMesh& m, const std::vector<V2>& profile, double y0, double y1, double bevel, int midRings,
                      const std::function<V3(V2, double)>& place) {
    std::vector<Ring> rings;
    auto ring = [&](const std::vector<V2>& p, double y) {
        Ring r;
        for (const V2& q : p) r.push_back(place(q, y));
        rings.push_back(r);
    };
    const int bevSteps = 2;
    for (double s : {0.4, 0.75}) ring(Scaled(Inset(profile, bevel), s), y0);
    for (int k = 0; k <= bevSteps; ++k) {
        double a = 0.5 * PI * k / bevSteps;
        ring(Inset(profile, bevel * (1 - std::sin(a))), y0 + bevel * (1 - std::cos(a)));
    }
    for (int k = 1; k < midRings; ++k) ring(profile, y0 + bevel + (y1 - y0 - 2 * bevel) * k / midRings);
    for (int k = bevSteps; k >= 0; --k) {
        double a = 0.5 * PI * k / bevSteps;
        ring(Inset(profile, bevel * (1 - std::sin(a))), y1 - bevel * (1 - std::cos(a)));
    }
    for (double s : {0.75, 0.4}) ring(Scaled(Inset(profile, bevel), s), y1);
    AddLoft(m, rings);
}

}  // namespace

void PrepBuildTank(PrepMesh& out) {
    out = PrepMesh();
    // Hull: side profile in (x, z) with the sloped front plate, swept across y.
    std::vector<V2> hull =
        RoundedPolygon({{-3.5, 0.55}, {2.9, 0.5}, {3.45, 0.9}, {2.2, 1.42}, {-3.45, 1.42}}, 0.07, 2, 0.42);
    AddBevelledPrism(out, hull, -1.6, 1.6, 0.08, 5, [](V2 p, double y) { return V3{p.u, y, p.v}; });

    // Track skirts: thin plates along both sides, chamfered at the front.
    std::vector<V2> skirt =
        RoundedPolygon({{-3.35, 0.62}, {3.0, 0.62}, {3.4, 0.95}, {3.3, 1.3}, {-3.4, 1.3}}, 0.04, 1, 0.45);
    AddBevelledPrism(out, skirt, 1.70, 1.80, 0.02, 1, [](V2 p, double y) { return V3{p.u, y, p.v}; });
    AddBevelledPrism(out, skirt, -1.80, -1.70, 0.02, 1, [](V2 p, double y) { return V3{p.u, y, p.v}; });

    // Turret: a low dome, slightly longer than wide.
    {
        const int n = 40;
        std::vector<Ring> rings;
        const double zb = 1.36, h = 0.84, cx = 0.15;
        auto dome = [&](double t, double shrink) {
            double a = t * 0.5 * PI, r = std::cos(a) * shrink;
            Ring ring;
            for (const V2& c : Circle(n, 1.0))
                ring.push_back({cx + 1.25 * r * c.u, 1.08 * r * c.v, zb + h * std::sin(a)});
            rings.push_back(ring);
        };
        for (double s : {0.5, 0.85}) dome(0, s * 0.97);
        dome(0, 0.97);
        dome(0.03, 1.0);
        for (int k = 1; k <= 8; ++k) dome(0.03 + 0.88 * k / 8, 1.0);
        AddLoft(out, rings);
    }

    // Gun: mantlet, long barrel with a bore evacuator bulge, muzzle lip.
    {
        const int n = 20;
        const double zc = 1.78;
        const double st[][2] = {{0.9, 0.05},   {0.9, 0.22},  {0.95, 0.26}, {1.35, 0.26},  {1.42, 0.2},
                                {1.48, 0.1},   {2.3, 0.098}, {3.2, 0.094}, {3.75, 0.092}, {3.85, 0.15},
                                {3.9, 0.16},   {4.5, 0.16},  {4.55, 0.15}, {4.65, 0.09},  {5.3, 0.088},
                                {5.92, 0.086}, {5.96, 0.1},  {6.0, 0.1},   {6.0, 0.06}};
        std::vector<Ring> rings;
        for (const auto& s : st) {
            Ring r;
            for (const V2& c : Circle(n, s[1])) r.push_back({s[0], c.u, zc + c.v});
            rings.push_back(r);
        }
        AddLoft(out, rings);
    }

    // Road wheels: five a side, rounded tyres.
    {
        const int n = 14;
        const double prof[][2] = {{-0.24, 0.27}, {-0.23, 0.36}, {-0.17, 0.4}, {0.17, 0.4}, {0.23, 0.36}, {0.24, 0.27}};
        for (int side = -1; side <= 1; side += 2)
            for (int w = 0; w < 5; ++w) {
                double x = -2.6 + w * 1.25, yc = side * 1.36, zc = 0.4;
                std::vector<Ring> rings;
                for (const auto& p : prof) {
                    Ring r;
                    for (const V2& c : Circle(n, p[1])) r.push_back({x + c.u, yc + p[0], zc + c.v});
                    rings.push_back(r);
                }
                AddLoft(out, rings);
            }
    }
    PrepComputeNormals(out);
}
