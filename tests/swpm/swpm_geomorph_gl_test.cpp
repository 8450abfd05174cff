// Geomorphing on real GL: the two passes of a transition show the finer window at
// morph = 1 and the coarser window's surface at morph = 0.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "core/math.h"
#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "lod/swpm/swpm_lod.h"
#include "lod/swpm/swpm_mesh.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int IMAGE_SIZE = 256;

class SwpmGeomorph : public ::testing::Test {
protected:
    void SetUp() override {
        LOD_REQUIRE_GL(m_ctx, IMAGE_SIZE, IMAGE_SIZE);
        ASSERT_EQ(LoadMultitextureEntryPoints(), 0);
        ASSERT_EQ(LoadVertexProgramEntryPoints(), 0);
        ASSERT_EQ(LoadVertexBufferEntryPoints(), 0);
        for (int i = 0; i < VP_COUNT; ++i) {
            m_programs[i] = CreateVertexProgram(VertexProgramText(i), VertexProgramLength(i));
            ASSERT_NE(m_programs[i], 0u) << i;
        }
        ASSERT_EQ(m_mesh.load(LOD_MODEL_DIR "/t72_", GL_STATIC_DRAW_ARB), 0) << m_mesh.errorText.text;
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
        m_mesh.destroy();
    }

    // Object-to-clip matrix: the model's bounding box, turned to show its top and side,
    // fitted into the view volume.
    Mat4 ModelToClip() const {
        const float cx = (m_mesh.boundsMin[0] + m_mesh.boundsMax[0]) / 2;
        const float cy = (m_mesh.boundsMin[1] + m_mesh.boundsMax[1]) / 2;
        const float cz = (m_mesh.boundsMin[2] + m_mesh.boundsMax[2]) / 2;
        float extent = 0;
        for (int a = 0; a < 3; ++a) extent = std::fmax(extent, m_mesh.boundsMax[a] - m_mesh.boundsMin[a]);
        Mat4 centre = identityMat4();
        centre.m[12] = -cx;
        centre.m[13] = -cy;
        centre.m[14] = -cz;
        Mat3 turn;
        multiply(rotationX(-1.0f), rotationZ(0.6f), turn);
        Mat4 fit = identityMat4();
        fit.m[0] = fit.m[5] = fit.m[10] = 1.6f / extent;
        fit.m[10] = -fit.m[10];  // the eye looks along -z: nearer points get smaller depth
        Mat4 a, b;
        multiply(toMat4(turn), centre, a);
        multiply(fit, a, b);
        return b;
    }

    // Draws one tank through both passes with the given transition and returns the image.
    std::vector<uint8_t> Draw(int fine, int coarse, float morph) {
        m_tanks.reset();
        TankInstance t = TankTemplate();
        PrepareTankCopy(&t);
        t.x = t.y = 0;
        m_mesh.records.setCursorToPayload(&m_mesh.records.payloadAt(fine));
        t.fineRecord = m_mesh.records.cursor;
        m_mesh.records.setCursorToPayload(&m_mesh.records.payloadAt(coarse));
        t.coarseRecord = m_mesh.records.cursor;
        t.morph = morph;
        m_tanks.insertAfterCursor(t);

        TankPassInput in{};
        in.viewProjection = ModelToClip();
        in.tankBase = identityMat4();
        in.programs = m_programs;
        in.lightOffset = 0;
        in.wireframe = false;
        in.geomorphing = true;
        in.frameMs = 0.0f;  // morph stays where it was put
        TankPassCounters counters{0, 0.0};
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SwpmLodPasses(m_mesh, m_tanks, in, counters);
        EXPECT_EQ(counters.drawCounter, 2);
        return m_ctx.ReadBackBuffer();
    }

    static int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t p = 0; p + 3 < a.size(); p += 4) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[p + c]) - int(b[p + c])));
            n += d > 8;
        }
        return n;
    }
    static int CoveredPixels(const std::vector<uint8_t>& a) {
        int n = 0;
        for (size_t p = 0; p + 3 < a.size(); p += 4) n += (a[p] != 255 || a[p + 1] != 255 || a[p + 2] != 255);
        return n;
    }

    lodtest::GlTestContext m_ctx;
    GLuint m_programs[VP_COUNT] = {};
    SwpmMesh m_mesh;
    TankList m_tanks;
};

TEST_F(SwpmGeomorph, EndsOfATransitionMatchTheirWindows) {
    // Of every frame's longest transition (its first record to its last), take the one
    // whose two ends look most different.
    const int records = m_mesh.records.count;
    int fine = 0, coarse = 0, bestDiff = -1, covered = 0;
    std::vector<uint8_t> fineAlone, coarseAlone;
    for (int first = 0; first < records;) {
        int last = first;
        while (last + 1 < records && !m_mesh.records.payloadAt(last + 1).frameStart) ++last;
        if (last > first) {
            std::vector<uint8_t> f = Draw(first, first, 0.5f);  // empty morph range: the window alone
            std::vector<uint8_t> c = Draw(last, last, 0.5f);
            const int diff = DifferingPixels(f, c);
            if (diff > bestDiff) {
                bestDiff = diff;
                fine = first;
                coarse = last;
                covered = CoveredPixels(f);
                fineAlone.swap(f);
                coarseAlone.swap(c);
            }
        }
        first = last + 1;
    }
    ASSERT_GT(covered, IMAGE_SIZE * IMAGE_SIZE / 20) << "the model should fill part of the view";
    // The two windows must look different, or the comparison below shows nothing.
    ASSERT_GT(bestDiff, covered / 50) << "records " << fine << " and " << coarse;

    // At morph = 1 nothing has moved: the passes draw exactly the finer window.
    EXPECT_LE(DifferingPixels(Draw(fine, coarse, 1.0f), fineAlone), covered / 1000);
    // At morph = 0 every removed vertex sits on its destination: the coarser surface.
    // (a + 1·(b − a) may miss b by a rounding step, so a few edge pixels may flip.)
    const int atZero = DifferingPixels(Draw(fine, coarse, 0.0f), coarseAlone);
    EXPECT_LE(atZero, covered / 200) << "fine/coarse differ in " << bestDiff << " pixels";
}

}  // namespace
