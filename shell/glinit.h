// The window module: opens the one render window with an OpenGL context current on it,
// keeps the window's current client size, and releases everything at the end.
//
// GlInitCreateWindow either creates its own window ("GlInitClass") or adopts an existing
// one, chains the application's window procedure behind its own (GlInitWindowedProc or
// GlInitFullscreenProc), picks the first GLX frame-buffer configuration (the "pixel
// formats", in the server's order) that passes the request's tests, and makes a legacy
// context current. It returns 0, or 1 with one text in the module's 512-byte error text
// (GlInitGetError). GlInitGetWindow's record holds, in mode.width / mode.height, the
// current client size, which the size message keeps up to date. The format choice, the
// mode search and their texts are pure functions, declared at the end.
#pragma once

#include "platform/window.h"

#include <cstddef>
#include <cstdint>

enum : int32_t {
    GLINIT_FULLSCREEN = 0x1,
    GLINIT_EXACT_DEPTH = 0x2,
    GLINIT_EXACT_STENCIL = 0x4,
    GLINIT_EXACT_ALPHA = 0x8,
    GLINIT_HARDWARE = 0x10,
    GLINIT_SOFTWARE = 0x20,
    GLINIT_SINGLE_BUFFER = 0x40,
    GLINIT_NO_SHOW = 0x8000,
};

struct GlInitSettings {
    int32_t flags;
    int32_t colorBits;  // minimum colour bits; full-screen: also the mode's exact bits per pixel
    int32_t width;      // full-screen: exact display width; windowed: requested client width
    int32_t height;
    int32_t depthBits;
    int32_t stencilBits;
    int32_t alphaBits;
};

// Pixel format description flags (what a frame-buffer configuration offers).
enum : uint32_t {
    PFD_DOUBLEBUFFER = 0x1,
    PFD_DRAW_TO_WINDOW = 0x4,
    PFD_SUPPORT_OPENGL = 0x20,
    PFD_GENERIC_FORMAT = 0x40,         // rendered by the generic (software) implementation
    PFD_GENERIC_ACCELERATED = 0x1000,  // generic implementation with hardware help
};

struct PixelFormatDescriptor {
    uint32_t flags;
    int colorBits;  // the configuration's buffer size
    int alphaBits;
    int depthBits;
    int stencilBits;
    int configId;  // GLX_FBCONFIG_ID, 0 for made-up descriptions
};

// A display mode: bits per pixel and size. In GlInitWindow, width and height are the
// current client size in both modes.
struct GlInitDisplayMode {
    int bitsPerPixel;
    int width;
    int height;
    unsigned long modeId;  // the server's mode identifier, 0 when none
};

// The device context of the render area: the display connection and the X drawable.
struct GlInitDeviceContext {
    void* display;
    unsigned long drawable;
};

struct GlInitWindow {
    PlWindow window;
    PixelFormatDescriptor pixelFormat;
    GlInitDeviceContext deviceContext;
    void* renderingContext;  // the GLX context
    GlInitDisplayMode mode;
};

int GlInitCreateWindow(PlWindow existing, PlWindowProc appProc, const GlInitSettings* settings);
void GlInitDestroyWindow();
const GlInitWindow* GlInitGetWindow();
const char* GlInitGetError();
// Presents the back buffer of the render window.
void GlInitSwapBuffers();

LResult GlInitWindowedProc(PlWindow window, uint32_t message, WParam wParam, LParam lParam);
LResult GlInitFullscreenProc(PlWindow window, uint32_t message, WParam wParam, LParam lParam);

// ---- pure parts -----------------------------------------------------------------------

// Whether one format passes the request's tests (colour, window + OpenGL, buffering,
// depth, stencil, alpha, hardware, software, in this order).
bool GlInitFormatPasses(const PixelFormatDescriptor& format, const GlInitSettings& request);
// Index of the first passing format, or -1; on -1 the "cannot choose pixel format" text
// is written into error (size bytes).
int GlInitChooseFormat(const PixelFormatDescriptor* formats, int count, const GlInitSettings& request, char* error,
                       size_t size);
// The "cannot set chosen pixel format" text for a format that could not be set.
void GlInitFormatSetError(const PixelFormatDescriptor& format, char* error, size_t size);
// "software", "MCD", "ICD" or "unknown driver type" from the generic flags.
const char* GlInitDriverKind(uint32_t flags);

// Index of the first mode with exactly these bits per pixel, width and height, or -1.
int GlInitFindMode(const GlInitDisplayMode* modes, int count, int bitsPerPixel, int width, int height);

// Results of a display mode change.
enum {
    GLINIT_MODE_CHANGED = 0,
    GLINIT_MODE_RESTART = 1,
    GLINIT_MODE_FAILED = -1,
    GLINIT_MODE_BADMODE = -2,
    GLINIT_MODE_NOTUPDATED = -3,
    GLINIT_MODE_BADFLAGS = -4,
    GLINIT_MODE_BADPARAM = -5,
    GLINIT_MODE_CONFIG_CHANGED = -100,  // the screen changed while the mode was being set
};
const char* GlInitModeChangeReason(int result);
