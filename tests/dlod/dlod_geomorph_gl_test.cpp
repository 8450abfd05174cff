// Geomorphing and the two passes on real GL. For the default model, a level drawn by the
// morph pass at f = 1 is the level itself and at f = 0 the next coarser level; the passes
// count two draws per tank with geomorphing on (one of them empty), one with it off, and
// triangle indices also in wireframe. A tank whose λ moves by one index step across a
// level boundary, drawn by the real passes, changes (almost) no pixel.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "core/math.h"
#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "lod/dlod/dlod_lod.h"
#include "lod/dlod/dlod_model.h"
#include "profile/profile.h"
#include "scene/line_indices.h"
#include "tests/dlod/dlod_test_files.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int IMAGE_SIZE = 256;

// GL set-up shared by the tests: entry points, the five programs and the frame's state.
class DlodGl : public dlodtest::ModelDir {
protected:
    void SetUp() override {
        dlodtest::ModelDir::SetUp();
        LOD_REQUIRE_GL(m_ctx, IMAGE_SIZE, IMAGE_SIZE);
        ASSERT_EQ(LoadMultitextureEntryPoints(), 0);
        ASSERT_EQ(LoadVertexProgramEntryPoints(), 0);
        ASSERT_EQ(LoadVertexBufferEntryPoints(), 0);
        for (int i = 0; i < VP_COUNT; ++i) {
            m_programs[i] = CreateVertexProgram(VertexProgramText(i), VertexProgramLength(i));
            ASSERT_NE(m_programs[i], 0u) << i;
        }
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glClearColor(1, 1, 1, 1);
    }
    void TearDown() override {
        m_tanks.release();
        dlodtest::ModelDir::TearDown();
    }

    // One pass over the given tanks (λ each) at the origin; returns the image.
    std::vector<uint8_t> Draw(DlodModel& model, std::initializer_list<float> lods, bool geomorphing, bool wireframe,
                              TankPassCounters& counters, uint32_t wireBuffer = 0) {
        m_tanks.reset();
        for (float lod : lods) {
            TankInstance t = TankTemplate();
            t.lod = lod;
            m_tanks.cursor = m_tanks.tail;
            m_tanks.insertAfterCursor(t);
        }
        TankPassInput in{};
        in.viewProjection = ModelToClip(model);
        in.tankBase = identityMat4();
        in.programs = m_programs;
        in.lightOffset = 0;
        in.wireIndexBuffer = wireBuffer;
        in.wireframe = wireframe;
        in.geomorphing = geomorphing;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DlodLodPasses(model, m_tanks, in, counters);
        return m_ctx.ReadBackBuffer();
    }

    // The model's bounding box, turned to show its top and side, fitted into the view volume.
    static Mat4 ModelToClip(const DlodModel& model) {
        float extent = 0;
        Mat4 centre = identityMat4();
        for (int a = 0; a < 3; ++a) {
            extent = std::fmax(extent, model.boundsMax[a] - model.boundsMin[a]);
            centre.m[12 + a] = -(model.boundsMin[a] + model.boundsMax[a]) / 2;
        }
        Mat3 turn;
        multiply(rotationX(-1.0f), rotationZ(0.6f), turn);
        Mat4 fit = identityMat4();
        fit.m[0] = fit.m[5] = 1.6f / extent;
        fit.m[10] = -1.6f / extent;  // the eye looks along -z: nearer points get smaller depth
        Mat4 a, b;
        multiply(toMat4(turn), centre, a);
        multiply(fit, a, b);
        return b;
    }

    // A model of three levels of 12, 6 and 3 indices, with its buffers.
    void LoadThreeLevels(DlodModel& model) {
        Write("vb.txt", dlodtest::VertexFile(6).c_str());
        Write("dlod.txt",
              "3 21\r\nSTEP 4\r\n0 1 2\r\n0 2 3\r\n0 3 4\r\n0 4 5\r\nSTEP 2\r\n0 1 2\r\n0 2 4\r\nSTEP 1\r\n0 1 2\r\n");
        Write("ds.txt", "3 6\r\nSTEP 0 5 3\r\nSTEP 0 3 4\r\nSTEP 0 4 2\r\n");
        ASSERT_EQ(Load(model, GL_STATIC_DRAW_ARB), 0) << DlodModel::lastError();
    }

    static int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t p = 0; p + 3 < a.size(); p += 4) n += a[p] != b[p] || a[p + 1] != b[p + 1] || a[p + 2] != b[p + 2];
        return n;
    }
    static int CoveredPixels(const std::vector<uint8_t>& a) {
        int n = 0;
        for (size_t p = 0; p + 3 < a.size(); p += 4) n += (a[p] != 255 || a[p + 1] != 255 || a[p + 2] != 255);
        return n;
    }

    lodtest::GlTestContext m_ctx;
    GLuint m_programs[VP_COUNT] = {};
    TankList m_tanks;
};

// A model that holds some of another's levels (ordinals kept) and draws from its buffers.
struct LevelView {
    DlodModel model;
    LevelView(DlodModel& full, std::initializer_list<int> ordinals) {
        for (int ordinal : ordinals) {
            model.levels.cursor = model.levels.tail;
            model.levels.insertAfterCursor(full.levels.payloadAt(ordinal));
        }
        model.finestIndexCount = model.levels.head.node->payload.indexCount;
        model.coarsestIndexCount = model.levels.tail.node->payload.indexCount;
        model.vertexBuffer = full.vertexBuffer;
        model.indexBuffer = full.indexBuffer;
        for (int a = 0; a < 3; ++a) {
            model.boundsMin[a] = full.boundsMin[a];
            model.boundsMax[a] = full.boundsMax[a];
        }
    }
    ~LevelView() {
        model.vertexBuffer = 0;  // the full model's buffers
        model.indexBuffer = 0;
    }
};

TEST_F(DlodGl, MorphEndsMatchTheLevelAndTheNextCoarserOne) {
    DlodModel full;
    ASSERT_EQ(full.load(LOD_MODEL_DIR "/t72d_", GL_STATIC_DRAW_ARB), 0) << DlodModel::lastError();
    const int levels = full.levels.count;
    ASSERT_GE(levels, 2);

    // Every level drawn alone: a one-level model, geomorphing off.
    std::vector<std::vector<uint8_t>> alone;
    for (int l = 0; l < levels; ++l) {
        LevelView view(full, {l});
        TankPassCounters counters{0, 0.0};
        alone.push_back(Draw(view.model, {1.0f}, false, false, counters));
        EXPECT_EQ(counters.indexAccumulator, full.levels.payloadAt(l).indexCount);
    }
    int pair = 0, bestDiff = -1;
    for (int l = 0; l + 1 < levels; ++l) {
        const int diff = DifferingPixels(alone[l], alone[l + 1]);
        if (diff > bestDiff) {
            bestDiff = diff;
            pair = l;
        }
    }
    const int covered = CoveredPixels(alone[pair]);
    ASSERT_GT(covered, IMAGE_SIZE * IMAGE_SIZE / 20) << "the model should fill part of the view";
    // The two levels must look different, or the comparisons below show nothing.
    ASSERT_GT(bestDiff, covered / 50) << "levels " << pair << " and " << pair + 1;

    // With only the pair, λ 1 gives f = 1 and λ 0 gives f = 0 on the finer level. The pair
    // that differs most is the one the test is about; the others are checked as well.
    for (int l = 0; l + 1 < levels; ++l) {
        SCOPED_TRACE(testing::Message() << "levels " << l << " and " << l + 1);
        LevelView view(full, {l, l + 1});
        TankPassCounters counters{0, 0.0};
        const int atOne = DifferingPixels(Draw(view.model, {1.0f}, true, false, counters), alone[l]);
        const int atZero = DifferingPixels(Draw(view.model, {0.0f}, true, false, counters), alone[l + 1]);
        EXPECT_EQ(counters.drawCounter, 4);
        EXPECT_EQ(counters.indexAccumulator, 2.0 * full.levels.payloadAt(l).indexCount);
        std::printf(
            "levels %d and %d%s: differ in %d of %d covered pixels; the morph pass at f = 1 differs from "
            "level %d in %d pixels, at f = 0 from level %d in %d\n",
            l, l + 1, l == pair ? " (differ most)" : "", DifferingPixels(alone[l], alone[l + 1]),
            CoveredPixels(alone[l]), l, atOne, l + 1, atZero);
        // Weight 0 moves nothing: the very same image.
        EXPECT_EQ(atOne, 0);
        // Weight 1 puts a vertex at a + (b - a), which may miss b by a rounding step, so an
        // edge pixel may flip now and then; the aim is none.
        EXPECT_LE(atZero, CoveredPixels(alone[l + 1]) / 1000);
    }
    full.release();
}

TEST_F(DlodGl, PassesCountDrawsAndTriangleIndices) {
    DlodModel model;
    ASSERT_NO_FATAL_FAILURE(LoadThreeLevels(model));
    ASSERT_NE(model.vertexBuffer, 0u);
    ASSERT_LT(model.vertexBuffer, model.indexBuffer);  // made in this order

    std::vector<uint16_t> lines(2 * static_cast<size_t>(model.indexCount));
    BuildLineIndices(model.indices, model.indexCount, lines.data());
    GLuint wire = 0;
    gpu::glGenBuffersARB(1, &wire);
    gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, wire);
    gpu::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(2 * lines.size()), lines.data(),
                         GL_STATIC_DRAW_ARB);

    // λ 1, 0.5 and 0: targets 12, 7 and 3; morphing draws levels 0, 0, 1, holding 0, 1, 1.
    struct Case {
        bool geomorphing, wireframe;
        int draws;
        double indices;
    } cases[] = {{true, false, 6, 30}, {false, false, 3, 24}, {true, true, 6, 30}, {false, true, 3, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "geomorphing " << c.geomorphing << ", wireframe " << c.wireframe);
        TankPassCounters counters{5, 100.0};  // the passes add to what is there
        Draw(model, {1.0f, 0.5f, 0.0f}, c.geomorphing, c.wireframe, counters, wire);
        EXPECT_EQ(counters.drawCounter, 5 + c.draws);
        EXPECT_EQ(counters.indexAccumulator, 100.0 + c.indices);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GLint bound = 0;
        gpu::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), m_programs[VP_PLAIN]);
    }
    gpu::glDeleteBuffersARB(1, &wire);
    model.release();
    model.release();
    EXPECT_EQ(model.vertexBuffer, 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DlodGl, MorphSetUpClocksTheTankMatrixAlsoForTanksLeftOut) {
    // The model of the counting test, with tanks placed far outside the view: the
    // cull test leaves every one out, so only the matrix product and the test itself run.
    DlodModel model;
    ASSERT_NO_FATAL_FAILURE(LoadThreeLevels(model));
    m_tanks.reset();
    for (int i = 0; i < 200; ++i) {
        TankInstance t = TankTemplate();
        t.x = 1000.0f + static_cast<float>(i);
        t.lod = 1.0f;
        m_tanks.cursor = m_tanks.tail;
        m_tanks.insertAfterCursor(t);
    }
    TankPassInput in{};
    in.viewProjection = identityMat4();
    in.tankBase = identityMat4();
    in.programs = m_programs;
    in.geomorphing = true;
    in.cullOffscreen = true;
    const int64_t setupMorph = g_profSetupMorph.accumulated;
    const int64_t renderMorph = g_profRenderMorph.accumulated;
    const int64_t setupBase = g_profSetupBase.accumulated;
    TankPassCounters counters{0, 0.0};
    DlodLodPasses(model, m_tanks, in, counters);
    EXPECT_EQ(counters.drawCounter, 0);
    // Nothing was drawn or sent, but each tank's matrix was built inside the morph set-up.
    EXPECT_EQ(g_profRenderMorph.accumulated, renderMorph);
    EXPECT_EQ(g_profSetupBase.accumulated, setupBase);  // the base pass builds it before its clock
    EXPECT_GT(g_profSetupMorph.accumulated, setupMorph);
}

// The λ whose target index count (chooseLevel) is `target`: half-way between two steps.
float LodForTarget(const DlodModel& model, int target) {
    const double span = model.finestIndexCount - model.coarsestIndexCount;
    return static_cast<float>((target - model.coarsestIndexCount + 0.4) / span);
}

// Pixels whose colour moves by more than `step` of 255 in a channel.
int PixelsMovedBeyond(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int step) {
    int n = 0;
    for (size_t p = 0; p + 3 < a.size(); p += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[p + c]) - int(b[p + c])));
        n += d > step;
    }
    return n;
}

TEST_F(DlodGl, OneIndexStepAcrossEachLevelBoundaryMovesAlmostNothing) {
    DlodModel model;
    ASSERT_EQ(model.load(LOD_MODEL_DIR "/t72d_", GL_STATIC_DRAW_ARB), 0) << DlodModel::lastError();
    ASSERT_GE(model.levels.count, 3) << "no inner level boundary to cross";
    // Where the morph pass hands over from level i - 1 (fully morphed) to level i
    // (unmorphed): target = count of level i gives level i at f = 1, one index more gives
    // level i - 1 at f = 1 / (its count - level i's).
    int visibleSwitches = 0;  // boundaries whose two levels drawn unmorphed differ visibly
    for (int i = 1; i + 1 < model.levels.count; ++i) {
        const int count = model.levels.payloadAt(i).indexCount;
        const int finer = model.levels.payloadAt(i - 1).indexCount;
        SCOPED_TRACE(testing::Message() << "boundary at level " << i << " (" << count << " indices)");
        float f = -1;
        ASSERT_EQ(model.chooseLevel(LodForTarget(model, count), &f), &model.levels.payloadAt(i));
        EXPECT_EQ(f, 1.0f);
        ASSERT_EQ(model.chooseLevel(LodForTarget(model, count + 1), &f), &model.levels.payloadAt(i - 1));
        EXPECT_LT(f, 0.01f);

        TankPassCounters counters{0, 0.0};
        const std::vector<uint8_t> below = Draw(model, {LodForTarget(model, count)}, true, false, counters);
        const std::vector<uint8_t> above = Draw(model, {LodForTarget(model, count + 1)}, true, false, counters);
        const std::vector<uint8_t> finerLevel = Draw(model, {LodForTarget(model, finer)}, true, false, counters);
        const int covered = CoveredPixels(below);
        ASSERT_GT(covered, IMAGE_SIZE * IMAGE_SIZE / 20);
        // What the morph hides: the two levels drawn unmorphed differ visibly.
        const int pop = PixelsMovedBeyond(finerLevel, below, 8);
        const int step = PixelsMovedBeyond(above, below, 8);
        std::printf(
            "level %d: one index step changes %d pixels (%d beyond 8 of 255); the levels unmorphed differ "
            "in %d of %d covered\n",
            i, DifferingPixels(above, below), step, pop, covered);
        visibleSwitches += pop > covered / 100;
        // The step moves every vertex by a small fraction of its way (1 / (finer - count)):
        // an edge pixel flips here and there. A morph that missed the coarser level would
        // show a good part of the switch here.
        EXPECT_LE(step, pop / 20 + 2);
    }
    // Levels close to each other may look alike from here; at least one switch must show, or
    // the comparison would show nothing.
    EXPECT_GT(visibleSwitches, 0) << "no two neighbouring levels look different: the test shows nothing";
    model.release();
}

}  // namespace
