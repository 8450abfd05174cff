// The window module on X11: the render area of a toolkit window, GLX frame-buffer
// configurations as pixel formats, a legacy GLX context, and display modes through XRandR.
#include "shell/glinit.h"

#include "core/error_text.h"
#include "platform/native_x11.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/extensions/Xrandr.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct ModuleState {
    GlInitWindow window{};
    ErrorText<512> error;
    PlWindowProc chained = nullptr;
    PlWindowProc previousProc = nullptr;  // of an adopted window
    bool ready = false;
    bool fullscreen = false;
    bool ownClass = false;  // "GlInitClass" is registered by this module
    GLXFBConfig config = nullptr;
};
ModuleState g_state;

// A second registration of the class fails until the window is destroyed again.
bool g_classRegistered = false;

// The desktop configuration of the CRTC that a full-screen mode replaced.
struct SavedCrtc {
    bool valid = false;
    RRCrtc crtc = 0;
    RRMode mode = 0;
    int x = 0, y = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;
};
SavedCrtc g_desktop;
bool g_modeChanged = false;

void SetError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    g_state.error.setV(format, args);
    va_end(args);
}

Display* Dpy() { return PlX11Display(); }

// ---- pixel formats --------------------------------------------------------------------

// Whether the server's renderer is a hardware one. Mesa tells through
// GLX_MESA_query_renderer; without it a renderer counts as accelerated.
bool RendererAccelerated(Display* dpy, int screen) {
    const char* exts = glXQueryExtensionsString(dpy, screen);
    if (!exts || !std::strstr(exts, "GLX_MESA_query_renderer")) return true;
    using QueryFn = Bool (*)(Display*, int, int, int, unsigned int*);
    auto query = reinterpret_cast<QueryFn>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryRendererIntegerMESA")));
    unsigned int value = 1;
    if (!query || !query(dpy, screen, 0, 0x8186 /* GLX_RENDERER_ACCELERATED_MESA */, &value)) return true;
    return value != 0;
}

// Describes a configuration as a pixel format. Driver kind: a configuration of an
// accelerated renderer counts as an installable client driver (neither generic flag);
// one of a software renderer (llvmpipe, softpipe) or marked slow counts as the generic
// software implementation (PFD_GENERIC_FORMAT alone).
PixelFormatDescriptor Describe(Display* dpy, GLXFBConfig c, bool accelerated) {
    const auto attr = [&](int name) {
        int v = 0;
        glXGetFBConfigAttrib(dpy, c, name, &v);
        return v;
    };
    PixelFormatDescriptor f{};
    f.colorBits = attr(GLX_BUFFER_SIZE);
    f.alphaBits = attr(GLX_ALPHA_SIZE);
    f.depthBits = attr(GLX_DEPTH_SIZE);
    f.stencilBits = attr(GLX_STENCIL_SIZE);
    f.configId = attr(GLX_FBCONFIG_ID);
    if ((attr(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) && attr(GLX_VISUAL_ID) != 0) f.flags |= PFD_DRAW_TO_WINDOW;
    if (attr(GLX_RENDER_TYPE) & GLX_RGBA_BIT) f.flags |= PFD_SUPPORT_OPENGL;
    if (attr(GLX_DOUBLEBUFFER)) f.flags |= PFD_DOUBLEBUFFER;
    if (!accelerated || attr(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG) f.flags |= PFD_GENERIC_FORMAT;
    return f;
}

int ChoosePixelFormat(const GlInitSettings& request) {
    Display* dpy = Dpy();
    if (!dpy) {
        SetError("cannot get DC");
        return 1;
    }
    const int screen = PlX11Screen();
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(dpy, screen, &count);
    const bool accelerated = RendererAccelerated(dpy, screen);
    std::vector<PixelFormatDescriptor> formats;
    for (int i = 0; i < count; ++i) formats.push_back(Describe(dpy, configs[i], accelerated));
    const int chosen =
        GlInitChooseFormat(formats.data(), count, request, g_state.error.text, sizeof g_state.error.text);
    if (chosen < 0) {
        if (configs) XFree(configs);
        return 1;
    }
    const GLXFBConfig config = configs[chosen];
    const PixelFormatDescriptor format = formats[chosen];
    XFree(configs);

    // Setting the format: the render area is created with the configuration's visual.
    XVisualInfo* visual = glXGetVisualFromFBConfig(dpy, config);
    const bool set = visual && PlX11SetRenderVisual(g_state.window.window, *visual);
    if (visual) XFree(visual);
    if (!set) {
        GlInitFormatSetError(format, g_state.error.text, sizeof g_state.error.text);
        return 1;
    }
    g_state.window.pixelFormat = format;
    g_state.window.deviceContext.display = dpy;
    g_state.window.deviceContext.drawable = PlX11RenderDrawable(g_state.window.window);
    g_state.config = config;

    GLXContext context = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, nullptr, True);
    if (!context) {
        SetError("cannot create rendering context");
        return 1;
    }
    if (!glXMakeCurrent(dpy, g_state.window.deviceContext.drawable, context)) {
        glXDestroyContext(dpy, context);
        SetError("cannot create rendering context");
        return 1;
    }
    g_state.window.renderingContext = context;
    glViewport(0, 0, g_state.window.mode.width, g_state.window.mode.height);
    return 0;
}

// ---- display modes --------------------------------------------------------------------

// The bits per pixel of the screen's pixel layout (32 for a depth of 24).
int ScreenBitsPerPixel(Display* dpy) {
    const int depth = DefaultDepth(dpy, DefaultScreen(dpy));
    int n = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(dpy, &n);
    int bpp = depth;
    for (int i = 0; i < n; ++i)
        if (formats[i].depth == depth) bpp = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    return bpp;
}

struct PrimaryOutput {
    XRRScreenResources* resources = nullptr;
    RROutput output = 0;
    XRROutputInfo* info = nullptr;
    ~PrimaryOutput() {
        if (info) XRRFreeOutputInfo(info);
        if (resources) XRRFreeScreenResources(resources);
    }
};

// The primary output, or the first connected one with a CRTC.
bool FindPrimaryOutput(Display* dpy, PrimaryOutput* out) {
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(dpy, &eventBase, &errorBase)) return false;
    const Window root = DefaultRootWindow(dpy);
    out->resources = XRRGetScreenResourcesCurrent(dpy, root);
    if (!out->resources) return false;
    RROutput primary = XRRGetOutputPrimary(dpy, root);
    for (int pass = 0; pass < 2 && !out->info; ++pass) {
        for (int i = 0; i < out->resources->noutput; ++i) {
            RROutput o = out->resources->outputs[i];
            if (pass == 0 && o != primary) continue;
            XRROutputInfo* info = XRRGetOutputInfo(dpy, out->resources, o);
            if (info && info->connection == RR_Connected && info->crtc) {
                out->output = o;
                out->info = info;
                break;
            }
            if (info) XRRFreeOutputInfo(info);
        }
    }
    return out->info != nullptr;
}

// Display modes of the primary output, in the server's order.
std::vector<GlInitDisplayMode> EnumerateModes(Display* dpy, const PrimaryOutput& p) {
    std::vector<GlInitDisplayMode> modes;
    const int bpp = ScreenBitsPerPixel(dpy);
    for (int i = 0; i < p.info->nmode; ++i)
        for (int j = 0; j < p.resources->nmode; ++j)
            if (p.resources->modes[j].id == p.info->modes[i])
                modes.push_back(GlInitDisplayMode{bpp, static_cast<int>(p.resources->modes[j].width),
                                                  static_cast<int>(p.resources->modes[j].height),
                                                  p.resources->modes[j].id});
    return modes;
}

int ResultFromStatus(Status s) {
    switch (s) {
    case RRSetConfigSuccess: return GLINIT_MODE_CHANGED;
    case RRSetConfigInvalidConfigTime:
    case RRSetConfigInvalidTime: return GLINIT_MODE_CONFIG_CHANGED;
    default: return GLINIT_MODE_FAILED;
    }
}

// Switches the primary output to the mode (a change undone by RestoreDesktopMode).
int ChangeMode(const GlInitDisplayMode& mode) {
    Display* dpy = Dpy();
    PrimaryOutput p;
    if (!FindPrimaryOutput(dpy, &p)) return GLINIT_MODE_BADMODE;
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, p.resources, p.info->crtc);
    if (!crtc) return GLINIT_MODE_FAILED;
    if (!g_desktop.valid) {
        g_desktop.valid = true;
        g_desktop.crtc = p.info->crtc;
        g_desktop.mode = crtc->mode;
        g_desktop.x = crtc->x;
        g_desktop.y = crtc->y;
        g_desktop.rotation = crtc->rotation;
        g_desktop.outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
    }
    int result = GLINIT_MODE_CHANGED;
    if (crtc->mode != mode.modeId) {
        RROutput output = p.output;
        result = ResultFromStatus(
            XRRSetCrtcConfig(dpy, p.resources, p.info->crtc, CurrentTime, 0, 0, mode.modeId, RR_Rotate_0, &output, 1));
    }
    XRRFreeCrtcInfo(crtc);
    if (result == GLINIT_MODE_CHANGED) g_modeChanged = true;
    XSync(dpy, False);
    return result;
}

void RestoreDesktopMode() {
    Display* dpy = Dpy();
    if (!dpy || !g_modeChanged || !g_desktop.valid) return;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    if (res) {
        XRRSetCrtcConfig(dpy, res, g_desktop.crtc, CurrentTime, g_desktop.x, g_desktop.y, g_desktop.mode,
                         g_desktop.rotation, g_desktop.outputs.data(), static_cast<int>(g_desktop.outputs.size()));
        XRRFreeScreenResources(res);
    }
    XSync(dpy, False);
    g_modeChanged = false;
}

bool RegisterClass() {
    if (g_classRegistered) return false;
    g_classRegistered = true;
    g_state.ownClass = true;
    return true;
}

void UnregisterClass() {
    g_classRegistered = false;
    g_state.ownClass = false;
}

int AdoptWindow(PlWindow existing, PlWindowProc appProc, PlWindowProc moduleProc, const GlInitSettings& s) {
    g_state.window.window = existing;
    g_state.previousProc = PlSetWindowProc(existing, moduleProc);
    g_state.chained = appProc ? appProc : g_state.previousProc;
    PlGetClientSize(existing, &g_state.window.mode.width, &g_state.window.mode.height);
    if (ChoosePixelFormat(s) != 0) {
        PlSetWindowProc(existing, g_state.previousProc);
        g_state.window.window = nullptr;
        return 1;
    }
    g_state.ready = true;
    return 0;
}

// Creates the module's own window; on failure everything made here is undone.
int CreateOwnWindow(PlWindowProc appProc, const GlInitSettings& s, bool fullscreen) {
    if (!RegisterClass()) {
        SetError("cannot register class");
        return 1;
    }
    g_state.chained = appProc;
    PlWindowDesc desc;
    desc.title = "";
    if (fullscreen) {
        // A frameless window over the whole display at the mode's size.
        desc.x = 0;
        desc.y = 0;
        desc.clientWidth = g_state.window.mode.width;
        desc.clientHeight = g_state.window.mode.height;
        desc.style = PL_STYLE_POPUP | PL_STYLE_TOPMOST;
        desc.proc = GlInitFullscreenProc;
    } else {
        // The requested size is the client size itself: the frame, when there is a window
        // manager, lies outside it.
        desc.clientWidth = s.width;
        desc.clientHeight = s.height;
        desc.proc = GlInitWindowedProc;
    }
    g_state.window.window = PlCreateWindow(desc);
    if (!g_state.window.window) {
        SetError("cannot create window");
        UnregisterClass();
        return 1;
    }
    if (fullscreen)
        PlShowWindow(g_state.window.window, PL_SHOW_MAXIMIZED);
    else if (!(s.flags & GLINIT_NO_SHOW))
        PlShowWindow(g_state.window.window, PL_SHOW_NORMAL);
    if (ChoosePixelFormat(s) != 0) {
        PlDestroyWindow(g_state.window.window);
        g_state.window.window = nullptr;
        UnregisterClass();
        return 1;
    }
    g_state.ready = true;
    return 0;
}

}  // namespace

int GlInitCreateWindow(PlWindow existing, PlWindowProc appProc, const GlInitSettings* settings) {
    g_state.error.clear();
    g_state.chained = nullptr;
    g_state.ready = false;
    g_state.window = GlInitWindow{};
    const GlInitSettings& s = *settings;
    g_state.fullscreen = (s.flags & GLINIT_FULLSCREEN) != 0;

    if (!existing && !PlOpenDisplay()) {
        SetError("cannot open display");
        return 1;
    }
    if (!g_state.fullscreen) {
        if (existing) return AdoptWindow(existing, appProc, GlInitWindowedProc, s);
        return CreateOwnWindow(appProc, s, false);
    }

    Display* dpy = Dpy();
    PrimaryOutput p;
    std::vector<GlInitDisplayMode> modes;
    if (dpy && FindPrimaryOutput(dpy, &p)) modes = EnumerateModes(dpy, p);
    const int found = GlInitFindMode(modes.data(), static_cast<int>(modes.size()), s.colorBits, s.width, s.height);
    if (found < 0) {
        SetError("requested mode %dx%dx%d not found", s.width, s.height, s.colorBits);
        return 1;
    }
    g_state.window.mode = modes[found];
    const int result = ChangeMode(g_state.window.mode);
    if (result != GLINIT_MODE_CHANGED) {
        SetError("cannot set video mode %dx%dx%d because %s", s.width, s.height, s.colorBits,
                 GlInitModeChangeReason(result));
        RestoreDesktopMode();
        return 1;
    }
    const int failed =
        existing ? AdoptWindow(existing, appProc, GlInitFullscreenProc, s) : CreateOwnWindow(appProc, s, true);
    if (failed) RestoreDesktopMode();
    return failed;
}

void GlInitDestroyWindow() {
    if (!g_state.ready) return;
    Display* dpy = Dpy();
    glXMakeCurrent(dpy, None, nullptr);
    glXDestroyContext(dpy, static_cast<GLXContext>(g_state.window.renderingContext));
    g_state.window.renderingContext = nullptr;
    g_state.window.deviceContext = GlInitDeviceContext{};
    if (g_state.ownClass) {
        PlShowWindow(g_state.window.window, PL_HIDE);
        PlDestroyWindow(g_state.window.window);
        g_state.window.window = nullptr;
        UnregisterClass();
    }
    // A full-screen mode is a temporary change: it does not outlive the window.
    if (g_state.fullscreen) RestoreDesktopMode();
    g_state.ready = false;
}

const GlInitWindow* GlInitGetWindow() { return &g_state.window; }

const char* GlInitGetError() { return g_state.error.get(); }

void GlInitSwapBuffers() {
    if (g_state.ready)
        glXSwapBuffers(static_cast<Display*>(g_state.window.deviceContext.display),
                       g_state.window.deviceContext.drawable);
}

LResult GlInitWindowedProc(PlWindow window, uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_SIZE) {
        g_state.window.mode.width = static_cast<int>(LoWord(static_cast<uintptr_t>(lParam)));
        g_state.window.mode.height = static_cast<int>(HiWord(static_cast<uintptr_t>(lParam)));
        if (g_state.ready) {
            glViewport(0, 0, g_state.window.mode.width, g_state.window.mode.height);
            // The driver takes a drawable's new size at its next buffer swap, so the frame
            // after a resize (the menu band taking its place at start-up, say) would be drawn
            // into a buffer of the old size and shown offset. Present the background once, as
            // a resized window is erased, so that the next frame has a buffer of the new size.
            XSync(Dpy(), False);
            glClear(GL_COLOR_BUFFER_BIT);
            glXSwapBuffers(Dpy(), g_state.window.deviceContext.drawable);
        }
    }
    if (g_state.chained) return g_state.chained(window, message, wParam, lParam);
    if (message == WM_CLOSE) return 0;
    return PlDefWindowProc(window, message, wParam, lParam);
}

LResult GlInitFullscreenProc(PlWindow window, uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_ACTIVATE) {
        if (LoWord(wParam) != 0) {
            ChangeMode(g_state.window.mode);
        } else {
            PlShowWindow(window, PL_SHOW_MINIMIZED_NOACTIVATE);
            RestoreDesktopMode();
        }
    }
    if (g_state.chained) return g_state.chained(window, message, wParam, lParam);
    if (message == WM_CLOSE) return 0;
    return PlDefWindowProc(window, message, wParam, lParam);
}
