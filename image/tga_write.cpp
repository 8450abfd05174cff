// The TGA writer (no GL): fixtures, seeds and pictures made at build time.
#include "image/image_error.h"
#include "image/tga_image.h"

#include <cstdio>
#include <cstring>

namespace {

// A packet's count byte keeps the length minus one in its low seven bits, so 127 + 1 = 128 pixels
// is the longest packet it can describe.
constexpr int MAX_PACKET_PIXELS = 128;

bool SamePixel(const uint8_t* a, const uint8_t* b, size_t bytesPerPixel) {
    return std::memcmp(a, b, bytesPerPixel) == 0;
}

// Run-length encodes one row: runs of two or more equal pixels become run packets, the
// stretches between them literal packets; no packet crosses the row's end.
void WriteRunLengthRow(std::FILE* file, const uint8_t* row, int width, size_t bpp) {
    int x = 0;
    while (x < width) {
        int run = 1;
        // Each candidate is compared with the run's first pixel, and the width test comes first so
        // that nothing past the row is read.
        while (x + run < width && run < MAX_PACKET_PIXELS && SamePixel(row + (x + run) * bpp, row + x * bpp, bpp))
            ++run;
        if (run >= 2) {
            // The high bit marks a run packet: five equal pixels give 0x84 and then the pixel
            // once.
            std::fputc(0x80 | (run - 1), file);
            std::fwrite(row + x * bpp, 1, bpp, file);
            x += run;
            continue;
        }
        int literal = 1;
        // The literal stops before a pixel that equals its successor, leaving the pair to open a
        // run packet. In a row A B B, A goes out alone as count byte 0, then B B as 0x81 and one
        // B. The row's last pixel has no successor and joins the literal if there is room.
        while (x + literal < width && literal < MAX_PACKET_PIXELS &&
               !(x + literal + 1 < width && SamePixel(row + (x + literal) * bpp, row + (x + literal + 1) * bpp, bpp)))
            ++literal;
        std::fputc(literal - 1, file);
        std::fwrite(row + x * bpp, 1, literal * bpp, file);
        x += literal;
    }
}

}  // namespace

int TgaWrite(const char* path, int width, int height, int depth, const uint8_t* pixels, uint32_t flags) {
    ErrorText<TGA_ERROR_TEXT_SIZE>& error = ImageErrorText();
    if (!path) path = "";
    if (depth != 24 && depth != 32) {
        error.set("cannot write \"%s\" of unsupported pixel depth (depth=%d)", path, depth);
        return 1;
    }
    // All arguments are checked before the file is opened, because mode "wb" would already have
    // emptied an existing file.
    if (width < 1 || width > 0xFFFF || height < 1 || height > 0xFFFF || !pixels) {
        error.set("cannot write \"%s\" of unsupported size %dx%d", path, width, height);
        return 1;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        error.set("cannot open \"%s\" for writing", path);
        return 1;
    }
    const bool bottomUp = (flags & TGA_WRITE_BOTTOM_UP) != 0;
    const bool runLength = (flags & TGA_WRITE_RUN_LENGTH) != 0;
    uint8_t header[TGA_HEADER_SIZE] = {};
    header[2] = runLength ? TGA_TYPE_TRUE_COLOUR_RLE : TGA_TYPE_TRUE_COLOUR;
    // Sizes are stored low byte first, as width() and height() read them: 300 becomes 0x2C, 0x01.
    header[12] = static_cast<uint8_t>(width);
    header[13] = static_cast<uint8_t>(width >> 8);
    header[14] = static_cast<uint8_t>(height);
    header[15] = static_cast<uint8_t>(height >> 8);
    header[16] = static_cast<uint8_t>(depth);
    // The low four bits give the number of alpha bits per pixel, so a 32-bit top-first file gets
    // 0x28 and a 24-bit bottom-up one 0.
    header[17] = static_cast<uint8_t>((depth == 32 ? 8 : 0) | (bottomUp ? 0 : TGA_DESCRIPTOR_TOP_FIRST));
    std::fwrite(header, 1, sizeof header, file);

    const size_t bpp = static_cast<size_t>(depth / 8);
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    for (int stored = 0; stored < height; ++stored) {
        const int r = bottomUp ? height - 1 - stored : stored;
        const uint8_t* row = pixels + static_cast<size_t>(r) * rowBytes;
        if (runLength)
            WriteRunLengthRow(file, row, width, bpp);
        else
            std::fwrite(row, 1, rowBytes, file);
    }
    // The stream's error flag stays set once a write fails, so this one test covers every
    // unchecked write above. It must be read before fclose, which can itself fail while flushing.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) {
        error.set("failed to write \"%s\"", path);
        return 1;
    }
    error.clear();
    return 0;
}
