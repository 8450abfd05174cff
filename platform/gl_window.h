// A plain X window with a current legacy (compatibility) GLX context, for what draws
// without the toolkit: the GL tests' fixture and the benchmark runner's renderer probe.
//
// Contract:
//  - PlGlWindowOpen opens the named display (null: $DISPLAY), picks an RGBA
//    double-buffered visual (8 bits a channel with alpha and a 16-bit depth buffer when
//    `depthBuffer` is set, any RGBA visual otherwise), creates a window of the given size
//    (mapped and waited for when `map` is set), makes a context current on it and fills
//    `out`. It fails (1, the reason in `error`) on a size that is not positive, no
//    display, no such visual or a context the server refuses (the server's error is
//    caught, not fatal); on failure nothing stays allocated but the display connection.
//  - The connection to each display stays open until the process ends: closing the last
//    one unloads the GL driver, after which a leak checker can no longer name its memory.
//  - PlGlWindowClose releases the context, window and colormap (safe on a closed or
//    never-opened record); PlGlWindowSwap presents the back buffer.
//  - One thread; allocates the X resources named above and nothing per frame.
#pragma once

#include "core/error_text.h"

struct PlGlWindow {
    void* display = nullptr;  // Display*
    unsigned long window = 0;
    unsigned long colormap = 0;
    void* context = nullptr;  // GLXContext
    int width = 0;
    int height = 0;
};

using PlGlWindowError = ErrorText<160>;

int PlGlWindowOpen(const char* displayName, int width, int height, bool depthBuffer, bool map, PlGlWindow* out,
                   PlGlWindowError& error);
void PlGlWindowClose(PlGlWindow* w);
void PlGlWindowSwap(const PlGlWindow& w);
