// The batched tank passes: the same picture as the per-tank passes (tank_pass.h), drawn
// with one indirect multi-draw per pass instead of one draw per tank.
//
// Contract:
//  - TankBatchCreate binds the batched entry points (gpu/batch_draw.h), creates the four
//    batched vertex programs and two buffer objects (per-instance data, draw commands).
//    On failure it returns 1, releases what it made and leaves the reason in `unavailable`;
//    the batched passes must not run then. TankBatchRelease deletes what Create made and
//    frees the arrays (idempotent). Both need a current context.
//  - One frame (TankBatchPasses): every tank of the list, in order, gets its level
//    bookkeeping from `step` (the build's, exactly as its per-tank passes run it), its
//    matrix and, with `cullOffscreen`, the off-screen test; a tank that is drawn gets one
//    instance (rows 0..3 of its matrix, then (lo, -hi, 1 - morph, 0)) and a draw command per
//    pass that draws something (first index, count, base instance = its instance). Commands
//    of count 0 are left out: they draw nothing. The instances and commands go into the
//    buffers once (glBufferSubData), then each pass that has commands is one
//    glMultiDrawElementsIndirect: the morph pass with the batched morphing program and
//    attributes 8 and 9 of the morph source, the base pass with the batched plain one; in
//    wireframe the commands name the line indices (2 · count from 2 · first). Instances
//    reach the programs through generic attributes VPB_MORPH_ATTRIB and VPB_ROW_ATTRIB..+3
//    with divisor 1, disabled again afterwards; VP_PLAIN is left bound.
//  - Counters: drawCounter grows by the number of multi-draw calls (what the processor
//    submits), indexAccumulator by the triangle indices of every command, as the per-tank
//    passes count them. Profile: SetupMorph holds the tank loop (bookkeeping, matrices,
//    instances, commands), SetupBase the uploads and attribute set-up, RenderMorph and
//    RenderBase the two multi-draws.
//  - Allocation: the arrays and buffers grow only when the field outgrows them (the first
//    frame of a larger field); otherwise a frame allocates nothing. Needs TankPassBegin
//    called for the frame (element and vertex buffers, light, colour).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/batch_draw.h"
#include "gpu/vertex_programs.h"
#include "lod/pass/tank_pass.h"
#include "profile/profile.h"
#include "view/tank_cull.h"
#include "view/tank_matrix.h"

// One tank's data for the batched programs: its matrix rows, then its morph window.
struct TankBatchInstance {
    float rows[16];  // row r at 4r .. 4r + 3: elements r, r + 4, r + 8, r + 12 of the matrix
    float morph[4];  // (lo, -hi, 1 - morph, 0)
};

// The layout glMultiDrawElementsIndirect reads.
struct TankBatchCommand {
    uint32_t count;
    uint32_t instanceCount;
    uint32_t firstIndex;
    int32_t baseVertex;
    uint32_t baseInstance;
};

// What a tank's morph pass draws this frame, as the build's bookkeeping gives it.
struct TankBatchMorph {
    float lo, hi, morph;  // the key window [lo, hi]; morph 1 shows the finer shape
    int32_t first, count;
};

// Where the morph pass finds attributes 8 and 9.
struct TankMorphSource {
    uint32_t buffer;
    int32_t stride;
    size_t deltaOffset, normalDeltaOffset;
};

struct TankBatch {
    uint32_t programs[VPB_COUNT] = {};
    uint32_t instanceBuffer = 0, commandBuffer = 0;
    int32_t bufferCapacity = 0;  // instances the buffers hold
    std::vector<TankBatchInstance> instances;
    std::vector<TankBatchCommand> morphCommands, baseCommands;
    int32_t instanceCount = 0, morphCount = 0, baseCount = 0;
    BatchError unavailable;  // why the batched passes cannot run; empty when they can
    bool created = false;
};

int TankBatchCreate(TankBatch& batch);
void TankBatchRelease(TankBatch& batch);
// Room for `tanks` instances and commands; grows arrays and buffers when it must.
void TankBatchReserve(TankBatch& batch, int32_t tanks);
// Uploads the frame's instances and commands and issues the two passes' multi-draws.
void TankBatchDraw(TankBatch& batch, const TankPassInput& in, const TankMorphSource& morph, TankPassCounters& out);

inline TankBatchCommand TankBatchMakeCommand(bool wireframe, int32_t first, int32_t count, int32_t instance) {
    const uint32_t scale = wireframe ? 2u : 1u;
    return TankBatchCommand{scale * static_cast<uint32_t>(count), 1u, scale * static_cast<uint32_t>(first), 0,
                            static_cast<uint32_t>(instance)};
}

// A tank's matrix as TankMatrix builds it (pv times tankBase moved by (x, y)), bit for bit:
// columns 0 to 2 are the same for every tank and made once; column 3 is the same sum of
// the same products per tank.
struct TankBatchMatrix {
    Mat4 shared;  // pv · tankBase; its column 3 is not used
    const float* pv;
    float b12, b13, b14, b15;  // tankBase's column 3
};

inline TankBatchMatrix TankBatchMatrixBegin(const Mat4& pv, const Mat4& tankBase) {
    TankBatchMatrix t;
    multiply(pv, tankBase, t.shared);
    t.pv = pv.m;
    t.b12 = tankBase.m[12];
    t.b13 = tankBase.m[13];
    t.b14 = tankBase.m[14];
    t.b15 = tankBase.m[15];
    return t;
}

inline void TankBatchMatrixFor(const TankBatchMatrix& t, float x, float y, Mat4& out) {
    const float* a = t.pv;
    const float c12 = t.b12 + x, c13 = t.b13 + y;
    for (int i = 0; i < 12; ++i) out.m[i] = t.shared.m[i];
    for (int i = 0; i < 4; ++i) out.m[12 + i] = a[i] * c12 + a[4 + i] * c13 + a[8 + i] * t.b14 + a[12 + i] * t.b15;
}

template <class List, class Step>
void TankBatchPasses(TankBatch& batch, List& tanks, const float boundsMin[3], const float boundsMax[3],
                     const TankPassInput& in, const TankMorphSource& morphSource, TankPassCounters& out, Step step) {
    ProfileStart(g_profSetupMorph);
    TankBatchReserve(batch, tanks.count);
    int32_t n = 0, nm = 0, nb = 0;
    TankBatchInstance* instances = batch.instances.data();
    TankBatchCommand* morphCommands = batch.morphCommands.data();
    TankBatchCommand* baseCommands = batch.baseCommands.data();
    double indices = 0.0;
    const TankBatchMatrix shared = TankBatchMatrixBegin(in.viewProjection, in.tankBase);
    Mat4 m;
    for (typename List::NodeRef c = tanks.head; c.node; c = c.node->next) {
        auto& t = c.node->payload;
        TankBatchMorph morph{0.0f, 0.0f, 1.0f, 0, 0};
        const bool morphs = step(t, &morph);
        TankBatchMatrixFor(shared, t.x, t.y, m);
        if (in.cullOffscreen && ViewBoxOutside(m, boundsMin, boundsMax)) continue;
        TankBatchInstance& inst = instances[n];
        for (int r = 0; r < 4; ++r) {
            inst.rows[4 * r] = m.m[r];
            inst.rows[4 * r + 1] = m.m[r + 4];
            inst.rows[4 * r + 2] = m.m[r + 8];
            inst.rows[4 * r + 3] = m.m[r + 12];
        }
        inst.morph[0] = morph.lo;
        inst.morph[1] = -morph.hi;
        inst.morph[2] = 1.0f - morph.morph;
        inst.morph[3] = 0.0f;
        if (morphs) {
            indices += morph.count;
            if (morph.count > 0) morphCommands[nm++] = TankBatchMakeCommand(in.wireframe, morph.first, morph.count, n);
        }
        indices += t.baseCount;
        if (t.baseCount > 0) baseCommands[nb++] = TankBatchMakeCommand(in.wireframe, t.baseFirst, t.baseCount, n);
        ++n;
    }
    batch.instanceCount = n;
    batch.morphCount = nm;
    batch.baseCount = nb;
    out.indexAccumulator += indices;
    ProfileStop(g_profSetupMorph);
    TankBatchDraw(batch, in, morphSource, out);
}
