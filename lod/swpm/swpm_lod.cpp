#include "lod/swpm/swpm_lod.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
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

void sendTankRows(const Mat4& m) {
    for (int r = 0; r < 4; ++r)
        gpu::glMultiTexCoord4fARB(GL_TEXTURE4_ARB + r, m.m[r], m.m[r + 4], m.m[r + 8], m.m[r + 12]);
}

void drawRange(bool wireframe, int32_t first, int32_t count) {
    if (wireframe)
        glDrawElements(GL_LINES, 2 * count, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(4 * first)));
    else
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(2 * first)));
}

}  // namespace

void SwpmLodPasses(SwpmMesh& mesh, TankList& tanks, const SwpmPassInput& in, SwpmPassCounters& out) {
    gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, in.wireframe ? in.wireIndexBuffer : mesh.indexBuffer);
    gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.vertexBuffer);
    glVertexPointer(3, GL_FLOAT, 24, nullptr);
    glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
    gpu::glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.7f, 0.0f, 0.7f, 0.0f);
    glColor3f(0.0f, 0.0f, 0.0f);

    if (in.geomorphing) {
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.morphBuffer);
        gpu::glVertexAttribPointerARB(8, 4, GL_FLOAT, GL_FALSE, 28, nullptr);
        gpu::glVertexAttribPointerARB(9, 3, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<const void*>(16));
        gpu::glEnableVertexAttribArrayARB(8);
        gpu::glEnableVertexAttribArrayARB(9);
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, in.programs[VP_LIT_MORPH + in.lightOffset]);
        for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) {
            TankInstance& t = c.node->payload;
            if (!SwpmAdvanceMorph(t, mesh.records, in.frameMs)) continue;
            const Mat4 m = TankMatrix(in.viewProjection, in.tankBase, t.x, t.y);
            if (in.cullOffscreen && ViewBoxOutside(m, mesh.boundsMin, mesh.boundsMax)) continue;
            const WindowRecord& fine = recordOf(t.fineRecord);
            const WindowRecord& coarse = recordOf(t.coarseRecord);

            ProfileStart(g_profSetupMorph);
            gpu::glMultiTexCoord4fARB(GL_TEXTURE3_ARB, static_cast<float>(fine.index),
                                      -static_cast<float>(coarse.index), 1.0f - t.morph, 0.0f);
            sendTankRows(m);
            ProfileStop(g_profSetupMorph);

            const int32_t count = coarse.start - fine.start;
            ProfileStart(g_profRenderMorph);
            drawRange(in.wireframe, fine.start, count);
            ProfileStop(g_profRenderMorph);
            out.drawCounter += 1;
            out.indexAccumulator += count;
        }
        gpu::glDisableVertexAttribArrayARB(8);
        gpu::glDisableVertexAttribArrayARB(9);
    } else {
        for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) SwpmHoldWindow(c.node->payload, mesh);
    }

    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, in.programs[VP_LIT + in.lightOffset]);
    for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) {
        TankInstance& t = c.node->payload;
        const Mat4 m = TankMatrix(in.viewProjection, in.tankBase, t.x, t.y);
        if (in.cullOffscreen && ViewBoxOutside(m, mesh.boundsMin, mesh.boundsMax)) continue;
        ProfileStart(g_profSetupBase);
        sendTankRows(m);
        ProfileStop(g_profSetupBase);
        ProfileStart(g_profRenderBase);
        drawRange(in.wireframe, t.baseFirst, t.baseCount);
        ProfileStop(g_profRenderBase);
        out.drawCounter += 1;
        out.indexAccumulator += t.baseCount;
    }
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, in.programs[VP_PLAIN]);
}
