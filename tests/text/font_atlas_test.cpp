// The atlas builder and layout on the installed fonts (no display needed).
#include "text/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text/text_test_util.h"
#include "text/font_raster.h"

namespace {

using texttest::Build;
using texttest::BuildDefault;
using texttest::BuiltFont;

bool SameGlyph(const Glyph& a, const Glyph& b) { return a.x == b.x && a.y == b.y && a.width == b.width; }

TEST(FontAtlas, DefaultSetIsPlacedFirstInOrderFromTheTopLeft) {
    BuiltFont b = BuildDefault();
    ASSERT_EQ(b.result, 0) << b.error;
    const Font& f = *b.font;
    const char* set = DefaultCharacterSet();
    ASSERT_EQ(std::strlen(set), 69u);
    ASSERT_GT(f.cellHeight, 0);
    EXPECT_GE(f.glyphCount, 69);

    EXPECT_EQ(f.glyphs['?'].x, 0.0f);
    EXPECT_EQ(f.glyphs['?'].y, 0.0f);
    EXPECT_GT(f.glyphs['?'].width, 0.0f);
    // The space right after it, one texel apart for linear filtering.
    EXPECT_EQ(f.glyphs[' '].x, f.glyphs['?'].width + 1.0f);
    EXPECT_EQ(f.glyphs[' '].y, 0.0f);

    // Walk the set: each glyph follows the previous one, or opens the next row.
    float x = 0, y = 0;
    for (size_t i = 0; i < 69; ++i) {
        const Glyph& g = f.glyphs[static_cast<unsigned char>(set[i])];
        ASSERT_GT(g.width, 0.0f) << set[i];
        if (x + g.width + 1 > 256) {
            x = 0;
            y += static_cast<float>(f.cellHeight + 1);
        }
        EXPECT_EQ(g.x, x) << "character '" << set[i] << "'";
        EXPECT_EQ(g.y, y) << "character '" << set[i] << "'";
        x += g.width + 1;
    }
    // Nothing is left without a glyph afterwards.
    for (int c = 0; c < 256; ++c) EXPECT_GT(f.glyphs[c].width, 0.0f) << c;
    // Lower-case letters come after the set, in code order, while room is left.
    ASSERT_FALSE(SameGlyph(f.glyphs['a'], f.glyphs['?'])) << "the default atlas has room for the lower case";
    ASSERT_EQ(f.glyphs['a'].y, f.glyphs['b'].y);
    EXPECT_LT(f.glyphs['a'].x, f.glyphs['b'].x);
}

TEST(FontAtlas, AlphaIsSetWhereTheColourSumExceedsFifty) {
    BuiltFont b = BuildDefault();
    ASSERT_EQ(b.result, 0) << b.error;
    int faint = 0, solid = 0;
    for (size_t i = 0; i < b.image.size(); i += 2) {
        const int lum = b.image[i], alpha = b.image[i + 1];
        ASSERT_EQ(alpha, 3 * lum > 50 ? 255 : 0) << "texel " << i / 2;
        faint += lum > 0 && alpha == 0;
        solid += alpha == 255;
    }
    EXPECT_GT(faint, 0);  // anti-aliased edges below the threshold stay transparent
    EXPECT_GT(solid, 100);
    // The gap after '?' and the row below the first line stay empty.
    const Glyph& q = b.font->glyphs['?'];
    const int gapX = static_cast<int>(q.width);
    for (int r = 0; r < b.font->cellHeight; ++r) EXPECT_EQ(b.image[(r * 256 + gapX) * 2 + 1], 0);
}

TEST(FontAtlas, NearestFilteringLeavesNoGap) {
    FontDesc desc = DefaultFontDesc();
    desc.filter = TEXT_GL_NEAREST;
    BuiltFont b = Build(desc, DefaultCharacterSet());
    ASSERT_EQ(b.result, 0) << b.error;
    EXPECT_EQ(b.font->glyphs[' '].x, b.font->glyphs['?'].width);
}

TEST(FontAtlas, CharacterOutsideTheAtlasGetsTheQuestionMark) {
    // Room for about two rows: the set does not fit.
    FontDesc desc = DefaultFontDesc();
    desc.textureWidth = 64;
    desc.textureHeight = 32;
    BuiltFont b = Build(desc, DefaultCharacterSet());
    ASSERT_EQ(b.result, 0) << b.error;
    const Font& f = *b.font;
    EXPECT_LT(f.glyphCount, 69);
    EXPECT_TRUE(SameGlyph(f.glyphs['~'], f.glyphs['?']));
    EXPECT_TRUE(SameGlyph(f.glyphs['a'], f.glyphs['?']));
    EXPECT_FALSE(SameGlyph(f.glyphs['0'], f.glyphs['?']));
    // Every placed glyph lies inside the atlas.
    for (const Glyph& g : f.glyphs) {
        EXPECT_LE(g.x + g.width, 64.0f);
        EXPECT_LE(g.y + f.cellHeight, 32.0f);
    }
}

TEST(FontAtlas, HighByteInTheSetIsNeverPlaced) {
    BuiltFont with = Build(DefaultFontDesc(),
                           "?\xC4"
                           "AB");
    BuiltFont without = Build(DefaultFontDesc(), "?AB");
    ASSERT_EQ(with.result, 0) << with.error;
    ASSERT_EQ(without.result, 0) << without.error;
    EXPECT_TRUE(SameGlyph(with.font->glyphs[0xC4], with.font->glyphs['?']));
    // Without it in the set, the face's A-umlaut gets a place of its own.
    EXPECT_FALSE(SameGlyph(without.font->glyphs[0xC4], without.font->glyphs['?']));
    // 'A' still follows '?' directly: the high byte took no room.
    EXPECT_EQ(with.font->glyphs['A'].x, with.font->glyphs['?'].width + 1);
}

TEST(FontAtlas, TooSmallAtlasIsRefused) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{256, 8}, Case{4, 128}, Case{0, 128}}) {
        FontDesc desc = DefaultFontDesc();
        desc.textureWidth = c.width;
        desc.textureHeight = c.height;
        BuiltFont b = Build(desc, DefaultCharacterSet());
        EXPECT_EQ(b.result, 1) << c.width << "x" << c.height;
        EXPECT_NE(b.error.find("smaller than one cell"), std::string::npos) << b.error;
    }
}

TEST(FontRaster, NameSizeWeightAndStyleReachTheFace) {
    auto make = [](int height, int weight, bool italic) {
        RasterFontRequest r{};
        r.height = height;
        r.weight = weight;
        r.italic = italic;
        r.face = "arial";
        RasterFont* font = nullptr;
        char error[256] = {};
        EXPECT_EQ(RasterCreateFont(r, &font, error, sizeof(error)), 0) << error;
        return font;
    };
    RasterFont* regular = make(-12, 400, false);
    RasterFont* bold = make(-12, 700, false);
    RasterFont* italic = make(-12, 400, true);
    RasterFont* cell20 = make(20, 400, false);
    ASSERT_TRUE(regular && bold && italic && cell20);
    // "arial" resolves to the metric-compatible face.
    EXPECT_NE(std::string(RasterGetFontFile(regular)).find("Liberation"), std::string::npos)
        << RasterGetFontFile(regular);
    EXPECT_NE(std::string(RasterGetFontFile(bold)).find("Bold"), std::string::npos);
    EXPECT_NE(std::string(RasterGetFontFile(italic)).find("Italic"), std::string::npos);

    const RasterMetrics& m = RasterGetMetrics(regular);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_GE(m.height, 13);  // em 12 plus the face's line gap
    EXPECT_LE(m.height, 16);
    EXPECT_EQ(RasterGetMetrics(cell20).height, 20);  // positive: the cell height itself
    EXPECT_LE(m.firstChar, ' ');
    EXPECT_EQ(m.lastChar, 255);
    EXPECT_GE(m.maxCharWidth, RasterCharWidth(regular, 'W'));
    EXPECT_GT(RasterCharWidth(regular, 'W'), RasterCharWidth(regular, 'i'));
    EXPECT_GE(RasterCharWidth(bold, 'A'), RasterCharWidth(regular, 'A'));
    for (RasterFont* f : {regular, bold, italic, cell20}) RasterDestroyFont(f);
}

// Rows of the space glyph that hold alpha: empty without lines, one band with a line.
std::vector<int> InkRowsOfSpace(uint32_t style) {
    FontDesc desc = DefaultFontDesc();
    desc.style = style;
    BuiltFont b = Build(desc, DefaultCharacterSet());
    EXPECT_EQ(b.result, 0) << b.error;
    std::vector<int> rows;
    const Glyph& g = b.font->glyphs[' '];
    for (int r = 0; r < b.font->cellHeight; ++r) {
        bool ink = false;
        for (int j = 0; j < static_cast<int>(g.width); ++j)
            ink |= b.image[((static_cast<int>(g.y) + r) * 256 + static_cast<int>(g.x) + j) * 2 + 1] != 0;
        if (ink) rows.push_back(r);
    }
    return rows;
}

TEST(FontAtlas, UnderlineAndStrikeOutDrawTheirLines) {
    EXPECT_TRUE(InkRowsOfSpace(0).empty());
    std::vector<int> under = InkRowsOfSpace(FONT_STYLE_UNDERLINE);
    std::vector<int> strike = InkRowsOfSpace(FONT_STYLE_STRIKEOUT);
    ASSERT_FALSE(under.empty());
    ASSERT_FALSE(strike.empty());
    EXPECT_LT(strike.back(), under.front());                      // strike-out above the underline
    EXPECT_TRUE(InkRowsOfSpace(FONT_STYLE_ITALIC | 8u).empty());  // other bits ignored
}

// Layout ------------------------------------------------------------------------------

struct Quads {
    std::vector<std::vector<TextVertex>> list;
    static void Sink(const TextVertex q[4], void* user) {
        static_cast<Quads*>(user)->list.push_back(std::vector<TextVertex>(q, q + 4));
    }
};

Quads Layout(const Font& f, const char* text, float scale, TextPen* pen) {
    Quads q;
    TextLayout(f, text, std::strlen(text), scale, pen, Quads::Sink, &q);
    return q;
}

void ExpectQuadAt(const Font& f, const std::vector<TextVertex>& q, unsigned char ch, float x, float y, float scale) {
    const Glyph& g = f.glyphs[ch];
    const float w = g.width * scale, h = f.cellHeight * scale;
    const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    const float s0 = g.x / 256.0f, s1 = (g.x + g.width) / 256.0f;
    const float ss[4] = {s0, s1, s1, s0};
    const float tb = (f.cellHeight + g.y) / 128.0f, tt = g.y / 128.0f;
    const float ts[4] = {tb, tb, tt, tt};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[i].x, xs[i]) << "'" << ch << "' corner " << i;
        EXPECT_FLOAT_EQ(q[i].y, ys[i]) << "'" << ch << "' corner " << i;
        EXPECT_FLOAT_EQ(q[i].s, ss[i]) << "'" << ch << "' corner " << i;
        EXPECT_FLOAT_EQ(q[i].t, ts[i]) << "'" << ch << "' corner " << i;
    }
}

TEST(TextLayout, CarriageReturnAndLineFeed) {
    BuiltFont b = BuildDefault();
    ASSERT_EQ(b.result, 0) << b.error;
    const Font& f = *b.font;
    const float wA = f.glyphs['A'].width, wB = f.glyphs['B'].width, wD = f.glyphs['D'].width;
    const float cell = static_cast<float>(f.cellHeight);
    struct Case {
        const char* text;
        float scale;
        float dx, dy;  // where D starts, relative to the start, in unscaled units
    };
    const Case cases[] = {
        {"AB\r\nD", 1.0f, 0.0f, -cell},
        {"AB\nD", 1.0f, wA + wB, -cell},
        {"AB\r\nD", 1.5f, 0.0f, -cell},
        {"AB\nD", 1.5f, wA + wB, -cell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " scale " + std::to_string(c.scale));
        TextPen pen{100.0f, 50.0f, 100.0f};
        Quads q = Layout(f, c.text, c.scale, &pen);
        ASSERT_EQ(q.list.size(), 3u);  // control characters draw nothing
        ExpectQuadAt(f, q.list[0], 'A', 100.0f, 50.0f, c.scale);
        ExpectQuadAt(f, q.list[1], 'B', 100.0f + wA * c.scale, 50.0f, c.scale);
        const float dx = 100.0f + c.dx * c.scale, dy = 50.0f + c.dy * c.scale;
        ExpectQuadAt(f, q.list[2], 'D', dx, dy, c.scale);
        EXPECT_FLOAT_EQ(pen.x, dx + wD * c.scale);
        EXPECT_FLOAT_EQ(pen.y, dy);
        EXPECT_EQ(pen.lineStartX, 100.0f);
    }
}

TEST(TextLayout, CharacterOutsideTheAtlasDrawsAsQuestionMark) {
    // '~' finds no room in a small atlas; code 5 is not covered by the face at all.
    FontDesc desc = DefaultFontDesc();
    desc.textureWidth = 64;
    desc.textureHeight = 32;
    BuiltFont b = Build(desc, DefaultCharacterSet());
    ASSERT_EQ(b.result, 0) << b.error;
    const Font& f = *b.font;
    TextPen pen{10, 20, 10};
    Quads q = Layout(f, "~\x05?", 1.0f, &pen);
    ASSERT_EQ(q.list.size(), 3u);
    const float w = f.glyphs['?'].width;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(q.list[i][0].x, 10 + w * i) << i;  // the question mark's advance
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(q.list[i][k].s, q.list[2][k].s) << i;  // and its texels
            EXPECT_FLOAT_EQ(q.list[i][k].t, q.list[2][k].t) << i;
        }
    }
    EXPECT_FLOAT_EQ(q.list[2][0].s, 0.0f);
}

}  // namespace

namespace {

// Every character set gives each character of the set its own glyph, placed first and
// in order. (Codes are Latin-1 in every set; the set chooses the face.)
TEST(FontAtlas, OtherCharacterSetsCoverTheSetsCodes) {
    for (int charset : {1, 2, 7}) {
        FontDesc desc = DefaultFontDesc();
        desc.charset = charset;
        BuiltFont b = Build(desc, DefaultCharacterSet());
        ASSERT_EQ(b.result, 0) << charset << ": " << b.error;
        const Font& f = *b.font;
        const char* set = DefaultCharacterSet();
        float lastY = 0, lastX = -1;
        for (size_t i = 0; set[i]; ++i) {
            const Glyph& g = f.glyphs[static_cast<unsigned char>(set[i])];
            EXPECT_GT(g.width, 0.0f) << charset << " '" << set[i] << "'";
            if (i > 0) {
                EXPECT_FALSE(SameGlyph(g, f.glyphs['?'])) << charset << " '" << set[i] << "' fell back to '?'";
            }
            EXPECT_TRUE(g.y > lastY || (g.y == lastY && g.x > lastX)) << charset << " '" << set[i] << "' out of order";
            lastY = g.y;
            lastX = g.x;
        }
    }
}

// The lean of a stroke drawn alone into a large bitmap: how far right the ink's centre
// lies in its bottom rows compared with its top rows, in pixels, and the stroke's height.
struct Lean {
    double shift = 0;
    int height = 0;
};

Lean LeanOf(int orientation, int code) {
    RasterFontRequest request{};
    request.height = -60;
    request.weight = 400;
    request.orientation = orientation;
    request.face = "arial";
    RasterFont* font = nullptr;
    char error[256] = {};
    EXPECT_EQ(RasterCreateFont(request, &font, error, sizeof error), 0) << error;
    RasterBitmap bitmap{};
    EXPECT_EQ(RasterCreateBitmap(200, 200, &bitmap, error, sizeof error), 0) << error;
    std::vector<double> centres;  // per inked row, top first
    if (font != nullptr && bitmap.bits != nullptr) {
        RasterDrawChar(font, code, &bitmap);
        for (int y = 0; y < bitmap.height; ++y) {
            double sum = 0, n = 0;
            for (int x = 0; x < bitmap.width; ++x)
                if (bitmap.bits[static_cast<size_t>(y) * bitmap.pitch + 3 * x + 1] > 128) sum += x, n += 1;
            if (n > 0) centres.push_back(sum / n);
        }
    }
    RasterDestroyBitmap(&bitmap);
    RasterDestroyFont(font);
    Lean lean;
    lean.height = static_cast<int>(centres.size());
    if (centres.size() >= 8) {
        const size_t q = centres.size() / 4;
        double top = 0, bottom = 0;
        for (size_t i = 0; i < q; ++i) top += centres[i], bottom += centres[centres.size() - 1 - i];
        lean.shift = (bottom - top) / static_cast<double>(q);
    }
    return lean;
}

// Orientation turns the drawn character counter-clockwise about the cell's top-left
// corner: the upright stroke of 'l' stands straight; turned by 15 degrees its foot lies
// right of its head by about height · sin 15°; turned the other way it leans left (and its
// foot leaves the cell on the left, so only the lean's sign is checked).
TEST(FontRaster, OrientationTurnsTheInkCounterClockwise) {
    const Lean upright = LeanOf(0, 'l');
    ASSERT_GT(upright.height, 20) << "an upright 'l' is a tall stroke";
    EXPECT_LE(std::abs(upright.shift), 1.0);
    const double expected = 0.75 * upright.height * std::sin(15.0 * M_PI / 180.0);  // centres of the outer quarters
    const Lean left = LeanOf(150, 'l');
    const Lean right = LeanOf(3450, 'l');
    ASSERT_GT(left.height, 20);
    ASSERT_GT(right.height, 8);
    EXPECT_NEAR(left.shift, expected, 0.25 * expected);
    EXPECT_LT(right.shift, -1.0);
}
}  // namespace
