// Level choice per tank and the two drawing passes of the discrete-level build.
//
// Contract:
//  - DlodChooseMorph is a tank's morph-pass bookkeeping: its level from λ with the morph
//    factor f (returned), and an empty base range. DlodHoldLevel is the bookkeeping with
//    geomorphing off: the level nearest λ, which the base pass then draws whole.
//  - DlodLodPasses draws every tank through the shared tank pass (lod/pass/tank_pass.h).
//    With geomorphing on, its morph pass draws each tank's level with the morphing program
//    (texture coordinate set 3 = (L, -L, 1 - f, 0), L the level's ordinal), sliding the
//    vertices the next coarser level lacks towards their merge targets; the base pass
//    then still issues one empty draw per tank. With it off, the base pass draws each
//    tank's level with the plain lit/unlit program. SetupMorph is clocked from the tank
//    matrix on, so it holds the matrix product of every tank, drawn or left out. Needs
//    the GL entry points bound and the model's buffers made. With `cullOffscreen` set, a
//    tank whose box (the model's bounds under its matrix) lies wholly outside the view
//    volume is neither drawn nor counted in either pass; its level is still chosen, so it
//    comes back at the level it would have shown. Nothing allocates.
//  - DlodBatchedPasses draws the same frame through the batched passes
//    (lod/pass/tank_batch.h): the same level choice per tank in the same order, one
//    multi-draw per pass; the base pass's empty draws are left out. Needs TankBatchCreate
//    to have succeeded.
#pragma once

#include <cstdint>

#include "core/math.h"
#include "lod/dlod/dlod_model.h"
#include "lod/dlod/dlod_tank.h"
#include "lod/pass/tank_batch.h"
#include "lod/pass/tank_pass.h"

float DlodChooseMorph(TankInstance& tank, DlodModel& model);
void DlodHoldLevel(TankInstance& tank, DlodModel& model);

void DlodLodPasses(DlodModel& model, TankList& tanks, const TankPassInput& in, TankPassCounters& out);
void DlodBatchedPasses(DlodModel& model, TankList& tanks, TankBatch& batch, const TankPassInput& in,
                       TankPassCounters& out);
