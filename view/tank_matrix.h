// The matrices every tank shares, and the one that places a single tank.
//
// Contract:
//  - TankBaseMatrix(boundsMin, boundsMax, cellSize) = Y · X: X centres the model's
//    x extent on 0 and shifts its y by the smallest y; Y turns a quarter about z
//    and scales by the cell size, mapping (x, y, z) to (s·y, −s·x, s·z).
//  - TankMatrix(pv, tankBase, x, y) = pv · (tankBase moved by (x, y, 0)): the
//    matrix the level-of-detail passes send as four texture-coordinate rows.
//  - SceneView(orientation, rotation, position) = toMat4(orientation) · B, B being
//    toMat4(rotation) with position as its translation: the view without the scale, as
//    the tank update measures with it. SceneModelView(...) = SceneView(...) · S(5).
#pragma once

#include "core/math.h"

inline Mat4 TankBaseMatrix(const float boundsMin[3], const float boundsMax[3], float cellSize) {
    Mat4 x = identityMat4();
    x.m[12] = -(boundsMin[0] + boundsMax[0]) / 2.0f;
    x.m[13] = boundsMin[1];
    const float s = cellSize;
    Mat4 y = {{0, -s, 0, 0,   // column 0
               s, 0, 0, 0,    // column 1
               0, 0, s, 0,    // column 2
               0, 0, 0, 1}};  // column 3
    Mat4 out;
    multiply(y, x, out);
    return out;
}

inline Mat4 TankMatrix(const Mat4& pv, const Mat4& tankBase, float x, float y) {
    Mat4 model = tankBase;
    model.m[12] += x;
    model.m[13] += y;
    Mat4 out;
    multiply(pv, model, out);
    return out;
}

inline Mat4 SceneView(const Mat3& orientation, const Mat3& rotation, const Vec3& position) {
    Mat4 b = toMat4(rotation);
    b.m[12] = position.x;
    b.m[13] = position.y;
    b.m[14] = position.z;
    Mat4 ob;
    multiply(toMat4(orientation), b, ob);
    return ob;
}

inline Mat4 SceneModelView(const Mat3& orientation, const Mat3& rotation, const Vec3& position) {
    Mat4 scale = identityMat4();
    scale.m[0] = scale.m[5] = scale.m[10] = 5.0f;
    Mat4 mv;
    multiply(SceneView(orientation, rotation, position), scale, mv);
    return mv;
}
