// The TGA reader (no GL).
#include "image/tga_image.h"

#include "core/regular_file.h"
#include "image/image_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The comparison and the PNG writer set and clear this text too, so it tells of the latest of
// these calls, and a success there wipes out an earlier read error.
ErrorText<TGA_ERROR_TEXT_SIZE> g_imageError;

// The most pixels one run-length packet can stand for; the shortest packet (a run) takes
// 1 + bytes-per-pixel bytes of the file.
constexpr uint64_t RUN_LENGTH_MAX_PIXELS_PER_PACKET = 128;

// The two failures are kept apart because read() reports each with its own message.
enum DecodeResult { DECODE_OK, DECODE_ENDS_EARLY, DECODE_PAST_END };

// Each packet starts with a byte whose low seven bits hold the pixel count less one and whose top
// bit marks a run. At 3 bytes per pixel, 0x82 reads one pixel and writes it three times (9 bytes),
// while 0x02 reads 9 bytes as they stand. Packets may cross row ends, as only the total size is
// tracked. A size of 0 reads nothing and succeeds.
DecodeResult DecodeRunLength(std::FILE* file, uint8_t* out, size_t size, size_t bytesPerPixel) {
    size_t produced = 0;
    while (produced < size) {
        const int packet = std::getc(file);
        if (packet == EOF) return DECODE_ENDS_EARLY;
        const size_t count = static_cast<size_t>(packet & 0x7F) + 1;
        const size_t bytes = count * bytesPerPixel;
        // Checked before anything is written, so a packet cannot run over the buffer. produced is
        // below size here, so the subtraction cannot wrap.
        if (bytes > size - produced) return DECODE_PAST_END;
        uint8_t* at = out + produced;
        if (packet & 0x80) {
            if (std::fread(at, 1, bytesPerPixel, file) != bytesPerPixel) return DECODE_ENDS_EARLY;
            // The run's pixel was read straight into its first place, so the copies start at 1.
            for (size_t i = 1; i < count; ++i) std::memcpy(at + i * bytesPerPixel, at, bytesPerPixel);
        } else if (std::fread(at, 1, bytes, file) != bytes) {
            return DECODE_ENDS_EARLY;
        }
        produced += bytes;
    }
    return DECODE_OK;
}

// The fixed chunk spares an allocation for a row of unknown length: a row of 10000 bytes is
// swapped in pieces of 4096, 4096 and 1808. With an odd height the middle row stays where it is.
void FlipRows(uint8_t* pixels, int height, size_t rowBytes) {
    uint8_t chunk[4096];  // rows are swapped through this in pieces
    for (int r = 0; r < height / 2; ++r) {
        uint8_t* top = pixels + static_cast<size_t>(r) * rowBytes;
        uint8_t* bottom = pixels + static_cast<size_t>(height - 1 - r) * rowBytes;
        for (size_t at = 0; at < rowBytes; at += sizeof chunk) {
            const size_t n = std::min(sizeof chunk, rowBytes - at);
            std::memcpy(chunk, top + at, n);
            std::memcpy(top + at, bottom + at, n);
            std::memcpy(bottom + at, chunk, n);
        }
    }
}

}  // namespace

ErrorText<TGA_ERROR_TEXT_SIZE>& ImageErrorText() { return g_imageError; }

const char* imageLastError() { return g_imageError.get(); }

// Setting the pointer to null makes a repeated call harmless, which read() relies on when it frees
// at the start and again on failure.
void TgaImage::freePixels() {
    delete[] pixels;
    pixels = nullptr;
}

// Drops the old pixels first, so a failed read never leaves the previous picture behind, though
// header may already hold bytes of the rejected file. The header checks come before the size
// check, which comes before the allocation, so a bad file is turned away early. The pixel bytes
// keep the file's channel order.
int TgaImage::read(const char* path) {
    freePixels();
    if (!path) path = "";
    uint64_t fileSize = 0;
    bool notRegular = false;
    std::FILE* file = OpenRegularFile(path, "rb", &fileSize, &notRegular);
    if (!file) {
        if (notRegular)
            g_imageError.set("\"%s\" is not a regular file", path);
        else
            g_imageError.set("cannot open \"%s\" for reading", path);
        return 1;
    }
    // Every failure below closes the file and leaves pixels null.
    auto fail = [&]() {
        freePixels();
        std::fclose(file);
        return 1;
    };

    if (std::fread(header, 1, TGA_HEADER_SIZE, file) != TGA_HEADER_SIZE) {
        g_imageError.set("\"%s\" is too short for a TGA header", path);
        return fail();
    }
    const int type = imageType();
    if (type != TGA_TYPE_TRUE_COLOUR && type != TGA_TYPE_TRUE_COLOUR_RLE) {
        g_imageError.set("\"%s\" is of unsupported image type (type=%d)", path, type);
        return fail();
    }
    if (depth() != 24 && depth() != 32) {
        g_imageError.set("\"%s\" is of unsupported pixel depth (depth=%d)", path, depth());
        return fail();
    }

    // Check the announced size against what the file can hold before allocating it.
    const uint64_t bpp = static_cast<uint64_t>(bytesPerPixel());
    const uint64_t pixelCount = static_cast<uint64_t>(width()) * static_cast<uint64_t>(height());
    const uint64_t size = pixelCount * bpp;
    const uint64_t dataStart = TGA_HEADER_SIZE + static_cast<uint64_t>(idLength());
    // A file that ends inside its header or ID field gives 0 here instead of wrapping to a huge
    // unsigned number.
    const uint64_t available = fileSize > dataStart ? fileSize - dataStart : 0;
    // An upper limit, not an exact count. With 400 bytes available at 3 bytes per pixel,
    // uncompressed data holds at most 133 pixels, while run-length data could hold 100 packets of
    // 4 bytes, or 12800 pixels. A run-length file that passes can still end early, which the
    // decoder finds out.
    const uint64_t mostPixels =
        type == TGA_TYPE_TRUE_COLOUR ? available / bpp : available / (1 + bpp) * RUN_LENGTH_MAX_PIXELS_PER_PACKET;
    if (pixelCount > mostPixels || size > SIZE_MAX) {
        g_imageError.set("\"%s\" is too short for its %dx%d pixels", path, width(), height());
        return fail();
    }

    // The nothrow form returns null where plain new would throw past the open file. An image of 0
    // pixels still gets a non-null array.
    pixels = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!pixels) {
        g_imageError.set("not enough memory to load \"%s\"", path);
        return fail();
    }
    // The file position is just after the header, so this skips the ID field to reach the pixel
    // data.
    if (std::fseek(file, idLength(), SEEK_CUR) != 0) {
        g_imageError.set("\"%s\" is too short for its %dx%d pixels", path, width(), height());
        return fail();
    }

    if (type == TGA_TYPE_TRUE_COLOUR) {
        if (std::fread(pixels, 1, static_cast<size_t>(size), file) != size) {
            g_imageError.set("\"%s\" is too short for its %dx%d pixels", path, width(), height());
            return fail();
        }
    } else {
        switch (DecodeRunLength(file, pixels, static_cast<size_t>(size), static_cast<size_t>(bpp))) {
        case DECODE_OK: break;
        case DECODE_ENDS_EARLY:
            g_imageError.set("\"%s\" has run-length data that ends before the image is complete", path);
            return fail();
        case DECODE_PAST_END:
            g_imageError.set("\"%s\" has a run-length packet past the end of the image", path);
            return fail();
        }
    }

    // Rows are stored bottom first unless the descriptor bit is set, so after this the top row
    // comes first in memory either way.
    if (!(descriptor() & TGA_DESCRIPTOR_TOP_FIRST) && height() >= 2)
        FlipRows(pixels, height(), static_cast<size_t>(width()) * static_cast<size_t>(bpp));
    g_imageError.clear();
    std::fclose(file);
    return 0;
}
