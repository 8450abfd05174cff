// Test fixture: a real X window with a current legacy GLX context.
//
// GlTestContext::Open opens $DISPLAY, picks an RGBA double-buffered visual with a depth
// buffer, maps a window of the given size and makes a compatibility context current.
// It returns false and fills error() when DISPLAY is unset, no server answers or no
// visual/context can be had; tests turn that into a failure with LOD_REQUIRE_GL.
// ReadBackBuffer reads the back buffer (read it before SwapBuffers: the front buffer
// reads back as zeros after a swap on llvmpipe). Close (or the destructor) releases the
// context, window and colormap; the display connection stays open for the next Open (so
// the GL driver stays loaded while the process runs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl_window.h"

namespace lodtest {

class GlTestContext {
public:
    GlTestContext() = default;
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    // Opens the display, window and context; on success the context is current and the
    // viewport covers the window.
    bool Open(int width = 256, int height = 256);
    // Releases context, window and display connection. Safe to call twice.
    void Close();

    bool isOpen() const { return m_gl.context != nullptr; }
    const std::string& error() const { return m_error; }
    int width() const { return m_gl.width; }
    int height() const { return m_gl.height; }

    // Waits for the GL to finish and reads the whole back buffer as RGBA bytes, rows from
    // the bottom up (GL order): pixel (x, y) starts at 4 * (y * width + x).
    std::vector<uint8_t> ReadBackBuffer() const;
    // One RGBA pixel of the back buffer, (0, 0) at the lower left.
    void ReadBackPixel(int x, int y, uint8_t rgba[4]) const;
    // Presents the back buffer (after the read-back).
    void SwapBuffers() const;

private:
    PlGlWindow m_gl;
    std::string m_error;
};

}  // namespace lodtest

// Opens `ctx` with the given size or fails the current test with the reason.
#define LOD_REQUIRE_GL(ctx, ...) ASSERT_TRUE((ctx).Open(__VA_ARGS__)) << "GL test context: " << (ctx).error()
