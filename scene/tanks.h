// The tank field: creation on a regular grid and the per-frame update that
// moves every tank and computes its level of detail λ.
//
// Contract:
//  - CreateTanks(N) empties the list and appends N tanks row by row (rows along
//    x, columns along y) on a grid of ⌊√N⌋-ish columns; positions accumulate by
//    repeated single-precision addition. The list's blocks are reused. N <= 0
//    leaves the list empty with zero rows and columns and the cell size as it
//    was.
//  - UpdateTanks moves every tank along -y by frameMs * 0.00001 (wrapping from
//    below -1 to the top by adding 2 once) and sets λ from the on-screen width,
//    in pixels, of half a cell along the eye's x axis at the tank, through the
//    response curve. A tank whose measured points fall outside the near and far
//    planes gets λ = 0. λ is always in [0, 1]; a curve value that is no real
//    number (a negative base with a non-integral exponent, or NaN curve
//    parameters) gives 0.
//  - UpdateTanks runs between start and stop of the "UpdateTanks" profile
//    counter (g_profUpdateTanks).
#pragma once

#include <cstdint>

#include "core/math.h"
#include "scene/tank_instance.h"

// Response curve λ = alpha · ((proj − omega) / eta)^gamma + beta.
struct CurveParameters {
    float alpha;
    float beta;
    float gamma;
    float eta;
    float omega;
};

void CreateTanks(TankList& tanks, int32_t count, int32_t* rows, int32_t* columns, float* cellSize);

// The curve for a projected size in pixels, clamped to [0, 1] on the bit
// pattern (a set sign bit gives 0).
float CurveLod(float proj, const CurveParameters& curve);

// viewProjection: the frame's projection · orientation · B · S(5), B being the
// orbit rotation with the camera position as its translation. orientation,
// rotation and position give the view without the scale, whose row 0 orients
// the measured stretch. windowWidth: the render window's client width.
void UpdateTanks(TankList& tanks, Mat4 viewProjection, const Mat3& orientation, const Mat3& rotation,
                 const Vec3& position, float cellSize, const CurveParameters& curve, float frameMs,
                 int windowWidth);
