#include "lod/swpm/swpm_lod.h"

#include <cmath>

#include "profile/profile.h"
#include "view/tank_cull.h"
#include "view/tank_matrix.h"

namespace {

const WindowRecord& recordOf(const WindowRecordRef& r) { return r.node->payload; }

// The record at position k, as a link: the cursor of `records` is left on it.
WindowRecordRef refAt(WindowRecordList& records, int k) {
    records.setCursorToPayload(&records.payloadAt(k));
    return records.cursor;
}

}  // namespace

bool SwpmChooseTransition(TankInstance& tank, WindowRecordList& records) {
    if (records.count <= 0) return false;
    const int32_t n1 = records.count - 1;
    const float lod = tank.lod;

    // A gap of more than 0.8 between the λ the current window stands for and the
    // wanted one is closed at once. With a single record there is nothing to jump to.
    if (n1 > 0) {
        const float d = 1.0f - static_cast<float>(tank.toIndex) / static_cast<float>(n1) - lod;
        if (std::fabs(d) > 0.8f) tank.toIndex = static_cast<int32_t>(static_cast<float>(n1) * (1.0f - lod));
    }
    tank.fromIndex = tank.toIndex;
    const int32_t target = static_cast<int32_t>(static_cast<float>(n1) * (1.0f - lod));

    WindowRecordRef cursor = refAt(records, tank.fromIndex);
    tank.fineRecord = cursor;
    tank.baseFirst = recordOf(cursor).start;
    tank.baseCount = recordOf(cursor).count;

    int32_t steps = 0;
    if (tank.fromIndex > target) {
        // Refine. A frame's first window shows the surface of the previous frame's last.
        if (recordOf(cursor).frameStart) {
            cursor = cursor.node->prev;
            tank.fineRecord = cursor;
        }
        while (cursor.node) {
            const WindowRecord& r = recordOf(cursor);
            if (r.index < target || r.frameStart) break;
            cursor = cursor.node->prev;
            if (!cursor.node) break;
            tank.fineRecord = cursor;
            ++steps;
        }
        if (steps > 0) {
            tank.morphRate = withSignBit(tank.morphRate, false);
            tank.morph = 0.0f;
        }
        tank.toIndex = recordOf(tank.fineRecord).index;
        tank.coarseRecord = refAt(records, tank.toIndex + steps);
        tank.fromIndex = recordOf(tank.coarseRecord).index;
    } else if (tank.fromIndex < target) {
        // Coarsen, up to the end of the current frame.
        cursor = cursor.node->next;
        if (cursor.node && recordOf(cursor).frameStart) {
            tank.fineRecord = cursor;
            cursor = cursor.node->next;
        }
        while (cursor.node) {
            const WindowRecord& r = recordOf(cursor);
            if (r.index > target || r.frameStart) break;
            cursor = cursor.node->next;
            ++steps;
        }
        if (steps > 0) {
            tank.morphRate = withSignBit(tank.morphRate, true);
            tank.morph = 1.0f;
        }
        tank.fromIndex = recordOf(tank.fineRecord).index;
        tank.coarseRecord = refAt(records, tank.fromIndex + steps);
        tank.toIndex = recordOf(tank.coarseRecord).index;
    }
    // Nothing to morph when the window already matches or a frame boundary was in the way.
    return steps > 0;
}

bool SwpmAdvanceMorph(TankInstance& tank, WindowRecordList& records, float frameMs) {
    tank.morph = tank.morph + tank.morphRate * frameMs;
    if (bitsOf(tank.morph) > FLOAT_ONE_BITS) {
        if (!SwpmChooseTransition(tank, records)) return false;
    }
    const WindowRecord& fine = recordOf(tank.fineRecord);
    const WindowRecord& coarse = recordOf(tank.coarseRecord);
    tank.baseFirst = coarse.start;
    tank.baseCount = fine.start + fine.count - coarse.start;
    return true;
}

void SwpmHoldWindow(TankInstance& tank, SwpmMesh& mesh) {
    WindowRecord* r = mesh.recordForLod(tank.lod);
    if (!r) return;
    mesh.records.setCursorToPayload(r);
    tank.fineRecord = tank.coarseRecord = mesh.records.cursor;
    tank.baseFirst = r->start;
    tank.baseCount = r->count;
    tank.toIndex = tank.fromIndex =
        static_cast<int32_t>(static_cast<float>(mesh.records.count - 1) * (1.0f - tank.lod));
    tank.morph = 1.0f;
}

namespace {

// Vertex positions and normals, 24 bytes a vertex; morph deltas and the collapse record,
// 28 bytes a vertex in their own buffer.
constexpr int32_t VERTEX_STRIDE = 24;
constexpr int32_t MORPH_STRIDE = 28;

void MorphPass(SwpmMesh& mesh, TankList& tanks, const TankPassInput& in, TankPassCounters& out) {
    TankPassMorphBegin(in, mesh.morphBuffer, MORPH_STRIDE, 0, 16);
    for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) {
        TankInstance& t = c.node->payload;
        if (!SwpmAdvanceMorph(t, mesh.records, in.frameMs)) continue;
        const Mat4 m = TankMatrix(in.viewProjection, in.tankBase, t.x, t.y);
        if (in.cullOffscreen && ViewBoxOutside(m, mesh.boundsMin, mesh.boundsMax)) continue;
        const WindowRecord& fine = recordOf(t.fineRecord);
        const WindowRecord& coarse = recordOf(t.coarseRecord);
        ProfileStart(g_profSetupMorph);
        TankPassMorphDraw(in, m, static_cast<float>(fine.index), static_cast<float>(coarse.index), t.morph, fine.start,
                          coarse.start - fine.start, out);
    }
    TankPassMorphEnd();
}

}  // namespace

void SwpmLodPasses(SwpmMesh& mesh, TankList& tanks, const TankPassInput& in, TankPassCounters& out) {
    TankPassBegin(in, mesh.vertexBuffer, mesh.indexBuffer, VERTEX_STRIDE);
    if (in.geomorphing) {
        MorphPass(mesh, tanks, in, out);
    } else {
        for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) SwpmHoldWindow(c.node->payload, mesh);
    }
    TankBasePass(tanks, mesh.boundsMin, mesh.boundsMax, in, out);
}

void SwpmBatchedPasses(SwpmMesh& mesh, TankList& tanks, TankBatch& batch, const TankPassInput& in,
                       TankPassCounters& out) {
    TankPassBegin(in, mesh.vertexBuffer, mesh.indexBuffer, VERTEX_STRIDE);
    const TankMorphSource source{mesh.morphBuffer, MORPH_STRIDE, 0, 16};
    if (in.geomorphing) {
        TankBatchPasses(batch, tanks, mesh.boundsMin, mesh.boundsMax, in, source, out,
                        [&](TankInstance& t, TankBatchMorph* morph) {
                            if (!SwpmAdvanceMorph(t, mesh.records, in.frameMs)) return false;
                            const WindowRecord& fine = recordOf(t.fineRecord);
                            const WindowRecord& coarse = recordOf(t.coarseRecord);
                            *morph = TankBatchMorph{static_cast<float>(fine.index), static_cast<float>(coarse.index),
                                                    t.morph, fine.start, coarse.start - fine.start};
                            return true;
                        });
    } else {
        TankBatchPasses(batch, tanks, mesh.boundsMin, mesh.boundsMax, in, source, out,
                        [&](TankInstance& t, TankBatchMorph*) {
                            SwpmHoldWindow(t, mesh);
                            return false;
                        });
    }
}
