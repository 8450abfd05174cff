#include "tools/prep/swpm_write.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

#include "lod/format/swpm_format.h"
#include "lod/format/swpm_order.h"

namespace {
const size_t STEP_MAX = SWPM_MAX_STEP_TRIANGLES;
typedef std::array<uint32_t, 3> Tri;

int RingHits(const SwpmVertexCache& r, const Tri& t) {
    return int(SwpmCacheHas(r, int(t[0]))) + int(SwpmCacheHas(r, int(t[1]))) + int(SwpmCacheHas(r, int(t[2])));
}

// Misses of the order the loader makes of `tris` from ring state `r`; `r`
// ends in the state after the step, `emitted` (if given) gets that order.
int LoaderMisses(const std::vector<Tri>& tris, SwpmVertexCache& r, std::vector<int32_t>* emitted) {
    std::vector<int32_t> idx;
    for (const Tri& t : tris) idx.insert(idx.end(), {int32_t(t[0]), int32_t(t[1]), int32_t(t[2])});
    SwpmVertexCache before = r;
    SwpmOrderStep(r, idx.data(), int(idx.size()));
    int miss = 0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) miss += SwpmCacheFeed(before, &idx[i]);
    if (emitted) emitted->swap(idx);
    return miss;
}

// Greedy cache order of one step's triangles from ring state `r0`: always
// the triangle with the most cached corners next, ties in the given order;
// with `loaderStart`, the first triangle is the one the loader starts from
// (the first holding the oldest cached vertex of the step).
std::vector<Tri> GreedyStepOrder(const std::vector<Tri>& tris, const SwpmVertexCache& r0, bool loaderStart) {
    const size_t m = tris.size();
    std::vector<char> taken(m, 0);
    std::vector<Tri> out;
    SwpmVertexCache r = r0;
    size_t first = 0;
    for (int k = 1, found = !loaderStart; k <= SWPM_CACHE_SIZE && !found; ++k) {
        const int v = r.ring[(r.position + k) % SWPM_CACHE_SIZE];
        if (v < 0) continue;
        for (size_t i = 0; i < m && !found; ++i)
            if (int(tris[i][0]) == v || int(tris[i][1]) == v || int(tris[i][2]) == v) {
                first = i;
                found = 1;
            }
    }
    for (size_t n = 0; n < m; ++n) {
        size_t pick = first;
        if (n > 0 || !loaderStart) {
            int best = -1;
            for (size_t i = 0; i < m; ++i) {
                if (taken[i]) continue;
                const int h = RingHits(r, tris[i]);
                if (h > best) {
                    best = h;
                    pick = i;
                }
            }
        }
        taken[pick] = 1;
        out.push_back(tris[pick]);
        const int32_t t[3] = {int32_t(tris[pick][0]), int32_t(tris[pick][1]), int32_t(tris[pick][2])};
        SwpmCacheFeed(r, t);
    }
    return out;
}

// Picks, among a few orders of one step's triangles, the one that the
// loader's own per-step reordering turns into the fewest cache misses from
// ring state `ring`; rewrites `tris` to it, advances `ring` over the step and
// returns the misses.
int BestStepOrder(std::vector<Tri>& tris, SwpmVertexCache& ring) {
    if (tris.empty()) return 0;  // the loader skips a step without triangles
    if (tris.size() < 2) return LoaderMisses(tris, ring, nullptr);
    std::vector<std::vector<Tri>> cand;
    cand.push_back(tris);
    for (bool loaderStart : {true, false}) {
        cand.push_back(GreedyStepOrder(tris, ring, loaderStart));
        std::vector<Tri> back = cand.back();
        std::reverse(back.begin() + 1, back.end());
        cand.push_back(back);
    }
    int best = -1;
    size_t bestK = 0;
    SwpmVertexCache bestRing = ring;
    for (size_t k = 0; k < cand.size(); ++k) {
        SwpmVertexCache r = ring;
        const int miss = LoaderMisses(cand[k], r, nullptr);
        if (best < 0 || miss < best) {
            best = miss;
            bestK = k;
            bestRing = r;
        }
    }
    tris = cand[bestK];
    ring = bestRing;
    return best;
}

// Position of each of the `start` triangles in meshoptimizer's FIFO cache order of them
// (triangles matched by their corners); -1 for every other triangle of the replay.
std::vector<int> CacheOrderPositions(const PrepReplay& r, const std::vector<int>& start, int vertexCount) {
    std::vector<unsigned> idx, opt;
    for (int t : start)
        for (uint32_t v : r.tri[t]) idx.push_back(v);
    opt.resize(idx.size());
    meshopt_optimizeVertexCacheFifo(opt.data(), idx.data(), idx.size(), size_t(vertexCount), SWPM_CACHE_SIZE);
    std::vector<int> posOf(r.tri.size(), -1);
    std::vector<std::pair<std::array<uint32_t, 3>, int>> keyed;
    for (size_t i = 0; i < start.size(); ++i) {
        auto k = r.tri[start[i]];
        std::rotate(k.begin(), std::min_element(k.begin(), k.end()), k.end());
        keyed.push_back({k, start[i]});
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < opt.size() / 3; ++i) {
        std::array<uint32_t, 3> k = {opt[3 * i], opt[3 * i + 1], opt[3 * i + 2]};
        std::rotate(k.begin(), std::min_element(k.begin(), k.end()), k.end());
        auto it = std::lower_bound(keyed.begin(), keyed.end(), std::make_pair(k, -1));
        while (it != keyed.end() && it->first == k && posOf[it->second] >= 0) ++it;
        if (it != keyed.end() && it->first == k) posOf[it->second] = int(i);
    }
    return posOf;
}

}  // namespace

// Rewrites the triangle order of every step, in the order the loader reads
// them (all "s" parts, then all "e" parts, one cache ring throughout).
void PrepOrderStepsForLoader(PrepSwpm& sw) {
    SwpmVertexCache ring = SwpmEmptyCache();
    for (int part = 0; part < 2; ++part)
        for (PrepSwFrame& fr : sw.frames)
            for (PrepSwStep& st : fr.steps) BestStepOrder(part ? st.e : st.s, ring);
}

void PrepAddVanishingCopies(const PrepMesh& mesh, const PrepWeld& weld, PrepSequence& seq) {
    bool anyCopies = false;
    for (int c : weld.copyCount) anyCopies = anyCopies || c > 1;
    if (!anyCopies) return;
    PrepReplay r;
    r.init(mesh, weld);
    std::vector<int> uses(mesh.vertexCount(), 0);
    for (auto& t : r.tri)
        for (uint32_t v : t) uses[v]++;
    std::vector<int> touched, created;
    for (auto& g : seq.groups) {
        r.apply(g, &touched, &created);
        std::vector<int> cand;
        for (int t : touched)
            for (uint32_t v : r.tri[t]) {
                uses[v]--;
                cand.push_back(int(v));
            }
        for (int t : created)
            for (uint32_t v : r.tri[t]) uses[v]++;
        std::sort(cand.begin(), cand.end());
        cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
        std::vector<std::pair<int, int>> extra;
        for (int v : cand) {
            if (uses[v] > 0) continue;
            bool isSource = false;
            for (auto& pr : g.copies) isSource = isSource || pr.first == v;
            if (isSource) continue;
            // a live copy of the same welded vertex
            int w = weld.weldOf[v], target = -1;
            for (int t : r.weldTris[w]) {
                if (!r.alive[t]) continue;
                for (uint32_t c : r.tri[t])
                    if (weld.weldOf[c] == w && (target < 0 || int(c) < target)) target = int(c);
            }
            if (target >= 0) extra.push_back({v, target});
        }
        // after the pairs whose steps remove the copy's last triangles: a window never
        // holds a vertex that has already left
        g.copies.insert(g.copies.end(), extra.begin(), extra.end());
    }
}

int PrepBuildSwpm(const PrepMesh& mesh, const PrepWeld& weld, PrepSequence& seq, PrepSwpm& out, PrepError& err) {
    out = PrepSwpm();
    PrepReplay r;
    r.init(mesh, weld);
    std::vector<PrepCollapseGroup> ordered;
    ordered.reserve(seq.groups.size());
    size_t gi = 0;
    std::vector<int> aff, touched, created;
    while (gi < seq.groups.size()) {
        // the frame: its starting mesh and the collapses that fit it
        const int firstNew = int(r.tri.size());
        const std::vector<int> start = r.live();
        struct G {
            size_t group;
            std::vector<int> touched, created;
        };
        std::vector<G> gs;
        for (; gi < seq.groups.size(); ++gi) {
            r.affected(seq.groups[gi], aff);
            bool fits = !aff.empty();
            for (int t : aff) fits = fits && t < firstNew;
            if (!fits && !gs.empty()) break;
            if (aff.size() > STEP_MAX)
                PREP_FAIL(err, "a collapse touches %zu triangles (at most %d fit one step)", aff.size(),
                          SWPM_MAX_STEP_TRIANGLES);
            if (aff.empty()) PREP_FAIL(err, "collapse %zu touches no triangle", gi);
            r.apply(seq.groups[gi], &touched, &created);
            gs.push_back({gi, touched, created});
        }
        const std::vector<int> posOf = CacheOrderPositions(r, start, mesh.vertexCount());
        std::vector<int> gpos(gs.size());
        std::vector<char> isTouched(r.tri.size(), 0);
        for (size_t k = 0; k < gs.size(); ++k) {
            int p = 1 << 30;
            for (int t : gs[k].touched) {
                p = std::min(p, posOf[t]);
                isTouched[t] = 1;
            }
            gpos[k] = p;
        }
        std::vector<size_t> order(gs.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return gpos[a] < gpos[b]; });
        // untouched triangles, in cache order, ride with the nearest step before them
        std::vector<int> pass;
        for (int t : start)
            if (!isTouched[t]) pass.push_back(t);
        std::sort(pass.begin(), pass.end(), [&](int a, int b) { return posOf[a] < posOf[b]; });
        std::vector<std::vector<int>> ride(gs.size());
        std::vector<int> leftover;
        {
            size_t k = 0;
            for (int t : pass) {
                while (k + 1 < order.size() && gpos[order[k + 1]] <= posOf[t]) ++k;
                size_t j = k;
                while (j < order.size() && gs[order[j]].touched.size() + ride[j].size() >= STEP_MAX) ++j;
                if (j < order.size())
                    ride[j].push_back(t);
                else
                    leftover.push_back(t);
            }
        }
        PrepSwFrame frame;
        for (size_t j = 0; j < order.size(); ++j) {
            const G& g = gs[order[j]];
            const PrepCollapseGroup& grp = seq.groups[g.group];
            ordered.push_back(grp);
            // One step per copy pair: a triangle leaves (and its new version joins) at the
            // step of the copy of weldFrom it holds, so that every window is exactly the one
            // before it after that pair's collapse. The triangles that ride along go with
            // the last step.
            std::vector<PrepSwStep> steps(grp.copies.size());
            for (size_t c = 0; c < grp.copies.size(); ++c) {
                steps[c].from = grp.copies[c].first;
                steps[c].to = grp.copies[c].second;
            }
            auto stepOf = [&](const Tri& t) {
                for (size_t c = 0; c < grp.copies.size(); ++c)
                    for (uint32_t v : t)
                        if (int(v) == grp.copies[c].first) return c;
                return grp.copies.size() - 1;
            };
            std::vector<int> sTris = g.touched;
            std::sort(sTris.begin(), sTris.end(), [&](int a, int b) { return posOf[a] < posOf[b]; });
            for (int t : sTris) steps[stepOf(r.tri[t])].s.push_back(r.tri[t]);
            // the new versions come in the order of the changed ones among the touched
            size_t next = 0;
            for (int t : g.touched) {
                bool removed = false;
                for (uint32_t v : r.tri[t]) removed = removed || weld.weldOf[v] == grp.weldTo;
                if (removed) continue;
                const int made = g.created[next++];
                steps[stepOf(r.tri[t])].e.push_back(r.tri[made]);
            }
            PrepSwStep& last = steps.back();
            for (int t : ride[j]) {
                last.s.push_back(r.tri[t]);
                last.e.push_back(r.tri[t]);
            }
            for (PrepSwStep& st : steps) frame.steps.push_back(std::move(st));
        }
        for (size_t i = 0; i < leftover.size(); i += STEP_MAX) {
            PrepSwStep st;
            for (size_t k = i; k < std::min(leftover.size(), i + STEP_MAX); ++k) {
                st.s.push_back(r.tri[leftover[k]]);
                st.e.push_back(r.tri[leftover[k]]);
            }
            frame.steps.push_back(st);
            out.emptyRecords++;
        }
        out.frames.push_back(std::move(frame));
    }
    seq.groups.swap(ordered);
    PrepOrderStepsForLoader(out);
    out.records = 0;
    for (auto& f : out.frames) out.records += int(f.steps.size()) + 1;
    out.emptyRecords += int(out.frames.size());  // each frame's first record has no collapse
    return 0;
}

int PrepWriteVertexFile(const std::string& path, const PrepMesh& mesh, bool crlf, PrepError& err) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) PREP_FAIL(err, "cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
    const char* nl = crlf ? "\r\n" : "\n";
    std::fprintf(f, "%d%s", mesh.vertexCount(), nl);
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        const float* p = &mesh.pos[3 * size_t(v)];
        const float* n = &mesh.nrm[3 * size_t(v)];
        std::fprintf(f, "%e %e %e %e %e %e%s", p[0], p[1], p[2], n[0], n[1], n[2], nl);
    }
    if (std::fclose(f) != 0) PREP_FAIL(err, "cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
    return 0;
}

int PrepWriteSequenceFiles(const std::string& base, const PrepSwpm& sw, PrepError& err) {
    for (int part = 0; part < 2; ++part) {
        const std::string path = base + (part ? "e.txt" : "s.txt");
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) PREP_FAIL(err, "cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
        for (const PrepSwFrame& fr : sw.frames) {
            size_t n = 0;
            for (const PrepSwStep& st : fr.steps) n += 3 * (part ? st.e.size() : st.s.size());
            std::fprintf(f, "%zu %zu\n", fr.steps.size(), std::max<size_t>(1, (n + 9) / 10));
            for (const PrepSwStep& st : fr.steps) {
                const auto& tris = part ? st.e : st.s;
                if (st.from >= 0)
                    std::fprintf(f, "STEP %zu %d %d\n", tris.size(), st.from, st.to);
                else
                    std::fprintf(f, "STEP %zu\n", tris.size());
                for (const auto& t : tris) std::fprintf(f, "%u %u %u\n", t[0], t[1], t[2]);
            }
        }
        if (std::fclose(f) != 0) PREP_FAIL(err, "cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
    }
    return 0;
}
