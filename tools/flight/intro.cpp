/*
 * Paints a fixed list of text lines over a dark gradient in memory and can save the result as a
 * TGA file. IntroWrite calls IntroRender, which fills the background first and then takes the
 * lines one by one: build a font atlas at that line's size, measure the text, and let TextLayout
 * call back into DrawQuad for the glyphs. A Canvas carries the pixels, the atlas and the colour
 * through the callback's untyped pointer. One Font and one atlas buffer are reused, so each line
 * must be drawn before the next is built.
 */
#include "tools/flight/intro.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "image/tga_image.h"
#include "text/font_atlas.h"

namespace {

const int ATLAS_SIZE = 1024;  // room for every code of a large font

struct IntroLine {
    const char* text;
    int height;  // em height in pixels
    int weight;
    uint8_t rgb[3];
    int top;  // row of the line's cell top
};

// What one run compares, as the three rows of its results.
const IntroLine LINES[] = {
    {"Level of detail", 54, 700, {255, 255, 255}, 70},
    {"7000 tanks, one flight, three ways", 24, 400, {190, 200, 212}, 148},
    {"swpm_demo", 30, 700, {250, 196, 80}, 215},
    {"sliding-window progressive mesh", 22, 400, {225, 228, 232}, 252},
    {"dlod_demo", 30, 700, {120, 210, 140}, 305},
    {"discrete levels of detail", 22, 400, {225, 228, 232}, 342},
    {"full detail", 30, 700, {130, 180, 250}, 395},
    {"every tank at its finest mesh", 22, 400, {225, 228, 232}, 432},
};

// Borrowed pointers for a single TextLayout call; rgb points into the LINES entry, in R, G, B
// order.
struct Canvas {
    std::vector<uint8_t>* pixels;
    const std::vector<uint8_t>* atlas;  // luminance, alpha per texel
    const uint8_t* rgb;
};

// Copies one glyph quad (scale 1: one texel per pixel) with its grey level as coverage.
void DrawQuad(const TextVertex q[4], void* user) {
    const Canvas& c = *static_cast<const Canvas*>(user);
    const int x0 = static_cast<int>(std::lround(q[0].x)), x1 = static_cast<int>(std::lround(q[1].x));
    // Text coordinates grow upwards while picture rows count downwards, hence the flip. With
    // q[2].y = 442 and q[0].y = 382 the glyph fills rows 70 to 129.
    const int rowTop = INTRO_SIZE - static_cast<int>(std::lround(q[2].y));
    const int rowBottom = INTRO_SIZE - static_cast<int>(std::lround(q[0].y));
    const int gx = static_cast<int>(std::lround(q[0].s * ATLAS_SIZE));
    const int gy = static_cast<int>(std::lround(q[2].t * ATLAS_SIZE));
    for (int row = rowTop; row < rowBottom; ++row) {
        const int v = gy + row - rowTop;
        // Clips against both the picture and the atlas, so a glyph that sticks out loses its outer
        // rows instead of indexing past either buffer.
        if (row < 0 || row >= INTRO_SIZE || v < 0 || v >= ATLAS_SIZE) continue;
        for (int x = x0; x < x1; ++x) {
            const int u = gx + x - x0;
            if (x < 0 || x >= INTRO_SIZE || u < 0 || u >= ATLAS_SIZE) continue;
            // A texel is two bytes, and the factor 2 lands on the first, the luminance.
            const float a = (*c.atlas)[2 * (static_cast<size_t>(v) * ATLAS_SIZE + u)] / 255.0f;
            uint8_t* p = &(*c.pixels)[3 * (static_cast<size_t>(row) * INTRO_SIZE + x)];
            for (int k = 0; k < 3; ++k)  // B, G, R from R, G, B
                p[k] = static_cast<uint8_t>(std::lround(p[k] * (1 - a) + c.rgb[2 - k] * a));
        }
    }
}

void Background(std::vector<uint8_t>& pixels) {
    for (int row = 0; row < INTRO_SIZE; ++row) {
        const float f = static_cast<float>(row) / (INTRO_SIZE - 1);
        // Runs from (40, 52, 66) in the top row, where f is 0, to (14, 18, 24) in the bottom row,
        // where f is 1.
        const uint8_t rgb[3] = {static_cast<uint8_t>(40 - 26 * f), static_cast<uint8_t>(52 - 34 * f),
                                static_cast<uint8_t>(66 - 42 * f)};
        for (int x = 0; x < INTRO_SIZE; ++x)
            for (int k = 0; k < 3; ++k) pixels[3 * (static_cast<size_t>(row) * INTRO_SIZE + x) + k] = rgb[2 - k];
    }
    // An accent rule under the title.
    for (int row = 138; row < 141; ++row)
        for (int x = 96; x < INTRO_SIZE - 96; ++x) {
            uint8_t* p = &pixels[3 * (static_cast<size_t>(row) * INTRO_SIZE + x)];
            // Stored as B, G, R: the same (250, 196, 80) as the "swpm_demo" line.
            p[0] = 80, p[1] = 196, p[2] = 250;
        }
}

}  // namespace

int IntroRender(std::vector<uint8_t>& pixels, IntroError& error) {
    pixels.assign(3 * static_cast<size_t>(INTRO_SIZE) * INTRO_SIZE, 0);
    Background(pixels);
    std::vector<uint8_t> atlas(2 * static_cast<size_t>(ATLAS_SIZE) * ATLAS_SIZE);
    std::unique_ptr<Font> font(new Font());
    for (const IntroLine& line : LINES) {
        // Clears what the previous line left, so it has to come before the description is filled
        // in.
        std::memset(font.get(), 0, sizeof(Font));
        font->desc = DefaultFontDesc();
        font->desc.height = -line.height;
        font->desc.weight = line.weight;
        font->desc.textureWidth = ATLAS_SIZE;
        font->desc.textureHeight = ATLAS_SIZE;
        std::strcpy(font->characterSet, DefaultCharacterSet());
        char message[512];
        // On failure pixels keeps the background and the lines drawn so far, so a caller must not
        // use it after a 1.
        if (BuildFontAtlas(font.get(), atlas.data(), message, sizeof message) != 0) {
            error.set("%s <- cannot build the intro's font", message);
            return 1;
        }
        float width = 0;
        for (const char* c = line.text; *c; ++c) width += font->glyphs[static_cast<unsigned char>(*c)].width;
        // A whole-pixel start keeps texels aligned with pixels: a width of 201 gives 155.5,
        // floored to 155.
        const float x = std::floor((INTRO_SIZE - width) / 2);
        TextPen pen{x, static_cast<float>(INTRO_SIZE - line.top - font->cellHeight), x};
        Canvas canvas{&pixels, &atlas, line.rgb};
        TextLayout(*font, line.text, std::strlen(line.text), 1.0f, &pen, DrawQuad, &canvas);
    }
    return 0;
}

int IntroWrite(const char* path, IntroError& error) {
    std::vector<uint8_t> pixels;
    // Rendering comes first, so a font failure leaves an existing file at path untouched.
    if (IntroRender(pixels, error) != 0) return 1;
    if (TgaWrite(path, INTRO_SIZE, INTRO_SIZE, 24, pixels.data(), TGA_WRITE_RUN_LENGTH) != 0) {
        error.set("%s", imageLastError());
        return 1;
    }
    return 0;
}
