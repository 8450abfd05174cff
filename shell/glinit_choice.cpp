// The window module's decisions that need no display: the pixel format tests, the mode
// search and their texts.
#include "shell/glinit.h"

#include <cstdio>

// Each test can only refuse, so a format passes when no line returns false; the request is read
// and never changed.
bool GlInitFormatPasses(const PixelFormatDescriptor& f, const GlInitSettings& r) {
    // Without the exact flag, a want of 0 accepts every size. With it, 0 means none at all:
    // GLINIT_EXACT_STENCIL and stencilBits 0 refuse a format with 8 stencil bits.
    const auto bits = [&](int have, int want, int32_t exactFlag) {
        return (r.flags & exactFlag) ? have == want : have >= want;
    };
    if (f.colorBits < r.colorBits) return false;
    if (!(f.flags & PFD_DRAW_TO_WINDOW) || !(f.flags & PFD_SUPPORT_OPENGL)) return false;
    const bool doubleBuffered = (f.flags & PFD_DOUBLEBUFFER) != 0;
    // The two sides state opposite wishes, so equal values are the mismatch: a double-buffered
    // format under GLINIT_SINGLE_BUFFER, or a single-buffered one without it.
    if (doubleBuffered == ((r.flags & GLINIT_SINGLE_BUFFER) != 0)) return false;
    if (!bits(f.depthBits, r.depthBits, GLINIT_EXACT_DEPTH)) return false;
    if (!bits(f.stencilBits, r.stencilBits, GLINIT_EXACT_STENCIL)) return false;
    if (!bits(f.alphaBits, r.alphaBits, GLINIT_EXACT_ALPHA)) return false;
    const bool generic = (f.flags & PFD_GENERIC_FORMAT) != 0;
    const bool accelerated = (f.flags & PFD_GENERIC_ACCELERATED) != 0;
    // Hardware means both generic flags or neither; a format with just one of them is refused.
    if ((r.flags & GLINIT_HARDWARE) && generic != accelerated) return false;
    // Software needs the generic flag alone, which the hardware test refuses, so a request with
    // both GLINIT_HARDWARE and GLINIT_SOFTWARE matches no format.
    if ((r.flags & GLINIT_SOFTWARE) && !(generic && !accelerated)) return false;
    return true;
}

int GlInitChooseFormat(const PixelFormatDescriptor* formats, int count, const GlInitSettings& r, char* error,
                       size_t size) {
    // Nothing is ranked: the caller's array order decides between passing formats. On success
    // error is left untouched; a count of 0 goes straight to the text.
    for (int i = 0; i < count; ++i)
        if (GlInitFormatPasses(formats[i], r)) return i;
    const auto exact = [&](int32_t flag) { return (r.flags & flag) ? "exact" : "min"; };
    // The arguments alternate word and number after the colour, as in "min color: 24,min depth:
    // 16,exact stencil: 8,min alpha: 0, double buffered". snprintf cuts the text to fit size.
    std::snprintf(error, size,
                  "cannot choose pixel format(min color: %d,%s depth: %d,%s stencil: %d,%s alpha: %d, %s%s%s)",
                  r.colorBits, exact(GLINIT_EXACT_DEPTH), r.depthBits, exact(GLINIT_EXACT_STENCIL), r.stencilBits,
                  exact(GLINIT_EXACT_ALPHA), r.alphaBits,
                  (r.flags & GLINIT_SINGLE_BUFFER) ? "single buffered" : "double buffered",
                  (r.flags & GLINIT_HARDWARE) ? ", hardware accelerated" : "",
                  (r.flags & GLINIT_SOFTWARE) ? ", software emulation" : "");
    return -1;
}

const char* GlInitDriverKind(uint32_t flags) {
    const bool generic = (flags & PFD_GENERIC_FORMAT) != 0;
    const bool accelerated = (flags & PFD_GENERIC_ACCELERATED) != 0;
    if (generic) return accelerated ? "MCD" : "software";
    return accelerated ? "unknown driver type" : "ICD";
}

void GlInitFormatSetError(const PixelFormatDescriptor& f, char* error, size_t size) {
    std::snprintf(error, size, "cannot set chosen pixel format(color: %d, depth: %d, stencil: %d, alpha: %d, %s, %s)",
                  f.colorBits, f.depthBits, f.stencilBits, f.alphaBits,
                  (f.flags & PFD_DOUBLEBUFFER) ? "double buffered" : "single buffered", GlInitDriverKind(f.flags));
}

// Modes that differ only in modeId count as equal, and the lowest index wins.
int GlInitFindMode(const GlInitDisplayMode* modes, int count, int bitsPerPixel, int width, int height) {
    for (int i = 0; i < count; ++i)
        if (modes[i].bitsPerPixel == bitsPerPixel && modes[i].width == width && modes[i].height == height) return i;
    return -1;
}

// GLINIT_MODE_CHANGED has no case and gets the default text, so check for success before asking
// for a reason.
const char* GlInitModeChangeReason(int result) {
    switch (result) {
    case GLINIT_MODE_RESTART: return "the computer must be restarted in order for the graphics mode to work";
    case GLINIT_MODE_BADFLAGS: return "an invalid set of flags was passed in";
    case GLINIT_MODE_FAILED: return "the display driver failed the specified graphics mode";
    case GLINIT_MODE_BADMODE: return "the graphics mode is not supported";
    case GLINIT_MODE_NOTUPDATED: return "unable to write settings to the registry";
    case GLINIT_MODE_BADPARAM: return "an invalid parameter was passed in";
    case GLINIT_MODE_CONFIG_CHANGED: return "the screen configuration changed during the mode change";
    default: return "of an unknown display mode change result";
    }
}
