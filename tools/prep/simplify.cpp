#include "tools/prep/simplify.h"

#include "lod/format/swpm_format.h"

// The mesh kernel first: the quadric header needs its vector traits.
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include <OpenMesh/Core/Geometry/QuadricT.hh>
#include <OpenMesh/Tools/Decimater/BaseDecimaterT.hh>
#include <OpenMesh/Tools/Decimater/ModBaseT.hh>
#include <OpenMesh/Tools/Decimater/ModNormalFlippingT.hh>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

struct PrepTraits : public OpenMesh::DefaultTraits {
    typedef OpenMesh::Vec3d Point;
    typedef OpenMesh::Vec3d Normal;
};
typedef OpenMesh::TriMesh_ArrayKernelT<PrepTraits> WMesh;

// Priority module: quadric error (with boundary constraint planes), frame
// scheduling, copy mapping of hard edges and the step-size limit.
class ModPrep : public OpenMesh::Decimater::ModBaseT<WMesh> {
public:
    typedef OpenMesh::Decimater::ModBaseT<WMesh> Base;
    typedef OpenMesh::Decimater::CollapseInfoT<WMesh> CollapseInfo;
    typedef OpenMesh::Geometry::QuadricT<double> Q;

    explicit ModPrep(WMesh& m) : Base(m, false) {}
    void setup(const PrepMesh* copies, const PrepWeld* weld, PrepSequence* seq, const PrepSimplifyOptions* opt) {
        m_opt = opt;
        m_copies = copies;
        m_weld = weld;
        m_seq = seq;
    }

    const std::string& name() const override {
        static const std::string n("PrepQuadricFrames");
        return n;
    }

    void initialize() override {
        WMesh& m = mesh();
        m_quad.assign(m.n_vertices(), Q());
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (auto v : m.vertices())
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], m.point(v)[i]);
                hi[i] = std::max(hi[i], m.point(v)[i]);
            }
        double diag2 = 0;
        for (int i = 0; i < 3; ++i) diag2 += (hi[i] - lo[i]) * (hi[i] - lo[i]);
        m_norm = diag2 > 0 ? diag2 * diag2 : 1.0;
        for (auto f : m.faces()) {
            auto h = m.halfedge_handle(f);
            OpenMesh::Vec3d p0 = m.point(m.from_vertex_handle(h)), p1 = m.point(m.to_vertex_handle(h)),
                            p2 = m.point(m.to_vertex_handle(m.next_halfedge_handle(h)));
            OpenMesh::Vec3d n = (p1 - p0) % (p2 - p0);
            double area2 = n.norm();
            if (area2 <= 0) continue;
            n /= area2;
            Q q(n[0], n[1], n[2], -(p0 | n));
            q *= 0.5 * area2;
            for (auto v : m.fv_range(f)) m_quad[v.idx()] += q;
            // boundary edges: a plane through the edge, perpendicular to the face
            for (auto fh : m.fh_range(f)) {
                if (!m.is_boundary(m.opposite_halfedge_handle(fh))) continue;
                OpenMesh::Vec3d a = m.point(m.from_vertex_handle(fh)), b = m.point(m.to_vertex_handle(fh));
                OpenMesh::Vec3d e = b - a;
                double len = e.norm();
                if (len <= 0) continue;
                OpenMesh::Vec3d bn = (e % n).normalize();
                Q bq(bn[0], bn[1], bn[2], -(a | bn));
                bq *= len * len * 10.0;
                m_quad[m.from_vertex_handle(fh).idx()] += bq;
                m_quad[m.to_vertex_handle(fh).idx()] += bq;
            }
        }
        m_faceWeld.resize(m.n_faces());
        m_faceCopy.resize(m.n_faces());
        for (size_t f = 0; f < m.n_faces(); ++f)
            for (int k = 0; k < 3; ++k) {
                m_faceCopy[f][k] = int(m_copies->tris[3 * f + k]);
                m_faceWeld[f][k] = m_weld->weldOf[m_faceCopy[f][k]];
            }
        m_blocked.assign(m.n_vertices(), -1);
        m_epoch = 0;
    }

    float collapse_priority(const CollapseInfo& ci) override {
        WMesh& m = mesh();
        if (m.valence(ci.v0) > unsigned(SWPM_MAX_STEP_TRIANGLES))  // a collapse must fit one step
            return float(Base::ILLEGAL_COLLAPSE);
        if (!mapCopies(ci, nullptr)) return float(Base::ILLEGAL_COLLAPSE);
        Q q = m_quad[ci.v0.idx()];
        q += m_quad[ci.v1.idx()];
        double e = std::max(0.0, q(ci.p1)) / m_norm;
        return float(std::min(1.99, std::pow(e, 0.25)));
    }

    // A vertex is blocked while some triangle around it was removed or changed
    // by a collapse of the current frame.
    bool blocked(WMesh::VertexHandle v) const { return m_blocked[v.idx()] == m_epoch; }
    void nextFrame() { ++m_epoch; }

    void preprocess_collapse(const CollapseInfo& ci) override {
        WMesh& m = mesh();
        PrepCollapseGroup g;
        g.weldFrom = ci.v0.idx();
        g.weldTo = ci.v1.idx();
        mapCopies(ci, &g.copies);
        m_seq->groups.push_back(std::move(g));
        for (auto f : m.vf_range(ci.v0))
            for (auto v : m.fv_range(f)) m_blocked[v.idx()] = m_epoch;
    }

    void postprocess_collapse(const CollapseInfo& ci) override {
        WMesh& m = mesh();
        m_quad[ci.v1.idx()] += m_quad[ci.v0.idx()];
        const auto& pairs = m_seq->groups.back().copies;
        for (auto f : m.vf_range(ci.v1)) {
            auto& fw = m_faceWeld[f.idx()];
            auto& fc = m_faceCopy[f.idx()];
            for (int k = 0; k < 3; ++k) {
                if (fw[k] != ci.v0.idx()) continue;
                fw[k] = ci.v1.idx();
                for (const auto& pr : pairs)
                    if (pr.first == fc[k]) fc[k] = pr.second;
            }
        }
    }

private:
    // Copy pairs of a collapse: the faces on the collapsed edge pair each copy
    // of v0 with the copy of v1 in the same face; every other face around v0
    // must find its v0 copy among those pairs. False when that fails or a copy
    // would go to two different copies.
    bool mapCopies(const CollapseInfo& ci, std::vector<std::pair<int, int>>* out) {
        WMesh& m = mesh();
        const int u = ci.v0.idx(), w = ci.v1.idx();
        std::vector<std::pair<int, int>> pairs;
        if (m_weld->copyCount[u] == 1 && m_weld->copyCount[w] == 1) {
            // the single copies; find them in any face around v0
            for (auto f : m.vf_range(ci.v0)) {
                for (int k = 0; k < 3; ++k)
                    if (m_faceWeld[f.idx()][k] == u) pairs.push_back({m_faceCopy[f.idx()][k], -1});
                break;
            }
            for (auto f : m.vf_range(ci.v1)) {
                for (int k = 0; k < 3; ++k)
                    if (m_faceWeld[f.idx()][k] == w) pairs[0].second = m_faceCopy[f.idx()][k];
                break;
            }
            if (out) *out = pairs;
            return !pairs.empty() && pairs[0].second >= 0;
        }
        auto cornerCopy = [&](int f, int wv) {
            for (int k = 0; k < 3; ++k)
                if (m_faceWeld[f][k] == wv) return m_faceCopy[f][k];
            return -1;
        };
        for (auto f : {ci.fl, ci.fr}) {
            if (!f.is_valid()) continue;
            int cu = cornerCopy(f.idx(), u), cw = cornerCopy(f.idx(), w);
            bool found = false;
            for (const auto& pr : pairs)
                if (pr.first == cu) {
                    if (pr.second != cw) return false;
                    found = true;
                }
            if (!found) pairs.push_back({cu, cw});
        }
        for (auto f : m.vf_range(ci.v0)) {
            int cu = cornerCopy(f.idx(), u);
            bool found = false;
            for (const auto& pr : pairs) found = found || pr.first == cu;
            if (!found) return false;
        }
        std::sort(pairs.begin(), pairs.end());
        if (out) *out = pairs;
        return true;
    }

    const PrepMesh* m_copies = nullptr;
    const PrepWeld* m_weld = nullptr;
    PrepSequence* m_seq = nullptr;
    std::vector<Q> m_quad;
    std::vector<std::array<int, 3>> m_faceWeld, m_faceCopy;
    std::vector<int> m_blocked;
    int m_epoch = 0;
    double m_norm = 1.0;
    const PrepSimplifyOptions* m_opt = nullptr;
};

// Costs of the candidates waiting for the next frame, counted in bins (zero, then
// logarithmic from 1e-8 up), so that the number cheaper than a cost is quick to find.
class WaitingCosts {
public:
    WaitingCosts() : m_tree(BINS + 1, 0) {}
    void add(float cost) {
        for (int i = Bin(cost) + 1; i <= BINS; i += i & -i) m_tree[i]++;
    }
    // candidates in bins below the cost's own
    int below(float cost) const {
        int n = 0;
        for (int i = Bin(cost); i > 0; i -= i & -i) n += m_tree[i];
        return n;
    }
    void clear() { std::fill(m_tree.begin(), m_tree.end(), 0); }

private:
    static constexpr int BINS = 4096;
    static int Bin(float cost) {
        if (!(cost > 0)) return 0;
        const double x = (std::log10(double(cost)) + 8.0) / 8.3;
        return std::max(1, std::min(BINS - 1, 1 + int(x * (BINS - 2))));
    }
    std::vector<int> m_tree;  // Fenwick tree over the bins
};

// Greedy decimation by cost with frame scheduling. Candidates (each vertex
// with its cheapest legal collapse) are taken cheapest first. A candidate
// whose triangles the current frame already touched waits for the next
// frame. The frame closes once the cheapest candidate that could still join
// it costs noticeably more than the cheapest one waiting (the tolerance grows
// as the mesh gets coarser), but not before it has removed a minimum share
// of the frame's starting triangles; and at once when it runs ahead of the cost
// order (see PrepSimplifyOptions::frameLead).
class FrameDecimater : public OpenMesh::Decimater::BaseDecimaterT<WMesh> {
public:
    typedef OpenMesh::Decimater::BaseDecimaterT<WMesh> Base;
    explicit FrameDecimater(WMesh& m) : Base(m), m_mesh(m) {}

    size_t run(ModPrep& prep, const PrepSimplifyOptions& opt, size_t targetFaces) {
        const size_t nv = m_mesh.n_vertices();
        m_cost.assign(nv, -1.0f);
        m_target.assign(nv, WMesh::HalfedgeHandle());
        m_waiting.assign(nv, 0);
        for (auto v : m_mesh.vertices())
            if (!m_mesh.status(v).deleted()) evaluate(v);
        size_t faces = 0;
        for (auto f : m_mesh.faces()) faces += m_mesh.status(f).deleted() ? 0 : 1;
        const size_t startFaces = faces;
        size_t frameStart = faces, collapses = 0;
        float waitMin = -1.0f;  // cheapest cost among the waiting candidates
        double minShare = opt.frameMinShare;
        std::vector<int> waiting;
        WaitingCosts cheaper;
        auto closeFrame = [&]() {
            cheaper.clear();
            prep.nextFrame();
            for (int w : waiting) {
                m_waiting[w] = 0;
                WMesh::VertexHandle v(w);
                if (!m_mesh.status(v).deleted()) evaluate(v);
            }
            waiting.clear();
            waitMin = -1.0f;
            frameStart = faces;
            minShare = opt.frameMinShareCoarse +
                       (opt.frameMinShare - opt.frameMinShareCoarse) * double(faces) / double(startFaces);
        };
        std::vector<WMesh::VertexHandle> support;
        while (faces > targetFaces) {
            if (m_heap.empty()) {
                if (waiting.empty()) break;
                closeFrame();
                continue;
            }
            const auto top = *m_heap.begin();
            WMesh::VertexHandle v(top.second);
            CollapseInfo ci(m_mesh, m_target[v.idx()]);
            if (!is_collapse_legal(ci)) {
                m_heap.erase(m_heap.begin());
                m_cost[v.idx()] = -1.0f;
                evaluate(v);  // only legal collapses get in, so this entry changes
                continue;
            }
            if (opt.frameScheduling && prep.blocked(v)) {
                drop(v);
                if (!m_waiting[v.idx()]) {
                    m_waiting[v.idx()] = 1;
                    waiting.push_back(v.idx());
                    cheaper.add(top.first);
                }
                if (waitMin < 0 || top.first < waitMin) waitMin = top.first;
                continue;
            }
            // A frame must not run ahead of the cost order: once more collapses cheaper than
            // this one wait for the next frame than a share of the live triangles stands for,
            // it closes, whatever its share so far (free collapses on flat panels otherwise
            // let dearer ones in, which the cost order would take much later).
            if (opt.frameScheduling && opt.frameTolerance >= 0 && opt.frameLead >= 0 && frameStart > faces &&
                double(cheaper.below(top.first)) > opt.frameLead * double(faces) / 2) {
                closeFrame();
                continue;
            }
            if (opt.frameScheduling && opt.frameTolerance >= 0 && waitMin >= 0 &&
                double(frameStart - faces) >= minShare * double(frameStart)) {
                const double coarse =
                    std::pow(double(startFaces) / double(std::max<size_t>(1, faces)), opt.toleranceGrowth);
                const double limit = double(waitMin) * (1.0 + opt.frameTolerance * coarse) + opt.frameSlack * coarse;
                if (double(top.first) > limit) {
                    closeFrame();
                    continue;
                }
            }
            drop(v);
            support.clear();
            for (auto w : m_mesh.vv_range(ci.v0)) support.push_back(w);
            if (m_mesh.is_boundary(ci.v0v1) || m_mesh.is_boundary(ci.v1v0))
                faces -= 1;
            else
                faces -= 2;
            preprocess_collapse(ci);
            m_mesh.collapse(ci.v0v1);
            for (auto f : m_mesh.vf_range(ci.v1)) m_mesh.set_normal(f, m_mesh.calc_face_normal(f));
            postprocess_collapse(ci);
            ++collapses;
            // the destination's quadric changed: its whole ring has new costs
            for (auto w : m_mesh.vv_range(ci.v1)) support.push_back(w);
            support.push_back(ci.v1);
            std::sort(support.begin(), support.end());
            support.erase(std::unique(support.begin(), support.end()), support.end());
            for (auto w : support)
                if (!m_mesh.status(w).deleted() && !m_waiting[w.idx()]) evaluate(w);
        }
        return collapses;
    }

private:
    void drop(WMesh::VertexHandle v) {
        if (m_cost[v.idx()] >= 0) m_heap.erase({m_cost[v.idx()], v.idx()});
        m_cost[v.idx()] = -1.0f;
    }
    // Cheapest legal collapse out of v, into the heap (or out of it when none).
    void evaluate(WMesh::VertexHandle v) {
        drop(v);
        float best = -1.0f;
        WMesh::HalfedgeHandle bestH;
        for (auto h : m_mesh.voh_range(v)) {
            CollapseInfo ci(m_mesh, h);
            if (!is_collapse_legal(ci)) continue;
            const float p = collapse_priority(ci);
            if (p >= 0.0f && (best < 0 || p < best)) {
                best = p;
                bestH = h;
            }
        }
        if (best < 0) return;
        m_cost[v.idx()] = best;
        m_target[v.idx()] = bestH;
        m_heap.insert({best, v.idx()});
    }

    WMesh& m_mesh;
    std::set<std::pair<float, int>> m_heap;
    std::vector<float> m_cost;
    std::vector<WMesh::HalfedgeHandle> m_target;
    std::vector<char> m_waiting;
};

}  // namespace

int PrepSimplify(const PrepMesh& mesh, const PrepWeld& weld, const PrepSimplifyOptions& opt, PrepSequence& seq,
                 PrepError& err) {
    seq = PrepSequence();
    WMesh m;
    // Status flags first: the decimater would otherwise own them and drop the
    // deleted marks when it goes away.
    m.request_vertex_status();
    m.request_edge_status();
    m.request_face_status();
    m.request_face_normals();
    for (int v = 0; v < weld.count; ++v)
        m.add_vertex(WMesh::Point(weld.pos[3 * v], weld.pos[3 * v + 1], weld.pos[3 * v + 2]));
    const int nt = int(weld.tris.size() / 3);
    for (int t = 0; t < nt; ++t) {
        WMesh::VertexHandle a(int(weld.tris[3 * t])), b(int(weld.tris[3 * t + 1])), c(int(weld.tris[3 * t + 2]));
        if (a == b || b == c || a == c)
            PREP_FAIL(err, "triangle %d is degenerate after welding (two corners at one position)", t);
        auto f = m.add_face(a, b, c);
        if (!f.is_valid() || f.idx() != t)
            PREP_FAIL(err, "triangle %d makes the welded surface non-manifold; cannot simplify", t);
    }
    // a vertex that shares its position with another fan keeps its place: its border
    // must stay where the other fan's border is
    for (int v = 0; v < weld.count; ++v)
        if (v < int(weld.locked.size()) && weld.locked[v]) m.status(WMesh::VertexHandle(v)).set_locked(true);
    m.update_face_normals();
    seq.startTriangles = nt;
    size_t collapses = 0;
    {
        FrameDecimater dec(m);
        OpenMesh::Decimater::ModNormalFlippingT<WMesh>::Handle hFlip;
        dec.add(hFlip);
        dec.module(hFlip).set_max_normal_deviation(opt.maxNormalDeviation);
        OpenMesh::Decimater::ModHandleT<ModPrep> hPrep;
        dec.add(hPrep);
        dec.module(hPrep).setup(&mesh, &weld, &seq, &opt);
        if (!dec.initialize()) PREP_FAIL(err, "the decimater could not be initialised");
        collapses = dec.run(dec.module(hPrep), opt, size_t(std::max(1, opt.targetTriangles)));
    }
    int liveFaces = 0;
    for (auto f : m.faces())
        if (!m.status(f).deleted()) ++liveFaces;
    if (collapses != seq.groups.size())
        PREP_FAIL(err, "the decimater reported %zu collapses but %zu were recorded", collapses, seq.groups.size());
    seq.baseTriangles = liveFaces;
    return 0;
}

void PrepReplay::init(const PrepMesh& mesh, const PrepWeld& w) {
    weld = &w;
    const int nt = mesh.triangleCount();
    tri.resize(nt);
    alive.assign(nt, 1);
    weldTris.assign(w.count, {});
    for (int t = 0; t < nt; ++t) {
        for (int k = 0; k < 3; ++k) tri[t][k] = mesh.tris[3 * size_t(t) + k];
        for (int k = 0; k < 3; ++k) weldTris[w.weldOf[tri[t][k]]].push_back(t);
    }
    liveCount = nt;
}

void PrepReplay::affected(const PrepCollapseGroup& g, std::vector<int>& out) const {
    out.clear();
    for (int t : weldTris[g.weldFrom])
        if (alive[t]) out.push_back(t);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void PrepReplay::apply(const PrepCollapseGroup& g, std::vector<int>* touched, std::vector<int>* created) {
    std::vector<int> aff;
    affected(g, aff);
    if (touched) touched->clear();
    if (created) created->clear();
    for (int t : aff) {
        alive[t] = 0;
        --liveCount;
        if (touched) touched->push_back(t);
        std::array<uint32_t, 3> nt = tri[t];
        bool removed = false;
        for (int k = 0; k < 3; ++k) removed = removed || weld->weldOf[nt[k]] == g.weldTo;
        if (removed) continue;
        for (int k = 0; k < 3; ++k) {
            if (weld->weldOf[nt[k]] != g.weldFrom) continue;
            for (const auto& pr : g.copies)
                if (int(nt[k]) == pr.first) nt[k] = uint32_t(pr.second);
        }
        const int id = int(tri.size());
        tri.push_back(nt);
        alive.push_back(1);
        ++liveCount;
        for (int k = 0; k < 3; ++k) weldTris[weld->weldOf[nt[k]]].push_back(id);
        if (created) created->push_back(id);
    }
}

std::vector<int> PrepReplay::live() const {
    std::vector<int> out;
    for (size_t t = 0; t < tri.size(); ++t)
        if (alive[t]) out.push_back(int(t));
    return out;
}
