/*
 * Takes a real window and GL context from opening to closing, then makes opening fail in two ways.
 * The first test clears to red and a scissored corner to blue, then checks pixels by byte offset
 * and by coordinate before the swap. The second changes DISPLAY, which belongs to the whole
 * process, so it puts the old value back at the end.
 */
#include "tests/support/gl_test_context.h"
#include "tests/support/unused_display.h"

#include <cstdlib>
#include <string>

#include <GL/gl.h>

namespace {

TEST(GlTestContext, ClearColourReadsBackFromTheBackBuffer) {
    lodtest::GlTestContext ctx;
    LOD_REQUIRE_GL(ctx, 64, 32);
    EXPECT_EQ(ctx.width(), 64);
    EXPECT_EQ(ctx.height(), 32);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 8);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::vector<uint8_t> px = ctx.ReadBackBuffer();
    ASSERT_EQ(px.size(), 64u * 32u * 4u);
    // Lower-left corner blue, top-right red.
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[0], 0);
    // Row 31, column 63: (31 * 64 + 63) * 4 = 8188, the red byte of the last pixel.
    size_t last = (31u * 64u + 63u) * 4u;
    EXPECT_EQ(px[last + 0], 255);
    EXPECT_EQ(px[last + 2], 0);
    uint8_t one[4];
    ctx.ReadBackPixel(7, 7, one);
    EXPECT_EQ(one[2], 255);
    // The scissor box covers 0 to 7 on both axes, so (8, 8) lies just outside it.
    ctx.ReadBackPixel(8, 8, one);
    EXPECT_EQ(one[0], 255);
    ctx.SwapBuffers();
    ctx.Close();
    EXPECT_FALSE(ctx.isOpen());
    ctx.Close();  // twice is harmless
}

TEST(GlTestContext, FailsWithAReasonWithoutADisplay) {
    const char* old = std::getenv("DISPLAY");
    // Copied, because the pointer from getenv may go stale once the variable is changed.
    std::string saved = old ? old : "";
    unsetenv("DISPLAY");
    lodtest::GlTestContext ctx;
    EXPECT_FALSE(ctx.Open());
    EXPECT_NE(ctx.error().find("DISPLAY"), std::string::npos);
    const std::string unused = testsupport::UnusedDisplayName();
    ASSERT_FALSE(unused.empty());
    setenv("DISPLAY", unused.c_str(), 1);  // nobody answers there
    EXPECT_FALSE(ctx.Open());
    EXPECT_NE(ctx.error().find("cannot open display"), std::string::npos);
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
