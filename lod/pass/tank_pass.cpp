/*
 * Issues the GL calls for drawing tanks from shared vertex and index buffers. TankPassBegin comes
 * first, since the draws take their indices from the element buffer it binds. Morph draws then run
 * between TankPassMorphBegin and TankPassMorphEnd, and base draws follow under the program bound
 * by TankPassBindBaseProgram. Both kinds end in TankPassDrawCounted, which times the draw and adds
 * to the caller's counters.
 */
#include "lod/pass/tank_pass.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cassert>

#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"

namespace {

const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

void TankPassBegin(const TankPassInput& in, uint32_t vertexBuffer, uint32_t indexBuffer, int32_t stride) {
    assert(gpu::glBindBufferARB && gpu::glMultiTexCoord4fARB && gpu::glBindProgramARB);
    assert(in.programs && (in.lightOffset == 0 || in.lightOffset == 2));
    gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, in.wireframe ? in.wireIndexBuffer : indexBuffer);
    gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer);
    // A pointer call records the buffer bound at that moment, so the bind above must come first.
    // The arrays themselves are not enabled here and must already be on.
    glVertexPointer(3, GL_FLOAT, stride, Offset(0));
    glNormalPointer(GL_FLOAT, stride, Offset(12));
    gpu::glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.7f, 0.0f, 0.7f, 0.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
}

void TankPassMorphBegin(const TankPassInput& in, uint32_t buffer, int32_t stride, size_t deltaOffset,
                        size_t normalDeltaOffset) {
    gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    gpu::glVertexAttribPointerARB(8, 4, GL_FLOAT, GL_FALSE, stride, Offset(deltaOffset));
    gpu::glVertexAttribPointerARB(9, 3, GL_FLOAT, GL_FALSE, stride, Offset(normalDeltaOffset));
    gpu::glEnableVertexAttribArrayARB(8);
    gpu::glEnableVertexAttribArrayARB(9);
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, in.programs[VP_LIT_MORPH + in.lightOffset]);
}

// Enabled arrays would otherwise stay part of the base draws that follow.
void TankPassMorphEnd() {
    gpu::glDisableVertexAttribArrayARB(8);
    gpu::glDisableVertexAttribArrayARB(9);
}

void TankPassSendRows(const Mat4& m) {
    // The GL_TEXTUREn_ARB constants are consecutive: row 1 goes to set 5 as elements 1, 5, 9 and
    // 13.
    for (int r = 0; r < 4; ++r)
        gpu::glMultiTexCoord4fARB(GL_TEXTURE4_ARB + r, m.m[r], m.m[r + 4], m.m[r + 8], m.m[r + 12]);
}

void TankPassDrawRange(bool wireframe, int32_t first, int32_t count) {
    // With 16-bit indices, first = 6 and count = 3 mean triangle 2: byte 12 of the triangle
    // indices, or six line indices from byte 24.
    if (wireframe)
        glDrawElements(GL_LINES, 2 * count, GL_UNSIGNED_SHORT, Offset(4 * static_cast<size_t>(first)));
    else
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, Offset(2 * static_cast<size_t>(first)));
}

void TankPassDrawCounted(const TankPassInput& in, ProfileCounter& clock, int32_t first, int32_t count,
                         TankPassCounters& out) {
    ProfileStart(clock);
    TankPassDrawRange(in.wireframe, first, count);
    ProfileStop(clock);
    out.drawCounter += 1;
    out.indexAccumulator += count;
}

void TankPassMorphDraw(const TankPassInput& in, const Mat4& m, float fine, float coarse, float morph, int32_t first,
                       int32_t count, TankPassCounters& out) {
    gpu::glMultiTexCoord4fARB(GL_TEXTURE3_ARB, fine, -coarse, 1.0f - morph, 0.0f);
    TankPassSendRows(m);
    // Stopped before the draw, so that set-up and render times do not overlap.
    ProfileStop(g_profSetupMorph);
    TankPassDrawCounted(in, g_profRenderMorph, first, count, out);
}

void TankPassBindBaseProgram(const TankPassInput& in) {
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, in.programs[VP_LIT + in.lightOffset]);
}

void TankPassBindPlainProgram(const TankPassInput& in) {
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, in.programs[VP_PLAIN]);
}
