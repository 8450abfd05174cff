// The text module on the real driver: reference counting, fonts, drawing state, the
// quads TextPrintf emits and the pixels they leave.
#include "text/text.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/text_test_util.h"

namespace {

// Runs the text module on a live GL context and checks its counters and font pointers, the GL
// state it leaves, and the quads and pixels it produces. The fixture prepares a context, a plain
// vertex program and a pixel-unit projection, but leaves TextInit to the tests, because two of
// them first check calls made before it. Expected glyphs and texels come from the GL-free builder
// in texttest. The module's state is global, so TearDown drains the reference count before the
// next test.
constexpr int VIEW_SIZE = 256;

struct Quads {
    std::vector<std::vector<TextVertex>> list;
    // Copies the four vertices, so the list does not depend on the caller's array after the call.
    // `user` must be the Quads registered with the sink.
    static void Sink(const TextVertex q[4], void* user) {
        static_cast<Quads*>(user)->list.push_back(std::vector<TextVertex>(q, q + 4));
    }
};

class TextGlTest : public ::testing::Test {
protected:
    // The order matters: entry points need a current context, and creating the program needs the
    // entry points.
    void SetUp() override {
        LOD_REQUIRE_GL(m_ctx, VIEW_SIZE, VIEW_SIZE);
        ASSERT_EQ(LoadMultitextureEntryPoints(), 0);
        ASSERT_EQ(LoadVertexProgramEntryPoints(), 0);
        // From here on vertices go through the bound ARB program instead of the fixed transform,
        // which is why the pixel test binds m_plain before drawing.
        glEnable(GL_VERTEX_PROGRAM_ARB);
        m_plain = CreateVertexProgram(VertexProgramText(VP_PLAIN), VertexProgramLength(VP_PLAIN));
        ASSERT_NE(m_plain, 0u);
        // The overlay projection: one unit per pixel, origin lower-left.
        glViewport(0, 0, VIEW_SIZE, VIEW_SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, VIEW_SIZE, 0, VIEW_SIZE, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // The sink may still point at a Quads local to the finished test body, so it is cleared before
    // any other text call.
    void TearDown() override {
        TextSetQuadSink(nullptr, nullptr);
        while (TextGetReferenceCount() > 0) TextShutdown();
    }

    lodtest::GlTestContext m_ctx;
    GLuint m_plain = 0;
};

TEST_F(TextGlTest, TwoInitsNeedTwoShutdowns) {
    ASSERT_EQ(TextInit(), 0) << TextGetError();
    Font* font = TextGetDefaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(TextGetCurrentFont(), font);
    // Kept separately because the name is still needed after the last shutdown has released the
    // font.
    const GLuint texture = font->texture;
    // GL reports true only for a name that has been bound, so this shows a real texture object,
    // not just a reserved name.
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_EQ(TextInit(), 0);
    EXPECT_EQ(TextGetDefaultFont(), font);  // only counted
    EXPECT_EQ(TextGetFontCount(), 1);

    // The count goes from 2 to 1, so font and texture must survive; only the step to 0 releases
    // them.
    TextShutdown();
    EXPECT_EQ(TextGetReferenceCount(), 1);
    EXPECT_EQ(TextGetFontCount(), 1);
    EXPECT_TRUE(glIsTexture(texture));

    TextShutdown();
    EXPECT_EQ(TextGetReferenceCount(), 0);
    EXPECT_EQ(TextGetFontCount(), 0);
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(TextGetCurrentFont(), nullptr);

    // An extra shutdown does not count below zero: the next init starts afresh.
    TextShutdown();
    EXPECT_EQ(TextGetReferenceCount(), 0);
    ASSERT_EQ(TextInit(), 0);
    EXPECT_EQ(TextGetReferenceCount(), 1);
    EXPECT_NE(TextGetDefaultFont(), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextGlTest, DestroyingFontsMovesTheCurrentFont) {
    ASSERT_EQ(TextInit(), 0) << TextGetError();
    Font* def = TextGetDefaultFont();
    FontDesc big = DefaultFontDesc();
    big.height = -20;
    Font* other = TextCreateFont(&big, "0123456789");
    ASSERT_NE(other, nullptr) << TextGetError();
    EXPECT_EQ(std::strcmp(other->characterSet, "0123456789"), 0);
    EXPECT_GT(other->cellHeight, def->cellHeight);
    EXPECT_EQ(TextGetFontCount(), 2);
    TextSelectFont(other);
    EXPECT_EQ(TextGetCurrentFont(), other);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // Selecting a font also binds its texture, not just the module's pointer.
    EXPECT_EQ(static_cast<GLuint>(bound), other->texture);

    TextDestroyFont(other);
    EXPECT_EQ(TextGetCurrentFont(), def);
    EXPECT_EQ(TextGetFontCount(), 1);
    TextDestroyFont(other);  // no longer in the list: nothing happens
    EXPECT_EQ(TextGetFontCount(), 1);

    // Without a default font nothing is drawn rather than a stale record.
    TextDestroyFont(def);
    // The module is still initialised here with a count of 1, so a running module can have no
    // current font.
    EXPECT_EQ(TextGetCurrentFont(), nullptr);
    EXPECT_EQ(TextGetDefaultFont(), nullptr);
    Quads q;
    TextSetQuadSink(Quads::Sink, &q);
    TextPrintf("A");
    EXPECT_TRUE(q.list.empty());
}

TEST_F(TextGlTest, RefusedFontLeavesItsTextAndNoRecord) {
    ASSERT_EQ(TextInit(), 0) << TextGetError();
    FontDesc tiny = DefaultFontDesc();
    // Four rows cannot hold one cell, so the atlas build has to fail.
    tiny.textureHeight = 4;
    EXPECT_EQ(TextCreateFont(&tiny, nullptr), nullptr);
    ASSERT_NE(TextGetError(), nullptr);
    EXPECT_NE(std::string(TextGetError()).find("smaller than one cell"), std::string::npos);
    EXPECT_EQ(TextGetFontCount(), 1);
    // The list still appends after the failure.
    Font* again = TextCreateFont(nullptr, nullptr);
    // Null for both arguments is accepted. The count then goes from 1 to 2, so the refused font
    // left nothing behind in the list.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TextGetFontCount(), 2);
}

TEST_F(TextGlTest, PrintfEmitsTheLayoutQuadsAndCutsLongText) {
    Quads q;
    TextSetQuadSink(Quads::Sink, &q);
    TextPrintf("not running");
    EXPECT_TRUE(q.list.empty());

    ASSERT_EQ(TextInit(), 0) << TextGetError();
    const Font& f = *TextGetCurrentFont();
    texttest::BuiltFont ref = texttest::BuildDefault();  // the same font, without GL
    ASSERT_EQ(ref.result, 0);
    // Equal glyph tables let the widths read from f below stand for the independently built font
    // as well.
    ASSERT_EQ(std::memcmp(ref.font->glyphs, f.glyphs, sizeof(f.glyphs)), 0);

    TextSetPosition(40, 200);
    TextSetScale(1.5f);
    // Five characters give three quads: "\r" takes x back to 40 and "\n" lowers y by one scaled
    // cell, and neither emits anything.
    TextPrintf("%c%c\r\n%s", 'A', 'B', "D");
    ASSERT_EQ(q.list.size(), 3u);
    const float cell = f.cellHeight * 1.5f;
    EXPECT_FLOAT_EQ(q.list[1][0].x, 40 + 1.5f * f.glyphs['A'].width);
    EXPECT_FLOAT_EQ(q.list[2][0].x, 40);  // D at the line start, one line lower
    EXPECT_FLOAT_EQ(q.list[2][0].y, 200 - cell);
    // Vertex 0 is the lower left corner and vertex 2 an upper one, so D's cell spans 200 - cell to
    // 200: the pen's y is the cell's bottom edge.
    EXPECT_FLOAT_EQ(q.list[2][2].y, 200);
    float x = 0, y = 0;
    TextGetPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 40 + 1.5f * f.glyphs['D'].width);
    EXPECT_FLOAT_EQ(y, 200 - cell);

    // The pen carries on from there; "\n" alone keeps x.
    q.list.clear();
    TextSetScale(1.0f);
    TextPrintf("\nE");
    ASSERT_EQ(q.list.size(), 1u);
    EXPECT_FLOAT_EQ(q.list[0][0].x, x);
    // The line step follows the scale in force when printing, now 1, not the 1.5 of the earlier
    // text.
    EXPECT_FLOAT_EQ(q.list[0][0].y, y - f.cellHeight);

    q.list.clear();
    std::string longText(70000, 'A');
    TextPrintf("%s", longText.c_str());
    // One quad per character, so the text was cut after 65535 and the last 4465 were dropped.
    EXPECT_EQ(q.list.size(), 65535u);
}

TEST_F(TextGlTest, AtlasTextureHoldsTheAtlasEvenForOddWidths) {
    ASSERT_EQ(TextInit(), 0) << TextGetError();
    FontDesc odd = DefaultFontDesc();
    // A row takes 255 * 2 = 510 bytes. With GL's default unpack alignment of 4, rows would be read
    // 512 bytes apart and the picture would shear.
    odd.textureWidth = 255;
    odd.textureHeight = 131;
    odd.filter = TEXT_GL_NEAREST;
    Font* font = TextCreateFont(&odd, nullptr);
    ASSERT_NE(font, nullptr) << TextGetError();
    texttest::BuiltFont ref = texttest::Build(odd, DefaultCharacterSet());
    ASSERT_EQ(ref.result, 0);
    glBindTexture(GL_TEXTURE_2D, font->texture);
    GLint minFilter = 0, wrapS = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    EXPECT_EQ(minFilter, GL_NEAREST);
    EXPECT_EQ(wrapS, GL_REPEAT);
    std::vector<uint8_t> texels(ref.image.size());
    // The same padding on reading back would write past the tightly sized vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(texels == ref.image);
    GLint unpack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(unpack, 4);  // left as it was
}

TEST_F(TextGlTest, BeginAndEndSaveAndRestoreTheEnableState) {
    TextEnd();  // not running: nothing to pop
    // Popping an empty attribute stack would leave GL_STACK_UNDERFLOW here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_EQ(TextInit(), 0) << TextGetError();
    // Each of these is the opposite of what TextBegin sets, so a restore can be told from a state
    // that never changed.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    TextBegin();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint func = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    EXPECT_EQ(func, GL_GEQUAL);
    TextEnd();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    TextEnd();  // a second end pops nothing
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Draws "Instances: 7000" at (20, 100) over white and compares every pixel with what
// the atlas says: glyph texels in the colour times their luminance, the rest untouched.
TEST_F(TextGlTest, PrintedTextAppearsWhereAndInTheColourAsked) {
    ASSERT_EQ(TextInit(), 0) << TextGetError();
    texttest::BuiltFont ref = texttest::BuildDefault();
    ASSERT_EQ(ref.result, 0);
    const Font& f = *ref.font;
    const char* text = "Instances: 7000";
    const int x0 = 20, y0 = 100;

    auto draw = [&](float alpha) {
        glClearColor(1, 1, 1, 1);
        // White makes red text visible in green and blue, which fall from 255 to 0 wherever a
        // texel is drawn.
        glClear(GL_COLOR_BUFFER_BIT);
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_plain);
        TextBegin();
        TextSetPosition(x0, y0);
        TextSetColor(1.0f, 0.0f, 0.0f, alpha);
        TextSetScale(1.0f);
        TextPrintf("%s", text);
        TextEnd();
        return m_ctx.ReadBackBuffer();
    };

    std::vector<uint8_t> pixels = draw(1.0f);
    // Expected picture.
    std::vector<int> expectRed(VIEW_SIZE * VIEW_SIZE, -1);  // -1: background
    int pen = x0;
    for (const char* p = text; *p; ++p) {
        const Glyph& g = f.glyphs[static_cast<unsigned char>(*p)];
        for (int r = 0; r < f.cellHeight; ++r) {
            for (int j = 0; j < static_cast<int>(g.width); ++j) {
                const int tx = static_cast<int>(g.x) + j;
                // The atlas counts rows from the top, the read-back buffer from the bottom. For a
                // 16-row cell at g.y = 0, r = 0 reads atlas row 15.
                const int ty = static_cast<int>(g.y) + f.cellHeight - 1 - r;  // row 0 is the top
                // Two bytes per texel, luminance then alpha; 256 must match the default
                // description's texture width.
                const uint8_t* texel = &ref.image[(ty * 256 + tx) * 2];
                // Texels that are not fully opaque stay at -1 and must leave the background white.
                // Red at full strength times luminance is the luminance itself.
                if (texel[1] == 255) expectRed[(y0 + r) * VIEW_SIZE + pen + j] = texel[0];
            }
        }
        pen += static_cast<int>(g.width);
    }
    int mismatches = 0, ink = 0;
    for (int i = 0; i < VIEW_SIZE * VIEW_SIZE; ++i) {
        const uint8_t* px = &pixels[i * 4];
        // Red may differ by 2 levels for rounding; background, green and blue must match exactly.
        const bool ok = expectRed[i] < 0 ? px[0] == 255 && px[1] == 255 && px[2] == 255
                                         : std::abs(px[0] - expectRed[i]) <= 2 && px[1] == 0 && px[2] == 0;
        // Counts every mismatch but prints only the first five.
        if (!ok && mismatches++ < 5)
            ADD_FAILURE() << "pixel (" << i % VIEW_SIZE << ", " << i / VIEW_SIZE << ") = " << int(px[0]) << ","
                          << int(px[1]) << "," << int(px[2]) << " expected red " << expectRed[i];
        ink += expectRed[i] > 128;
    }
    EXPECT_EQ(mismatches, 0);
    // Guards against a blank atlas, which would match a blank picture.
    EXPECT_GT(ink, 100);

    // With the colour's alpha below one half the alpha test rejects every texel.
    pixels = draw(0.45f);
    int touched = 0;
    // Green alone is enough: any red texel drawn over white would lower it.
    for (size_t i = 0; i < pixels.size(); i += 4) touched += pixels[i + 1] != 255;
    EXPECT_EQ(touched, 0);
}

}  // namespace
