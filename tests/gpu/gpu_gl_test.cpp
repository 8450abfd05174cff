// The extension loaders and the five vertex programs on the real driver.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/extension_string.h"
#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

// Half of this, 32, is the number of pixels per unit of normalised device coordinates. The shifts
// used below depend on it: 0.25 is 8 pixels and 0.5 is 16.
constexpr int IMAGE_SIZE = 64;

// Gives each test its own context with the entry points loaded, the vertex programs created,
// identity instance rows and a light set. Which program to bind is left to the test.
class GpuGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        LOD_REQUIRE_GL(m_ctx, IMAGE_SIZE, IMAGE_SIZE);
        ASSERT_EQ(LoadMultitextureEntryPoints(), 0);
        ASSERT_EQ(LoadVertexProgramEntryPoints(), 0);
        ASSERT_EQ(LoadVertexBufferEntryPoints(), 0);
        glEnable(GL_VERTEX_PROGRAM_ARB);
        for (int i = 0; i < VP_COUNT; ++i) {
            m_programs[i] = CreateVertexProgram(VertexProgramText(i), VertexProgramLength(i));
            ASSERT_NE(m_programs[i], 0u) << "program " << i;
        }
        // Checked here so that an error raised during set-up is not blamed on the test that
        // follows.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // With depth test and culling off, neither depth nor winding can hide what a test draws.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glPointSize(1.0f);
        // Identity instance rows: clip position = object position.
        for (int k = 0; k < 4; ++k) {
            // Row k of the matrix goes into texture coordinate set 4 + k. It stays there as
            // current state, so vertices that don't send these sets still get the matrix.
            float row[4] = {0, 0, 0, 0};
            row[k] = 1.0f;
            gpu::glMultiTexCoord4fARB(GL_TEXTURE4_ARB + k, row[0], row[1], row[2], row[3]);
        }
        // The light (0.7, 0, 0.7) has length 0.98995, not 1, so a unit normal facing it reaches d
        // = 0.98995 at most.
        gpu::glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.7f, 0.0f, 0.7f, 0.0f);
    }

    void Clear() {
        // Zero in every channel lets the tests read any non-zero value as something drawn.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Normalised device coordinate of the centre of pixel column/row i.
    static float Ndc(int i) { return (static_cast<float>(i) + 0.5f) / (IMAGE_SIZE / 2) - 1.0f; }

    // y counts up from the bottom, as Ndc does: a vertex at Ndc(30) is read back at y = 30.
    void Pixel(int x, int y, uint8_t rgba[4]) { m_ctx.ReadBackPixel(x, y, rgba); }

    lodtest::GlTestContext m_ctx;
    GLuint m_programs[VP_COUNT] = {};
};

TEST(VertexProgramTexts, HaveTheirFixedLengthsAndNoLineBreaks) {
    // In the order of the VP_ indices and without the terminating zero. The length is passed on to
    // CreateVertexProgram, so a changed program text needs its new length here as well.
    const int lengths[VP_COUNT] = {297, 341, 495, 279, 397};
    for (int i = 0; i < VP_COUNT; ++i) {
        ASSERT_NE(VertexProgramText(i), nullptr);
        EXPECT_EQ(VertexProgramLength(i), lengths[i]) << i;
        EXPECT_EQ(static_cast<int>(std::strlen(VertexProgramText(i))), lengths[i]) << i;
        EXPECT_EQ(std::strncmp(VertexProgramText(i), "!!ARBvp1.0", 10), 0);
        EXPECT_EQ(std::strpbrk(VertexProgramText(i), "\r\n"), nullptr);
    }
    // An index outside the table, one past the end or below zero, gives null text or length 0.
    EXPECT_EQ(VertexProgramText(VP_COUNT), nullptr);
    EXPECT_EQ(VertexProgramLength(-1), 0);
}

TEST_F(GpuGlTest, LitProgramShadesByTheLightInEnvironmentParameterZero) {
    struct Case {
        float nx, ny, nz;
        int r, g, b;
    };
    // d = max(n . (0.7, 0, 0.7), 0); colour = 0.5 d + (0.25, 0.25, 0).
    const Case cases[] = {
        {1, 0, 0, 153, 153, 89},                       // d = 0.7 -> (0.6, 0.6, 0.35)
        {0, 1, 0, 64, 64, 0},                          // perpendicular
        {-1, 0, -1, 64, 64, 0},                        // facing away: same as perpendicular
        {0.70710677f, 0, 0.70710677f, 191, 191, 126},  // d = 0.98995
    };
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[VP_LIT]);
    for (const Case& c : cases) {
        Clear();
        glBegin(GL_POINTS);
        glNormal3f(c.nx, c.ny, c.nz);
        glVertex3f(Ndc(20), Ndc(30), 0.0f);
        glEnd();
        uint8_t px[4];
        Pixel(20, 30, px);
        // Expected bytes are the colour times 255: 0.6 gives 153, 0.35 gives 89.25 and 0.25 gives
        // 63.75. The tolerance of 1 absorbs rounding.
        EXPECT_NEAR(px[0], c.r, 1) << c.nx << "," << c.ny << "," << c.nz;
        EXPECT_NEAR(px[1], c.g, 1);
        EXPECT_NEAR(px[2], c.b, 1);
        EXPECT_EQ(px[3], 255);  // alpha above 1 is clamped
    }
}

TEST_F(GpuGlTest, InstanceRowsTransformThePosition) {
    // Row 0 shifts x by 8 pixels (0.25 in NDC) and row 1 mirrors y.
    gpu::glMultiTexCoord4fARB(GL_TEXTURE4_ARB, 1, 0, 0, 0.25f);
    gpu::glMultiTexCoord4fARB(GL_TEXTURE5_ARB, 0, -1, 0, 0);
    for (int program : {VP_LIT, VP_UNLIT}) {
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[program]);
        Clear();
        // The unlit program shows this colour and the lit one works from the normal, so setting
        // both lets one drawing serve the two programs.
        glColor4f(1, 1, 1, 1);
        glBegin(GL_POINTS);
        glNormal3f(1, 0, 0);
        glVertex3f(Ndc(10), Ndc(20), 0.0f);
        glEnd();
        uint8_t px[4];
        // x moves from 10 to 18. Mirroring turns Ndc(20) = -0.359375 into 0.359375, which is
        // Ndc(43), and 64 - 1 - 20 = 43.
        Pixel(18, IMAGE_SIZE - 1 - 20, px);
        EXPECT_GT(px[0], 100) << "program " << program;
        // The untransformed place must stay empty; a point here would mean the rows were ignored.
        Pixel(10, 20, px);
        EXPECT_EQ(px[0], 0) << "program " << program;
    }
}

// Draws one point per key, on its own row, with attribute 8 = (dx, 0, 0, key) and
// attribute 9 = (2, 0, 2): the displacement of 16 pixels in x and a normal delta that
// turns (0, 0, -1) into (1, 0, 0) at t = 0.5.
constexpr float KEYS[] = {0.5f, 0.99999f, 1.0f, 1.5f, 2.0f, 2.00001f, 3.0f};
constexpr int KEY_COUNT = sizeof(KEYS) / sizeof(KEYS[0]);
constexpr int START_COLUMN = 10;
// The seven keys take rows 4, 12, ... 52. An eighth would still fit on row 60, but a ninth would
// fall outside the image.
int RowOf(int k) { return 4 + 8 * k; }

// The window travels in texture coordinate set 3 as (lo, -hi, t, 0). Callers pass the plain upper
// bound and it is negated here.
void DrawKeyedPoints(float lo, float hi, float t) {
    gpu::glMultiTexCoord4fARB(GL_TEXTURE3_ARB, lo, -hi, t, 0.0f);
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    glBegin(GL_POINTS);
    for (int k = 0; k < KEY_COUNT; ++k) {
        // Attributes and normal are set before glVertex3f because that call emits the vertex with
        // whatever values are current.
        gpu::glVertexAttrib4fARB(8, 16.0f / (IMAGE_SIZE / 2), 0.0f, 0.0f, KEYS[k]);
        gpu::glVertexAttrib3fARB(9, 2.0f, 0.0f, 2.0f);
        glNormal3f(0.0f, 0.0f, -1.0f);
        glVertex3f((START_COLUMN + 0.5f) / (IMAGE_SIZE / 2) - 1.0f, (RowOf(k) + 0.5f) / (IMAGE_SIZE / 2) - 1.0f, 0.0f);
    }
    glEnd();
}

TEST_F(GpuGlTest, MorphMovesExactlyTheKeysInsideTheClosedWindow) {
    for (int program : {VP_LIT_MORPH, VP_UNLIT_MORPH}) {
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[program]);
        Clear();
        // Keys 1, 1.5 and 2 must move. 0.99999 and 2.00001 lie just outside and must stay, so both
        // bounds are tested as inclusive and without slack.
        DrawKeyedPoints(1.0f, 2.0f, 0.5f);
        std::vector<uint8_t> image = m_ctx.ReadBackBuffer();
        for (int k = 0; k < KEY_COUNT; ++k) {
            const bool inside = KEYS[k] >= 1.0f && KEYS[k] <= 2.0f;
            const int expected = START_COLUMN + (inside ? 8 : 0);  // t * 16 pixels
            // Stays -1 if the row is empty. The scan reads green, which both programs leave
            // non-zero on a drawn point, and keeps the rightmost hit.
            int found = -1;
            for (int x = 0; x < IMAGE_SIZE; ++x)
                if (image[(RowOf(k) * IMAGE_SIZE + x) * 4 + 1] != 0) found = x;
            EXPECT_EQ(found, expected) << "program " << program << " key " << KEYS[k];
            const uint8_t* px = &image[(RowOf(k) * IMAGE_SIZE + expected) * 4];
            if (program == VP_LIT_MORPH) {
                // Morphed normal (1, 0, 0) gives d = 0.7; the unmorphed (0, 0, -1) gives d = 0.
                EXPECT_NEAR(px[0], inside ? 153 : 64, 1) << "key " << KEYS[k];
                EXPECT_NEAR(px[2], inside ? 89 : 0, 1) << "key " << KEYS[k];
            } else {
                EXPECT_EQ(px[0], 0);
                EXPECT_EQ(px[1], 255);
            }
        }
    }
}

TEST_F(GpuGlTest, MorphAtWeightZeroMatchesTheTwinProgram) {
    // At weight 0 neither displacement nor normal delta may have an effect, so each morph program
    // must give the same image, byte for byte, as the program without morphing.
    const int pairs[][2] = {{VP_LIT_MORPH, VP_LIT}, {VP_UNLIT_MORPH, VP_UNLIT}};
    for (const auto& pair : pairs) {
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[pair[0]]);
        Clear();
        DrawKeyedPoints(0.0f, 10.0f, 0.0f);  // every key inside, weight 0
        std::vector<uint8_t> morphed = m_ctx.ReadBackBuffer();
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[pair[1]]);
        Clear();
        DrawKeyedPoints(0.0f, 10.0f, 0.0f);
        std::vector<uint8_t> twin = m_ctx.ReadBackBuffer();
        EXPECT_EQ(morphed, twin) << "program " << pair[0];
        // Two empty images would also be equal, so this count makes sure that all the points were
        // drawn.
        size_t lit = 0;
        for (size_t i = 1; i < twin.size(); i += 4) lit += twin[i] != 0;
        EXPECT_EQ(lit, static_cast<size_t>(KEY_COUNT));
    }
}

TEST_F(GpuGlTest, PlainProgramUsesTheCurrentMatricesColourAndTexcoord) {
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[VP_PLAIN]);
    // One unit is one pixel under this projection, so the quad from 8 to 24 covers pixels 8 to 23:
    // (16, 16) is inside and (30, 30) outside.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, IMAGE_SIZE, 0, IMAGE_SIZE, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A one-texel texture modulated by the colour shows the texture coordinate is passed.
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Multiplied by the colour (1, 1, 0), this gives (255, 128, 0): the halved green comes from
    // the texture and the missing blue from the colour.
    const uint8_t texel[4] = {255, 128, 255, 255};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glEnable(GL_TEXTURE_2D);
    Clear();
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(8, 8);
    glTexCoord2f(1, 0);
    glVertex2f(24, 8);
    glTexCoord2f(1, 1);
    glVertex2f(24, 24);
    glTexCoord2f(0, 1);
    glVertex2f(8, 24);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    uint8_t px[4];
    Pixel(16, 16, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    Pixel(30, 30, px);
    EXPECT_EQ(px[0], 0);
    glDeleteTextures(1, &tex);
}

TEST_F(GpuGlTest, RefusedProgramYieldsZeroAndDeletesItsName) {
    auto isProgram = reinterpret_cast<PFNGLISPROGRAMARBPROC>(gpu::LookupProcAddress("glIsProgramARB"));
    ASSERT_NE(isProgram, nullptr);
    const char bad[] = "!!ARBvp1.0MOV result.position,vertex.nothing;END";
    EXPECT_EQ(CreateVertexProgram(bad, static_cast<int>(sizeof(bad) - 1)), 0u);
    // A rejected program string raises a GL error, so a clear flag means CreateVertexProgram has
    // already consumed it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Starts at -1 so that a query that writes nothing cannot pass for binding 0.
    GLint bound = -1;
    gpu::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0);
    // Only the five good programs exist among the low names.
    int programs = 0;
    // Names 1 to 63 are asked in turn. A name left over from the refused program would raise the
    // count above VP_COUNT.
    for (GLuint name = 1; name < 64; ++name) programs += isProgram(name) ? 1 : 0;
    EXPECT_EQ(programs, VP_COUNT);
    // A text cut short by the length is refused too.
    EXPECT_EQ(CreateVertexProgram(VertexProgramText(VP_LIT), VertexProgramLength(VP_LIT) - 4), 0u);
}

TEST_F(GpuGlTest, LoaderWithItsExtensionMissingFailsAndClearsItsPointers) {
    // Set before the failing load, so the nulls below are its doing.
    ASSERT_NE(gpu::glBindBufferARB, nullptr);
    ASSERT_NE(gpu::glBindProgramARB, nullptr);
    // The real lookup, on a made-up extension string without buffer objects.
    auto without = [](const char* name) {
        return ExtensionStringHas("GL_ARB_multitexture GL_ARB_vertex_program GL_EXT_made_up", name);
    };
    // SetUp loaded this group through the same lookup, so the failure comes from the extension
    // test alone.
    EXPECT_EQ(LoadVertexBufferEntryPoints(without, gpu::LookupProcAddress), 1);
    EXPECT_EQ(gpu::glBindBufferARB, nullptr);
    EXPECT_EQ(gpu::glGenBuffersARB, nullptr);
    EXPECT_EQ(gpu::glBufferDataARB, nullptr);
    EXPECT_EQ(gpu::glDeleteBuffersARB, nullptr);
    EXPECT_EQ(gpu::glGetBufferSubDataARB, nullptr);
    EXPECT_EQ(LoadMultitextureEntryPoints(without, gpu::LookupProcAddress), 0);
    EXPECT_NE(gpu::glBindProgramARB, nullptr);  // other loaders keep theirs
    // And the real string offers it again.
    EXPECT_EQ(LoadVertexBufferEntryPoints(), 0);
    // A failed load is not final: the next successful one sets the pointers again.
    EXPECT_NE(gpu::glBindBufferARB, nullptr);
}

}  // namespace
