// Model preparation: the written files replay to the meshes they stand for,
// frames obey their rules and limits, output is deterministic, hard edges
// never open cracks, and bad input fails cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/tools/mesh_files.h"
#include "tools/prep/pipeline.h"
#include "tools/prep/readback.h"
#include "tools/prep/report.h"
#include "tools/prep/tank.h"

namespace {

typedef std::array<uint32_t, 3> Tri;

// Same triangle with the same winding, whatever corner comes first.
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
std::multiset<Tri> Live(const PrepReplay& r) {
    std::multiset<Tri> out;
    for (int t : r.live()) out.insert(Canon(r.tri[t]));
    return out;
}

std::string TempDir(const char* tag) {
    char buf[256];
    std::snprintf(buf, sizeof(buf), "/tmp/lodprep_test_%s_%ld", tag, long(getpid()));
    mkdir(buf, 0755);
    return buf;
}
std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
const char* FILES[6] = {"t72_vb.txt", "t72_s.txt", "t72_e.txt", "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"};

// Walks the records alongside a replay of the sequence: the records carry the groups'
// copy pairs in order, and every window where no group is half done (each pair of a group
// has a record of its own, which meshfiles::ExpectModelFilesReplay checks one by one) is
// the replay's mesh. `whole` receives those records' numbers.
void ExpectRecordsReplay(const PrepResult& res, const PrepSwLoaded& sw, std::vector<int>* whole = nullptr) {
    PrepReplay r;
    r.init(res.mesh, res.weld);
    size_t g = 0, pair = 0;
    for (const PrepSwRecord& rec : sw.records) {
        if (rec.collapseFrom >= 0) {
            ASSERT_LT(g, res.seq.groups.size());
            const auto& grp = res.seq.groups[g];
            ASSERT_EQ(rec.collapseFrom, grp.copies[pair].first);
            ASSERT_EQ(rec.collapseTo, grp.copies[pair].second);
            if (++pair == grp.copies.size()) {
                r.apply(grp, nullptr, nullptr);
                ++g;
                pair = 0;
            }
        }
        if (pair != 0) continue;
        ASSERT_EQ(Window(sw, rec), Live(r)) << "record " << rec.index;
        if (whole) whole->push_back(rec.index);
    }
    EXPECT_EQ(g, res.seq.groups.size());
}

// The DLOD loader's history pass: every vertex that leaves a level must find
// a merge target that the next coarser level still uses.
void ExpectHistoryComplete(const std::vector<std::vector<Tri>>& levels, const std::vector<std::pair<int, int>>& hist,
                           int vcount) {
    const int L = int(levels.size());
    std::vector<int> levelNumber(vcount, 0);
    std::vector<char> used(hist.size(), 0);
    for (int t = L - 1; t >= 0; --t) {
        for (const Tri& tr : levels[t])
            for (uint32_t v : tr)
                if (levelNumber[v] == 0) levelNumber[v] = t;
        if (t == L - 1) continue;
        for (int v = 0; v < vcount; ++v) {
            if (levelNumber[v] != t) continue;
            int cur = v, guard = 0;
            for (;;) {
                int k = int(hist.size()) - 1;
                while (k >= 0 && (used[k] == 2 || hist[k].first != cur)) --k;
                ASSERT_GE(k, 0) << "no history for vertex " << cur << " (leaving level " << t << ")";
                used[k] = 1;
                if (levelNumber[hist[k].second] > t) break;
                cur = hist[k].second;
                ASSERT_LT(++guard, vcount) << "history cycle";
            }
        }
        for (auto& u : used)
            if (u == 1) u = 2;
    }
}

// The discrete-level files through the programs' reader; at least one level must be read.
void ReadDlod(const std::string& dir, std::vector<std::vector<Tri>>& levels, std::vector<std::pair<int, int>>& hist) {
    PrepDlodLoaded loaded;
    PrepError err;
    ASSERT_EQ(PrepReadDlod(dir, "t72d_", loaded, err), 0) << err.text;
    ASSERT_FALSE(loaded.levels.empty());
    ASSERT_FALSE(loaded.history.empty());
    levels = loaded.levels;
    hist = loaded.history;
}

class DefaultTank : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        m_dir = new std::string(TempDir("tank"));
        m_res = new PrepResult;
        PrepOptions opt;
        opt.outDir = *m_dir;
        PrepError err;
        ASSERT_EQ(PrepBuild(opt, *m_res, err), 0) << err.text;
        ASSERT_EQ(PrepWriteAll(opt, *m_res, err), 0) << err.text;
    }
    static void TearDownTestSuite() {
        for (const char* n : FILES) std::remove((*m_dir + "/" + n).c_str());
        rmdir(m_dir->c_str());
        delete m_res;
        delete m_dir;
    }
    static std::string* m_dir;
    static PrepResult* m_res;
};
std::string* DefaultTank::m_dir = nullptr;
PrepResult* DefaultTank::m_res = nullptr;

TEST_F(DefaultTank, TankHasTheModelSizeAndIsClosed) {
    const PrepMesh& m = m_res->mesh;
    EXPECT_GT(m.triangleCount(), 5000);
    EXPECT_LT(m.triangleCount(), 7000);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int v = 0; v < m.vertexCount(); ++v)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], m.pos[3 * v + i]);
            hi[i] = std::max(hi[i], m.pos[3 * v + i]);
        }
    EXPECT_NEAR(hi[0] - lo[0], 9.5f, 0.2f);
    EXPECT_NEAR(hi[1] - lo[1], 3.6f, 0.1f);
    EXPECT_NEAR(hi[2] - lo[2], 2.2f, 0.1f);
    EXPECT_GT(hi[0], 5.5f);  // the gun points to +x
    // closed and consistently wound: every directed edge has its opposite
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (size_t t = 0; t < m.tris.size(); t += 3)
        for (int k = 0; k < 3; ++k) edges[{m.tris[t + k], m.tris[t + (k + 1) % 3]}]++;
    for (const auto& e : edges) {
        const std::pair<uint32_t, uint32_t> back(e.first.second, e.first.first);
        ASSERT_EQ(edges[back], e.second);
    }
    EXPECT_LE(m_res->seq.baseTriangles, 100);
}

TEST_F(DefaultTank, SlidingWindowFilesReplayToEveryMesh) {
    PrepSwLoaded sw;
    PrepError err;
    ASSERT_EQ(PrepReadSwpm(*m_dir, "t72_", sw, err), 0) << err.text;  // the programs' reader: also the limits
    ASSERT_EQ(sw.vertexCount, m_res->mesh.vertexCount());
    ExpectRecordsReplay(*m_res, sw);
    meshfiles::ExpectModelFilesReplay(*m_dir, 5);  // every window counted, every 5th compared in full
    // the last window of a frame is the surface the next frame starts with
    for (size_t k = 1; k < sw.records.size(); ++k)
        if (sw.records[k].frameStart) {
            EXPECT_EQ(Window(sw, sw.records[k - 1]), Window(sw, sw.records[k]));
        }
}

TEST_F(DefaultTank, FramesOnlyCollapseTheirStartingTriangles) {
    PrepReplay r;
    r.init(m_res->mesh, m_res->weld);
    size_t gi = 0;
    for (const PrepSwFrame& f : m_res->swpm.frames) {
        std::multiset<Tri> start = Live(r), seen;
        std::multiset<Tri> sPart;
        for (const PrepSwStep& st : f.steps) {
            ASSERT_LE(st.s.size(), 170u);
            ASSERT_LE(st.e.size(), 170u);
            for (const Tri& t : st.s) {
                // never a triangle made earlier in this frame, never one touched before
                ASSERT_EQ(seen.count(Canon(t)), 0u);
                sPart.insert(Canon(t));
            }
            for (const Tri& t : st.s) seen.insert(Canon(t));
            for (const Tri& t : st.e) seen.insert(Canon(t));
        }
        EXPECT_EQ(sPart, start);
        size_t g = 0;
        for (const PrepSwStep& st : f.steps) g += st.from >= 0 ? 1 : 0;
        // advance the replay over this frame's collapses
        size_t done = 0;
        while (done < g) {
            done += m_res->seq.groups[gi].copies.size();
            r.apply(m_res->seq.groups[gi++], nullptr, nullptr);
        }
    }
}

TEST_F(DefaultTank, LevelsArePrefixesWithCompleteHistory) {
    std::vector<std::vector<Tri>> levels;
    std::vector<std::pair<int, int>> hist;
    ASSERT_NO_FATAL_FAILURE(ReadDlod(*m_dir, levels, hist));
    ASSERT_GE(levels.size(), 6u);
    ASSERT_LE(levels.size(), 10u);
    EXPECT_EQ(levels.front().size(), size_t(m_res->mesh.triangleCount()));
    EXPECT_EQ(levels.back().size(), size_t(m_res->seq.baseTriangles));
    for (size_t l = 1; l < levels.size(); ++l) EXPECT_LT(levels[l].size(), levels[l - 1].size());
    PrepReplay r;
    r.init(m_res->mesh, m_res->weld);
    size_t applied = 0;
    for (size_t l = 0; l < levels.size(); ++l) {
        while (applied < m_res->dlod.prefix[l]) r.apply(m_res->seq.groups[applied++], nullptr, nullptr);
        std::multiset<Tri> lv;
        for (const Tri& t : levels[l]) lv.insert(Canon(t));
        EXPECT_EQ(lv, Live(r)) << "level " << l;
    }
    std::vector<std::pair<int, int>> pairs;
    for (const auto& g : m_res->seq.groups) pairs.insert(pairs.end(), g.copies.begin(), g.copies.end());
    EXPECT_EQ(hist, pairs);
    ExpectHistoryComplete(levels, hist, m_res->mesh.vertexCount());
}

TEST_F(DefaultTank, TwoRunsWriteIdenticalBytes) {
    const std::string other = TempDir("again");
    PrepOptions opt;
    opt.outDir = other;
    PrepResult res;
    PrepError err;
    ASSERT_EQ(PrepBuild(opt, res, err), 0) << err.text;
    ASSERT_EQ(PrepWriteAll(opt, res, err), 0) << err.text;
    for (const char* n : FILES) {
        EXPECT_EQ(Slurp(*m_dir + "/" + n), Slurp(other + "/" + n)) << n;
        std::remove((other + "/" + n).c_str());
    }
    rmdir(other.c_str());
}

// A box made of six separately shaded grids: every edge and corner of the box
// is a hard edge (copies with the face normal of their side).
PrepMesh HardBox(int n) {
    PrepMesh m;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            uint32_t base = uint32_t(m.vertexCount());
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    float p[3];
                    p[axis] = float(sign);
                    p[(axis + 1) % 3] = -1.0f + 2.0f * i / n;
                    p[(axis + 2) % 3] = -1.0f + 2.0f * j / n;
                    // bumps keep the sides from being flat, so errors are not all zero
                    p[axis] += sign * 0.05f * float((i * 7 + j * 3) % 5) / 4.0f * (i > 0 && i < n && j > 0 && j < n);
                    float nr[3] = {0, 0, 0};
                    nr[axis] = float(sign);
                    for (int k = 0; k < 3; ++k) {
                        m.pos.push_back(p[k]);
                        m.nrm.push_back(nr[k]);
                    }
                }
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    uint32_t a = base + uint32_t(i * (n + 1) + j), b = a + uint32_t(n + 1), c = b + 1, d = a + 1;
                    if (sign > 0)
                        m.tris.insert(m.tris.end(), {a, b, c, a, c, d});
                    else
                        m.tris.insert(m.tris.end(), {a, c, b, a, d, c});
                }
        }
    return m;
}

TEST(HardEdges, EveryCompleteCollapseAndLevelStaysClosed) {
    const std::string dir = TempDir("hard");
    PrepOptions opt;
    opt.outDir = dir;
    opt.simplify.targetTriangles = 12;
    PrepResult res;
    PrepError err;
    ASSERT_EQ(PrepBuildFromMesh(opt, HardBox(8), res, err), 0) << err.text;
    ASSERT_EQ(PrepWriteAll(opt, res, err), 0) << err.text;
    int copies = 0;
    for (int c : res.weld.copyCount) copies += c > 1;
    ASSERT_GT(copies, 0);
    PrepSwLoaded sw;
    ASSERT_EQ(PrepReadSwpm(dir, "t72_", sw, err), 0) << err.text;
    std::vector<int> whole;
    ExpectRecordsReplay(res, sw, &whole);
    meshfiles::ExpectModelFilesReplay(dir);
    auto closed = [&](const std::vector<Tri>& tris) {
        // welded directed edges pair up: no crack, no hole
        std::map<std::pair<int, int>, int> e;
        for (const Tri& t : tris)
            for (int k = 0; k < 3; ++k) {
                int a = res.weld.weldOf[t[k]], b = res.weld.weldOf[t[(k + 1) % 3]];
                if (a == b) return false;
                e[{a, b}]++;
            }
        for (const auto& x : e)
            if (e[{x.first.second, x.first.first}] != x.second) return false;
        return true;
    };
    // Between the records of one welded collapse's copies the two sides of a hard edge
    // differ by that collapse; once all its copies have collapsed the surface is closed.
    ASSERT_GT(whole.size(), sw.records.size() / 2);
    for (int k : whole) {
        const PrepSwRecord& rec = sw.records[size_t(k)];
        std::vector<Tri> tris;
        for (int i = rec.start; i < rec.start + rec.count; i += 3)
            tris.push_back({sw.indices[i], sw.indices[i + 1], sw.indices[i + 2]});
        ASSERT_TRUE(closed(tris)) << "record " << rec.index;
    }
    std::vector<std::vector<Tri>> levels;
    std::vector<std::pair<int, int>> hist;
    ASSERT_NO_FATAL_FAILURE(ReadDlod(dir, levels, hist));
    ASSERT_GE(levels.size(), 2u);
    for (const auto& l : levels) EXPECT_TRUE(closed(l));
    ExpectHistoryComplete(levels, hist, res.mesh.vertexCount());
    for (const char* n : FILES) std::remove((dir + "/" + n).c_str());
    rmdir(dir.c_str());
}

// Closing frames early (the default) against taking every collapse that
// fits: more frames and a smaller error at a quarter of the triangles (the
// default's files are replayed in full by DefaultTank).
TEST(FrameClosing, EarlyCloseTradesFramesForError) {
    const std::string dir = TempDir("close");
    struct Run {
        float tolerance;
        int frames = 0;
        double rms = 0;
    } runs[2] = {{-1.0f}, {PrepOptions().simplify.frameTolerance}};
    for (Run& run : runs) {
        PrepOptions opt;
        opt.outDir = dir;
        opt.simplify.frameTolerance = run.tolerance;
        PrepResult res;
        PrepError err;
        ASSERT_EQ(PrepBuild(opt, res, err), 0) << err.text;
        ASSERT_EQ(PrepWriteAll(opt, res, err), 0) << err.text;
        PrepSwLoaded sw;
        ASSERT_EQ(PrepReadSwpm(dir, "t72_", sw, err), 0) << err.text;
        run.frames = sw.frames;
        auto flat = [&](const PrepSwRecord& r) {
            return std::vector<uint32_t>(sw.indices.begin() + r.start, sw.indices.begin() + r.start + r.count);
        };
        const int quarter = sw.records.front().count / 3 / 4;
        size_t best = 0;
        for (size_t k = 0; k < sw.records.size(); ++k)
            if (std::abs(sw.records[k].count / 3 - quarter) < std::abs(sw.records[best].count / 3 - quarter)) best = k;
        double hausdorff = 0;
        PrepSurfaceError(res.mesh.pos, flat(sw.records.front()), res.mesh.pos, flat(sw.records[best]), 5000, hausdorff,
                         run.rms);
    }
    EXPECT_GT(runs[1].frames, runs[0].frames);
    EXPECT_LT(runs[1].rms, 0.8 * runs[0].rms) << runs[1].rms << " vs " << runs[0].rms;
    for (const char* n : FILES) std::remove((dir + "/" + n).c_str());
    // the command line refuses settings out of range and writes nothing
    for (const char* bad : {"x", "0.25,0.004,0.5,1.5", "0.25,-1", "0.25,0,9"}) {
        const int rc = std::system(
            (std::string(LODPREP_EXE) + " --out " + dir + " --frame-close " + bad + " 2> /dev/null").c_str());
        EXPECT_NE(rc, 0) << bad;
        EXPECT_FALSE(Exists(dir + "/t72_s.txt")) << bad;
    }
    rmdir(dir.c_str());
}

std::string WriteText(const std::string& dir, const char* name, const char* text) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

TEST(BadInput, FailsWithAMessage) {
    const std::string dir = TempDir("bad");
    struct Case {
        const char* name;
        const char* text;  // null: no such file
        const char* expect;
    } cases[] = {
        {"missing.off", nullptr, "cannot open"},
        {"short.off", "OFF\n4 1 0\n0 0 0\n1 0 0\n", "truncated"},
        {"garbage.obj", "this is not a mesh\n", "no triangles"},
        {"missing_vertex.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 5\n", "vertex"},
    };
    for (const Case& c : cases) {
        PrepOptions opt;
        opt.input = c.text ? WriteText(dir, c.name, c.text) : dir + "/" + c.name;
        opt.outDir = dir;
        PrepResult res;
        PrepError err;
        EXPECT_EQ(PrepBuild(opt, res, err), 1) << c.name;
        EXPECT_NE(std::string(err.text).find(c.expect), std::string::npos) << c.name << ": " << err.text;
        std::remove(opt.input.c_str());
    }
    // 65536 distinct positions cannot be numbered with 16 bits
    PrepMesh big;
    for (int i = 0; i < 65536; ++i) big.pos.insert(big.pos.end(), {float(i), float(i % 7), 0.0f});
    for (uint32_t i = 0; i + 2 < 65536; i += 3) big.tris.insert(big.tris.end(), {i, i + 1, i + 2});
    PrepWeld w;
    PrepError err;
    EXPECT_EQ(PrepWeldMesh(big, w, err), 1);
    EXPECT_NE(std::string(err.text).find("65535"), std::string::npos) << err.text;
    rmdir(dir.c_str());
}

TEST(CommandLine, HelpBadInputAndNoHalfWrittenSet) {
    const std::string dir = TempDir("cli");
    EXPECT_EQ(std::system((std::string(LODPREP_EXE) + " --help > /dev/null").c_str()), 0);
    std::string quad = WriteText(dir, "quad.off", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 9\n");
    int rc = std::system((std::string(LODPREP_EXE) + " --out " + dir + " " + quad + " 2> " + dir + "/err.txt").c_str());
    EXPECT_NE(rc, 0);
    EXPECT_NE(Slurp(dir + "/err.txt").find("lodprep: "), std::string::npos);
    for (const char* n : FILES) EXPECT_FALSE(Exists(dir + "/" + n)) << n;
    // an output directory that does not exist is made, with the folder above it
    rc = std::system((std::string(LODPREP_EXE) + " --out " + dir + "/new/out > /dev/null").c_str());
    EXPECT_EQ(rc, 0);
    for (const char* n : FILES) {
        EXPECT_TRUE(Exists(dir + "/new/out/" + n)) << n;
        std::remove((dir + "/new/out/" + n).c_str());
    }
    rmdir((dir + "/new/out").c_str());
    rmdir((dir + "/new").c_str());
    std::remove(quad.c_str());
    std::remove((dir + "/err.txt").c_str());
    rmdir(dir.c_str());
}

}  // namespace
