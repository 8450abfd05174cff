// Buffer build against a real GL context: the three buffer objects hold the
// CPU arrays byte for byte, and destroy releases them and may run twice.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/extensions.h"
#include "lod/swpm/swpm_mesh.h"
#include "tests/support/gl_test_context.h"
#include "tests/swpm/swpm_test_files.h"

namespace {

class SwpmBuffers : public swpmtest::ModelDir {};

std::vector<uint8_t> BufferBytes(GLenum target, GLuint name, size_t size) {
    std::vector<uint8_t> bytes(size, 0xCD);
    gpu::glBindBufferARB(target, name);
    gpu::glGetBufferSubDataARB(target, 0, static_cast<GLsizeiptrARB>(size), bytes.data());
    return bytes;
}

std::vector<uint8_t> Bytes(const void* p, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + size);
}

TEST_F(SwpmBuffers, HoldTheArraysAndDestroyTwiceIsHarmless) {
    lodtest::GlTestContext ctx;
    LOD_REQUIRE_GL(ctx);
    ASSERT_EQ(LoadVertexBufferEntryPoints(), 0);

    WriteModel(swpmtest::VertexFile(9), "2 2\nSTEP 3 1 2\n0 1 2\n0 2 3\n0 3 4\nSTEP 1 5 6\n5 6 7\n",
               "2 1\nSTEP 2\n0 2 4\n0 4 8\nSTEP 1\n6 7 8\n");
    SwpmMesh mesh;
    ASSERT_EQ(mesh.load(m_prefix.c_str(), GL_STATIC_DRAW_ARB), 0) << mesh.errorText.text;
    ASSERT_NE(mesh.vertexBuffer, 0u);
    ASSERT_NE(mesh.morphBuffer, 0u);
    ASSERT_NE(mesh.indexBuffer, 0u);
    EXPECT_LT(mesh.vertexBuffer, mesh.morphBuffer);  // made in this order
    EXPECT_LT(mesh.morphBuffer, mesh.indexBuffer);

    // The morph buffer and the index buffer stay bound.
    GLint arrayBinding = 0, elementBinding = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &arrayBinding);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &elementBinding);
    EXPECT_EQ(static_cast<GLuint>(arrayBinding), mesh.morphBuffer);
    EXPECT_EQ(static_cast<GLuint>(elementBinding), mesh.indexBuffer);

    const size_t vbBytes = sizeof(MeshVertex) * mesh.vertexCount;
    const size_t mbBytes = sizeof(MorphTarget) * mesh.vertexCount;
    const size_t ibBytes = sizeof(uint16_t) * mesh.indexCount;
    EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, mesh.vertexBuffer, vbBytes), Bytes(mesh.vertices, vbBytes));
    EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, mesh.morphBuffer, mbBytes), Bytes(mesh.morphTargets, mbBytes));
    EXPECT_EQ(BufferBytes(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.indexBuffer, ibBytes), Bytes(mesh.indices, ibBytes));
    // The morph buffer is not all zeros: vertices 1 and 5 are collapse sources.
    EXPECT_NE(mesh.morphTargets[1].collapseRecord, 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    mesh.destroy();
    EXPECT_EQ(mesh.vertexBuffer, 0u);
    EXPECT_EQ(mesh.morphBuffer, 0u);
    EXPECT_EQ(mesh.indexBuffer, 0u);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &arrayBinding);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &elementBinding);
    EXPECT_EQ(arrayBinding, 0);
    EXPECT_EQ(elementBinding, 0);
    mesh.destroy();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A fresh load after destroy works as the first one did.
    ASSERT_EQ(mesh.load(m_prefix.c_str(), GL_STATIC_DRAW_ARB), 0) << mesh.errorText.text;
    EXPECT_EQ(BufferBytes(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.indexBuffer, ibBytes), Bytes(mesh.indices, ibBytes));

    // Loading again without destroy releases the earlier buffer objects.
    const GLuint earlier[3] = {mesh.vertexBuffer, mesh.morphBuffer, mesh.indexBuffer};
    ASSERT_EQ(mesh.load(m_prefix.c_str(), GL_STATIC_DRAW_ARB), 0) << mesh.errorText.text;
    auto isBuffer = reinterpret_cast<PFNGLISBUFFERARBPROC>(gpu::LookupProcAddress("glIsBufferARB"));
    ASSERT_NE(isBuffer, nullptr);
    const GLuint now[3] = {mesh.vertexBuffer, mesh.morphBuffer, mesh.indexBuffer};
    for (GLuint name : earlier) {
        const bool reused = name == now[0] || name == now[1] || name == now[2];
        EXPECT_TRUE(reused || !isBuffer(name)) << "buffer " << name << " outlived its model";
    }
    mesh.destroy();
}

}  // namespace
