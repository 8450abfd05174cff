// A small program that wires the menu, the accelerators, the control panel and the value
// dialog the way the application does, over a plain render area, for looking at them and
// driving them by hand or with xdotool. Commands it gets are printed on standard output.
//
//   panel_harness [--seconds N] [--panel] [--value-dialog] [--error-box]
//
// --panel shows the panel at start, --value-dialog and --error-box open those at start.
// It ends after N seconds (default 60) or when the window is closed.
#include "panel/panel.h"
#include "panel/value_dialog.h"
#include "platform/accelerator.h"
#include "platform/menu.h"
#include "platform/time.h"
#include "platform/window.h"
#include "resources/resources.h"
// Last: the X11 headers define macros that clash with other headers.
#include "platform/native_x11.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Harness {
    PlWindow window = nullptr;
    PlWindow panel = nullptr;
    bool showPanel = false;
    bool quit = false;
};
Harness g_h;

void Apply(void*, const CurveParameters& c, const char* refused) {
    std::printf("apply %g %g %g %g %g\n", c.alpha, c.beta, c.gamma, c.eta, c.omega);
    if (refused) std::printf("refused %s\n", refused);
    PanelSetCurveParameters(g_h.panel, c);
}

void Toggle(uint32_t command) { PlCheckMenuItem(g_h.window, command, !PlIsMenuItemChecked(g_h.window, command)); }

LResult WindowProc(PlWindow w, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_COMMAND: {
        const uint32_t command = LoWord(wParam);
        std::printf("command %u (high word %u)\n", command, HiWord(wParam));
        std::fflush(stdout);
        switch (command) {
        case ID_RENDER_UI:
            g_h.showPanel = !g_h.showPanel;
            PlCheckMenuItem(w, command, g_h.showPanel);
            PlShowWindow(g_h.panel, g_h.showPanel ? PL_SHOW_NORMAL : PL_HIDE);
            break;
        case ID_OBJECTS: std::printf("value %d\n", ValueDialogRun(w, 7000)); break;
        case ID_DEMO_PLAY:
            PlMessageBox(w, "unable to open demo.txt for reading", nullptr, PL_MB_ICONERROR | PL_MB_OK);
            break;
        default: Toggle(command); break;
        }
        std::fflush(stdout);
        return 0;
    }
    case WM_KEYDOWN:
        std::printf("key %u\n", static_cast<unsigned>(wParam));
        std::fflush(stdout);
        return 0;
    case WM_CLOSE: g_h.quit = true; return 0;
    case WM_SIZE: std::printf("size %u x %u\n", LoWord(lParam), HiWord(lParam)); return 0;
    default: return PlDefWindowProc(w, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    bool valueDialog = false, errorBox = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--panel"))
            g_h.showPanel = true;
        else if (!std::strcmp(argv[i], "--value-dialog"))
            valueDialog = true;
        else if (!std::strcmp(argv[i], "--error-box"))
            errorBox = true;
    }
    if (!PlOpenDisplay()) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    PlWindowDesc desc;
    desc.title = "panel harness";
    desc.clientWidth = 700;
    desc.clientHeight = 700;
    desc.proc = WindowProc;
    g_h.window = PlCreateWindow(desc);
    PlShowWindow(g_h.window, PL_SHOW_NORMAL);
    Display* dpy = PlX11Display();
    XVisualInfo want{};
    want.visualid = XVisualIDFromVisual(DefaultVisual(dpy, PlX11Screen()));
    int n = 0;
    XVisualInfo* vi = XGetVisualInfo(dpy, VisualIDMask, &want, &n);
    if (!vi || !PlX11SetRenderVisual(g_h.window, *vi)) {
        std::fprintf(stderr, "no render area\n");
        return 1;
    }
    XFree(vi);
    // A mid-grey render area, so that what lies over it shows.
    XSetWindowBackground(dpy, PlX11RenderDrawable(g_h.window), 0x808080);
    XClearWindow(dpy, PlX11RenderDrawable(g_h.window));

    if (PlSetMenu(g_h.window, ResourcesMenu(IDR_MAIN_MENU)) != 0) {
        std::fprintf(stderr, "menu: %s\n", PlMenuGetError());
        return 1;
    }
    int accelCount = 0;
    const PlAccelerator* accel = ResourcesAccelerators(IDR_ACCELERATORS, &accelCount);
    g_h.panel = PanelCreate(g_h.window, Apply, nullptr);
    if (!g_h.panel) {
        std::fprintf(stderr, "panel: %s\n", PlDialogGetError());
        return 1;
    }
    PlSetFocus(g_h.window);
    PanelSetCurveParameters(g_h.panel, CurveParameters{1.0f, 0.04f, 1.0f, 15.0f, 0.0f});
    if (!g_h.showPanel) PlShowWindow(g_h.panel, PL_HIDE);
    PlCheckMenuItem(g_h.window, ID_RENDER_UI, g_h.showPanel);
    std::printf("ready\n");
    std::fflush(stdout);
    if (valueDialog) std::printf("value %d\n", ValueDialogRun(g_h.window, 7000));
    if (errorBox) PlMessageBox(g_h.window, "unable to open demo.txt for reading", nullptr, PL_MB_ICONERROR | PL_MB_OK);

    const uint32_t start = PlTickMs();
    while (!g_h.quit && PlTickMs() - start < static_cast<uint32_t>(seconds) * 1000u) {
        PlMessage m;
        while (PlPeekMessage(&m)) {
            if (PlIsDialogMessage(g_h.panel, m)) continue;
            if (PlTranslateAccelerator(g_h.window, accel, accelCount, m)) continue;
            PlTranslateMessage(m);
            PlDispatchMessage(m);
        }
        PlSleepMs(10);
    }
    PlDestroyWindow(g_h.window);
    return 0;
}
