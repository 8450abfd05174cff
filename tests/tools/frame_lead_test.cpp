// The lead limit on frames: with it, the window at half the triangles holds only
// collapses near the front of the cost order (free ones on flat panels first, as a
// simplifier without frames takes them), so its distance from the original surface is
// a fraction of what frames that fill up with dearer collapses give; the price is more
// frames, and each frame costs a tank one transition on its way to the coarsest level.
// The default lead keeps the frames as few as without it (a couple more at most, 22 at
// most on the default tank), leaves the half window as near as without it and brings
// the coarse window at a twentieth of the triangles nearer by a sixth or more. Both file
// sets replay (the default's in full in DefaultTank).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "tests/tools/mesh_files.h"
#include "tools/prep/readback.h"
#include "tools/prep/report.h"

namespace {

struct Windows {
    int frames = 0;
    double hausdorff = 0, rms = 0;  // the window at half the triangles
    double coarseHausdorff = 0;     // the window at a twentieth of them
};

Windows WindowErrors(float lead, const std::string& dir) {
    Windows h;
    PrepOptions opt;
    opt.outDir = dir;
    opt.simplify.frameLead = lead;
    PrepResult res;
    PrepError err;
    EXPECT_EQ(PrepBuild(opt, res, err), 0) << err.text;
    EXPECT_EQ(PrepWriteAll(opt, res, err), 0) << err.text;
    PrepSwLoaded sw;
    EXPECT_EQ(PrepReadSwpm(dir, "t72_", sw, err), 0) << err.text;
    if (sw.records.empty()) return h;
    h.frames = sw.frames;
    auto nearest = [&](int triangles) {
        size_t best = 0;
        for (size_t k = 0; k < sw.records.size(); ++k)
            if (std::abs(sw.records[k].count / 3 - triangles) < std::abs(sw.records[best].count / 3 - triangles))
                best = k;
        return best;
    };
    const int finest = sw.records.front().count / 3;
    auto flat = [&](const PrepSwRecord& r) {
        return std::vector<uint32_t>(sw.indices.begin() + r.start, sw.indices.begin() + r.start + r.count);
    };
    std::vector<float> pos;
    for (int v = 0; v < sw.vertexCount; ++v) pos.insert(pos.end(), &sw.vertices[6 * v], &sw.vertices[6 * v] + 3);
    PrepSurfaceError(pos, flat(sw.records.front()), pos, flat(sw.records[nearest(finest / 2)]), 20000, h.hausdorff,
                     h.rms);
    double coarseRms = 0;
    PrepSurfaceError(pos, flat(sw.records.front()), pos, flat(sw.records[nearest(finest / 20)]), 20000,
                     h.coarseHausdorff, coarseRms);
    return h;
}

TEST(FrameLead, KeepsTheHalfMeshNearTheFrontOfTheCostOrder) {
    const std::string dir = meshfiles::TempDir("lead");
    const Windows off = WindowErrors(-1.0f, dir);
    meshfiles::ExpectModelFilesReplay(dir, 13);
    const Windows strict = WindowErrors(0.035f, dir);
    EXPECT_GT(strict.frames, off.frames + 10);
    EXPECT_LT(strict.hausdorff, 0.5 * off.hausdorff) << strict.hausdorff << " vs " << off.hausdorff;
    EXPECT_LT(strict.rms, 0.5 * off.rms) << strict.rms << " vs " << off.rms;
    const Windows on = WindowErrors(PrepOptions().simplify.frameLead, dir);
    EXPECT_LE(on.frames, std::min(22, off.frames + 2));
    EXPECT_LE(on.hausdorff, 1.05 * off.hausdorff) << on.hausdorff << " vs " << off.hausdorff;
    EXPECT_LT(on.coarseHausdorff, 0.85 * off.coarseHausdorff) << on.coarseHausdorff << " vs " << off.coarseHausdorff;
    meshfiles::RemoveModelFiles(dir);
    rmdir(dir.c_str());
}

}  // namespace
