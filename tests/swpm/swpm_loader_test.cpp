// Loader without GL (usage 0): vertex file, sequence grammar, records, morph
// targets, failure texts and the rejection of malformed files.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lod/swpm/swpm_mesh.h"
#include "tests/swpm/swpm_test_files.h"

namespace {

using swpmtest::Row;
using swpmtest::Rows;
using swpmtest::VertexFile;

// Load gives 0 on success and 1 on failure, and a failure leaves its reason in errorText. The Row
// values compared below are count, start, collapse source, collapse destination and the
// frame-start flag; a source and destination of -1 mean that the record has no collapse.
class SwpmLoad : public swpmtest::ModelDir {};

// Triangles of indices[first, first + count) with each rotated to start at its
// smallest vertex (winding kept), sorted: the step's triangle set.
std::vector<std::array<int, 3>> TriangleSet(const SwpmMesh& mesh, int first, int count) {
    // The loader may change the order of triangles within a step and the vertex a triangle starts
    // with, so the raw index order can't be compared with the file. Rotation keeps the cyclic
    // order: 5 3 4 becomes 3 4 5, while the mirrored 4 3 5 becomes 3 5 4 and still counts as
    // different. The range must hold whole triangles and lie inside the index array.
    std::vector<std::array<int, 3>> set;
    for (int i = first; i < first + count; i += 3) {
        std::array<int, 3> t = {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]};
        while (t[0] != std::min({t[0], t[1], t[2]})) std::rotate(t.begin(), t.begin() + 1, t.end());
        set.push_back(t);
    }
    std::sort(set.begin(), set.end());
    return set;
}

TEST_F(SwpmLoad, RecordsSlideThroughTheFrameBlock) {
    // S steps of 6, 6 and 3 indices, E steps of 3, 3 and 0, at offset 0.
    WriteModel(VertexFile(8),
               "3 2\n"
               "STEP 2 4 5\n0 1 2\n0 2 3\n"
               "STEP 2 6 7\n3 4 5\n3 5 6\n"
               "STEP 1\n5 6 7\n",
               "3 1\n"
               "STEP 1 1 1\n0 2 5\n"
               "STEP 1\n2 5 6\n"
               "STEP 0\n");
    SwpmMesh mesh;
    ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
    EXPECT_EQ(mesh.errorText.get(), nullptr);
    EXPECT_EQ(mesh.vertexCount, 8);
    // The frame's block holds the S indices followed by the E indices: 6 + 6 + 3 = 15, then 3 + 3
    // + 0 = 6, which makes 21.
    EXPECT_EQ(mesh.indexCount, 21);
    // Usage 0 builds the arrays only.
    EXPECT_EQ(mesh.vertexBuffer, 0u);
    EXPECT_EQ(mesh.morphBuffer, 0u);
    EXPECT_EQ(mesh.indexBuffer, 0u);
    // The first record shows the whole S part, 15 indices at 0. Step k then moves the start past
    // its S indices and adds its E indices to the end: 15 - 6 + 3 = 12 at 6, 12 - 6 + 3 = 9 at 12,
    // and 9 - 3 + 0 = 6 at 15. The last window is thus exactly the E part.
    EXPECT_EQ(Rows(mesh),
              (std::vector<Row>{{15, 0, -1, -1, 1}, {12, 6, 4, 5, 0}, {9, 12, 6, 7, 0}, {6, 15, -1, -1, 0}}));
    for (int k = 0; k < mesh.records.count; ++k) EXPECT_EQ(mesh.records.payloadAt(k).index, k);

    // Reordering keeps every step's triangles and their winding.
    using T = std::vector<std::array<int, 3>>;
    // The S steps start at 0, 6 and 12 and the E steps at 15 and 18. Comparing step by step, not
    // over the whole array, shows that no triangle crosses a step border; if one did, a window
    // would drop or gain the wrong triangle.
    EXPECT_EQ(TriangleSet(mesh, 0, 6), (T{{0, 1, 2}, {0, 2, 3}}));
    EXPECT_EQ(TriangleSet(mesh, 6, 6), (T{{3, 4, 5}, {3, 5, 6}}));
    EXPECT_EQ(TriangleSet(mesh, 12, 3), (T{{5, 6, 7}}));
    EXPECT_EQ(TriangleSet(mesh, 15, 3), (T{{0, 2, 5}}));
    EXPECT_EQ(TriangleSet(mesh, 18, 3), (T{{2, 5, 6}}));
    mesh.destroy();
}

// Different spellings of the same two frames of one triangle step each.
TEST_F(SwpmLoad, FrameStructureVariants) {
    const std::string longComment(600, 'x');  // read as two lines of the frame
    // The first number of a frame header, L, counts the lines of the frame's body, but the
    // triangle lines that belong to a STEP don't use it up. FRAME_END closes a frame early, which
    // is why an L of 5 works with a single step. The overlong comment takes two of its L of 3 and
    // leaves one for the STEP line.
    struct Case {
        const char* name;
        std::string s;
    } cases[] = {
        {"L reached without FRAME_END", "1 1\nSTEP 1\n0 1 2\n1 1\nSTEP 1\n1 2 3\n"},
        {"FRAME_END before L lines", "5 1\nSTEP 1\n0 1 2\nFRAME_END\n5 1\nSTEP 1\n1 2 3\nFRAME_END\n"},
        {"comment lines use up L", "2 1\n# first frame\nSTEP 1\n0 1 2\n2 1\nSTEP 1\n1 2 3\ncomment\n"},
        {"blank body line uses up L", "2 1\n\nSTEP 1\n0 1 2\n1 1\nSTEP 1\n1 2 3\n"},
        {"slashes separate", "1/1\nSTEP/1\n0/1/2\n1 1\nSTEP 1\n1/2/3/\n"},
        {"CR LF line ends", "1 1\r\nSTEP 1\r\n0 1 2\r\n1 1\r\nSTEP 1\r\n1 2 3\r\n"},
        {"overlong line counts twice", "3 1\n" + longComment + "\nSTEP 1\n0 1 2\n1 1\nSTEP 1\n1 2 3\n"},
        {"extra tokens on triangle lines", "1 1 99\nSTEP 1\n0 1 2 77 88\n1 1\nSTEP 1\n1 2 3 x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loader's vertex ring outlives a load and decides which vertex a triangle starts
        // with. Without this reset, the exact index order checked below would depend on the cases
        // that ran before.
        swpmtest::ResetRing();
        WriteModel(VertexFile(4), c.s, "1 0\nSTEP 0\n1 0\nSTEP 0\n");
        SwpmMesh mesh;
        ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
        EXPECT_EQ(Rows(mesh),
                  (std::vector<Row>{{3, 0, -1, -1, 1}, {0, 3, -1, -1, 0}, {3, 3, -1, -1, 1}, {0, 6, -1, -1, 0}}));
        ASSERT_EQ(mesh.indexCount, 6);
        // The second triangle starts at the oldest cached vertex it holds (1).
        EXPECT_EQ(std::vector<int>(mesh.indices, mesh.indices + 6), (std::vector<int>{0, 1, 2, 1, 2, 3}));
        mesh.destroy();
    }
}

TEST_F(SwpmLoad, EmptyFrameGivesOneEmptyWindow) {
    // A frame without steps still gets its frame-start record, with count 0. It takes no room in
    // the index array, so the second frame also starts at 0, and two records in a row carry the
    // frame-start flag.
    WriteModel(VertexFile(3), "0 0\n1 1\nSTEP 1\n0 1 2\n", "0 0\n1 0\nSTEP 0\n");
    SwpmMesh mesh;
    ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
    EXPECT_EQ(Rows(mesh), (std::vector<Row>{{0, 0, -1, -1, 1}, {3, 0, -1, -1, 1}, {0, 3, -1, -1, 0}}));
    mesh.destroy();
}

// A collapse is taken from a STEP line only when exactly two tokens follow the triangle count. One
// token or three are ignored without an error, and a token that isn't a number reads as 0, so "x
// 8" becomes a collapse from 0 to 8.
TEST_F(SwpmLoad, StepLineTokenCountDecidesTheCollapse) {
    struct Case {
        const char* line;
        int from, to;
    } cases[] = {
        {"STEP 2", -1, -1},       {"STEP 2 7", -1, -1}, {"STEP 2 7 8", 7, 8},
        {"STEP 2 7 8 9", -1, -1}, {"STEP/2/7/8", 7, 8}, {"STEP 2 x 8", 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The step has 6 indices, which fits the limit of 10 that a K of 1 gives, and the ten
        // vertices keep 7 and 8 in range. The token count is therefore the one thing that differs
        // between the cases.
        WriteModel(VertexFile(10), std::string("1 1\n") + c.line + "\n0 1 2\n0 2 3\n", "1 0\nSTEP 0\n");
        SwpmMesh mesh;
        ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
        EXPECT_EQ(Rows(mesh), (std::vector<Row>{{6, 0, -1, -1, 1}, {0, 6, c.from, c.to, 0}}));
        mesh.destroy();
    }
}

TEST_F(SwpmLoad, EmptyStepKeepsTheWindowAndMorphTargetsFollowCollapses) {
    WriteModel(VertexFile(8), "3 1\nSTEP 1 3 4\n0 1 2\nSTEP 0 5 6\nSTEP 1\n1 2 3\n",
               "3 1\nSTEP 1 0 0\n0 2 4\nSTEP 0\nSTEP 0\n");
    SwpmMesh mesh;
    ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
    // The middle step has no triangles in either file, so its record repeats the window of 6 at 3
    // and differs only in its collapse. It still needs a record of its own, because collapseRecord
    // below refers to records by index.
    EXPECT_EQ(Rows(mesh), (std::vector<Row>{{6, 0, -1, -1, 1}, {6, 3, 3, 4, 0}, {6, 3, 5, 6, 0}, {3, 6, -1, -1, 0}}));

    // Vertex i sits at (i, 2i, -i) with normal (0, 0, 1 + i).
    const MorphTarget& m3 = mesh.morphTargets[3];
    // The delta is destination minus source. For the collapse from 3 to 4, that is (4, 8, -4) -
    // (3, 6, -3) = (1, 2, -1), and the normal gives 5 - 4 = 1 in z. collapseRecord is the index of
    // the record that the step produced: 1 here and 2 for vertex 5.
    EXPECT_EQ(std::vector<float>(m3.positionDelta, m3.positionDelta + 3), (std::vector<float>{1, 2, -1}));
    EXPECT_EQ(std::vector<float>(m3.normalDelta, m3.normalDelta + 3), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(m3.collapseRecord, 1.0f);
    const MorphTarget& m5 = mesh.morphTargets[5];
    EXPECT_EQ(m5.positionDelta[0], 1.0f);
    EXPECT_EQ(m5.collapseRecord, 2.0f);
    // Collapses written in the E file are not used; non-sources stay all zero.
    const MorphTarget zero = {};
    // Vertex 0 is in this list because the E file's first step names it as a collapse source.
    // Vertices 4 and 6 are destinations, which get no morph target of their own.
    for (int v : {0, 1, 2, 4, 6, 7}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(std::memcmp(&mesh.morphTargets[v], &zero, sizeof zero), 0);
    }
    mesh.destroy();
}

TEST_F(SwpmLoad, LaterCollapseOverwritesAndTrashHasNone) {
    // A TRASH line carries its one triangle on the line itself, so it counts as a step of 3
    // indices and needs a partner step in the E file. Its numbers are vertex indices and must not
    // be taken for a collapse.
    WriteModel(VertexFile(8), "3 1\nSTEP 0 3 4\nSTEP 0 3 6\nTRASH 0 1 2\n", "3 0\nSTEP 0\nSTEP 0\nSTEP 0\n");
    SwpmMesh mesh;
    ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
    EXPECT_EQ(Rows(mesh), (std::vector<Row>{{3, 0, -1, -1, 1}, {3, 0, 3, 4, 0}, {3, 0, 3, 6, 0}, {0, 3, -1, -1, 0}}));
    // Vertex 3 collapses to 4 and later to 6, and the later one stays: x is 6 - 3 = 3, y is 12 - 6
    // = 6, and the record is 2. The deltas are replaced, not summed, or x would be 1 + 3 = 4.
    EXPECT_EQ(mesh.morphTargets[3].positionDelta[0], 3.0f);
    EXPECT_EQ(mesh.morphTargets[3].positionDelta[1], 6.0f);
    EXPECT_EQ(mesh.morphTargets[3].collapseRecord, 2.0f);
    const MorphTarget zero = {};
    for (int v : {0, 1, 2}) EXPECT_EQ(std::memcmp(&mesh.morphTargets[v], &zero, sizeof zero), 0) << v;
    mesh.destroy();
}

TEST_F(SwpmLoad, VertexFileCountLimitAndBounds) {
    // 65535 vertices load, and the highest one may be indexed.
    WriteModel(VertexFile(65535), "1 1\nSTEP 1\n65534 0 1\n", "1 0\nSTEP 0\n");
    SwpmMesh mesh;
    ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
    // Indices are stored in 16 bits. With 65535 vertices the highest index is 65534, so it is
    // stored without wrapping.
    EXPECT_EQ(mesh.vertexCount, 65535);
    EXPECT_EQ(mesh.indices[0], 65534);
    EXPECT_EQ(mesh.boundsMin[0], 0.0f);
    EXPECT_EQ(mesh.boundsMax[0], 65534.0f);
    // z is minus the vertex number, so the last vertex gives the minimum here, while it gives the
    // maximum in x.
    EXPECT_EQ(mesh.boundsMin[2], -65534.0f);
    EXPECT_EQ(mesh.boundsMax[2], 0.0f);
    EXPECT_EQ(mesh.vertices[65534].normal[2], 65535.0f);
    mesh.destroy();

    // The S and E files of the first model stay in place. The vertex count is refused before they
    // matter.
    Write("vb.txt", VertexFile(65536));
    SwpmMesh tooMany;
    EXPECT_EQ(Load(tooMany), 1);
    EXPECT_STREQ(tooMany.errorText.text, "VB contains too many vertices");
}

TEST_F(SwpmLoad, VertexFileFreeLayoutAndEmptyBounds) {
    // Numbers are read as a stream in which line breaks mean no more than spaces. The six numbers
    // of the first vertex spread over two lines: position (1.5, -2, 30), normal (0, 0, 1). The
    // second vertex is at (-4, 5, 6), so each bound mixes values from both.
    WriteModel("2 1.5 -2 3e1\n0 0 1 -4\n5 6 0 1 0\n", "0 0\n", "0 0\n");
    SwpmMesh mesh;
    ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
    EXPECT_EQ(std::vector<float>(mesh.boundsMin, mesh.boundsMin + 3), (std::vector<float>{-4, -2, 6}));
    EXPECT_EQ(std::vector<float>(mesh.boundsMax, mesh.boundsMax + 3), (std::vector<float>{1.5f, 5, 30}));
    mesh.destroy();

    WriteModel("0\n", "0 0\n", "0 0\n");
    SwpmMesh empty;
    ASSERT_EQ(Load(empty), 0) << empty.errorText.text;
    // With no vertices the bounds keep their starting values, the largest float as minimum and its
    // negative as maximum. The box is inside out, so code that takes its centre or size must check
    // vertexCount first.
    EXPECT_EQ(empty.boundsMin[1], 3.4028235e38f);
    EXPECT_EQ(empty.boundsMax[1], -3.4028235e38f);
    EXPECT_EQ(Rows(empty), (std::vector<Row>{{0, 0, -1, -1, 1}}));
}

TEST_F(SwpmLoad, VertexFileFailures) {
    struct Case {
        const char* vb;  // null: no vertex file
        const char* text;
    } cases[] = {
        {nullptr, "unable to open VB"},
        {"", "error reading VB"},
        {"many\n", "error reading VB"},
        {"2\n1 2 3 4 5 6\n", "error reading VB"},
        {"1\n1 2 3 4 5\n", "error reading VB"},
        {"1\n1 2 3 4 5 x\n", "error reading VB"},
        {"65536\n", "VB contains too many vertices"},
        {"-3\n", "VB contains a negative vertex count"},
    };
    // The cases with a bare count of 65536 or -3 have no vertex rows, yet they report the count
    // and not a read error. This pins the order: the count is checked before any row is read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vb ? c.vb : "(missing)");
        // The directory is shared by the cases, so the file of the previous case must go, or the
        // case without a vertex file would find it. The S and E files are valid, which leaves the
        // vertex file as the one possible cause of failure.
        std::remove((m_prefix + "vb.txt").c_str());
        if (c.vb) Write("vb.txt", c.vb);
        Write("s.txt", "0 0\n");
        Write("e.txt", "0 0\n");
        SwpmMesh mesh;
        EXPECT_EQ(Load(mesh), 1);
        EXPECT_STREQ(mesh.errorText.text, c.text);
        EXPECT_EQ(mesh.records.count, 0);
    }
    // A prefix too long for a path is never opened under a shortened name.
    SwpmMesh longPrefix;
    EXPECT_EQ(longPrefix.load((m_dir + "/" + std::string(5000, 'a')).c_str(), 0), 1);
    EXPECT_STREQ(longPrefix.errorText.text, "unable to open VB");
}

// Opens like the program and notes every path asked for.
FILE* RecordingOpen(const char* path, void* context) {
    // The context is the pointer given to SwpmLoadFrom, here the list of paths. The path is copied
    // into a string before the file is opened, so a failed open is noted too.
    static_cast<std::vector<std::string>*>(context)->push_back(path);
    return fopen(path, "r");
}

TEST_F(SwpmLoad, MissingSequenceFileNamesItAndStops) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Moving into the model's directory lets the test use the bare prefix "t72_", so the expected
    // messages can be written out in full. The working directory belongs to the whole process and
    // is put back at the end.
    ASSERT_EQ(chdir(m_dir.c_str()), 0);

    Write("vb.txt", VertexFile(3));
    Write("e.txt", "0 0\n");
    std::vector<std::string> opened;
    SwpmMesh mesh;
    EXPECT_EQ(SwpmLoadFrom(mesh, "t72_", 0, RecordingOpen, &opened), 1);
    EXPECT_STREQ(mesh.errorText.text, "failed to open \"t72_s.txt\" for reading");
    // The E file exists at this point, but its path isn't in the list: the loader stops at the
    // first sequence file it can't open.
    EXPECT_EQ(opened, (std::vector<std::string>{"t72_vb.txt", "t72_s.txt"}));

    Write("s.txt", "0 0\n");
    std::remove((m_prefix + "e.txt").c_str());
    SwpmMesh noE;
    EXPECT_EQ(noE.load("t72_", 0), 1);
    EXPECT_STREQ(noE.errorText.text, "failed to open \"t72_e.txt\" for reading");

    ASSERT_EQ(chdir(cwd), 0);
}

// A window moves by taking S step k off the front and adding E step k at the back, so both files
// need the same number of frames and, within a frame, the same number of steps. A TRASH line
// counts as a step in this comparison.
TEST_F(SwpmLoad, SequencesThatDoNotPair) {
    struct Case {
        const char* name;
        const char* s;
        const char* e;
    } cases[] = {
        {"more frames in S", "0 0\n0 0\n", "0 0\n"},
        {"more frames in E", "0 0\n", "0 0\n0 0\n"},
        {"step counts differ", "2 1\nSTEP 0\nSTEP 0\n", "1 1\nSTEP 0\n"},
        {"TRASH against nothing", "1 1\nTRASH 0 1 2\n", "0 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteModel(VertexFile(3), c.s, c.e);
        SwpmMesh mesh;
        EXPECT_EQ(Load(mesh), 1);
        EXPECT_STREQ(mesh.errorText.text, "sequences do not match");
        mesh.destroy();
    }
}

TEST_F(SwpmLoad, StepAndFrameLimitsAreInclusive) {
    // 170 triangles in one step, and a frame filled to exactly 10 x K indices.
    std::string step170 = "1 51\nSTEP 170\n";
    for (int t = 0; t < 170; ++t) step170 += "0 1 2\n";
    // K is 3, which allows 30 indices: 4 + 6 triangles of three indices. The limit applies to the
    // sum over the frame's steps. In the other text, K is 51, so its 170 triangles reach the step
    // limit and the frame limit of 510 at once.
    std::string tenK = "2 3\nSTEP 4\n";
    for (int t = 0; t < 4; ++t) tenK += "0 1 2\n";
    tenK += "STEP 6\n";
    for (int t = 0; t < 6; ++t) tenK += "1 2 0\n";
    for (const std::string& s : {step170, tenK}) {
        WriteModel(VertexFile(3), s, s);
        SwpmMesh mesh;
        ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
        // The same text serves as S and as E file, so the array holds it twice: 1020 or 60
        // indices.
        EXPECT_EQ(mesh.indexCount, 2 * (s == step170 ? 510 : 30));
        mesh.destroy();
    }
}

// Malformed files are refused before anything could index outside the arrays.
TEST_F(SwpmLoad, MalformedSequencesAreRejected) {
    // A valid partner for either file with four vertices, so the error comes from the text under
    // test.
    const std::string okE = "1 1\nSTEP 1\n0 1 2\n";
    struct Case {
        const char* name;
        std::string s, e;
        std::string text;  // "%S" / "%E" stand for the S and E paths
    } cases[] = {
        {"index at the vertex count", "1 1\nSTEP 1\n0 1 4\n", okE, "vertex index out of range in %S at line 3"},
        {"negative index", "1 1\nSTEP 1\n0 -1 2\n", okE, "vertex index out of range in %S at line 3"},
        {"index beyond 16 bits", "1 1\nSTEP 1\n0 65537 2\n", okE, "vertex index out of range in %S at line 3"},
        {"index out of range in E", okE, "1 1\nSTEP 1\n0 1 9\n", "vertex index out of range in %E at line 3"},
        {"trash index out of range", "1 1\nTRASH 0 1 4\n", okE, "vertex index out of range in %S at line 2"},
        {"collapse source out of range", "1 1\nSTEP 1 4 0\n0 1 2\n", okE, "collapse vertex out of range in %S"},
        {"collapse destination out of range", "1 1\nSTEP 1 0 4\n0 1 2\n", okE, "collapse vertex out of range in %S"},
        {"negative collapse source", "1 1\nSTEP 1 -5 0\n0 1 2\n", okE, "collapse vertex out of range in %S"},
        {"negative L", "-1 1\nSTEP 1\n0 1 2\n", okE, "negative count in %S at line 1"},
        {"negative K", "1 -1\nSTEP 1\n0 1 2\n", okE, "negative count in %S at line 1"},
        {"negative T", "1 1\nSTEP -2\n", okE, "negative count in %S at line 2"},
        {"step of 171 triangles", "1 60\nSTEP 171\n", okE, "step holds more than 170 triangles in %S at line 2"},
        {"frame over 10 x K", "1 1\nSTEP 4\n0 1 2\n0 1 3\n0 2 3\n1 2 3\n", okE,
         "frame holds more indices than its header allows in %S at line 6"},
        {"frame of K = 0 with a triangle", "1 0\nSTEP 1\n0 1 2\n", okE,
         "frame holds more indices than its header allows in %S at line 3"},
        {"ends inside a step", "1 1\nSTEP 2\n0 1 2\n", okE, "%S ends inside a step"},
        {"header with one number", "1\nSTEP 1\n0 1 2\n", okE, "frame header without two numbers in %S at line 1"},
        {"blank line where a header is due", okE + "\n", okE, "frame header without two numbers in %S at line 4"},
        {"step line without T", "1 1\nSTEP\n", okE, "step line without a triangle count in %S at line 2"},
        {"short trash line", "1 1\nTRASH 0 1\n", okE, "trash line without three vertex indices in %S at line 2"},
        {"short triangle line", "1 1\nSTEP 1\n0 1\n", okE,
         "triangle line without three vertex indices in %S at line 3"},
        {"blank triangle line", "1 1\nSTEP 1\n\n", okE, "triangle line without three vertex indices in %S at line 3"},
        {"line numbers count physical lines", "3 1\n" + std::string(700, '#') + "\nSTEP 1\n0 1 5\n", okE,
         "vertex index out of range in %S at line 4"},
    };
    const std::string sPath = "\"" + m_prefix + "s.txt\"", ePath = "\"" + m_prefix + "e.txt\"";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteModel(VertexFile(4), c.s, c.e);
        std::string expected = c.text;
        // The temporary path is known only at run time, so it's put in here, quotation marks
        // included, as the messages print it. The 2 is the length of the key.
        for (auto [key, value] : {std::pair<std::string, std::string>{"%S", sPath}, {"%E", ePath}}) {
            auto at = expected.find(key);
            if (at != std::string::npos) expected.replace(at, 2, value);
        }
        SwpmMesh mesh;
        EXPECT_EQ(Load(mesh), 1);
        EXPECT_EQ(std::string(mesh.errorText.text), expected);
        mesh.destroy();
    }
}

TEST_F(SwpmLoad, RingIsNeverResetBetweenFilesOrLoads) {
    // Enough distinct vertices that a reset ring would look different afterwards.
    std::string s = "1 10\nSTEP 6\n", e = "1 10\nSTEP 6\n";
    // Each file gives 6 triangles with 18 different vertices, and the two files share none, so
    // together they push 36 distinct vertices through the ring.
    for (int t = 0; t < 6; ++t)
        s += std::to_string(t) + " " + std::to_string(t + 10) + " " + std::to_string(t + 20) + "\n";
    for (int t = 0; t < 6; ++t)
        e += std::to_string(t + 30) + " " + std::to_string(t + 40) + " " + std::to_string(t + 50) + "\n";
    WriteModel(VertexFile(60), s, e);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // This must be a copy, taken before the load, because the load changes the shared ring.
        // The second pass starts from whatever the first one left, so a reset at the start of a
        // load would show up there.
        SwpmVertexCache expected = SwpmLoaderCache();
        SwpmMesh mesh;
        ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
        // The ring after the load is the ring before it fed with every emitted
        // triangle, S part then E part.
        for (int i = 0; i < mesh.indexCount; i += 3) {
            // The triangles are fed as they stand in the finished array, not as the files list
            // them, because the ring depends on the order in which the loader emitted them. The
            // 16-bit indices are widened to the type the ring takes.
            int32_t t[3] = {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]};
            SwpmCacheFeed(expected, t);
        }
        const SwpmVertexCache& actual = SwpmLoaderCache();
        EXPECT_EQ(actual.position, expected.position);
        EXPECT_EQ(std::vector<int>(actual.ring, actual.ring + SWPM_CACHE_SIZE),
                  std::vector<int>(expected.ring, expected.ring + SWPM_CACHE_SIZE));
        mesh.destroy();
    }
}

TEST_F(SwpmLoad, RecordForLodClampsOnTheBitPattern) {
    // Eleven records: one frame of ten empty steps.
    std::string s = "10 0\n", e = "10 0\n";
    for (int k = 0; k < 10; ++k) {
        s += "STEP 0\n";
        e += "STEP 0\n";
    }
    WriteModel(VertexFile(1), s, e);
    SwpmMesh mesh;
    // Before a load there is no record to point at, so callers must be ready for null.
    EXPECT_EQ(mesh.recordForLod(1.0f), nullptr);  // nothing loaded yet
    ASSERT_EQ(Load(mesh), 0) << mesh.errorText.text;
    ASSERT_EQ(mesh.records.count, 11);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Inside the range, the index is 10 x (1 - lod) with the fraction cut off: 0.99 gives 0.1 and
    // so 0, and 0.01 gives 9.9 and so 9. Outside it, the sign bit decides. Values with the bit
    // set, among them -0 and a negative NaN, count as 0 and give the last record; positive values
    // above 1, infinity and NaN count as 1 and give the first. An ordinary comparison with NaN is
    // false and couldn't tell its two signs apart.
    struct Case {
        float lod;
        int index;
    } cases[] = {
        {1.0f, 0},  {0.0f, 10}, {0.5f, 5},   {0.3f, 7},  // 10 x 0.7f rounds to 7 in single precision
        {0.99f, 0}, {0.01f, 9}, {-0.0f, 10}, {-0.5f, 10}, {-nan, 10}, {1.5f, 0}, {inf, 0}, {nan, 0}, {-inf, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lod);
        const WindowRecord* r = mesh.recordForLod(c.lod);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->index, c.index);
        // The result points at the record stored in the list, not at a copy, so it must not be
        // used after destroy.
        EXPECT_EQ(r, &mesh.records.payloadAt(c.index));
    }
    mesh.destroy();
}

TEST_F(SwpmLoad, BuffersWithoutEntryPointsFail) {
    // This binary never binds the buffer extension, so its entry points are null.
    WriteModel(VertexFile(3), "1 1\nSTEP 1\n0 1 2\n", "1 0\nSTEP 0\n");
    SwpmMesh mesh;
    // A usage other than 0 asks for buffer objects, and without them the whole load fails instead
    // of falling back to the plain arrays.
    EXPECT_EQ(mesh.load(m_prefix.c_str(), 0x88E4 /* static draw */), 1);
    EXPECT_STREQ(mesh.errorText.text, "vertex buffer objects are not available");
    EXPECT_EQ(mesh.vertexBuffer, 0u);
    mesh.destroy();
}

TEST_F(SwpmLoad, DestroyLeavesAnUnloadedModel) {
    WriteModel(VertexFile(3), "1 1\nSTEP 1\n0 1 2\n", "1 0\nSTEP 0\n");
    SwpmMesh mesh;
    ASSERT_EQ(Load(mesh), 0);
    mesh.destroy();
    // The cleared pointers and the empty list are what let the second destroy below find nothing
    // to release.
    EXPECT_EQ(mesh.vertices, nullptr);
    EXPECT_EQ(mesh.morphTargets, nullptr);
    EXPECT_EQ(mesh.indices, nullptr);
    EXPECT_EQ(mesh.records.count, 0);
    EXPECT_EQ(mesh.records.firstBlock, nullptr);
    mesh.destroy();
    // And it can be loaded again.
    ASSERT_EQ(Load(mesh), 0);
    // One record for the start of the frame and one for its single step; records left over from
    // the first load would make it more.
    EXPECT_EQ(mesh.records.count, 2);
    mesh.destroy();
}

}  // namespace
