// Texture creation from a read TGA image (the GL part of the image module).
#include "image/tga_image.h"

#include <GL/gl.h>

uint32_t TgaImage::createTexture(uint32_t target, uint32_t internalFormat, uint32_t format, uint32_t wrap,
                                 uint32_t minFilter) const {
    const bool fourBytes = depth() == 32;
    if (wrap == 0) wrap = GL_REPEAT;
    if (minFilter == 0) minFilter = GL_LINEAR;
    if (internalFormat == 0) internalFormat = fourBytes ? 4 : 3;
    if (format == 0) format = fourBytes ? GL_BGRA_EXT : GL_BGR_EXT;

    GLuint name = 0;
    if (target == 0) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
        target = GL_TEXTURE_2D;
    }
    // Rows are packed without padding; with GL's default 4-byte row alignment a 24-bit
    // image whose row is not a multiple of four bytes would be read sheared and past the
    // end of `pixels`.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(target, 0, static_cast<GLint>(internalFormat), width(), height(), 0, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return name;
}
