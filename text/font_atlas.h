// Font descriptions, font records and the atlas they are drawn from (no GL here).
//
// Contract:
//  - BuildFontAtlas renders the characters of a font one by one and packs them into a
//    luminance-alpha image of desc.textureWidth x desc.textureHeight texels (row 0 at the
//    top): first the font's character set in order, then the codes 1, 2, 3, ... not in
//    the set, 256 codes considered at most, codes the face does not cover skipped.
//    Glyphs run left to right in rows of the cell height, one texel apart (and rows one
//    texel apart) for GL_LINEAR filtering. Luminance is the rendered grey level, alpha
//    255 where blue + green + red of the rendered pixel exceeds 50. Every code left
//    without a glyph gets the glyph of '?'.
//  - A description whose atlas is lower than one cell or narrower than the widest
//    advance is refused. Failures return 1 with a message in the error buffer.
//  - TextLayout is what drawing a string means: one quad per character, '\n' one line
//    down, '\r' back to the line start; it reports quads to a sink and moves the pen.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TEXT_GL_NEAREST = 0x2600;  // GL_NEAREST
constexpr int TEXT_GL_LINEAR = 0x2601;   // GL_LINEAR

constexpr uint32_t FONT_STYLE_ITALIC = 1u << 0;
constexpr uint32_t FONT_STYLE_UNDERLINE = 1u << 1;
constexpr uint32_t FONT_STYLE_STRIKEOUT = 1u << 2;

struct FontDesc {
    uint32_t style;       // FONT_STYLE_* bits; the others are ignored
    int32_t height;       // pixels; negative = em height, positive = cell height
    int32_t weight;       // 0..1000; 400 normal, 700 bold
    int32_t orientation;  // tenths of a degree
    int32_t charset;      // 0 default, 1 Russian, 2 symbol
    char face[32];        // NUL-terminated family name
    int32_t textureWidth;
    int32_t textureHeight;
    int32_t filter;  // TEXT_GL_LINEAR or TEXT_GL_NEAREST
};
static_assert(sizeof(FontDesc) == 64, "FontDesc is 64 bytes");

// x, y: upper-left corner of the glyph cell in atlas texels (y downwards from row 0);
// width: advance width in texels.
struct Glyph {
    float x;
    float y;
    float width;
};

struct Font {
    Glyph glyphs[256];       // by unsigned character code
    char characterSet[256];  // placement priority, NUL-terminated
    uint32_t texture;        // GL texture name of the atlas
    int32_t glyphCount;      // characters rendered into the atlas
    int32_t cellHeight;      // height of every cell and of a line before scaling
    FontDesc desc;
};

// style 0, height -12, weight 700, orientation 0, charset 0, "arial", 256 x 128, GL_LINEAR.
const FontDesc& DefaultFontDesc();
// "? 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!\"#$%&'()*+,-./:;<=>@[\\]^_`{|}~" (69 characters).
const char* DefaultCharacterSet();

// Fills font->glyphs, glyphCount and cellHeight from font->desc and font->characterSet,
// drawing into `image` (textureWidth * textureHeight * 2 bytes, cleared here).
int BuildFontAtlas(Font* font, uint8_t* image, char* error, size_t errorSize);

// One corner of a text quad: texture coordinate (s, t) and overlay position (x, y).
struct TextVertex {
    float s, t, x, y;
};
// Pen: lower-left corner of the next character cell, and the x a '\r' returns to.
struct TextPen {
    float x, y, lineStartX;
};
using TextQuadSink = void (*)(const TextVertex quad[4], void* user);

// Lays out `length` bytes of `text` with `font` at `scale`, from and moving `pen`.
// Corners come in the order lower-left, lower-right, upper-right, upper-left.
void TextLayout(const Font& font, const char* text, size_t length, float scale, TextPen* pen, TextQuadSink sink,
                void* user);
