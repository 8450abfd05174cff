// The reusable OpenGL viewer shell and the application error text.
//
// CGlInitGenApp opens the render window through the window module, attaches itself to it
// (the window's user-data slot) so that AppWindowProc routes every message to OnMessage
// first, keeps a simple orbit viewer (projection values, pivot, translation, rotation,
// zoom) and counts frames per second. Subclasses implement the first six virtual
// operations; the shell implements GetViewMatrix. Run returns 0 after a normal run and 1
// when start-up failed, the reason then being in the application error text (one
// process-wide 1024-byte text, replaced whole by every writer, cut to fit).
#pragma once

#include "core/math.h"
#include "platform/window.h"
#include "shell/glinit.h"

#include <cstdint>

class CGlInitGenApp {
public:
    CGlInitGenApp() = default;
    CGlInitGenApp(const CGlInitGenApp&) = delete;
    CGlInitGenApp& operator=(const CGlInitGenApp&) = delete;

    // The seven operations, in slot order.
    virtual int OnInit() = 0;
    virtual void OnShutdown() = 0;
    virtual void OnFrame() = 0;
    virtual bool OnMessage(PlWindow window, uint32_t message, WParam wParam, LParam lParam) = 0;
    virtual const char* GetTitle() = 0;
    virtual void MessageLoop() = 0;
    virtual Mat4& GetViewMatrix(Mat4& out);

    virtual ~CGlInitGenApp() = default;

    // settings: the window request; requiredExtensions: NUL-terminated names ended by an
    // empty name, or null for none.
    int Run(const GlInitSettings* settings, const char* requiredExtensions);

    // Counts a frame; once a second or more after the last update computes m_fps, writes
    // it into the title and returns true.
    bool UpdateFps();

    // Projection from the shell's near, far and field of view for a client size.
    void SetPerspective(int width, int height);
    // The projection for the current client size and the view matrix of GetViewMatrix.
    void LoadCameraMatrix();

    // The base viewer's trackball.
    void UpdateTrackballRay(int x, int y);
    void ApplyTrackball();
    // The base viewer's handling of mouse moves and button presses and releases.
    LResult HandleViewerMouse(uint32_t message, WParam wParam, LParam lParam);

    uint32_t m_lastFpsTick = 0;
    uint32_t m_frameCount = 0;
    int32_t m_pressX = 0, m_pressY = 0;
    float m_near = 0.1f;
    float m_far = 50.0f;
    float m_fov = 0.785f;
    float m_fps = 0.0f;
    float m_zoom = 1.0f;
    float m_zoomAtPress = 1.0f;
    Vec3 m_trackballRay{0, 0, -1}, m_prevTrackballRay{0, 0, -1};
    Vec3 m_pivot{0, 0, 0};
    bool m_leftDragging = false, m_rightDragging = false;
    Vec3 m_position{0, 0, -17};
    Mat3 m_rotation = identityMat3();
    PlWindow m_window = nullptr;
};

// The application procedure behind the window module's procedure.
LResult AppWindowProc(PlWindow window, uint32_t message, WParam wParam, LParam lParam);

// The application error text, or null while it is empty.
const char* GetErrorText();
// Replaces the application error text (printf format; cut to 1023 characters).
void SetErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 0 when every name of the list (NUL-terminated names ended by an empty one; null is
// the empty list) is supported by the current context; otherwise 1 with the error text
// "<name> extension is unsupported by <vendor> <renderer> [<version>]".
int CheckExtensions(const char* list);
