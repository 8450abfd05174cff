// Projection set-up for the 3D scene and the 2D overlay.
//
// SetPerspective loads a perspective frustum into GL_PROJECTION and leaves
// GL_MODELVIEW current; it never touches the viewport or the model-view
// matrix. The horizontal half-angle is fov / 2; the vertical half-angle is the
// horizontal one scaled linearly by height / width (not through the tangent).
// A width of 0 (a minimised window) leaves the previous projection in place.
//
// SetOverlayProjection makes one unit one pixel with the origin at the
// lower-left corner of the window and y growing upwards, and sets the viewport
// to the whole window.
//
// LoadCameraMatrix is SetPerspective followed by loading the given view
// matrix into GL_MODELVIEW (used before a depth pick).
#pragma once

#include "core/math.h"

struct FrustumExtents {
    float x;  // half-width of the frustum at the near plane
    float y;  // half-height of the frustum at the near plane
};

// Computes the near-plane extents that SetPerspective passes to glFrustum as
// (-x, x, -y, y, nearZ, farZ). Returns false, leaving *out untouched, for a
// width of 0.
bool PerspectiveExtents(float nearZ, float fov, int width, int height, FrustumExtents* out);

// The matrix SetPerspective loads (the symmetric glFrustum of those extents), for code
// that needs the projection without a GL context. The identity for a width of 0.
Mat4 PerspectiveMatrix(float nearZ, float farZ, float fov, int width, int height);

void SetPerspective(float nearZ, float farZ, float fov, int width, int height);

void SetOverlayProjection(int width, int height);

void LoadCameraMatrix(float nearZ, float farZ, float fov, int width, int height, const Mat4& view);
