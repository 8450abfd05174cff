// The lead limit on frames: with it, the window at half the triangles holds only
// collapses near the front of the cost order (free ones on flat panels first, as a
// simplifier without frames takes them), so its distance from the original surface is
// a fraction of what frames that fill up with dearer collapses give; the price is more
// frames, and each frame costs a tank one transition on its way to the coarsest level.
// The default lead keeps the frames as few as without it (a couple more at most, 22 at
// most on the default tank) and still cuts the RMS distance there by a fifth or more. Both file sets
// replay (the default's in full in DefaultTank).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "tests/tools/mesh_files.h"
#include "tools/prep/readback.h"
#include "tools/prep/report.h"

namespace {

struct Half {
    int frames = 0;
    double hausdorff = 0, rms = 0;
};

Half HalfWindowError(float lead, const std::string& dir) {
    Half h;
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
    const int half = sw.records.front().count / 3 / 2;
    size_t best = 0;
    for (size_t k = 0; k < sw.records.size(); ++k)
        if (std::abs(sw.records[k].count / 3 - half) < std::abs(sw.records[best].count / 3 - half)) best = k;
    auto flat = [&](const PrepSwRecord& r) {
        return std::vector<uint32_t>(sw.indices.begin() + r.start, sw.indices.begin() + r.start + r.count);
    };
    std::vector<float> pos;
    for (int v = 0; v < sw.vertexCount; ++v) pos.insert(pos.end(), &sw.vertices[6 * v], &sw.vertices[6 * v] + 3);
    PrepSurfaceError(pos, flat(sw.records.front()), pos, flat(sw.records[best]), 20000, h.hausdorff, h.rms);
    return h;
}

TEST(FrameLead, KeepsTheHalfMeshNearTheFrontOfTheCostOrder) {
    const std::string dir = meshfiles::TempDir("lead");
    const Half off = HalfWindowError(-1.0f, dir);
    meshfiles::ExpectModelFilesReplay(dir, 13);
    const Half strict = HalfWindowError(0.035f, dir);
    EXPECT_GT(strict.frames, off.frames + 10);
    EXPECT_LT(strict.hausdorff, 0.5 * off.hausdorff) << strict.hausdorff << " vs " << off.hausdorff;
    EXPECT_LT(strict.rms, 0.5 * off.rms) << strict.rms << " vs " << off.rms;
    const Half on = HalfWindowError(PrepOptions().simplify.frameLead, dir);
    EXPECT_LE(on.frames, std::min(22, off.frames + 2));
    EXPECT_LT(on.rms, 0.8 * off.rms) << on.rms << " vs " << off.rms;
    meshfiles::RemoveModelFiles(dir);
    rmdir(dir.c_str());
}

}  // namespace
