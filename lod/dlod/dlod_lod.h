// Level choice per tank and the two drawing passes of the discrete-level build.
//
// Contract:
//  - DlodChooseMorph is a tank's morph-pass bookkeeping: its level from λ with the morph
//    factor f (returned), and an empty base range. DlodHoldLevel is the bookkeeping with
//    geomorphing off: the level nearest λ, which the base pass then draws whole.
//  - DlodLodPasses draws every tank. With geomorphing on, the morph pass draws each
//    tank's level with the morphing program (texture coordinate set 3 = (L, -L, 1 - f, 0),
//    L the level's ordinal), sliding the vertices the next coarser level lacks towards
//    their merge targets; the base pass then still issues one empty draw per tank. With
//    it off, the base pass draws each tank's level with the plain lit/unlit program.
//    Every draw is counted and adds its triangle-index count (wireframe draws the line
//    buffer at twice the count and offset); the SetupMorph, RenderMorph, SetupBase and
//    RenderBase phases are clocked (SetupMorph from the tank matrix on, so it holds the
//    matrix product of every tank, drawn or left out); VP_PLAIN is left bound. Needs the GL entry points
//    bound and the model's buffers made. With `cullOffscreen` set, a tank whose box (the
//    model's bounds under its matrix) lies wholly outside the view volume is neither
//    drawn nor counted in either pass; its level is still chosen, so it comes back at
//    the level it would have shown. Nothing allocates.
#pragma once

#include <cstdint>

#include "core/math.h"
#include "lod/dlod/dlod_model.h"
#include "lod/dlod/dlod_tank.h"

float DlodChooseMorph(TankInstance& tank, DlodModel& model);
void DlodHoldLevel(TankInstance& tank, DlodModel& model);

struct DlodPassInput {
    Mat4 viewProjection;       // PV of the frame
    Mat4 tankBase;             // the matrix shared by all tanks
    const uint32_t* programs;  // the five vertex programs, by VP_* index
    int32_t lightOffset;       // 0 lit, 2 unlit
    uint32_t wireIndexBuffer;  // line indices: triangle t at 6t .. 6t + 5
    bool wireframe;
    bool geomorphing;
    bool cullOffscreen;  // leave out tanks wholly outside the view volume
};

struct DlodPassCounters {
    int32_t drawCounter;      // draw calls, added to
    double indexAccumulator;  // triangle indices drawn, added to
};

void DlodLodPasses(DlodModel& model, TankList& tanks, const DlodPassInput& in, DlodPassCounters& out);
