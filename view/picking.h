// Depth picking: the object-space point under a cursor position.
//
// PickPoint reads the depth left in the depth buffer at client pixel (x, y)
// (origin top-left) and unprojects it with the projection and model-view
// matrices current at the call. It returns false, leaving *out untouched, over
// the background (depth above 0.999999), for a position outside the viewport,
// and when the matrices cannot be inverted. It does not draw.
#pragma once

#include "core/math.h"

// OpenGL row (counted from the bottom) of client row y in a viewport of the
// given height.
int PickRow(int viewportHeight, int y);

bool PickPoint(int x, int y, Vec3* out);
