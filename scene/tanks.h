// The tank field: creation on a regular grid and the per-frame update that
// moves every tank and computes its level of detail λ. Shared by both builds:
// the functions take any PooledList whose payload has float fields x, y and lod.
//
// Contract:
//  - CreateTanks(N) empties the list and appends N copies of `start` row by row
//    (rows along x, columns along y) on a grid of ⌊√N⌋-ish columns, calling
//    `prepare` on the record before each copy; positions accumulate by repeated
//    single-precision addition. The list's blocks are reused. N <= 0 leaves the
//    list empty with zero rows and columns and the cell size as it was. When a
//    block cannot be allocated the field stays as large as it could be made.
//  - UpdateTanks moves every tank along -y by frameMs * 0.00001 (wrapping from
//    below -1 to the top by adding 2 once) and sets λ from the on-screen width,
//    in pixels, of half a cell along the eye's x axis at the tank, through the
//    response curve (CurveLod, core/curve.h). A tank with a measured point between
//    the eye and the near plane (w_c > 0, z_c < -w_c) is the nearest there is and gets
//    λ = 1 whatever the curve, unless its other point lies behind the eye (w_c <= 0) or
//    beyond the far plane: such a point gives λ = 0. λ is always in [0, 1]; a curve value that is no real
//    number (a negative base with a non-integral exponent, or NaN curve
//    parameters) gives 0. It walks the list with the list's cursor.
//  - UpdateTanks runs between start and stop of the "UpdateTanks" profile
//    counter (g_profUpdateTanks). Nothing allocates per frame.
#pragma once

#include <cstdint>

#include "core/curve.h"
#include "core/math.h"
#include "profile/profile.h"

// The grid of a field of `count` tanks: false (and nothing written) for count <= 0.
struct TankGrid {
    int32_t rows, columns;
    float cellSize;
    float dx, dy;  // spacing along x (rows) and y (columns)
};
bool TankGridFor(int32_t count, TankGrid* grid);

template <class List, class Tank>
void CreateTanks(List& tanks, int32_t count, int32_t* rows, int32_t* columns, float* cellSize, const Tank& start,
                 void (*prepare)(Tank*)) {
    tanks.reset();
    TankGrid g;
    if (!TankGridFor(count, &g)) {
        // No grid: √N and N / columns would have no meaning.
        *rows = 0;
        *columns = 0;
        return;
    }
    *rows = g.rows;
    *columns = g.columns;
    *cellSize = g.cellSize;
    Tank tank = start;
    tank.x = g.dx * 0.5f - 1.0f;
    for (int32_t i = 0; i < g.rows; ++i) {
        tank.y = g.dy * 0.5f - 1.0f;
        for (int32_t j = 0; j < g.columns; ++j) {
            if (tanks.count >= count) return;
            prepare(&tank);
            if (tanks.insertAfterCursor(tank) != 0) return;
            tank.y = tank.y + g.dy;
        }
        tank.x = tank.x + g.dx;
    }
}

// What the update of one frame needs, computed once for all tanks.
struct TankUpdateFrame {
    Mat4 viewProjection;
    float ox, oy, oz;  // half a cell along the eye's x axis, in world axes
    float width;       // the render window's client width
    float step;        // the drift of this frame along -y
    CurveParameters curve;
};

// viewProjection: the frame's projection · orientation · B · S(5), B being the
// orbit rotation with the camera position as its translation. orientation,
// rotation and position give the view without the scale, whose row 0 orients
// the measured stretch. windowWidth: the render window's client width.
TankUpdateFrame TankUpdateBegin(const Mat4& viewProjection, const Mat3& orientation, const Mat3& rotation,
                                const Vec3& position, float cellSize, const CurveParameters& curve, float frameMs,
                                int windowWidth);
// Moves one tank and sets its λ.
void TankUpdateOne(const TankUpdateFrame& frame, float* x, float* y, float* lod);

template <class List>
void UpdateTanks(List& tanks, Mat4 viewProjection, const Mat3& orientation, const Mat3& rotation, const Vec3& position,
                 float cellSize, const CurveParameters& curve, float frameMs, int windowWidth) {
    ProfileStart(g_profUpdateTanks);
    const TankUpdateFrame frame =
        TankUpdateBegin(viewProjection, orientation, rotation, position, cellSize, curve, frameMs, windowWidth);
    for (tanks.cursor = tanks.head; tanks.cursor.node; tanks.cursor = tanks.cursor.node->next) {
        auto& t = tanks.cursor.node->payload;
        TankUpdateOne(frame, &t.x, &t.y, &t.lod);
    }
    ProfileStop(g_profUpdateTanks);
}
