/*
 * Gives tests a GL window and reads back what they draw. Open must succeed before anything useful
 * can be read, and on failure it returns false with the reason in m_error. The read functions
 * yield zeros while nothing is open.
 */
#include "tests/support/gl_test_context.h"

#include <GL/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lodtest {

GlTestContext::~GlTestContext() { Close(); }

bool GlTestContext::Open(int width, int height) {
    // Reopening drops the previous window first, so one object holds one context at a time.
    Close();
    m_error.clear();
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        m_error = "DISPLAY is not set (run under Xvfb, e.g. through scripts/test.sh)";
        return false;
    }
    PlGlWindowError error;
    if (PlGlWindowOpen(name, width, height, true, true, &m_gl, error) != 0) {
        m_error = error.get() ? error.get() : "cannot open a GL window";
        return false;
    }
    glViewport(0, 0, width, height);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    return true;
}

void GlTestContext::Close() { PlGlWindowClose(&m_gl); }

std::vector<uint8_t> GlTestContext::ReadBackBuffer() const {
    // Four bytes a pixel, zero-filled. glReadPixels stores the bottom row first.
    std::vector<uint8_t> pixels(static_cast<size_t>(width()) * static_cast<size_t>(height()) * 4u);
    if (!isOpen()) return pixels;
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width(), height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void GlTestContext::ReadBackPixel(int x, int y, uint8_t rgba[4]) const {
    // Cleared first, so the caller gets defined values even without a context.
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    if (!isOpen()) return;
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void GlTestContext::SwapBuffers() const { PlGlWindowSwap(m_gl); }

}  // namespace lodtest
