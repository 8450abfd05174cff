/*
 * Draws one string with the text module in an off-screen GL context and turns the pixels read back
 * into a mask. Control runs straight through: context, entry points, vertex program, text module,
 * drawing, readback, teardown, and last the mask, which is filled from a copy of the pixels that
 * outlives the context. Each failure returns early with a reason in `error` and leaves `covered`
 * untouched.
 */
#include "tests/e2e/reference_text.h"

#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "tests/support/gl_test_context.h"
#include "text/text.h"
#include "view/projection.h"

#include <cstdint>

namespace e2e {

bool RenderStatisticsText(int w, int h, const std::string& text, std::vector<bool>* covered, std::string* error) {
    lodtest::GlTestContext ctx;
    if (!ctx.Open(w, h)) {
        *error = ctx.error();
        return false;
    }
    // Needs the context opened above; the gpu:: functions called further down work through the
    // pointers set here.
    if (LoadMultitextureEntryPoints() != 0 || LoadVertexProgramEntryPoints() != 0) {
        *error = "GL_ARB_multitexture or GL_ARB_vertex_program missing";
        return false;
    }
    glEnable(GL_VERTEX_PROGRAM_ARB);
    const GLuint plain = CreateVertexProgram(VertexProgramText(VP_PLAIN), VertexProgramLength(VP_PLAIN));
    if (plain == 0) {
        *error = "VP_PLAIN not created";
        return false;
    }
    if (TextInit() != 0) {
        *error = TextGetError() ? TextGetError() : "TextInit failed";
        TextShutdown();
        return false;
    }
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetOverlayProjection(w, h);
    glLoadIdentity();
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, plain);
    TextBegin();
    TextSetPosition(static_cast<float>(w) - 150.0f, static_cast<float>(h) - 30.0f);
    TextSetScale(1.5f);
    TextSetColor(0.0f, 0.0f, 0.0f, 1.0f);
    TextPrintf("%s", text.c_str());
    TextEnd();
    const std::vector<uint8_t> rgba = ctx.ReadBackBuffer();
    TextShutdown();
    gpu::glDeleteProgramsARB(1, &plain);
    ctx.Close();

    // With h = 100, GL row 0 lands in mask row 99. Black on white keeps the three channels equal,
    // so red alone decides.
    covered->assign(static_cast<size_t>(w) * h, false);
    for (int y = 0; y < h; ++y)  // GL rows run from the bottom
        for (int x = 0; x < w; ++x)
            (*covered)[static_cast<size_t>(h - 1 - y) * w + x] = rgba[4 * (static_cast<size_t>(y) * w + x)] < 128;
    return true;
}

}  // namespace e2e
