// The window module on Windows: the client area of a platform window, the system's pixel
// formats (in the driver's order), a WGL context, and display modes through the display
// settings of the primary display.
#include "shell/glinit.h"

#include "core/error_text.h"
#include "platform/native_win32.h"

#include <GL/gl.h>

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
};
ModuleState g_state;

// A second registration of the class fails until the window is destroyed again.
bool g_classRegistered = false;
bool g_modeChanged = false;

void SetError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    g_state.error.setV(format, args);
    va_end(args);
}

// ---- pixel formats --------------------------------------------------------------------

// The system's description, with its own flag values (the module's are the same numbers).
PixelFormatDescriptor Describe(const PIXELFORMATDESCRIPTOR& pfd, int index) {
    PixelFormatDescriptor f{};
    const uint32_t known =
        PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED;
    f.flags = pfd.dwFlags & known;
    if (pfd.iPixelType != PFD_TYPE_RGBA) f.flags &= ~static_cast<uint32_t>(PFD_SUPPORT_OPENGL);
    f.colorBits = pfd.cColorBits;
    f.alphaBits = pfd.cAlphaBits;
    f.depthBits = pfd.cDepthBits;
    f.stencilBits = pfd.cStencilBits;
    f.configId = index;
    return f;
}

int ChoosePixelFormat(const GlInitSettings& request) {
    HWND hwnd = PlWin32Window(g_state.window.window);
    // The class's own device context: it stays the window's for the whole run.
    HDC dc = hwnd ? GetDC(hwnd) : nullptr;
    if (!dc) {
        SetError("cannot get DC");
        return 1;
    }
    // Formats are numbered from 1 in the driver's order.
    PIXELFORMATDESCRIPTOR pfd{};
    const int count = DescribePixelFormat(dc, 1, sizeof pfd, &pfd);
    std::vector<PIXELFORMATDESCRIPTOR> system(static_cast<size_t>(count > 0 ? count : 0));
    std::vector<PixelFormatDescriptor> formats;
    for (int i = 0; i < count; ++i) {
        DescribePixelFormat(dc, i + 1, sizeof system[i], &system[i]);
        formats.push_back(Describe(system[i], i + 1));
    }
    const int chosen =
        GlInitChooseFormat(formats.data(), count, request, g_state.error.text, sizeof g_state.error.text);
    if (chosen < 0) return 1;
    const PixelFormatDescriptor format = formats[chosen];
    if (!SetPixelFormat(dc, chosen + 1, &system[chosen])) {
        GlInitFormatSetError(format, g_state.error.text, sizeof g_state.error.text);
        return 1;
    }
    g_state.window.pixelFormat = format;
    g_state.window.deviceContext.display = dc;
    g_state.window.deviceContext.drawable = 0;

    HGLRC context = wglCreateContext(dc);
    if (!context) {
        SetError("cannot create rendering context");
        return 1;
    }
    if (!wglMakeCurrent(dc, context)) {
        wglDeleteContext(context);
        SetError("cannot create rendering context");
        return 1;
    }
    g_state.window.renderingContext = context;
    glViewport(0, 0, g_state.window.mode.width, g_state.window.mode.height);
    return 0;
}

// ---- display modes --------------------------------------------------------------------

// Display modes of the primary display, in the driver's order.
std::vector<GlInitDisplayMode> EnumerateModes() {
    std::vector<GlInitDisplayMode> modes;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i)
        modes.push_back(GlInitDisplayMode{static_cast<int>(mode.dmBitsPerPel), static_cast<int>(mode.dmPelsWidth),
                                          static_cast<int>(mode.dmPelsHeight), i + 1});
    return modes;
}

// Switches the display to the mode for as long as the program runs (undone by
// RestoreDesktopMode). The system's results are the module's numbers.
int ChangeMode(const GlInitDisplayMode& mode) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmBitsPerPel = static_cast<DWORD>(mode.bitsPerPixel);
    dm.dmPelsWidth = static_cast<DWORD>(mode.width);
    dm.dmPelsHeight = static_cast<DWORD>(mode.height);
    dm.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsW(&dm, CDS_FULLSCREEN);
    if (result == DISP_CHANGE_SUCCESSFUL) g_modeChanged = true;
    return static_cast<int>(result);
}

void RestoreDesktopMode() {
    if (!g_modeChanged) return;
    ChangeDisplaySettingsW(nullptr, 0);
    g_modeChanged = false;
}

// The module's window class "GlInitClass": one registration at a time, as the system's class
// registration allows. The window itself is the platform's (its window class and procedure
// route the system's messages to the chain this module installs).
bool ClaimClass() {
    if (g_classRegistered) return false;
    g_classRegistered = true;
    g_state.ownClass = true;
    return true;
}

void ReleaseClass() {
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
    if (!ClaimClass()) {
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
        ReleaseClass();
        return 1;
    }
    if (fullscreen)
        PlShowWindow(g_state.window.window, PL_SHOW_MAXIMIZED);
    else if (!(s.flags & GLINIT_NO_SHOW))
        PlShowWindow(g_state.window.window, PL_SHOW_NORMAL);
    if (ChoosePixelFormat(s) != 0) {
        PlDestroyWindow(g_state.window.window);
        g_state.window.window = nullptr;
        ReleaseClass();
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

    const std::vector<GlInitDisplayMode> modes = EnumerateModes();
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
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(static_cast<HGLRC>(g_state.window.renderingContext));
    g_state.window.renderingContext = nullptr;
    g_state.window.deviceContext = GlInitDeviceContext{};
    if (g_state.ownClass) {
        PlShowWindow(g_state.window.window, PL_HIDE);
        PlDestroyWindow(g_state.window.window);
        g_state.window.window = nullptr;
        ReleaseClass();
    }
    // A full-screen mode is a temporary change: it does not outlive the window.
    if (g_state.fullscreen) RestoreDesktopMode();
    g_state.ready = false;
}

const GlInitWindow* GlInitGetWindow() { return &g_state.window; }

const char* GlInitGetError() { return g_state.error.get(); }

void GlInitSwapBuffers() {
    if (g_state.ready) SwapBuffers(static_cast<HDC>(g_state.window.deviceContext.display));
}

LResult GlInitWindowedProc(PlWindow window, uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_SIZE) {
        g_state.window.mode.width = static_cast<int>(LoWord(static_cast<uintptr_t>(lParam)));
        g_state.window.mode.height = static_cast<int>(HiWord(static_cast<uintptr_t>(lParam)));
        if (g_state.ready) {
            glViewport(0, 0, g_state.window.mode.width, g_state.window.mode.height);
            // Present the background once, as a resized window is erased, so that the next
            // frame has a buffer of the new size (as on X11, where the driver takes a new size
            // at the next buffer swap).
            glClear(GL_COLOR_BUFFER_BIT);
            SwapBuffers(static_cast<HDC>(g_state.window.deviceContext.display));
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
