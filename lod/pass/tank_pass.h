// The per-tank drawing that both level-of-detail techniques share: what a pass reads and
// counts, the arrays it draws from, sending a tank's matrix, drawing an index range, and
// the base pass.
//
// Contract:
//  - TankPassBegin binds the element buffer (the line buffer in wireframe, else the
//    model's) and the vertex buffer with positions at byte 0 and normals at byte 12 of
//    each `stride`-byte vertex, sets light direction (0.7, 0, 0.7, 0) in environment
//    parameter 0 and the current colour black. The position and normal pointers keep
//    referring to that buffer while another one is bound.
//  - TankPassMorphBegin points generic attributes 8 (4 floats at `deltaOffset`) and 9
//    (3 floats at `normalDeltaOffset`) of `buffer` at stride `stride`, enables them and
//    binds the morphing program of the light setting; TankPassMorphEnd disables both.
//  - TankPassSendRows sends rows 0 to 3 of a tank matrix as texture coordinate sets 4 to
//    7; row r is elements r, r + 4, r + 8, r + 12 of the column-major matrix.
//  - TankPassDrawRange draws indices [first, first + count) as triangles, or in
//    wireframe their 2 · count line indices from 4 · first bytes on. A count of 0 is
//    still drawn.
//  - TankPassDrawCounted draws a range under `clock` and counts the draw and its
//    triangle indices.
//  - TankPassMorphDraw finishes a tank's morph set-up (texture coordinate set 3 = (fine,
//    −coarse, 1 − morph, 0), then its rows), stops g_profSetupMorph, which the caller
//    started where its set-up began, and draws the range under g_profRenderMorph; the
//    draw and its triangle-index count go into the counters.
//  - TankBasePass, the last pass of a frame, binds the plain lit/unlit program and, for
//    every tank of the list in order, builds its matrix, sends the rows under
//    g_profSetupBase and draws its base range (fields baseFirst, baseCount) under
//    g_profRenderBase, counting each draw; it leaves VP_PLAIN bound. With
//    `cullOffscreen` set a tank whose box [boundsMin, boundsMax] lies wholly outside the
//    view volume under its matrix is neither drawn nor counted.
//  - Counters are added to, never reset; in wireframe they still receive triangle-index
//    counts. Needs the GL entry points bound, a current context, the program table and a
//    light offset of 0 or 2 (TankPassBegin asserts these in debug builds). Nothing
//    allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/math.h"
#include "profile/profile.h"
#include "view/tank_cull.h"
#include "view/tank_matrix.h"

struct TankPassInput {
    Mat4 viewProjection;       // PV of the frame
    Mat4 tankBase;             // the matrix shared by all tanks
    const uint32_t* programs;  // the five vertex programs, by VP_* index
    int32_t lightOffset;       // 0 lit, 2 unlit
    uint32_t wireIndexBuffer;  // line indices: triangle t at 6t .. 6t + 5
    bool wireframe;
    bool geomorphing;
    bool cullOffscreen;  // leave out tanks wholly outside the view volume
    float frameMs;       // time of the main-loop pass; the sliding-window morph advances by it
};

struct TankPassCounters {
    int32_t drawCounter;      // draw calls, added to
    double indexAccumulator;  // triangle indices drawn, added to
};

void TankPassBegin(const TankPassInput& in, uint32_t vertexBuffer, uint32_t indexBuffer, int32_t stride);
void TankPassMorphBegin(const TankPassInput& in, uint32_t buffer, int32_t stride, size_t deltaOffset,
                        size_t normalDeltaOffset);
void TankPassMorphEnd();
void TankPassSendRows(const Mat4& m);
void TankPassDrawRange(bool wireframe, int32_t first, int32_t count);
void TankPassDrawCounted(const TankPassInput& in, ProfileCounter& clock, int32_t first, int32_t count,
                         TankPassCounters& out);
void TankPassMorphDraw(const TankPassInput& in, const Mat4& m, float fine, float coarse, float morph, int32_t first,
                       int32_t count, TankPassCounters& out);
void TankPassBindBaseProgram(const TankPassInput& in);
void TankPassBindPlainProgram(const TankPassInput& in);

// One tank of the base pass, its matrix already built.
inline void TankPassBaseDraw(const TankPassInput& in, const Mat4& m, int32_t first, int32_t count,
                             TankPassCounters& out) {
    ProfileStart(g_profSetupBase);
    TankPassSendRows(m);
    ProfileStop(g_profSetupBase);
    TankPassDrawCounted(in, g_profRenderBase, first, count, out);
}

template <class List>
void TankBasePass(List& tanks, const float boundsMin[3], const float boundsMax[3], const TankPassInput& in,
                  TankPassCounters& out) {
    TankPassBindBaseProgram(in);
    for (typename List::NodeRef c = tanks.head; c.node; c = c.node->next) {
        const auto& t = c.node->payload;
        const Mat4 m = TankMatrix(in.viewProjection, in.tankBase, t.x, t.y);
        if (in.cullOffscreen && ViewBoxOutside(m, boundsMin, boundsMax)) continue;
        TankPassBaseDraw(in, m, t.baseFirst, t.baseCount, out);
    }
    TankPassBindPlainProgram(in);
}
