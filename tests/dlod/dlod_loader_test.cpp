// Discrete-level loader without GL (usage 0): the three files in their spellings, the
// history replay into level numbers and merge deltas, the console lines, every failure
// text and the refusal of files that would make a draw read outside the buffers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lod/dlod/dlod_model.h"
#include "tests/dlod/dlod_test_files.h"

namespace {

using dlodtest::VertexFile;

// Writes small text models through the fixture, loads them and compares the resulting model,
// console text and error text with values worked out by hand. Two tables drive most of it: Loaded
// rows must load, Refused rows must fail with one exact text. Separate tests then cover what a
// model holds after a failed load, a second load into the same model, and release. The error text
// is read through a static call and belongs to the latest load, so it has to be checked before the
// next one. The last test needs no files and looks only at how paths are built.
class DlodLoad : public dlodtest::ModelDir {};

// Three levels of 4, 2 and 1 triangles over six vertices: 0, 1, 2 reach the coarsest
// level, 4 leaves after level 1, 3 and 5 after level 0.
const char LEVELS[] =
    "3 21\r\n"
    "STEP 4\r\n0 1 2\r\n0 2 3\r\n0 3 4\r\n0 4 5\r\n"
    "STEP 2\r\n0 1 2\r\n0 2 4\r\n"
    "STEP 1\r\n0 1 2\r\n";
// In simplification order: 5 into 3, 3 into 4, 4 into 2.
const char HISTORY[] = "3 6\r\nSTEP 0 5 3\r\nSTEP 0 3 4\r\nSTEP 0 4 2\r\n";

const char NO_HISTORY_FILE[] = "Loader: simplification history is not available\r\n";
// The vertex named here is the one where the search stopped, which need not be the one whose merge
// target was wanted.
std::string NoHistoryFor(int v) { return "@loader: no history for vertex#" + std::to_string(v) + "\r\n"; }

// Works on its own copy, so the shared constants stay as they are. The search resumes behind the
// inserted text, which lets " " become " \t " without matching its own result again. `from` must
// not be empty: an empty string is found at every position and the loop would not end.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// One model that must load. `ds` is a bare pointer, in some rows into a local string of the test,
// so those strings have to outlive the table.
struct Loaded {
    const char* name;
    std::string vb, dlod;
    const char* ds;  // null: no history file
    // The whole console text, so order and repeats count. With 5 into 3 and no record for 3, the
    // line for 3 comes twice: once for 3 itself and once for 5, whose chain stops there.
    std::string console;
    // The ordinal of the coarsest level that still uses the vertex. It is 0 for a vertex in no
    // level, and for all vertices when there is no history file.
    std::vector<float> levelNumbers;  // per vertex
    std::vector<int> targets;         // per vertex: the merge target its deltas point at, -1 for none
    // Counts up from 0 at the finest level; without a history file all levels keep 0.
    std::vector<int> ordinals;        // per level
    // The indices actually read, not the capacity in the header: the row with "3 100" still
    // expects 21.
    int indexCount;
};

TEST_F(DlodLoad, FilesReplayTheirHistory) {
    const std::string lf = Replace(LEVELS, "\r\n", "\n"), lfHistory = Replace(HISTORY, "\r\n", "\n");
    // Line breaks are replaced first, so the blanks that this puts at the start of lines are
    // widened with tabs as well.
    const std::string spaced = Replace(Replace(LEVELS, "\r\n", "\n\n  "), " ", " \t ");
    // The 3 taken off are the terminating zero, which sizeof counts, and the final CR LF.
    const std::string noFinalBreak = std::string(HISTORY, sizeof HISTORY - 3);
    const std::string trailingBlank = std::string(HISTORY) + "\r\n\r\n  \r\n";
    const std::string bigCapacity = Replace(LEVELS, "3 21", "3 100");
    const std::string unusedWithRecord = std::string(HISTORY) + "STEP 0 6 1\r\n";
    const std::vector<float> numbers = {2, 2, 2, 0, 1, 0};
    // A target has to survive into the next coarser level. Vertex 5 merges into 3, but 3 is gone
    // from level 1 too, so the chain goes on to 4. Vertex 4 leaves after level 1 and finds 2,
    // which is in level 2. Vertices 0, 1 and 2 reach the coarsest level and need no target.
    const std::vector<int> targets = {-1, -1, -1, 4, 2, 4}, ordinals = {0, 1, 2};
    const Loaded cases[] = {
        {"CR LF files", VertexFile(6), LEVELS, HISTORY, "", numbers, targets, ordinals, 21},
        {"LF files", VertexFile(6, "\n"), lf, lfHistory.c_str(), "", numbers, targets, ordinals, 21},
        {"blank lines and runs of white space", VertexFile(6, "\n\n"), spaced, HISTORY, "", numbers, targets, ordinals,
         21},
        {"history without a final line break", VertexFile(6), LEVELS, noFinalBreak.c_str(), "", numbers, targets,
         ordinals, 21},
        {"history with trailing blank lines", VertexFile(6), LEVELS, trailingBlank.c_str(), "", numbers, targets,
         ordinals, 21},
        {"capacity larger than the indices", VertexFile(6), bigCapacity, HISTORY, "", numbers, targets, ordinals, 21},
        {"no history file",
         VertexFile(6),
         LEVELS,
         nullptr,
         NO_HISTORY_FILE,
         {0, 0, 0, 0, 0, 0},
         {-1, -1, -1, -1, -1, -1},
         {0, 0, 0},
         21},
        {"vertex in no level and without a record",
         VertexFile(7),
         LEVELS,
         HISTORY,
         NoHistoryFor(6),
         {2, 2, 2, 0, 1, 0, 0},
         {-1, -1, -1, 4, 2, 4, -1},
         ordinals,
         21},
        {"vertex in no level with a record",
         VertexFile(7),
         LEVELS,
         unusedWithRecord.c_str(),
         "",
         {2, 2, 2, 0, 1, 0, 0},
         {-1, -1, -1, 4, 2, 4, 1},
         ordinals,
         21},
        {"vertex without a record",
         VertexFile(6),
         LEVELS,
         "3 6\r\nSTEP 0 5 3\r\nSTEP 0 3 4\r\n",
         NoHistoryFor(4),
         numbers,
         {-1, -1, -1, 4, -1, 4},
         ordinals,
         21},
        {"chain whose end has no record",
         VertexFile(6),
         LEVELS,
         "0 0\r\nSTEP 0 5 3\r\nSTEP 0 4 2\r\n",
         NoHistoryFor(3) + NoHistoryFor(3),
         numbers,
         {-1, -1, -1, -1, 2, -1},
         ordinals,
         21},
        {"a merge cycle ends the search",
         VertexFile(6),
         LEVELS,
         "0 0\r\nSTEP 0 3 5\r\nSTEP 0 5 3\r\nSTEP 0 4 2\r\n",
         NoHistoryFor(3) + NoHistoryFor(5),
         numbers,
         {-1, -1, -1, -1, 2, -1},
         ordinals,
         21},
        {"the newest record of a vertex counts", VertexFile(6), LEVELS,
         "0 0\r\nSTEP 0 5 3\r\nSTEP 0 3 1\r\nSTEP 0 3 4\r\nSTEP 0 4 2\r\n", "", numbers, targets, ordinals, 21},
        // Level 1 follows 4 into 3 and on to 1; those records are gone when level 0 looks for 3.
        {"records a coarser level used are gone",
         VertexFile(6),
         LEVELS,
         "0 0\r\nSTEP 0 5 3\r\nSTEP 0 3 1\r\nSTEP 0 4 3\r\n",
         NoHistoryFor(3) + NoHistoryFor(3),
         numbers,
         {-1, -1, -1, -1, 1, -1},
         ordinals,
         21},
    };
    for (const Loaded& c : cases) {
        SCOPED_TRACE(c.name);
        WriteModel(c.vb, c.dlod.c_str(), c.ds);
        DlodModel model;
        ASSERT_EQ(Load(model), 0) << DlodModel::lastError();
        EXPECT_EQ(DlodModel::lastError(), nullptr);
        EXPECT_EQ(m_console, c.console);
        // Fatal on a mismatch, because the vertex loop below indexes the expected vectors up to
        // vertexCount.
        ASSERT_EQ(model.vertexCount, static_cast<int>(c.levelNumbers.size()));
        EXPECT_EQ(model.indexCount, c.indexCount);
        EXPECT_EQ(model.vertexBuffer, 0u);
        EXPECT_EQ(model.indexBuffer, 0u);
        EXPECT_EQ(model.finestIndexCount, 12);
        EXPECT_EQ(model.coarsestIndexCount, 3);
        // Fatal as well: the walk below uses its counter as an index into arrays of three.
        ASSERT_EQ(model.levels.count, 3);
        int l = 0;
        // The levels lie end to end in one index array, finest first: 4, 2 and 1 triangles give
        // 12, 6 and 3 indices, so they start at 0, 12 and 12 + 6 = 18.
        const int firsts[] = {0, 12, 18}, counts[] = {12, 6, 3};
        for (auto ref = model.levels.head; ref.node; ref = ref.node->next, ++l) {
            EXPECT_EQ(ref.node->payload.firstIndex, firsts[l]) << l;
            EXPECT_EQ(ref.node->payload.indexCount, counts[l]) << l;
            EXPECT_EQ(ref.node->payload.ordinal, c.ordinals[l]) << l;
        }
        // The first two triangles of the finest level, in file order.
        EXPECT_EQ(std::vector<uint16_t>(model.indices, model.indices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
        for (int v = 0; v < model.vertexCount; ++v) {
            SCOPED_TRACE(v);
            const DlodVertex& vertex = model.vertices[v];
            EXPECT_EQ(vertex.levelNumber, c.levelNumbers[v]);
            // Vertex i sits at (i, 2i, -i) with normal (0, 0, 1 + i).
            const float d = c.targets[v] < 0 ? 0.0f : static_cast<float>(c.targets[v] - v);
            // A delta is the target's value minus the vertex's own. For vertex 5 with target 4, d
            // is -1 and the position delta (-1, -2, 1). Exact comparison works because these are
            // small whole numbers, and the -0 that -d gives for d = 0 compares equal to 0.
            EXPECT_EQ(std::vector<float>(vertex.positionDelta, vertex.positionDelta + 3),
                      (std::vector<float>{d, 2 * d, -d}));
            EXPECT_EQ(std::vector<float>(vertex.normalDelta, vertex.normalDelta + 3), (std::vector<float>{0, 0, d}));
            EXPECT_EQ(vertex.position[1], 2.0f * v);
            EXPECT_EQ(vertex.normal[2], 1.0f + v);
        }
        // The bounds take in all vertices of the file, also one that no level uses: with seven
        // vertices they run from (0, 0, -6) to (6, 12, 0).
        EXPECT_EQ(std::vector<float>(model.boundsMin, model.boundsMin + 3),
                  (std::vector<float>{0, 0, 1.0f - model.vertexCount}));
        EXPECT_EQ(std::vector<float>(model.boundsMax, model.boundsMax + 3),
                  (std::vector<float>{model.vertexCount - 1.0f, 2.0f * (model.vertexCount - 1), 0}));
        model.release();
    }
}

struct Refused {
    const char* name;
    std::string vb;    // empty: the six-vertex file; "-": none
    std::string dlod;  // "-": none
    const char* ds;
    const char* text;
};

// Takes the good six-vertex model and spoils one file per row, so the text can only come from that
// fault. Number ranges are tested at their edge: vertex 6 of 6 is refused where 5 is the last
// valid one, and a capacity of 20 is refused for 21 indices.
TEST_F(DlodLoad, FailuresAndContractBreaksAreRefusedWithTheirText) {
    const std::string levels = LEVELS;
    const Refused cases[] = {
        {"no vertex file", "-", levels, HISTORY, "unable to open VB"},
        {"vertex count cannot be read", "many\r\n", levels, HISTORY, "error reading VB"},
        {"vertex count 65536", "65536\r\n", levels, HISTORY, "VB contains too many vertices"},
        {"short vertex record", "2\r\n1 2 3 4 5 6\r\n1 2 3\r\n", levels, HISTORY, "error reading VB"},
        {"no level file", "", "-", HISTORY, "unable to open DLOD IB"},
        {"header with one number", "", "3\r\n", HISTORY, "error reading DLOD IB"},
        {"level without STEP", "", "3 21\r\n4\r\n0 1 2\r\n", HISTORY, "error reading DLOD IB"},
        {"STEP without a number", "", "3 21\r\nSTEP x\r\n", HISTORY, "error reading DLOD IB"},
        {"triangle cut short", "", "1 3\r\nSTEP 1\r\n0 1\r\n", HISTORY, "error reading DLOD IB"},
        {"file ends inside a level", "", "2 9\r\nSTEP 2\r\n0 1 2\r\n", HISTORY, "error reading DLOD IB"},
        {"triangle count beyond 32 bits", "", "1 3\r\nSTEP 99999999999\r\n", HISTORY,
         "DLOD IB contains more indices than its header allows"},
        {"history header with one number", "", levels, "3\r\n", "error reading simplification history"},
        {"history step number not 0", "", levels, "3 6\r\nSTEP 1 5 3\r\n", "error reading simplification history"},
        {"history line cut short", "", levels, "3 6\r\nSTEP 0 5\r\n", "error reading simplification history"},
        {"history line of another word", "", levels, "3 6\r\nMERGE 0 5 3\r\n", "error reading simplification history"},
        {"triangle vertex at the vertex count", "", Replace(levels, "0 4 5", "0 4 6"), HISTORY,
         "DLOD IB contains a vertex number outside VB"},
        {"negative triangle vertex", "", Replace(levels, "0 4 5", "0 -4 5"), HISTORY,
         "DLOD IB contains a vertex number outside VB"},
        {"removed vertex outside VB", "", levels, "3 6\r\nSTEP 0 6 3\r\n",
         "simplification history contains a vertex number outside VB"},
        {"kept vertex outside VB", "", levels, "3 6\r\nSTEP 0 5 -1\r\n",
         "simplification history contains a vertex number outside VB"},
        {"more indices than the capacity", "", Replace(levels, "3 21", "3 20"), HISTORY,
         "DLOD IB contains more indices than its header allows"},
        {"negative level count", "", Replace(levels, "3 21", "-3 21"), HISTORY, "DLOD IB contains a negative count"},
        {"negative capacity", "", Replace(levels, "3 21", "3 -21"), HISTORY, "DLOD IB contains a negative count"},
        {"negative triangle count", "", "2 9\r\nSTEP 2\r\n0 1 2\r\n0 2 3\r\nSTEP -1\r\n", HISTORY,
         "DLOD IB contains a negative count"},
        {"no levels", "", "0 0\r\n", HISTORY, "DLOD IB contains no levels"},
        {"two levels of one size", "", "2 12\r\nSTEP 2\r\n0 1 2\r\n0 2 3\r\nSTEP 2\r\n0 1 2\r\n0 2 4\r\n", HISTORY,
         "DLOD IB levels are not ordered from finest to coarsest"},
        {"coarser level first", "", "2 9\r\nSTEP 1\r\n0 1 2\r\nSTEP 2\r\n0 1 2\r\n0 2 4\r\n", HISTORY,
         "DLOD IB levels are not ordered from finest to coarsest"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary string from VertexFile lives until the end of the full expression, so its
        // pointer stays valid throughout the call. A null text removes the file that the previous
        // row left behind.
        Write("vb.txt", c.vb == "-" ? nullptr : c.vb.empty() ? VertexFile(6).c_str() : c.vb.c_str());
        Write("dlod.txt", c.dlod == "-" ? nullptr : c.dlod.c_str());
        Write("ds.txt", c.ds);
        DlodModel model;
        EXPECT_EQ(Load(model), 1);
        ASSERT_NE(DlodModel::lastError(), nullptr);
        EXPECT_STREQ(DlodModel::lastError(), c.text);
        EXPECT_EQ(model.vertexBuffer, 0u);
        EXPECT_EQ(model.indexBuffer, 0u);
        // The loader hands its failure over through lastError alone; printing it is left to the
        // caller.
        EXPECT_EQ(m_console, "");
        model.release();
    }
}

TEST_F(DlodLoad, AFailedHistoryKeepsTheLevelsAndMakesNoBuffers) {
    // The first record is good and the second has step number 7, so the failure comes in the
    // middle of the history, after the level file has been read.
    WriteModel(VertexFile(6), LEVELS, "3 6\r\nSTEP 0 5 3\r\nSTEP 7 3 4\r\n");
    DlodModel model;
    // The entry points are never bound in this program: buffers would fail with their own text.
    EXPECT_EQ(Load(model, 0x88E4 /* static draw */), 1);
    // This text, and not the one about buffer objects, shows that the history is read before any
    // buffer is attempted.
    EXPECT_STREQ(DlodModel::lastError(), "error reading simplification history");
    // A failed load does not empty the model: levels and indices stay until release, which the
    // caller therefore still has to call.
    EXPECT_EQ(model.levels.count, 3);
    EXPECT_EQ(model.indexCount, 21);
    EXPECT_EQ(model.vertexBuffer, 0u);
    model.release();
}

TEST_F(DlodLoad, BuffersWithoutEntryPointsFailAndReleaseLeavesAnEmptyModel) {
    WriteModel(VertexFile(6), LEVELS, HISTORY);
    DlodModel model;
    // All three files are good here, so the load gets as far as making the buffers and fails only
    // there.
    EXPECT_EQ(Load(model, 0x88E4 /* static draw */), 1);
    EXPECT_STREQ(DlodModel::lastError(), "vertex buffer objects are not available");
    ASSERT_EQ(Load(model), 0);  // a second load starts afresh
    // Three and not six: the levels of the failed load were dropped, although release was not
    // called in between.
    EXPECT_EQ(model.levels.count, 3);
    EXPECT_EQ(DlodModel::lastError(), nullptr);
    model.release();
    EXPECT_EQ(model.vertices, nullptr);
    EXPECT_EQ(model.indices, nullptr);
    EXPECT_EQ(model.levels.count, 0);
    EXPECT_EQ(model.levels.firstBlock, nullptr);
    // A second release on the emptied model must be harmless, which the cleared pointers above
    // make possible.
    model.release();
}

// The result lives in one shared buffer, so a caller must use or copy a path before asking for the
// next. A null prefix counts as an empty one, and a path too long for the buffer comes back as an
// empty string.
TEST(DlodMakePath, PrefixThenNameInOneBuffer) {
    const char* a = DlodModel::makePath("t72d_", "vb.txt");
    EXPECT_STREQ(a, "t72d_vb.txt");
    // Compares the pointers, not the characters, which is what proves that the buffer is shared.
    EXPECT_EQ(DlodModel::makePath(nullptr, "ds.txt"), a);  // the same buffer, overwritten
    EXPECT_STREQ(a, "ds.txt");
    EXPECT_STREQ(DlodModel::makePath(std::string(5000, 'a').c_str(), "vb.txt"), "");  // never a shortened name
}

}  // namespace
