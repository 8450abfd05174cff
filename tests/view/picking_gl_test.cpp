/*
 * Checks picking against a depth buffer that GL really filled, by a round trip: a click becomes an
 * object-space point through PickPoint, and gluProject must bring that point back to the click.
 * PickPoint receives just a window position, so each test first calls DrawTiltedQuad to set up the
 * viewport, matrices and depth. The second test covers positions that must give no point and leave
 * the output as it was.
 */
#include "view/picking.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include "tests/support/gl_test_context.h"
#include "view/projection.h"

namespace {

// Draws a tilted quad in front of the camera into a cleared depth buffer,
// with the perspective of the scene and a non-trivial model-view matrix.
void DrawTiltedQuad(int width, int height) {
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetPerspective(0.1f, 50.0f, 0.785f, width, height);
    // Reaches the model-view matrix because SetPerspective leaves GL_MODELVIEW as the current
    // mode.
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -5.0f);
    glRotatef(35.0f, 1.0f, 0.3f, 0.0f);
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
    glFinish();
}

TEST(PickingGl, PickedPointProjectsBackToTheClickedPixel) {
    lodtest::GlTestContext gl;
    LOD_REQUIRE_GL(gl, 200, 160);
    DrawTiltedQuad(200, 160);

    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);

    const int clicks[][2] = {{100, 80}, {85, 70}, {120, 95}};
    for (const auto& click : clicks) {
        // The start value lies off the quad, so a success that wrote nothing would fail the plane
        // check below.
        Vec3 p{9, 9, 9};
        ASSERT_TRUE(PickPoint(click[0], click[1], &p)) << click[0] << "," << click[1];
        EXPECT_NEAR(p.z, 0.0f, 0.02f);  // on the quad's plane (object space)
        GLdouble wx, wy, wz;
        ASSERT_EQ(gluProject(p.x, p.y, p.z, modelView, projection, viewport, &wx, &wy, &wz), GL_TRUE);
        EXPECT_NEAR(wx, click[0], 1.0);
        // gluProject counts y from the bottom and clicks count from the top: click row 70 is
        // expected near 160 - 70 = 90.
        EXPECT_NEAR(wy, 160 - click[1], 1.0);
    }
}

TEST(PickingGl, BackgroundAndOutsideGiveNoPoint) {
    lodtest::GlTestContext gl;
    LOD_REQUIRE_GL(gl, 200, 160);
    DrawTiltedQuad(200, 160);

    const Vec3 untouched{7, 8, 9};
    // The first two hit cleared background. Row 0 maps to 160 - 0 = 160, one above the last
    // readable row 159, and columns -1 and 200 lie just outside the width.
    const int misses[][2] = {{2, 2}, {198, 150}, {100, 0}, {-1, 80}, {200, 80}};
    for (const auto& miss : misses) {
        Vec3 p = untouched;
        EXPECT_FALSE(PickPoint(miss[0], miss[1], &p)) << miss[0] << "," << miss[1];
        EXPECT_EQ(p.x, untouched.x);
        EXPECT_EQ(p.z, untouched.z);
    }
}

}  // namespace
