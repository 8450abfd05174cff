// Texture creation on the real driver: the default formats and parameters, a caller's
// target, and rows that are not a multiple of four bytes long.
#include "image/tga_image.h"

#include <GL/gl.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/gl_test_context.h"

namespace {

class TgaTexture : public ::testing::Test {
protected:
    void SetUp() override {
        LOD_REQUIRE_GL(m_gl, 64, 64);
        char tmpl[] = "/tmp/tga_gl_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        std::remove(m_path.c_str());
        rmdir(m_dir.c_str());
    }
    // Writes a width x height picture of the given depth (bytes counting up from 1) and
    // reads it into m_image; returns the pixels it wrote.
    std::vector<uint8_t> Load(int width, int height, int depth, uint32_t flags) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * (depth / 8));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + 1);
        m_path = m_dir + "/p.tga";
        EXPECT_EQ(TgaWrite(m_path.c_str(), width, height, depth, pixels.data(), flags), 0);
        EXPECT_EQ(m_image.read(m_path.c_str()), 0) << imageLastError();
        return pixels;
    }
    // The level-0 image of the texture bound to GL_TEXTURE_2D, rows tightly packed.
    std::vector<uint8_t> TextureBytes(GLenum format, int bpp) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * bpp);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, bytes.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return bytes;
    }
    GLint TexParameter(GLenum name) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    lodtest::GlTestContext m_gl;
    std::string m_dir, m_path;
    TgaImage m_image;
};

TEST_F(TgaTexture, DefaultsMakeANewTextureOfTheImage) {
    struct Row {
        int width, height, depth;
        GLenum format;
        GLint internalFormat;
    };
    // 3 x 5 at 24 bits: 9-byte rows, which the default 4-byte unpack alignment would shear.
    const Row rows[] = {{4, 2, 32, GL_BGRA_EXT, 4}, {3, 5, 24, GL_BGR_EXT, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.depth);
        const std::vector<uint8_t> pixels = Load(r.width, r.height, r.depth, TGA_WRITE_BOTTOM_UP);
        const GLuint name = m_image.createTexture(0, 0, 0, 0, 0);
        ASSERT_NE(name, 0u);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), name);
        EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
        GLint internalFormat = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
        EXPECT_EQ(internalFormat, r.internalFormat);
        // Texture row 0 (t = 0) is the picture's top row, whatever order the file stored.
        EXPECT_EQ(TextureBytes(r.format, r.depth / 8), pixels);
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4) << "the unpack alignment is restored";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glDeleteTextures(1, &name);
        m_image.freePixels();
    }
}

TEST_F(TgaTexture, GivenTargetFillsTheCallersTexture) {
    const std::vector<uint8_t> pixels = Load(2, 2, 24, 0);
    GLuint own = 0;
    glGenTextures(1, &own);
    glBindTexture(GL_TEXTURE_2D, own);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    EXPECT_EQ(m_image.createTexture(GL_TEXTURE_2D, GL_RGBA, 0, GL_REPEAT, GL_NEAREST), 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), own);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_CLAMP) << "the caller's parameters are left alone";
    GLint internalFormat = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(internalFormat, GL_RGBA);
    EXPECT_EQ(TextureBytes(GL_BGR_EXT, 3), pixels);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &own);
}

}  // namespace
