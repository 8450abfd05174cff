/*
 * Derives the discrete levels from a collapse sequence and writes them as text. PrepBuildDlod
 * replays the sequence twice: once to learn the triangle count after each group, from which it
 * picks the cut points, and once to collect the live triangles at each cut. Each level is then
 * ordered in two ways and PrepAcmr decides which order to keep. PrepWriteDlodFiles takes the
 * finished levels together with the same sequence.
 */
#include "tools/prep/dlod_write.h"

#include <meshoptimizer.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "lod/format/swpm_order.h"

// One cache is carried through the whole list, so the order of the triangles matters. Two
// triangles sharing an edge miss 3 + 1 times, which gives 2.0; an empty list returns 0 to avoid
// dividing by zero.
double PrepAcmr(const std::vector<std::array<uint32_t, 3>>& tris) {
    if (tris.empty()) return 0.0;
    SwpmVertexCache ring = SwpmEmptyCache();
    long miss = 0;
    for (const auto& t : tris) {
        const int32_t v[3] = {int32_t(t[0]), int32_t(t[1]), int32_t(t[2])};
        miss += SwpmCacheFeed(ring, v);
    }
    return double(miss) / double(tris.size());
}

namespace {
std::vector<std::array<uint32_t, 3>> FromFlat(const std::vector<unsigned>& idx) {
    std::vector<std::array<uint32_t, 3>> out(idx.size() / 3);
    for (size_t i = 0; i < out.size(); ++i) out[i] = {idx[3 * i], idx[3 * i + 1], idx[3 * i + 2]};
    return out;
}
std::vector<unsigned> Flat(const std::vector<std::array<uint32_t, 3>>& tris) {
    std::vector<unsigned> idx;
    for (const auto& t : tris) idx.insert(idx.end(), t.begin(), t.end());
    return idx;
}
}  // namespace

std::vector<std::array<uint32_t, 3>> PrepMeshoptFifoOrder(const std::vector<std::array<uint32_t, 3>>& tris,
                                                          int vertexCount) {
    std::vector<unsigned> idx = Flat(tris), out(idx.size());
    meshopt_optimizeVertexCacheFifo(out.data(), idx.data(), idx.size(), size_t(vertexCount), SWPM_CACHE_SIZE);
    return FromFlat(out);
}

int PrepBuildDlod(const PrepMesh& mesh, const PrepWeld& weld, const PrepSequence& seq, int levelCount, PrepDlod& out,
                  PrepError& err) {
    out = PrepDlod();
    if (levelCount < 2) PREP_FAIL(err, "at least two levels are needed");
    PrepReplay r;
    r.init(mesh, weld);
    const int f0 = r.liveCount;
    // live counts after every prefix
    std::vector<int> counts(seq.groups.size() + 1);
    // Entry g is the count after the first g groups, hence one entry more than there are groups.
    counts[0] = f0;
    {
        // A separate replay does the counting, so that r is still at the full mesh when the levels
        // are collected.
        PrepReplay c;
        c.init(mesh, weld);
        for (size_t g = 0; g < seq.groups.size(); ++g) {
            c.apply(seq.groups[g], nullptr, nullptr);
            counts[g + 1] = c.liveCount;
        }
    }
    const int fb = counts.back();
    if (fb >= f0) PREP_FAIL(err, "the base mesh is not coarser than the full mesh");
    std::vector<size_t> cuts = {0};
    // Only the inner levels are placed here, at equal ratios: from 6400 to 100 triangles with four
    // levels, the targets are 1600 and 400. The full and the base mesh are added outside the loop.
    for (int k = 1; k + 1 < levelCount; ++k) {
        double target = f0 * std::pow(double(fb) / f0, double(k) / (levelCount - 1));
        size_t p = cuts.back();
        while (p < seq.groups.size() && counts[p] > target) ++p;
        // A cut that is no coarser than the last one, or already down at the base count, is
        // dropped. This keeps the counts strictly decreasing but can give fewer levels than
        // requested.
        if (counts[p] < counts[cuts.back()] && counts[p] > fb) cuts.push_back(p);
    }
    cuts.push_back(seq.groups.size());
    // The cuts ascend, so this counter runs on from level to level and each group is applied once.
    size_t applied = 0;
    for (size_t cut : cuts) {
        while (applied < cut) r.apply(seq.groups[applied++], nullptr, nullptr);
        std::vector<std::array<uint32_t, 3>> tris;
        for (int t : r.live()) tris.push_back(r.tri[t]);
        // the better of meshoptimizer's two orders under the 36-entry FIFO
        std::vector<unsigned> idx = Flat(tris), lru(idx.size());
        meshopt_optimizeVertexCache(lru.data(), idx.data(), idx.size(), size_t(mesh.vertexCount()));
        auto a = FromFlat(lru), b = PrepMeshoptFifoOrder(tris, mesh.vertexCount());
        // On a tie the first order, from meshopt_optimizeVertexCache, is kept.
        out.levels.push_back(PrepAcmr(a) <= PrepAcmr(b) ? a : b);
        out.prefix.push_back(cut);
    }
    return 0;
}

int PrepWriteDlodFiles(const std::string& base, const PrepDlod& d, const PrepSequence& seq, int vertexCount,
                       PrepError& err) {
    std::string path = base + "dlod.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) PREP_FAIL(err, "cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
    // Total number of indices over all levels, for the header: levels of 100 and 40 triangles give
    // 420.
    size_t cap = 0;
    for (const auto& l : d.levels) cap += 3 * l.size();
    std::fprintf(f, "%zu %zu\r\n", d.levels.size(), cap);
    for (const auto& l : d.levels) {
        std::fprintf(f, "STEP %zu\r\n", l.size());
        for (const auto& t : l) std::fprintf(f, "%u %u %u\r\n", t[0], t[1], t[2]);
    }
    // Buffered output may reach the disk only here, so a full disk can first show up as a failed
    // close.
    if (std::fclose(f) != 0) PREP_FAIL(err, "cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
    path = base + "ds.txt";
    f = std::fopen(path.c_str(), "wb");
    if (!f) PREP_FAIL(err, "cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
    // Pairs are counted ahead because the header precedes them; the count equals the number of
    // STEP lines, and group borders are not recorded.
    size_t pairs = 0;
    for (const auto& g : seq.groups) pairs += g.copies.size();
    std::fprintf(f, "%zu %d\r\n", pairs, vertexCount);
    for (const auto& g : seq.groups)
        for (const auto& pr : g.copies) std::fprintf(f, "STEP 0 %d %d\r\n", pr.first, pr.second);
    if (std::fclose(f) != 0) PREP_FAIL(err, "cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
    return 0;
}
