/*
 * Runs the projection functions on a live context and reads back the matrices, viewport and matrix
 * mode they leave behind. Expected values come from the half extents of the near plane, and the
 * matrix built without GL is held against the one GL stores. Since this state persists between
 * calls, the tests select a different matrix mode beforehand, which makes a mode switch, or the
 * lack of one, visible.
 */
#include "view/projection.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/gl_test_context.h"

namespace {

const float Z_NEAR = 0.1f, Z_FAR = 50.0f, FIELD_OF_VIEW = 0.785f;

void ReadMatrix(GLenum which, float out[16]) { glGetFloatv(which, out); }

TEST(ProjectionGl, SetPerspectiveLoadsFrustumAndKeepsModelView) {
    lodtest::GlTestContext gl;
    LOD_REQUIRE_GL(gl, 64, 64);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.0f, 2.0f, 3.0f);
    float modelBefore[16];
    ReadMatrix(GL_MODELVIEW_MATRIX, modelBefore);
    // A mode other than the expected one, so finding GL_MODELVIEW afterwards proves that the call
    // selected it.
    glMatrixMode(GL_TEXTURE);

    SetPerspective(Z_NEAR, Z_FAR, FIELD_OF_VIEW, 1400, 700);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float modelAfter[16];
    ReadMatrix(GL_MODELVIEW_MATRIX, modelAfter);
    // Exact comparison is right here: the matrix must stay untouched, not be recomputed.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelAfter[i], modelBefore[i]) << i;

    float p[16];
    ReadMatrix(GL_PROJECTION_MATRIX, p);
    // The scale terms are near distance over half extent: 0.1 / 0.041398 is about 2.416 across and
    // 0.1 / 0.019881 about 5.030 upwards, for a window twice as wide as high.
    EXPECT_NEAR(p[0], Z_NEAR / 0.041398f, 1e-3);
    EXPECT_NEAR(p[5], Z_NEAR / 0.019881f, 1e-3);
    EXPECT_NEAR(p[8], 0.0f, 1e-6);  // symmetric: no off-centre terms
    EXPECT_NEAR(p[9], 0.0f, 1e-6);
    // With near 0.1 and far 50 the depth terms are -50.1 / 49.9, about -1.0040, and -10 / 49.9,
    // about -0.2004.
    EXPECT_NEAR(p[10], -(Z_FAR + Z_NEAR) / (Z_FAR - Z_NEAR), 1e-5);
    EXPECT_NEAR(p[14], -2.0f * Z_FAR * Z_NEAR / (Z_FAR - Z_NEAR), 1e-5);
    EXPECT_EQ(p[11], -1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The same matrix without GL, for the tank update's view-projection.
    const Mat4 m = PerspectiveMatrix(Z_NEAR, Z_FAR, FIELD_OF_VIEW, 1400, 700);
    // The relative part scales with large elements, while the absolute part leaves some room where
    // the expected element is zero.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], p[i], 1e-5f * std::fabs(p[i]) + 1e-6f) << i;
}

TEST(ProjectionGl, ZeroWidthKeepsThePreviousProjection) {
    lodtest::GlTestContext gl;
    LOD_REQUIRE_GL(gl, 64, 64);

    // Loads a known valid projection first, so that the refused call has something to preserve.
    SetPerspective(Z_NEAR, Z_FAR, FIELD_OF_VIEW, 700, 700);
    float before[16];
    ReadMatrix(GL_PROJECTION_MATRIX, before);
    glMatrixMode(GL_TEXTURE);

    SetPerspective(Z_NEAR, Z_FAR, FIELD_OF_VIEW, 0, 0);

    float after[16];
    ReadMatrix(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);  // nothing was touched
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(ProjectionGl, LoadCameraMatrixLoadsTheViewIntoModelView) {
    lodtest::GlTestContext gl;
    LOD_REQUIRE_GL(gl, 64, 64);

    Mat4 view = identityMat4();
    // Off-diagonal elements become 0.25 * i, so a transposed upload would show. Quarters are exact
    // in float, which permits the exact comparison below.
    for (int i = 0; i < 16; ++i) view.m[i] += 0.25f * static_cast<float>(i);
    glMatrixMode(GL_PROJECTION);
    LoadCameraMatrix(Z_NEAR, Z_FAR, FIELD_OF_VIEW, 700, 700, view);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float m[16], p[16];
    ReadMatrix(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], view.m[i]) << i;
    ReadMatrix(GL_PROJECTION_MATRIX, p);
    EXPECT_NEAR(p[0], Z_NEAR / 0.041398f, 1e-3);
    EXPECT_NEAR(p[5], Z_NEAR / 0.041398f, 1e-3);
}

TEST(ProjectionGl, OverlayMapsPixelsToTheWindowCorners) {
    lodtest::GlTestContext gl;
    LOD_REQUIRE_GL(gl, 64, 64);

    glMatrixMode(GL_TEXTURE);
    SetOverlayProjection(320, 200);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 200);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    float p[16];
    ReadMatrix(GL_PROJECTION_MATRIX, p);
    // Applies one row of the column-major matrix to (x, y, 0, 1). No division by w is needed for
    // an orthographic projection: x = 320 gives 320 * 2 / 320 - 1 = 1.
    auto ndc = [&](float x, float y, int row) { return p[row] * x + p[4 + row] * y + p[12 + row]; };
    EXPECT_NEAR(ndc(0, 0, 0), -1.0f, 1e-6);  // (0, 0): lower-left
    EXPECT_NEAR(ndc(0, 0, 1), -1.0f, 1e-6);
    EXPECT_NEAR(ndc(320, 200, 0), 1.0f, 1e-6);  // (w, h): upper-right
    EXPECT_NEAR(ndc(320, 200, 1), 1.0f, 1e-6);
}

}  // namespace
