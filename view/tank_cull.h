// Whether a tank can be left out of a frame because nothing of it reaches the screen.
//
// Contract:
//  - ViewBoxOutside(clip, boxMin, boxMax) is true when the box [boxMin, boxMax] in model
//    axes, taken by `clip` to clip space, lies wholly on the outer side of one of the six
//    planes of the view volume (-w <= x, y, z <= w): then no point of it, and so no
//    triangle inside it, can be seen. A box that crosses the planes' corners without lying
//    beyond any one of them is kept (false), so the test never drops a visible tank. The
//    test is made on homogeneous coordinates, where the map is linear: every point of the
//    box is a blend of its corners, so it holds for boxes reaching behind the eye as well.
//    Allocates nothing.
#pragma once

#include "core/math.h"

inline bool ViewBoxOutside(const Mat4& clip, const float boxMin[3], const float boxMax[3]) {
    // One bit per plane: set while every corner so far lies beyond it.
    unsigned outside = 0x3Fu;
    const float* e = clip.m;
    for (int corner = 0; corner < 8 && outside; ++corner) {
        const float px = (corner & 1) ? boxMax[0] : boxMin[0];
        const float py = (corner & 2) ? boxMax[1] : boxMin[1];
        const float pz = (corner & 4) ? boxMax[2] : boxMin[2];
        const float x = e[0] * px + e[4] * py + e[8] * pz + e[12];
        const float y = e[1] * px + e[5] * py + e[9] * pz + e[13];
        const float z = e[2] * px + e[6] * py + e[10] * pz + e[14];
        const float w = e[3] * px + e[7] * py + e[11] * pz + e[15];
        unsigned beyond = 0;
        if (x < -w) beyond |= 0x01u;
        if (x > w) beyond |= 0x02u;
        if (y < -w) beyond |= 0x04u;
        if (y > w) beyond |= 0x08u;
        if (z < -w) beyond |= 0x10u;
        if (z > w) beyond |= 0x20u;
        outside &= beyond;
    }
    return outside != 0;
}
