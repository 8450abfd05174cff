// The "full detail" model: one preparation writes the level-of-detail model and the
// full-detail model from the same repaired, fitted, welded mesh. Every window and level of
// the full-detail model is the whole finest mesh, its vertex files are the level-of-detail
// model's byte for byte, and its triangle order is as cache friendly as that model's
// finest window, so a run on it measures exactly what the level of detail saves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>

#include "lod/format/swpm_order.h"
#include "tests/tools/mesh_files.h"
#include "tools/prep/readback.h"

namespace {

using namespace meshfiles;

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

class FullDetail : public ::testing::Test {
protected:
    void SetUp() override { m_dir = TempDir("full"); }
    void TearDown() override {
        for (const std::string& d : m_made) {
            RemoveModelFiles(d);
            rmdir(d.c_str());
        }
        for (const std::string& f : m_files) std::remove(f.c_str());
        rmdir(m_dir.c_str());
    }
    std::string file(const char* name) {
        m_files.push_back(m_dir + "/" + name);
        return m_files.back();
    }
    std::string out(const char* name) {
        m_made.push_back(m_dir + "/" + name);
        return m_made.back();
    }
    // The full-detail files in `full` against the level-of-detail files in `lod`.
    void ExpectWholeMeshOfTheSameVertices(const std::string& lod, const std::string& full) {
        for (const char* vb : {"/t72_vb.txt", "/t72d_vb.txt"}) {
            ASSERT_TRUE(Exists(full + vb)) << vb;
            EXPECT_EQ(Slurp(full + vb), Slurp(lod + vb)) << vb;
        }
        // Read through the programs' own file reader, which refuses what the loader would.
        PrepSwLoaded sw, lodSw;
        PrepDlodLoaded dl;
        PrepError err;
        ASSERT_EQ(PrepReadSwpm(full, "t72_", sw, err), 0) << err.text;
        ASSERT_EQ(PrepReadSwpm(lod, "t72_", lodSw, err), 0) << err.text;
        ASSERT_EQ(PrepReadDlod(full, "t72d_", dl, err), 0) << err.text;
        const std::multiset<Tri> whole = Window(lodSw, lodSw.records[0]);
        ASSERT_GT(whole.size(), 100u);
        ASSERT_GT(sw.records.size(), 2u);
        for (const PrepSwRecord& r : sw.records) {
            EXPECT_EQ(r.collapseFrom, -1) << "record " << r.index;
            EXPECT_EQ(Window(sw, r), whole) << "record " << r.index;
        }
        ASSERT_EQ(dl.levels.size(), 1u);
        std::multiset<Tri> level;
        for (const Tri& t : dl.levels[0]) level.insert(Canon(t));
        EXPECT_EQ(level, whole);
        EXPECT_TRUE(dl.history.empty());
        // Fair: the full-detail order is about as cache friendly as the finest window's.
        const double full0 = Acmr(sw, sw.records[0]), lod0 = Acmr(lodSw, lodSw.records[0]);
        EXPECT_LT(full0, lod0 * 1.05) << "full detail " << full0 << ", level-of-detail model " << lod0;
    }
    std::string m_dir;
    std::vector<std::string> m_files, m_made;
};

TEST_F(FullDetail, TheDefaultTankBothWays) {
    const std::string lod = out("lod"), full = out("full"), alone = out("alone");
    RunResult r = RunLodprep("--out " + lod + " --full-out " + full, m_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("wrote     " + full), std::string::npos) << r.out;
    ExpectWholeMeshOfTheSameVertices(lod, full);
    // --full-detail alone writes the same full-detail model
    r = RunLodprep("--full-detail --out " + alone, m_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* n : {"/t72_vb.txt", "/t72_s.txt", "/t72_e.txt", "/t72d_vb.txt", "/t72d_dlod.txt"})
        EXPECT_EQ(Slurp(alone + n), Slurp(full + n)) << n;
}

// Hard edges give the weld copies at one position; with more vertices than 16-bit indices
// hold the mesh is fitted first, and the full-detail model draws that fitted finest mesh.
TEST_F(FullDetail, SplitVerticesOverTheVertexLimit) {
    const Mesh box = SplitBox(105);
    ASSERT_GT(box.v.size(), 65535u);
    const std::string mesh = file("split.ply"), lod = out("lod"), full = out("full"), alone = out("alone");
    WritePly(mesh, box, true);
    RunResult r = RunLodprep("--finest 3000 --out " + lod + " --full-out " + full + " " + mesh, m_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("fitted"), std::string::npos) << r.out;
    ExpectWholeMeshOfTheSameVertices(lod, full);
    ExpectModelFilesReplay(lod);
    r = RunLodprep("--finest 3000 --full-detail --out " + alone + " " + mesh, m_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(alone + "/t72_vb.txt"), Slurp(lod + "/t72_vb.txt"));
}

TEST_F(FullDetail, FailuresNameTheFileAndWrongUseIsRefused) {
    const std::string lod = out("lod"), blocker = file("blocker");
    std::fclose(std::fopen(blocker.c_str(), "w"));
    RunResult r = RunLodprep("--out " + lod + " --full-out " + blocker, m_dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\"" + blocker + "\""), std::string::npos) << r.err;
    const std::string missing = m_dir + "/missing.obj";
    r = RunLodprep("--out " + lod + " --full-out " + out("full") + " " + missing, m_dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(m_dir + "/full/t72_vb.txt"));
    EXPECT_EQ(RunLodprep("--full-detail --report --out " + lod, m_dir).status, 2);
    EXPECT_EQ(RunLodprep("--full-detail --full-out " + lod + " --out " + lod, m_dir).status, 2);
}

}  // namespace
