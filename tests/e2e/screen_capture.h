// Screenshots of a program's render area for the end-to-end tests, and the colours its
// frame draws in.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

namespace e2e {

struct Rgb {
    int r, g, b;
};

// A screenshot, rows from the top.
struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

inline int ShiftOf(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

inline int Channel(unsigned long pixel, unsigned long mask) {
    const unsigned long v = (pixel & mask) >> ShiftOf(mask);
    const unsigned long max = mask >> ShiftOf(mask);
    return max ? static_cast<int>(v * 255 / max) : 0;
}

// The render area: the largest mapped child of the program's top-level window (it sits
// below the band kept for the menu bar).
inline Window RenderArea(Display* dpy, Window top) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, top, &root, &parent, &children, &n)) return 0;
    Window best = 0;
    long bestArea = 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput)
            continue;
        const long area = static_cast<long>(a.width) * a.height;
        if (area > bestArea) {
            bestArea = area;
            best = children[i];
        }
    }
    if (children) XFree(children);
    return best;
}

inline bool Grab(Display* dpy, Window w, Image* out) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return false;
    XImage* img =
        XGetImage(dpy, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) return false;
    const unsigned long rm = img->red_mask ? img->red_mask : a.visual->red_mask;
    const unsigned long gm = img->green_mask ? img->green_mask : a.visual->green_mask;
    const unsigned long bm = img->blue_mask ? img->blue_mask : a.visual->blue_mask;
    out->w = a.width;
    out->h = a.height;
    out->px.resize(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            out->px[static_cast<size_t>(y) * a.width + x] = Rgb{Channel(p, rm), Channel(p, gm), Channel(p, bm)};
        }
    XDestroyImage(img);
    return true;
}

inline bool IsWhite(const Rgb& p) { return p.r == 255 && p.g == 255 && p.b == 255; }
inline bool IsBlack(const Rgb& p) { return p.r == 0 && p.g == 0 && p.b == 0; }
// The lit programs' colour 0.5 · max(n · light, 0) + (0.25, 0.25, 0): red equals green,
// blue is 0.25 (64 of 255) below them, and red is at least 0.25.
inline bool IsLitTank(const Rgb& p) {
    return std::abs(p.r - p.g) <= 2 && std::abs(p.b - (p.r - 64)) <= 2 && p.r >= 62 && p.r <= 195;
}

}  // namespace e2e
