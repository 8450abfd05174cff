/*
 * Makes and deletes GL buffer objects through the ARB entry points, whose presence is asserted
 * when making and tested when deleting.
 */
#include "lod/pass/model_buffer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cassert>

#include "gpu/extensions.h"

bool ModelBuffersAvailable() { return gpu::glGenBuffersARB && gpu::glBindBufferARB && gpu::glBufferDataARB; }

uint32_t ModelBufferMake(uint32_t target, size_t bytes, const void* data, uint32_t usage) {
    assert(ModelBuffersAvailable());
    GLuint name = 0;
    gpu::glGenBuffersARB(1, &name);
    gpu::glBindBufferARB(static_cast<GLenum>(target), name);
    // GL copies the bytes during this call, so the caller may free them afterwards.
    gpu::glBufferDataARB(static_cast<GLenum>(target), static_cast<GLsizeiptrARB>(bytes), data,
                         static_cast<GLenum>(usage));
    return name;
}

void ModelBufferDelete(uint32_t* name, uint32_t target) {
    // ModelBuffersAvailable does not cover glDeleteBuffersARB, hence the separate test.
    if (*name != 0 && gpu::glBindBufferARB && gpu::glDeleteBuffersARB) {
        gpu::glBindBufferARB(static_cast<GLenum>(target), 0);
        gpu::glDeleteBuffersARB(1, name);
    }
    *name = 0;
}
