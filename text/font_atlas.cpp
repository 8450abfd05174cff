/*
 * Turns a font description into a packed two-channel glyph image, and text into textured quads
 * that use it. BuildFontAtlas draws one character at a time into a scratch bitmap, copies it into
 * the image and records its cell in the font. TextLayout later reads those cells, so the font must
 * have been built first and its texture size must not change in between. Both work on memory alone
 * and leave uploading and drawing to the caller.
 */
#include "text/font_atlas.h"

#include <cstdio>
#include <cstring>

#include "text/font_raster.h"

namespace {

const FontDesc DEFAULT_DESC = {0, -12, 700, 0, 0, "arial", 256, 128, TEXT_GL_LINEAR};

const char DEFAULT_SET[] = "? 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!\"#$%&'()*+,-./:;<=>@[\\]^_`{|}~";

// memchr compares the code as an unsigned char, so without the range check 256 + 'A' would match
// 'A'. The explicit length keeps the terminator out of the set.
bool InSet(const char* set, size_t length, int code) {
    if (code < 0 || code > 255) return false;
    return std::memchr(set, code, length) != nullptr;
}

}  // namespace

const FontDesc& DefaultFontDesc() { return DEFAULT_DESC; }

const char* DefaultCharacterSet() { return DEFAULT_SET; }

int BuildFontAtlas(Font* font, uint8_t* image, char* error, size_t errorSize) {
    const FontDesc& desc = font->desc;
    char face[sizeof(desc.face)];
    // A name that fills all 32 bytes has no terminator, so a local copy is cut to 31 characters
    // before it is used as a C string.
    std::memcpy(face, desc.face, sizeof(face));
    face[sizeof(face) - 1] = '\0';

    RasterFontRequest request{};
    request.height = desc.height;
    request.weight = desc.weight;
    request.orientation = desc.orientation;
    request.charset = desc.charset;
    request.italic = (desc.style & FONT_STYLE_ITALIC) != 0;
    request.underline = (desc.style & FONT_STYLE_UNDERLINE) != 0;
    request.strikeOut = (desc.style & FONT_STYLE_STRIKEOUT) != 0;
    request.face = face;
    RasterFont* raster = nullptr;
    if (RasterCreateFont(request, &raster, error, errorSize) != 0) return 1;
    const RasterMetrics& tm = RasterGetMetrics(raster);

    // Every glyph row must fit the atlas in height, and every advance in width.
    if (desc.textureHeight < tm.height || desc.textureWidth < tm.maxCharWidth || desc.textureWidth <= 0) {
        std::snprintf(error, errorSize, "font atlas %d x %d is smaller than one cell (%d x %d) of \"%s\"",
                      desc.textureWidth, desc.textureHeight, tm.maxCharWidth, tm.height, face);
        RasterDestroyFont(raster);
        return 1;
    }

    RasterBitmap bitmap{};
    // The scratch width is rounded up to a multiple of 4, so 13 becomes 16; the copy below reads
    // just the advance width.
    if (RasterCreateBitmap((tm.maxCharWidth + 3) / 4 * 4, tm.height, &bitmap, error, errorSize) != 0) {
        RasterDestroyFont(raster);
        return 1;
    }

    // With linear filtering a sample at a glyph's edge also reads the neighbouring texel; the gap
    // keeps that from being part of another glyph.
    const int pad = desc.filter == TEXT_GL_LINEAR ? 1 : 0;
    const int width = desc.textureWidth;
    const int height = desc.textureHeight;
    std::memset(image, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
    std::memset(font->glyphs, 0, sizeof(font->glyphs));
    font->glyphCount = 0;
    font->cellHeight = tm.height;
    int x = 0;
    int y = 0;

    const char* set = font->characterSet;
    const size_t setLength = std::strlen(set);
    int nextCode = 1;
    for (int i = 0; i < 256; ++i) {
        int code;
        if (static_cast<size_t>(i) < setLength) {
            code = static_cast<signed char>(set[i]);
        } else {
            while (InSet(set, setLength, nextCode)) ++nextCode;
            // Skipped codes use up a turn too. With the default set of 69, the other 187 turns run
            // through the remaining codes from 1 up to 256.
            code = nextCode++;
        }
        // Also keeps the index into glyphs in range, since lastChar is at most 255; a code of 256
        // ends here.
        if (code < tm.firstChar || code > tm.lastChar) continue;

        RasterDrawChar(raster, code, &bitmap);
        const int w = RasterCharWidth(raster, code);
        if (x + w + pad > width) {
            // Tests that another row with its gap fits below the current one. For height 128, cell
            // 15 and gap 1, the row at 96 may be followed by one at 112 (96 + 32 = 128), but 112 +
            // 32 = 144 stops the packing.
            if (y + 2 * (tm.height + pad) > height) break;  // the atlas is full
            y += tm.height + pad;
            x = 0;
        }
        for (int r = 0; r < tm.height; ++r) {
            const uint8_t* src = bitmap.bits + static_cast<size_t>(r) * bitmap.pitch;
            uint8_t* dst = image + (static_cast<size_t>(y + r) * width + x) * 2;
            for (int j = 0; j < w; ++j) {
                const uint8_t blue = src[j * 3 + 0], green = src[j * 3 + 1], red = src[j * 3 + 2];
                dst[j * 2 + 0] = blue;
                // The raster writes equal channels, so grey 17 (sum 51) becomes opaque and grey 16
                // (sum 48) stays transparent.
                dst[j * 2 + 1] = blue + green + red > 50 ? 255 : 0;
            }
        }
        font->glyphs[code] = Glyph{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w)};
        font->glyphCount += 1;
        x += w + pad;
    }

    // Zero width marks a code without a glyph. If '?' itself has none, those entries stay zero and
    // produce quads without area. glyphCount does not include the codes filled in here.
    const Glyph question = font->glyphs['?'];
    for (Glyph& g : font->glyphs)
        if (g.width == 0.0f) g = question;

    RasterDestroyBitmap(&bitmap);
    RasterDestroyFont(raster);
    return 0;
}

void TextLayout(const Font& font, const char* text, size_t length, float scale, TextPen* pen, TextQuadSink sink,
                void* user) {
    const float lineHeight = static_cast<float>(font.cellHeight) * scale;
    const float invW = 1.0f / static_cast<float>(font.desc.textureWidth);
    const float invH = 1.0f / static_cast<float>(font.desc.textureHeight);
    const float cellHeight = static_cast<float>(font.cellHeight);
    for (size_t i = 0; i < length; ++i) {
        // The unsigned conversion keeps bytes above 127 from becoming negative indices.
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\n') {
            // Moves down but keeps x, so text that should restart at the left needs "\r\n".
            pen->y -= lineHeight;
        } else if (ch == '\r') {
            pen->x = pen->lineStartX;
        } else {
            const Glyph& g = font.glyphs[ch];
            const float advance = scale * g.width;
            const float s0 = g.x * invW, s1 = (g.x + g.width) * invW;
            // Atlas rows grow downwards and overlay y grows upwards, so the larger t belongs to
            // the lower corners.
            const float tBottom = (cellHeight + g.y) * invH, tTop = g.y * invH;
            const TextVertex quad[4] = {
                {s0, tBottom, pen->x, pen->y},
                {s1, tBottom, pen->x + advance, pen->y},
                {s1, tTop, pen->x + advance, pen->y + lineHeight},
                {s0, tTop, pen->x, pen->y + lineHeight},
            };
            // The quad lives on the stack, so a sink that needs it later must copy it.
            sink(quad, user);
            pen->x += advance;
        }
    }
}
