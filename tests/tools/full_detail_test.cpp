// The "full detail" model: every window the program can pick shows the whole mesh, from the
// same vertex file as the level-of-detail model, in a vertex-cache order as good as that
// model's finest window, so a run on it measures exactly what the level of detail saves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "lod/format/swpm_order.h"
#include "tools/pipeline.h"
#include "tools/readback.h"

namespace {

using Tri = std::array<uint32_t, 3>;

Tri Canon(Tri t) {
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

std::multiset<Tri> Window(const PrepSwLoaded& sw, const PrepSwRecord& r) {
    std::multiset<Tri> out;
    for (int i = r.start; i < r.start + r.count; i += 3)
        out.insert(Canon({sw.indices[i], sw.indices[i + 1], sw.indices[i + 2]}));
    return out;
}

// Misses per triangle of a 36-entry FIFO cache drawing the window from a cold start.
double Acmr(const PrepSwLoaded& sw, const PrepSwRecord& r) {
    SwpmVertexCache ring = SwpmEmptyCache();
    int misses = 0;
    for (int i = r.start; i < r.start + r.count; i += 3) {
        const int32_t t[3] = {sw.indices[i], sw.indices[i + 1], sw.indices[i + 2]};
        misses += SwpmCacheFeed(ring, t);
    }
    return r.count ? misses / (r.count / 3.0) : 0;
}

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Dir {
    std::string path;
    Dir() {
        char buf[] = "/tmp/full_detail_XXXXXX";
        if (mkdtemp(buf)) path = buf;
    }
    ~Dir() {
        for (const char* n : {"t72_vb.txt", "t72_s.txt", "t72_e.txt", "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"})
            std::remove((path + "/" + n).c_str());
        rmdir(path.c_str());
    }
};

TEST(FullDetail, EveryWindowIsTheWholeMeshFromTheSameVertices) {
    Dir lod, full;
    ASSERT_FALSE(lod.path.empty());
    ASSERT_FALSE(full.path.empty());
    PrepOptions opt;
    PrepResult res, fullRes;
    PrepError err;
    opt.outDir = lod.path;
    ASSERT_EQ(PrepBuild(opt, res, err) || PrepWriteAll(opt, res, err), 0) << err.text;
    opt.outDir = full.path;
    ASSERT_EQ(PrepBuildFullDetail(opt, fullRes, err) || PrepWriteFullDetail(opt, fullRes, err), 0) << err.text;
    struct stat st;
    EXPECT_NE(stat((full.path + "/t72d_dlod.txt").c_str(), &st), 0) << "only the sliding-window files are written";
    EXPECT_EQ(Slurp(full.path + "/t72_vb.txt"), Slurp(lod.path + "/t72_vb.txt"));

    // Read through the programs' own file reader, which refuses what the loader would.
    PrepSwLoaded sw, lodSw;
    ASSERT_EQ(PrepReadSwpm(full.path, "t72_", sw, err), 0) << err.text;
    ASSERT_EQ(PrepReadSwpm(lod.path, "t72_", lodSw, err), 0) << err.text;
    const std::multiset<Tri> whole = Window(lodSw, lodSw.records[0]);
    ASSERT_EQ(whole.size(), size_t(res.mesh.triangleCount()));
    ASSERT_GT(sw.records.size(), 2u);
    for (const PrepSwRecord& r : sw.records) {
        EXPECT_EQ(r.collapseFrom, -1) << "record " << r.index;
        EXPECT_EQ(Window(sw, r), whole) << "record " << r.index;
    }
    // Fair: the full-detail order is about as cache friendly as the finest window's.
    const double full0 = Acmr(sw, sw.records[0]), lod0 = Acmr(lodSw, lodSw.records[0]);
    EXPECT_LT(full0, lod0 * 1.05) << "full detail " << full0 << ", level-of-detail model " << lod0;
}

TEST(FullDetail, CommandLineWritesTheSetAndRefusesTheReport) {
    Dir full;
    ASSERT_FALSE(full.path.empty());
    const std::string exe = LODPREP_EXE;
    int status = std::system((exe + " --full-detail --out " + full.path).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    PrepSwLoaded sw;
    PrepError err;
    EXPECT_EQ(PrepReadSwpm(full.path, "t72_", sw, err), 0) << err.text;
    status = std::system((exe + " --full-detail --report --out " + full.path + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
