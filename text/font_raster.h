// Font rasteriser for the text atlas: resolves a face by name, reports the metrics the
// atlas needs and draws one character at a time into a 24-bit bitmap.
//
// Contract:
//  - RasterCreateFont resolves `face` through the system font configuration (the closest
//    installed face when the name itself is not installed), sizes it (a negative height
//    is the em height in pixels, a positive one the cell height, 0 the default of 12
//    pixels em), asks for a bold face from weight 700 up, an italic face when asked, and
//    a face for the character set (1 Russian, 2 symbol, anything else no preference).
//    Underline and strike-out are drawn as lines of the font's own position and size;
//    orientation (tenths of a degree, counter-clockwise) turns the drawn character about
//    the cell's top-left corner.
//  - Character codes are Latin-1: code c is the Unicode character U+00c (symbol faces
//    without a Unicode map use their symbol map). Metrics: cell height = ascent + descent,
//    first/last covered code within 0..255, the widest advance among them.
//  - RasterDrawChar paints the bitmap black and draws the character white at the top-left
//    (grey levels at the edges); bytes per pixel are blue, green, red, rows top-down.
//  - Failures return 1 and leave a message in `error` (printf-formatted, truncated to
//    errorSize); nothing is left allocated then.
#pragma once

#include <cstddef>
#include <cstdint>

struct RasterFontRequest {
    int height;
    int weight;       // 0..1000; 700 and above ask for bold
    int orientation;  // tenths of a degree
    int charset;      // 0 default, 1 Russian, 2 symbol
    bool italic;
    bool underline;
    bool strikeOut;
    const char* face;  // family name, NUL-terminated
};

struct RasterMetrics {
    int height;  // cell height: ascent + descent
    int ascent;
    int descent;
    int maxCharWidth;
    int firstChar;  // first and last covered code; firstChar > lastChar when none is
    int lastChar;
};

struct RasterBitmap {
    uint8_t* bits;
    int width;
    int height;
    int pitch;  // bytes per row
};

struct RasterFont;

int RasterCreateFont(const RasterFontRequest& request, RasterFont** font, char* error, size_t errorSize);
void RasterDestroyFont(RasterFont* font);
const RasterMetrics& RasterGetMetrics(const RasterFont* font);
// Path of the face file the name resolved to.
const char* RasterGetFontFile(const RasterFont* font);
// Advance width of a code in pixels.
int RasterCharWidth(RasterFont* font, int code);

int RasterCreateBitmap(int width, int height, RasterBitmap* bitmap, char* error, size_t errorSize);
void RasterDestroyBitmap(RasterBitmap* bitmap);
void RasterDrawChar(RasterFont* font, int code, RasterBitmap* bitmap);
