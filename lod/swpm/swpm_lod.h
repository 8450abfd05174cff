// Per-tank window stepping and the two drawing passes of the sliding-window build.
//
// Contract:
//  - SwpmChooseTransition picks the next window transition of a tank from its λ once
//    the previous one is over: a gap of more than 0.8 in λ jumps at once; otherwise
//    the tank morphs towards the window that λ asks for, never across a frame start
//    (a refinement ends one record finer than the target unless a frame start stops
//    it). Returns true when a transition starts (the tank gets a morph draw).
//  - SwpmAdvanceMorph runs one tank's morph-pass bookkeeping for one frame: advances
//    `morph` by `morphRate` × frameMs, chooses the next transition when it left
//    [0, 1] (tested on the bit pattern), and sets the base range. Returns true when
//    the tank is drawn by the morph pass this frame.
//  - SwpmHoldWindow is the bookkeeping with geomorphing off: the tank shows the
//    window of its λ, unmorphed.
//  - SwpmLodPasses draws every tank through the shared tank pass (lod/pass/tank_pass.h):
//    its morph pass (when geomorphing is on) draws the triangles the finer window has
//    and the coarser lacks with the morphing program, the base pass the shared rest with
//    the plain lit/unlit one. The tank matrix of the morph pass is built before its
//    set-up clock starts. With `cullOffscreen` set, a tank whose box (the model's bounds
//    under its matrix) lies wholly outside the view volume is neither drawn nor counted;
//    its window bookkeeping still runs, so it comes back at the window it would have
//    shown. Needs the GL entry points bound and the model's buffers made. Nothing
//    allocates.
//  - SwpmBatchedPasses draws the same frame through the batched passes
//    (lod/pass/tank_batch.h): the same bookkeeping per tank in the same order, one
//    multi-draw per pass. Needs TankBatchCreate to have succeeded.
#pragma once

#include <cstdint>

#include "core/math.h"
#include "lod/pass/tank_batch.h"
#include "lod/pass/tank_pass.h"
#include "lod/swpm/swpm_mesh.h"
#include "lod/swpm/swpm_tank.h"

bool SwpmChooseTransition(TankInstance& tank, WindowRecordList& records);
bool SwpmAdvanceMorph(TankInstance& tank, WindowRecordList& records, float frameMs);
void SwpmHoldWindow(TankInstance& tank, SwpmMesh& mesh);

void SwpmLodPasses(SwpmMesh& mesh, TankList& tanks, const TankPassInput& in, TankPassCounters& out);
void SwpmBatchedPasses(SwpmMesh& mesh, TankList& tanks, TankBatch& batch, const TankPassInput& in,
                       TankPassCounters& out);
