/*
 * Runs a viewer from window creation to teardown and turns mouse input into camera changes. Run
 * sets the starting camera, checks the extensions, calls OnInit and then stays in the subclass's
 * MessageLoop. Meanwhile AppWindowProc passes mouse messages that OnMessage leaves over to
 * HandleViewerMouse, which changes rotation, zoom or pivot and asks for a frame. The members hold
 * this camera state between messages, and GetViewMatrix turns it into the matrix that
 * LoadCameraMatrix loads.
 */
#include "shell/app.h"

#include "core/error_text.h"
#include "gpu/extension_string.h"
#include "platform/time.h"
#include "view/camera.h"
#include "view/picking.h"
#include "view/projection.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

ErrorText<1024> g_errorText;

// glGetString gives null without a current context; the empty string keeps %s from getting a null
// pointer.
const char* GlText(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace

const char* GetErrorText() { return g_errorText.get(); }

void SetErrorText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    g_errorText.setV(format, args);
    va_end(args);
}

int CheckExtensions(const char* list) {
    // Each step skips a name and its NUL: for the names AB and C it stands at offsets 0, 3 and 5,
    // where the empty name ends the loop.
    for (const char* name = list; name && *name; name += std::strlen(name) + 1) {
        if (!IsExtensionSupported(name)) {
            SetErrorText("%s extension is unsupported by %s %s [%s]", name, GlText(GL_VENDOR), GlText(GL_RENDERER),
                         GlText(GL_VERSION));
            return 1;
        }
    }
    return 0;
}

int CGlInitGenApp::Run(const GlInitSettings* settings, const char* requiredExtensions) {
    if (GlInitCreateWindow(nullptr, AppWindowProc, settings) != 0) {
        const char* reason = GlInitGetError();
        SetErrorText("%s => failed to create render window", reason ? reason : "");
        return 1;
    }
    m_window = GlInitGetWindow()->window;
    // From here on messages reach OnMessage, even before OnInit has run, so a subclass must cope
    // with them.
    PlSetUserData(m_window, this);
    if (const char* title = GetTitle()) PlSetWindowTitle(m_window, title);

    m_near = 0.1f;
    m_far = 50.0f;
    m_fov = 0.785f;
    m_rotation = identityMat3();
    m_position = Vec3{0, 0, -17};
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);

    if (CheckExtensions(requiredExtensions) != 0) {
        GlInitDestroyWindow();
        return 1;
    }
    m_zoom = 1.0f;
    m_pivot = Vec3{0, 0, 0};
    if (OnInit() != 0) {
        GlInitDestroyWindow();
        return 1;
    }

    m_leftDragging = false;
    m_rightDragging = false;
    int width = 0, height = 0;
    PlGetClientSize(m_window, &width, &height);
    SetPerspective(width, height);
    // Counting starts after OnInit, so slow loading does not lower the first rate.
    m_lastFpsTick = PlTickMs();
    m_frameCount = 0;
    m_fps = 0.0f;
    PlSetForegroundWindow(m_window);

    MessageLoop();
    // Runs before the window goes, while the context still exists, so a subclass can free its GL
    // objects.
    OnShutdown();
    GlInitDestroyWindow();
    return 0;
}

bool CGlInitGenApp::UpdateFps() {
    ++m_frameCount;
    const uint32_t tick = PlTickMs();
    // Unsigned difference: the tick wraps, and the rate must keep updating across it.
    const double elapsed = static_cast<double>(static_cast<uint32_t>(tick - m_lastFpsTick));
    if (elapsed < 1000.0) return false;
    // The real elapsed time is used, as a slow frame can overrun the second: 90 frames in 1500 ms
    // give 60.
    m_fps = static_cast<float>(m_frameCount * 1000.0 / elapsed);
    if (const char* title = GetTitle()) {
        char text[512];
        std::snprintf(text, sizeof text, "%s - FPS: %.1f", title, m_fps);
        PlSetWindowTitle(m_window, text);
    }
    m_lastFpsTick = tick;
    m_frameCount = 0;
    return true;
}

void CGlInitGenApp::SetPerspective(int width, int height) { ::SetPerspective(m_near, m_far, m_fov, width, height); }

void CGlInitGenApp::LoadCameraMatrix() {
    const GlInitWindow* w = GlInitGetWindow();
    SetPerspective(w->mode.width, w->mode.height);
    Mat4 view;
    GetViewMatrix(view);
    glLoadMatrixf(view.m);
}

Mat4& CGlInitGenApp::GetViewMatrix(Mat4& out) {
    out = OrbitViewMatrix(m_position, m_zoom, m_rotation, m_pivot);
    return out;
}

void CGlInitGenApp::UpdateTrackballRay(int x, int y) {
    PlWindow focus = PlGetFocus();
    int w = 0, h = 0;
    PlGetClientSize(focus ? focus : m_window, &w, &h);
    // ApplyTrackball turns by the step between these two rays, so call it once after each move.
    m_prevTrackballRay = m_trackballRay;
    m_trackballRay = TrackballRay(x, y, w, h, m_fov);
}

void CGlInitGenApp::ApplyTrackball() {
    const Quat q = TrackballRotation(Vec3{0, 0, 0}, m_position, m_prevTrackballRay, m_trackballRay);
    Mat3 turned;
    multiply(toMat3(q), m_rotation, turned);
    m_rotation = turned;
}

LResult CGlInitGenApp::HandleViewerMouse(uint32_t message, WParam, LParam lParam) {
    const uintptr_t lp = static_cast<uintptr_t>(lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
        PlSetCapture(m_window);
        m_leftDragging = true;
        UpdateTrackballRay(static_cast<int>(LoWord(lp)), static_cast<int>(HiWord(lp)));
        break;
    case WM_RBUTTONDOWN:
        PlSetCapture(m_window);
        // Zoom is worked out from the values at the press, not from the last move, so rounding
        // does not add up over a drag.
        m_zoomAtPress = m_zoom;
        m_pressX = static_cast<int32_t>(LoWord(lp));
        m_pressY = static_cast<int32_t>(HiWord(lp));
        m_rightDragging = true;
        break;
    case WM_MOUSEMOVE: {
        if (!m_leftDragging) break;
        // Captured moves can lie outside the window: the word 65531 is read as -5.
        const int x = SignedLoWord(lp), y = SignedHiWord(lp);
        // Zooming needs both buttons held, since a move without the left one was dropped above.
        if (m_rightDragging) {
            m_zoom = ZoomForDrag(m_zoomAtPress, m_pressX, m_pressY, x, y);
        } else {
            UpdateTrackballRay(x, y);
            ApplyTrackball();
        }
        OnFrame();
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        PlReleaseCapture();
        // The pivot changes only when the right button was held without the left; either release
        // ends both drags.
        if (!m_leftDragging && m_rightDragging) {
            LoadCameraMatrix();
            Vec3 point;
            if (PickPoint(static_cast<int>(LoWord(lp)), static_cast<int>(HiWord(lp)), &point)) m_pivot = point;
        }
        m_leftDragging = false;
        m_rightDragging = false;
        OnFrame();
        break;
    default: break;
    }
    return 0;
}

LResult AppWindowProc(PlWindow window, uint32_t message, WParam wParam, LParam lParam) {
    CGlInitGenApp* app = static_cast<CGlInitGenApp*>(PlGetUserData(window));
    // A subclass that returns true for WM_SIZE or WM_CLOSE also skips the projection update or the
    // quit request below.
    if (app && app->OnMessage(window, message, wParam, lParam)) return 0;
    switch (message) {
    case WM_SIZE:
        if (app)
            app->SetPerspective(static_cast<int>(LoWord(static_cast<uintptr_t>(lParam))),
                                static_cast<int>(HiWord(static_cast<uintptr_t>(lParam))));
        return 0;
    case WM_CLOSE:
        // The window stays; Run destroys it after OnShutdown.
        PlPostMessage(window, WM_APP_QUIT, 0, 0);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (app) return app->HandleViewerMouse(message, wParam, lParam);
        break;
    default: break;
    }
    return PlDefWindowProc(window, message, wParam, lParam);
}
