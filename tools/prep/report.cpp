/*
 * Measures a prepared model and renders the figures as text or JSON. PrepMeasure reads the
 * sliding-window files back from the output directory, so they must be there before it runs, and
 * fills a PrepReport that the two formatters then only print. For the geometric error it hands
 * pairs of triangle sets to PrepSurfaceError, which builds a Bvh over each, draws points with
 * Samples and looks up each point's nearest distance in the other tree. Distances stay squared
 * down to the last step of PrepSurfaceError, where the roots are taken.
 */
#include "tools/prep/report.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/prep/readback.h"

namespace {

// Double precision throughout, although the meshes store floats, so that small distances are not
// lost in the products of coordinates below.
struct P3 {
    double x, y, z;
};
P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Closest point on triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
P3 ClosestOnTri(P3 p, P3 a, P3 b, P3 c) {
    P3 ab = b - a, ac = c - a, ap = p - a;
    double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    // p lies behind a along both edges leaving it, so corner a is nearest; the tests for b and c
    // further down follow the same pattern.
    if (d1 <= 0 && d2 <= 0) return a;
    P3 bp = p - b;
    double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // vc, vb and va are the unnormalised barycentric weights of c, b and a. A weight at or below
    // zero puts p's projection on or beyond the opposite edge, and the two sign tests beside it
    // check that it falls between that edge's ends. With a=(0,0,0), b=(2,0,0), c=(0,2,0) and
    // p=(1,-1,0), d1=2, d2=-2, d3=-2 and d4=-2, so vc=-8 and the result is a + ab * 0.5 = (1,0,0).
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    P3 cp = p - c;
    double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // The projection falls inside the triangle: dividing by the sum turns the weights into
    // fractions that add up to 1, so a's share is implied.
    double den = 1.0 / (va + vb + vc);
    return a + ab * (vb * den) + ac * (vc * den);
}

// Bounding-volume tree over triangles for nearest-point queries.
struct Bvh {
    // An inner node has both children set; a leaf keeps left at -1 and covers the entries first to
    // first + count - 1 of `order`. The box encloses the triangles whole, not just their
    // centroids, which is what lets nearest2 skip a subtree by its box.
    struct Node {
        P3 lo, hi;
        int left = -1, right = -1, first = 0, count = 0;
    };
    std::vector<Node> nodes;
    // Triangle numbers, permuted by split so that each node owns one contiguous run. The corner
    // arrays a, b and c stay in input order and are reached through this one.
    std::vector<int> order;
    std::vector<P3> a, b, c;

    // Copies the corners, so the tree does not refer to `pos` or `tris` afterwards. It appends
    // without clearing, so call it once on a fresh Bvh. Without triangles no node is made, and
    // nearest2 checks for that.
    void build(const std::vector<float>& pos, const std::vector<uint32_t>& tris) {
        const size_t n = tris.size() / 3;
        for (size_t t = 0; t < n; ++t) {
            auto at = [&](uint32_t v) { return P3{pos[3 * v], pos[3 * v + 1], pos[3 * v + 2]}; };
            a.push_back(at(tris[3 * t]));
            b.push_back(at(tris[3 * t + 1]));
            c.push_back(at(tris[3 * t + 2]));
            order.push_back(int(t));
        }
        if (n) split(0, int(n));
    }
    // Builds the subtree over `count` entries of `order` from `first` on and returns its node
    // index. The node is stored before its children, which puts the root at index 0, where
    // nearest2 starts.
    int split(int first, int count) {
        Node nd;
        // Inverted bounds, so that the first corner sets both ends of every axis.
        nd.lo = {1e300, 1e300, 1e300};
        nd.hi = {-1e300, -1e300, -1e300};
        for (int i = first; i < first + count; ++i)
            for (P3 q : {a[order[i]], b[order[i]], c[order[i]]}) {
                nd.lo = {std::min(nd.lo.x, q.x), std::min(nd.lo.y, q.y), std::min(nd.lo.z, q.z)};
                nd.hi = {std::max(nd.hi.x, q.x), std::max(nd.hi.y, q.y), std::max(nd.hi.z, q.z)};
            }
        // The node is addressed by index from here on, because the recursive calls append to
        // `nodes` and may move its storage; a reference would dangle.
        int id = int(nodes.size());
        nodes.push_back(nd);
        if (count <= 4) {
            nodes[id].first = first;
            nodes[id].count = count;
            return id;
        }
        P3 ext = nd.hi - nd.lo;
        // The longest side of the box is cut, which keeps the child boxes compact; on a tie the
        // earlier axis wins.
        int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
        auto key = [&](int t) {
            P3 m = (a[t] + b[t] + c[t]) * (1.0 / 3);
            return axis == 0 ? m.x : axis == 1 ? m.y : m.z;
        };
        // More than four entries are left here, so both halves are non-empty and the recursion
        // ends. Nine entries from 0 give mid = 4, that is runs of 4 and 5.
        int mid = first + count / 2;
        // Only the partition around the median centroid is needed, not a full sort. It reorders
        // just this node's run, so runs already given to other nodes stay intact.
        std::nth_element(order.begin() + first, order.begin() + mid, order.begin() + first + count,
                         [&](int x, int y) { return key(x) < key(y); });
        int l = split(first, mid - first);
        int r = split(mid, first + count - mid);
        nodes[id].left = l;
        nodes[id].right = r;
        return id;
    }
    // Squared distance from p to the box, zero inside it. On each axis at most one of the two
    // differences is positive: for a box from 0 to 1 and p at 3 they are -3 and 2, giving 2. It is
    // never more than the distance to a triangle in the box.
    static double BoxDist2(const Node& nd, P3 p) {
        double dx = std::max({nd.lo.x - p.x, 0.0, p.x - nd.hi.x});
        double dy = std::max({nd.lo.y - p.y, 0.0, p.y - nd.hi.y});
        double dz = std::max({nd.lo.z - p.z, 0.0, p.z - nd.hi.z});
        return dx * dx + dy * dy + dz * dz;
    }
    // Squared distance from p to the nearest triangle, or 1e300 when the tree is empty. Callers
    // take the root themselves.
    double nearest2(P3 p) const {
        double best = 1e300;
        if (nodes.empty()) return best;
        // An inner node takes one entry off and puts two on, so the stack grows by at most one per
        // level. Median halving keeps the depth near log2 of the triangle count, far below 128.
        int stack[128];
        int sp = 0;
        stack[sp++] = 0;
        while (sp) {
            const Node& nd = nodes[stack[--sp]];
            // Tested when popped rather than when pushed, because `best` may have shrunk while the
            // node was waiting.
            if (BoxDist2(nd, p) >= best) continue;
            if (nd.left < 0) {
                for (int i = nd.first; i < nd.first + nd.count; ++i) {
                    int t = order[i];
                    P3 q = ClosestOnTri(p, a[t], b[t], c[t]) - p;
                    best = std::min(best, Dot(q, q));
                }
                continue;
            }
            // The nearer child is pushed last and so visited first; it tends to lower `best`
            // early, and the farther one can then often be skipped.
            double dl = BoxDist2(nodes[nd.left], p), dr = BoxDist2(nodes[nd.right], p);
            if (dl < dr) {
                stack[sp++] = nd.right;
                stack[sp++] = nd.left;
            } else {
                stack[sp++] = nd.left;
                stack[sp++] = nd.right;
            }
        }
        return best;
    }
};

// Area-uniform samples plus every vertex.
std::vector<P3> Samples(const std::vector<float>& pos, const std::vector<uint32_t>& tris, int n) {
    std::vector<P3> out;
    std::vector<double> cum;
    double total = 0;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        auto at = [&](uint32_t v) { return P3{pos[3 * v], pos[3 * v + 1], pos[3 * v + 2]}; };
        P3 cr = Cross(at(tris[t + 1]) - at(tris[t]), at(tris[t + 2]) - at(tris[t]));
        // The cross product's length is twice the area; the factor cancels out because the draws
        // are scaled by the same total.
        total += std::sqrt(Dot(cr, cr));
        cum.push_back(total);
        for (int k = 0; k < 3; ++k) out.push_back(at(tris[t + k]));
    }
    // Without any area there is nothing to pick by, so only the corners are returned.
    if (total <= 0) return out;
    // A fixed non-zero start for the xorshift generator: the same mesh gives the same points on
    // every run, and a zero state would stay zero for ever.
    uint64_t s = 0x9E3779B97F4A7C15ull;
    auto rnd = [&]() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // The top 53 bits fill a double's mantissa exactly, giving a value from 0 up to but not
        // including 1.
        return double(s >> 11) / double(1ull << 53);
    };
    for (int i = 0; i < n; ++i) {
        // Picks a triangle in proportion to its area: with running sums {1, 4} a draw of 0.5
        // becomes 2 and selects triangle 1, which holds three quarters of the total.
        size_t t = size_t(std::lower_bound(cum.begin(), cum.end(), rnd() * total) - cum.begin());
        t = std::min(t, cum.size() - 1);
        double u = rnd(), v = rnd();
        // u and v cover a parallelogram; points in its far half are mirrored back into the
        // triangle, which keeps the density even. (0.8, 0.7) becomes (0.2, 0.3).
        if (u + v > 1) {
            u = 1 - u;
            v = 1 - v;
        }
        auto at = [&](uint32_t w) { return P3{pos[3 * w], pos[3 * w + 1], pos[3 * w + 2]}; };
        P3 a = at(tris[3 * t]), b = at(tris[3 * t + 1]), c = at(tris[3 * t + 2]);
        out.push_back(a + (b - a) * u + (c - a) * v);
    }
    return out;
}

}  // namespace

void PrepSurfaceError(const std::vector<float>& posA, const std::vector<uint32_t>& trisA,
                      const std::vector<float>& posB, const std::vector<uint32_t>& trisB, int samples,
                      double& hausdorff, double& rms) {
    Bvh ba, bb;
    ba.build(posA, trisA);
    bb.build(posB, trisB);
    // Both hold squared distances, so the largest one needs a single root and the sum is already
    // that of the squares.
    double maxd = 0, sum = 0;
    size_t cnt = 0;
    for (P3 p : Samples(posA, trisA, samples)) {
        double d = bb.nearest2(p);
        maxd = std::max(maxd, d);
        sum += d;
        ++cnt;
    }
    for (P3 p : Samples(posB, trisB, samples)) {
        double d = ba.nearest2(p);
        maxd = std::max(maxd, d);
        sum += d;
        ++cnt;
    }
    hausdorff = std::sqrt(maxd);
    rms = cnt ? std::sqrt(sum / cnt) : 0;
}

// Returns 0 on success. The report is reset first, so after a failure it holds no figures from an
// earlier call.
int PrepMeasure(const PrepOptions& opt, const PrepResult& res, PrepReport& rep, PrepError& err) {
    rep = PrepReport();
    PrepSwLoaded sw;
    if (PrepReadSwpm(opt.outDir, "t72_", sw, err)) {
        // Copied so that the reader's text is still there to quote while `err` takes the longer
        // message.
        const PrepError reason = err;
        PREP_FAIL(err, "the sliding-window reader refused the files: %s", reason.text);
    }
    rep.swpmSource = "the programs' file reader (lod_format)";
    if (sw.records.empty()) PREP_FAIL(err, "the sliding-window files hold no record");
    // The triangles one record draws: `start` and `count` are in indices, not triangles, and an
    // incomplete triple at the end is left out.
    auto window = [&](const PrepSwRecord& r) {
        std::vector<std::array<uint32_t, 3>> t;
        for (int i = r.start; i + 2 < r.start + r.count; i += 3)
            t.push_back({sw.indices[i], sw.indices[i + 1], sw.indices[i + 2]});
        return t;
    };
    rep.vertices = sw.vertexCount;
    rep.finestTriangles = sw.records.front().count / 3;
    rep.coarsestTriangles = sw.records.back().count / 3;
    rep.collapses = int(res.seq.groups.size());
    // One collapse may move several vertex copies, one pair each, so this sum can exceed the
    // number of collapses.
    for (const auto& g : res.seq.groups) rep.copyCollapses += int(g.copies.size());
    rep.frames = sw.frames;
    rep.records = int(sw.records.size());
    for (const auto& r : sw.records) rep.emptyRecords += r.collapseFrom < 0 ? 1 : 0;
    rep.totalIndices = long(sw.indices.size());
    rep.indexRatio = double(rep.totalIndices) / double(sw.records.front().count);
    const int vc = sw.vertexCount;
    // Scores the same triangles twice, in the order given and as reordered by
    // PrepMeshoptFifoOrder, so that the two figures compare order alone.
    auto addAcmr = [&](const std::string& what, const std::vector<std::array<uint32_t, 3>>& tris) {
        PrepAcmrFigure f;
        f.what = what;
        f.triangles = int(tris.size());
        f.ours = PrepAcmr(tris);
        f.meshopt = PrepAcmr(PrepMeshoptFifoOrder(tris, vc));
        rep.acmr.push_back(f);
    };
    addAcmr("finest window", window(sw.records.front()));
    // The middle by record number, which need not have half the finest triangle count.
    addAcmr("middle window", window(sw.records[sw.records.size() / 2]));
    for (size_t l = 0; l < res.dlod.levels.size(); ++l) addAcmr("DLOD level " + std::to_string(l), res.dlod.levels[l]);

    // geometric error against the original surface
    std::vector<float> pos;
    // Each file vertex takes six floats; the first three are its position.
    for (int v = 0; v < vc; ++v)
        for (int i = 0; i < 3; ++i) pos.push_back(sw.vertices[6 * size_t(v) + i]);
    std::vector<uint32_t> orig;
    // The finest window serves as the original surface for our figures, so both sides use the
    // file's own vertices and indices.
    for (const auto& t : window(sw.records.front())) orig.insert(orig.end(), t.begin(), t.end());
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (int v = 0; v < vc; ++v)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], double(pos[3 * v + i]));
            hi[i] = std::max(hi[i], double(pos[3 * v + i]));
        }
    rep.diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                             (hi[2] - lo[2]) * (hi[2] - lo[2]));
    // welded indices for the reference simplifier (copies share positions), in
    // the input's triangle order so that its figures do not depend on ours
    std::vector<unsigned> welded(res.weld.tris.begin(), res.weld.tris.end());
    const int samples = 20000;
    for (int pct : {50, 25, 10, 5}) {
        PrepErrorFigure f;
        f.percent = pct;
        // Whole triangles, rounded down but never zero: 25 % of 1234 is 308, and 5 % of 10 becomes
        // 1.
        const int target = std::max(1, rep.finestTriangles * pct / 100);
        // The record closest to the target is used; the strict comparison keeps the earlier one on
        // a tie.
        size_t best = 0;
        for (size_t r = 0; r < sw.records.size(); ++r)
            if (std::abs(sw.records[r].count / 3 - target) < std::abs(sw.records[best].count / 3 - target)) best = r;
        std::vector<uint32_t> ours;
        for (const auto& t : window(sw.records[best])) ours.insert(ours.end(), t.begin(), t.end());
        f.ourTriangles = int(ours.size() / 3);
        PrepSurfaceError(pos, orig, pos, ours, samples, f.ourHausdorff, f.ourRms);
        // Sized for the whole input, since the simplifier may need that much room in its
        // destination; it is cut to the returned index count afterwards.
        std::vector<unsigned> ref(welded.size());
        // 12 is the byte stride of three floats. The error limit of 1.0 is relative to the mesh's
        // extent, so in practice the triangle target decides where it stops, though it may stop
        // above it.
        size_t n = meshopt_simplify(ref.data(), welded.data(), welded.size(), res.weld.pos.data(),
                                    size_t(res.weld.count), 12, size_t(target) * 3, 1.0f, 0, nullptr);
        ref.resize(n);
        f.refTriangles = int(n / 3);
        std::vector<uint32_t> refT(ref.begin(), ref.end()), origW(welded.begin(), welded.end());
        // the reference left nothing of a mesh this small: no surface to measure
        if (n > 0) PrepSurfaceError(res.weld.pos, origW, res.weld.pos, refT, samples, f.refHausdorff, f.refRms);
        // When the reference came out empty its error fields are still 0; both formatters go by
        // refTriangles and print a dash or null, so that this does not read as a perfect match.
        rep.error.push_back(f);
    }
    return 0;
}

std::string PrepFormatText(const PrepReport& r) {
    char buf[512];
    std::string s;
    // Formats into the shared buffer and appends; a single call adds at most 511 characters and
    // anything longer is cut.
    auto line = [&](const char* fmt, auto... a) {
        std::snprintf(buf, sizeof(buf), fmt, a...);
        s += buf;
    };
    line("vertices                 %d\n", r.vertices);
    line("triangles finest/coarsest %d / %d\n", r.finestTriangles, r.coarsestTriangles);
    line("collapses                %d (%d vertex copies)\n", r.collapses, r.copyCollapses);
    line("frames                   %d\n", r.frames);
    line("records                  %d, %d without a collapse (%.2f %%)\n", r.records, r.emptyRecords,
         r.records ? 100.0 * r.emptyRecords / r.records : 0.0);
    line("total indices            %ld = %.2f x the finest mesh\n", r.totalIndices, r.indexRatio);
    line("ACMR (36-entry FIFO)     ours / meshoptimizer FIFO order / ratio  [replayed by %s]\n", r.swpmSource.c_str());
    for (const auto& a : r.acmr)
        line("  %-20s %5d tris  %.3f / %.3f / %.3f\n", a.what.c_str(), a.triangles, a.ours, a.meshopt,
             a.meshopt > 0 ? a.ours / a.meshopt : 0.0);
    line("geometric error vs the original surface (m; diagonal %.3f m; %s)\n", r.diagonal,
         "area samples on both surfaces, nearest point on the other");
    // This text goes through snprintf as a format even without arguments, hence the doubled
    // percent sign.
    line("  %%    ours: tris  Hausdorff  RMS       meshoptimizer: tris  Hausdorff  RMS\n");
    for (const auto& e : r.error) {
        // The line is left open here, because the end depends on whether the reference has a
        // surface to report.
        line("  %-3d       %5d  %.5f    %.5f                  %5d", e.percent, e.ourTriangles, e.ourHausdorff, e.ourRms,
             e.refTriangles);
        if (e.refTriangles > 0)
            line("  %.5f    %.5f\n", e.refHausdorff, e.refRms);
        else
            line("  -          -\n");
    }
    return s;
}

std::string PrepFormatJson(const PrepReport& r, const std::string& prepare) {
    char buf[512];
    std::string s = "{\n";
    // Pasted in verbatim, so it must already be valid JSON. The comma is always right because
    // "vertices" follows.
    if (!prepare.empty()) s += "  \"prepare\": " + prepare + ",\n";
    auto line = [&](const char* fmt, auto... a) {
        std::snprintf(buf, sizeof(buf), fmt, a...);
        s += buf;
    };
    line("  \"vertices\": %d,\n  \"finestTriangles\": %d,\n  \"coarsestTriangles\": %d,\n", r.vertices,
         r.finestTriangles, r.coarsestTriangles);
    line("  \"collapses\": %d,\n  \"copyCollapses\": %d,\n  \"frames\": %d,\n  \"records\": %d,\n", r.collapses,
         r.copyCollapses, r.frames, r.records);
    line("  \"recordsWithoutCollapse\": %d,\n  \"totalIndices\": %ld,\n  \"indexRatio\": %.4f,\n", r.emptyRecords,
         r.totalIndices, r.indexRatio);
    line("  \"replay\": \"%s\",\n  \"acmr\": [\n", r.swpmSource.c_str());
    // JSON allows no comma after the last element, so it is written only while another entry
    // follows; the error list does the same.
    for (size_t i = 0; i < r.acmr.size(); ++i)
        line("    {\"what\": \"%s\", \"triangles\": %d, \"ours\": %.4f, \"meshopt\": %.4f}%s\n", r.acmr[i].what.c_str(),
             r.acmr[i].triangles, r.acmr[i].ours, r.acmr[i].meshopt, i + 1 < r.acmr.size() ? "," : "");
    line("  ],\n  \"diagonal\": %.5f,\n  \"error\": [\n", r.diagonal);
    for (size_t i = 0; i < r.error.size(); ++i) {
        const auto& e = r.error[i];
        line("    {\"percent\": %d, \"ourTriangles\": %d, \"ourHausdorff\": %.6f, \"ourRms\": %.6f, ", e.percent,
             e.ourTriangles, e.ourHausdorff, e.ourRms);
        if (e.refTriangles > 0)
            line("\"refTriangles\": %d, \"refHausdorff\": %.6f, \"refRms\": %.6f}%s\n", e.refTriangles, e.refHausdorff,
                 e.refRms, i + 1 < r.error.size() ? "," : "");
        else
            line("\"refTriangles\": 0, \"refHausdorff\": null, \"refRms\": null}%s\n",
                 i + 1 < r.error.size() ? "," : "");
    }
    s += "  ]\n}\n";
    return s;
}
