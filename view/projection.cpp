/*
 * Derives a symmetric view frustum and loads it into OpenGL or returns it as a matrix.
 * PerspectiveExtents supplies the extents for both routes, which keeps them in agreement.
 */
#include "view/projection.h"

#include <GL/gl.h>

#include <cmath>

bool PerspectiveExtents(float nearZ, float fov, int width, int height, FrustumExtents* out) {
    if (width == 0) return false;
    const float h = fov * 0.5f;
    // The angle is scaled, not its tangent: fov = 1 at 800 x 600 gives 0.375, so y is about 0.394
    // * nearZ, where scaling x would give 0.410.
    const float vertical = h * static_cast<float>(height) / static_cast<float>(width);
    out->x = static_cast<float>(nearZ * std::tan(static_cast<double>(h)));
    out->y = static_cast<float>(nearZ * std::tan(static_cast<double>(vertical)));
    return true;
}

Mat4 PerspectiveMatrix(float nearZ, float farZ, float fov, int width, int height) {
    Mat4 p = identityMat4();
    FrustumExtents e;
    if (!PerspectiveExtents(nearZ, fov, width, height, &e)) return p;
    p.m[0] = nearZ / e.x;
    p.m[5] = nearZ / e.y;
    p.m[10] = -(farZ + nearZ) / (farZ - nearZ);
    // Makes clip w equal to -z, so the divide maps z = -nearZ to -1 and z = -farZ to 1.
    p.m[11] = -1.0f;
    p.m[14] = -2.0f * farZ * nearZ / (farZ - nearZ);
    p.m[15] = 0.0f;
    return p;
}

void SetPerspective(float nearZ, float farZ, float fov, int width, int height) {
    FrustumExtents e;
    if (!PerspectiveExtents(nearZ, fov, width, height, &e)) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-e.x, e.x, -e.y, e.y, nearZ, farZ);
    glMatrixMode(GL_MODELVIEW);
}

void SetOverlayProjection(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
}

void LoadCameraMatrix(float nearZ, float farZ, float fov, int width, int height, const Mat4& view) {
    SetPerspective(nearZ, farZ, fov, width, height);
    // Relies on SetPerspective leaving GL_MODELVIEW current.
    glLoadMatrixf(view.m);
}
