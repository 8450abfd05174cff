// TGA pictures: the reader, a small writer and texture creation.
//
// Contract:
//  - TgaImage::read loads an uncompressed (type 2) or run-length encoded (type 10)
//    true-colour file of 24 or 32 bits per pixel. The 18-byte header is kept as read, the
//    image ID is skipped, pixels stay in the file's byte order (B, G, R[, A]) and rows are
//    always top row first, width x bytes-per-pixel bytes each, without padding. A colour
//    map is not skipped: files must have none.
//  - Failure: read returns 1 and leaves its reason in imageLastError() with pixels null
//    and the file closed; it returns 0 with the text empty on success. A file is refused
//    before anything is allocated when it is not a regular file (never blocks on a FIFO),
//    has another image type or depth, or cannot hold the pixels its header announces; a
//    file whose pixel data ends early, or whose run-length packets run past the image, is
//    refused after reading. Nothing is ever written outside `pixels`.
//  - Allocation: one array of exactly width x height x bytes-per-pixel bytes per read;
//    freePixels (or the destructor) frees it. An earlier array is freed by the next read.
//  - TgaWrite writes a 24- or 32-bit true-colour file from top-row-first pixels, plain or
//    run-length encoded, rows stored top first or bottom first; 0, or 1 with the reason in
//    imageLastError().
//  - createTexture (tga_texture.cpp, the only part that needs GL) turns a successfully
//    read image into a texture; it needs a current context.
//  - The error text is one 512-byte text shared by all images.
#pragma once

#include <cstdint>

constexpr int TGA_HEADER_SIZE = 18;
constexpr int TGA_ERROR_TEXT_SIZE = 512;
constexpr uint8_t TGA_TYPE_TRUE_COLOUR = 2;
constexpr uint8_t TGA_TYPE_TRUE_COLOUR_RLE = 10;
constexpr uint8_t TGA_DESCRIPTOR_TOP_FIRST = 0x20;

struct TgaImage {
    uint8_t header[TGA_HEADER_SIZE] = {};
    uint8_t* pixels = nullptr;

    TgaImage() = default;
    ~TgaImage() { freePixels(); }
    TgaImage(const TgaImage&) = delete;
    TgaImage& operator=(const TgaImage&) = delete;

    int read(const char* path);
    // Arguments of 0 select the defaults: GL_TEXTURE_2D on a new texture name, 4 components
    // and GL_BGRA_EXT for 32 bits (else 3 and GL_BGR_EXT), GL_REPEAT, GL_LINEAR. With a
    // target given, the caller's bound texture receives the image and the result is 0;
    // otherwise the result is the new texture's name.
    uint32_t createTexture(uint32_t target, uint32_t internalFormat, uint32_t format, uint32_t wrap,
                           uint32_t minFilter) const;
    void freePixels();

    uint8_t idLength() const { return header[0]; }
    uint8_t imageType() const { return header[2]; }
    int width() const { return header[12] | header[13] << 8; }
    int height() const { return header[14] | header[15] << 8; }
    int depth() const { return header[16]; }
    int bytesPerPixel() const { return (header[16] + 7) / 8; }
    uint8_t descriptor() const { return header[17]; }
};

// The text of the last failure, or null after a success.
const char* imageLastError();

enum : uint32_t {
    TGA_WRITE_BOTTOM_UP = 0x1,   // rows stored bottom row first (descriptor bit 5 clear)
    TGA_WRITE_RUN_LENGTH = 0x2,  // image type 10 instead of 2
};
// pixels: width x height pixels of depth / 8 bytes (B, G, R[, A]), top row first.
// depth is 24 or 32; width and height 1 to 65535.
int TgaWrite(const char* path, int width, int height, int depth, const uint8_t* pixels, uint32_t flags);
