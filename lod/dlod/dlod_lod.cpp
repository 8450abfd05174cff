#include "lod/dlod/dlod_lod.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "profile/profile.h"
#include "view/tank_cull.h"
#include "view/tank_matrix.h"

namespace {

constexpr GLsizei kStride = sizeof(DlodVertex);

const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

void SendTankRows(const Mat4& m) {
    for (int r = 0; r < 4; ++r)
        gpu::glMultiTexCoord4fARB(GL_TEXTURE4_ARB + r, m.m[r], m.m[r + 4], m.m[r + 8], m.m[r + 12]);
}

void DrawRange(bool wireframe, int32_t first, int32_t count) {
    if (wireframe)
        glDrawElements(GL_LINES, 2 * count, GL_UNSIGNED_SHORT, Offset(4 * static_cast<size_t>(first)));
    else
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, Offset(2 * static_cast<size_t>(first)));
}

void MorphPass(DlodModel& model, TankList& tanks, const DlodPassInput& in, DlodPassCounters& out) {
    gpu::glVertexAttribPointerARB(8, 4, GL_FLOAT, GL_FALSE, kStride, Offset(offsetof(DlodVertex, positionDelta)));
    gpu::glVertexAttribPointerARB(9, 3, GL_FLOAT, GL_FALSE, kStride, Offset(offsetof(DlodVertex, normalDelta)));
    gpu::glEnableVertexAttribArrayARB(8);
    gpu::glEnableVertexAttribArrayARB(9);
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, in.programs[VP_LIT_MORPH + in.lightOffset]);
    for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) {
        TankInstance& t = c.node->payload;
        const float f = DlodChooseMorph(t, model);
        if (!t.level) continue;
        // The tank matrix is part of the morph set-up, also for a tank the cull test leaves out.
        ProfileStart(g_profSetupMorph);
        const Mat4 m = TankMatrix(in.viewProjection, in.tankBase, t.x, t.y);
        if (in.cullOffscreen && ViewBoxOutside(m, model.boundsMin, model.boundsMax)) {
            ProfileStop(g_profSetupMorph);
            continue;
        }
        const float ordinal = static_cast<float>(t.level->ordinal);
        gpu::glMultiTexCoord4fARB(GL_TEXTURE3_ARB, ordinal, -ordinal, 1.0f - f, 0.0f);
        SendTankRows(m);
        ProfileStop(g_profSetupMorph);
        ProfileStart(g_profRenderMorph);
        DrawRange(in.wireframe, t.level->firstIndex, t.level->indexCount);
        ProfileStop(g_profRenderMorph);
        out.drawCounter += 1;
        out.indexAccumulator += t.level->indexCount;
    }
    gpu::glDisableVertexAttribArrayARB(8);
    gpu::glDisableVertexAttribArrayARB(9);
}

void BasePass(const DlodModel& model, TankList& tanks, const DlodPassInput& in, DlodPassCounters& out) {
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, in.programs[VP_LIT + in.lightOffset]);
    for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) {
        const TankInstance& t = c.node->payload;
        const Mat4 m = TankMatrix(in.viewProjection, in.tankBase, t.x, t.y);
        if (in.cullOffscreen && ViewBoxOutside(m, model.boundsMin, model.boundsMax)) continue;
        ProfileStart(g_profSetupBase);
        SendTankRows(m);
        ProfileStop(g_profSetupBase);
        ProfileStart(g_profRenderBase);
        DrawRange(in.wireframe, t.baseFirst, t.baseCount);
        ProfileStop(g_profRenderBase);
        out.drawCounter += 1;
        out.indexAccumulator += t.baseCount;
    }
}

}  // namespace

float DlodChooseMorph(TankInstance& tank, DlodModel& model) {
    float f = 1.0f;
    tank.level = model.chooseLevel(tank.lod, &f);
    tank.baseFirst = 0;
    tank.baseCount = 0;
    return f;
}

void DlodHoldLevel(TankInstance& tank, DlodModel& model) {
    tank.level = model.chooseLevel(tank.lod, nullptr);
    tank.baseFirst = tank.level ? tank.level->firstIndex : 0;
    tank.baseCount = tank.level ? tank.level->indexCount : 0;
}

void DlodLodPasses(DlodModel& model, TankList& tanks, const DlodPassInput& in, DlodPassCounters& out) {
    gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, in.wireframe ? in.wireIndexBuffer : model.indexBuffer);
    gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, model.vertexBuffer);
    glVertexPointer(3, GL_FLOAT, kStride, Offset(offsetof(DlodVertex, position)));
    glNormalPointer(GL_FLOAT, kStride, Offset(offsetof(DlodVertex, normal)));
    gpu::glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.7f, 0.0f, 0.7f, 0.0f);
    glColor3f(0.0f, 0.0f, 0.0f);

    if (in.geomorphing) {
        MorphPass(model, tanks, in, out);
    } else {
        for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) DlodHoldLevel(c.node->payload, model);
    }
    BasePass(model, tanks, in, out);
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, in.programs[VP_PLAIN]);
}
