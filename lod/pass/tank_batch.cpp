#include "lod/pass/tank_batch.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cassert>

#include "gpu/extensions.h"

namespace {

const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

constexpr GLsizei INSTANCE_STRIDE = sizeof(TankBatchInstance);
constexpr size_t COMMAND_BYTES = sizeof(TankBatchCommand);
static_assert(sizeof(TankBatchInstance) == 80, "20 floats an instance");
static_assert(sizeof(TankBatchCommand) == 20, "the layout of an indirect draw command");

void DeleteBuffer(uint32_t* name) {
    if (*name && gpu::glDeleteBuffersARB) {
        GLuint n = *name;
        gpu::glDeleteBuffersARB(1, &n);
    }
    *name = 0;
}

void InstanceAttributes(bool enable) {
    for (int a = VPB_MORPH_ATTRIB; a < VPB_ROW_ATTRIB + 4; ++a) {
        if (enable) {
            const size_t offset =
                a == VPB_MORPH_ATTRIB
                    ? offsetof(TankBatchInstance, morph)
                    : offsetof(TankBatchInstance, rows) + sizeof(float) * 4 * static_cast<size_t>(a - VPB_ROW_ATTRIB);
            gpu::glVertexAttribPointerARB(a, 4, GL_FLOAT, GL_FALSE, INSTANCE_STRIDE, Offset(offset));
            gpu::glVertexAttribDivisorARB(a, 1);
            gpu::glEnableVertexAttribArrayARB(a);
        } else {
            gpu::glDisableVertexAttribArrayARB(a);
            gpu::glVertexAttribDivisorARB(a, 0);
        }
    }
}

}  // namespace

int TankBatchCreate(TankBatch& batch) {
    TankBatchRelease(batch);
    batch.unavailable.clear();
    BatchError why;
    if (LoadBatchEntryPoints(why) != 0) {
        batch.unavailable.set("%s", why.get());
        return 1;
    }
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS_ARB, &attributes);
    if (attributes < VPB_ROW_ATTRIB + 4) {
        batch.unavailable.set("needs %d vertex attributes; this driver has %d", VPB_ROW_ATTRIB + 4, attributes);
        return 1;
    }
    for (int i = 0; i < VPB_COUNT; ++i) {
        batch.programs[i] = CreateVertexProgram(BatchProgramText(i), BatchProgramLength(i));
        if (batch.programs[i] == 0) {
            batch.unavailable.set("the driver refused batched vertex program %d", i);
            TankBatchRelease(batch);
            return 1;
        }
    }
    GLuint names[2] = {};
    gpu::glGenBuffersARB(2, names);
    batch.instanceBuffer = names[0];
    batch.commandBuffer = names[1];
    batch.created = true;
    return 0;
}

void TankBatchRelease(TankBatch& batch) {
    for (uint32_t& p : batch.programs) {
        if (p && gpu::glDeleteProgramsARB) {
            GLuint n = p;
            gpu::glDeleteProgramsARB(1, &n);
        }
        p = 0;
    }
    DeleteBuffer(&batch.instanceBuffer);
    DeleteBuffer(&batch.commandBuffer);
    batch.bufferCapacity = 0;
    std::vector<TankBatchInstance>().swap(batch.instances);
    std::vector<TankBatchCommand>().swap(batch.morphCommands);
    std::vector<TankBatchCommand>().swap(batch.baseCommands);
    batch.instanceCount = batch.morphCount = batch.baseCount = 0;
    batch.created = false;
}

void TankBatchReserve(TankBatch& batch, int32_t tanks) {
    assert(batch.created);
    const size_t n = tanks > 0 ? static_cast<size_t>(tanks) : 0;
    if (batch.instances.size() < n) {
        batch.instances.resize(n);
        batch.morphCommands.resize(n);
        batch.baseCommands.resize(n);
    }
    if (batch.bufferCapacity >= tanks) return;
    // Room for the largest field so far; the commands of both passes side by side.
    batch.bufferCapacity = tanks;
    gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, batch.instanceBuffer);
    gpu::glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(n * INSTANCE_STRIDE), nullptr,
                         GL_STREAM_DRAW_ARB);
    gpu::glBindBufferARB(GL_DRAW_INDIRECT_BUFFER, batch.commandBuffer);
    gpu::glBufferDataARB(GL_DRAW_INDIRECT_BUFFER, static_cast<GLsizeiptrARB>(2 * n * COMMAND_BYTES), nullptr,
                         GL_STREAM_DRAW_ARB);
    gpu::glBindBufferARB(GL_DRAW_INDIRECT_BUFFER, 0);
}

void TankBatchDraw(TankBatch& batch, const TankPassInput& in, const TankMorphSource& morph, TankPassCounters& out) {
    assert(batch.created && (in.lightOffset == 0 || in.lightOffset == 2));
    const GLenum mode = in.wireframe ? GL_LINES : GL_TRIANGLES;
    const size_t baseOffset = static_cast<size_t>(batch.bufferCapacity) * COMMAND_BYTES;

    ProfileStart(g_profSetupBase);
    gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, batch.instanceBuffer);
    if (batch.instanceCount > 0)
        gpu::glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0,
                                static_cast<GLsizeiptrARB>(static_cast<size_t>(batch.instanceCount) * INSTANCE_STRIDE),
                                batch.instances.data());
    InstanceAttributes(true);
    gpu::glBindBufferARB(GL_DRAW_INDIRECT_BUFFER, batch.commandBuffer);
    if (batch.morphCount > 0)
        gpu::glBufferSubDataARB(GL_DRAW_INDIRECT_BUFFER, 0,
                                static_cast<GLsizeiptrARB>(static_cast<size_t>(batch.morphCount) * COMMAND_BYTES),
                                batch.morphCommands.data());
    if (batch.baseCount > 0)
        gpu::glBufferSubDataARB(GL_DRAW_INDIRECT_BUFFER, static_cast<GLintptrARB>(baseOffset),
                                static_cast<GLsizeiptrARB>(static_cast<size_t>(batch.baseCount) * COMMAND_BYTES),
                                batch.baseCommands.data());
    ProfileStop(g_profSetupBase);

    if (batch.morphCount > 0) {
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, morph.buffer);
        gpu::glVertexAttribPointerARB(8, 4, GL_FLOAT, GL_FALSE, morph.stride, Offset(morph.deltaOffset));
        gpu::glVertexAttribPointerARB(9, 3, GL_FLOAT, GL_FALSE, morph.stride, Offset(morph.normalDeltaOffset));
        gpu::glEnableVertexAttribArrayARB(8);
        gpu::glEnableVertexAttribArrayARB(9);
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, batch.programs[VPB_LIT_MORPH + in.lightOffset]);
        ProfileStart(g_profRenderMorph);
        gpu::glMultiDrawElementsIndirect(mode, GL_UNSIGNED_SHORT, Offset(0), batch.morphCount, 0);
        ProfileStop(g_profRenderMorph);
        gpu::glDisableVertexAttribArrayARB(8);
        gpu::glDisableVertexAttribArrayARB(9);
        out.drawCounter += 1;
    }
    if (batch.baseCount > 0) {
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, batch.programs[VPB_LIT + in.lightOffset]);
        ProfileStart(g_profRenderBase);
        gpu::glMultiDrawElementsIndirect(mode, GL_UNSIGNED_SHORT, Offset(baseOffset), batch.baseCount, 0);
        ProfileStop(g_profRenderBase);
        out.drawCounter += 1;
    }
    InstanceAttributes(false);
    gpu::glBindBufferARB(GL_DRAW_INDIRECT_BUFFER, 0);
    TankPassBindPlainProgram(in);
}
