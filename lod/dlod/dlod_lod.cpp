#include "lod/dlod/dlod_lod.h"

#include <cstddef>

#include "profile/profile.h"
#include "view/tank_cull.h"
#include "view/tank_matrix.h"

namespace {

constexpr int32_t STRIDE = sizeof(DlodVertex);

void MorphPass(DlodModel& model, TankList& tanks, const TankPassInput& in, TankPassCounters& out) {
    TankPassMorphBegin(in, model.vertexBuffer, STRIDE, offsetof(DlodVertex, positionDelta),
                       offsetof(DlodVertex, normalDelta));
    for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) {
        TankInstance& t = c.node->payload;
        const float f = DlodChooseMorph(t, model);
        // A model without levels gives null, and the tank is skipped before its level is read.
        if (!t.level) continue;
        // The tank matrix is part of the morph set-up, also for a tank the cull test leaves out.
        ProfileStart(g_profSetupMorph);
        const Mat4 m = TankMatrix(in.viewProjection, in.tankBase, t.x, t.y);
        if (in.cullOffscreen && ViewBoxOutside(m, model.boundsMin, model.boundsMax)) {
            // This path never reaches TankPassMorphDraw, so the clock started above is stopped
            // here.
            ProfileStop(g_profSetupMorph);
            continue;
        }
        const float ordinal = static_cast<float>(t.level->ordinal);
        TankPassMorphDraw(in, m, ordinal, ordinal, f, t.level->firstIndex, t.level->indexCount, out);
    }
    TankPassMorphEnd();
}

}  // namespace

float DlodChooseMorph(TankInstance& tank, DlodModel& model) {
    // chooseLevel leaves the factor unwritten when there are no levels, so it starts at 1.
    float f = 1.0f;
    tank.level = model.chooseLevel(tank.lod, &f);
    tank.baseFirst = 0;
    tank.baseCount = 0;
    return f;
}

void DlodHoldLevel(TankInstance& tank, DlodModel& model) {
    tank.level = model.chooseLevel(tank.lod, nullptr);
    // Without a level the range is empty.
    tank.baseFirst = tank.level ? tank.level->firstIndex : 0;
    tank.baseCount = tank.level ? tank.level->indexCount : 0;
}

void DlodLodPasses(DlodModel& model, TankList& tanks, const TankPassInput& in, TankPassCounters& out) {
    TankPassBegin(in, model.vertexBuffer, model.indexBuffer, STRIDE);
    if (in.geomorphing) {
        MorphPass(model, tanks, in, out);
    } else {
        for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) DlodHoldLevel(c.node->payload, model);
    }
    TankBasePass(tanks, model.boundsMin, model.boundsMax, in, out);
}

void DlodBatchedPasses(DlodModel& model, TankList& tanks, TankBatch& batch, const TankPassInput& in,
                       TankPassCounters& out) {
    TankPassBegin(in, model.vertexBuffer, model.indexBuffer, STRIDE);
    const TankMorphSource source{model.vertexBuffer, STRIDE, offsetof(DlodVertex, positionDelta),
                                 offsetof(DlodVertex, normalDelta)};
    if (in.geomorphing) {
        TankBatchPasses(batch, tanks, model.boundsMin, model.boundsMax, in, source, out,
                        [&](TankInstance& t, TankBatchMorph* morph) {
                            const float f = DlodChooseMorph(t, model);
                            if (!t.level) return false;
                            const float ordinal = static_cast<float>(t.level->ordinal);
                            *morph = TankBatchMorph{ordinal, ordinal, f, t.level->firstIndex, t.level->indexCount};
                            return true;
                        });
    } else {
        TankBatchPasses(batch, tanks, model.boundsMin, model.boundsMax, in, source, out,
                        [&](TankInstance& t, TankBatchMorph*) {
                            DlodHoldLevel(t, model);
                            return false;
                        });
    }
}
