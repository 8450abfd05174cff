#include "view/picking.h"

#include <GL/gl.h>
#include <GL/glu.h>

int PickRow(int viewportHeight, int y) { return viewportHeight - y; }

bool PickPoint(int x, int y, Vec3* out) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int row = PickRow(viewport[3], y);
    // Outside the viewport (y = 0 reads the row just above the window) there
    // is no depth to read: glReadPixels would leave the value unwritten.
    if (x < 0 || x >= viewport[2] || row < 0 || row >= viewport[3]) return false;

    GLfloat depth = 1.0f;
    glReadPixels(x, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    if (depth > 0.999999f) return false;

    GLdouble modelView[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLdouble px, py, pz;
    if (gluUnProject(x, row, depth, modelView, projection, viewport, &px, &py, &pz) != GL_TRUE) return false;
    out->x = static_cast<float>(px);
    out->y = static_cast<float>(py);
    out->z = static_cast<float>(pz);
    return true;
}
