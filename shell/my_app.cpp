/*
 * Runs the benchmark's endless loop and keeps the fly camera's state. OnInit sets the clock and
 * the camera before MessageLoop uses them; each pass then refreshes m_frameMs, which MoveByKeys
 * turns into a step along m_orientation, and ends in OnFrame. The loop ends only when draining the
 * queue reports a quit.
 */
#include "shell/my_app.h"

#include "platform/time.h"
#include "shell/main_loop.h"
#include "shell/profile.h"
#include "view/camera.h"

#include <GL/gl.h>

namespace {

bool KeyHeld(int virtualKey) { return PlIsKeyDown(static_cast<uint32_t>(virtualKey)); }

}  // namespace

bool IsRecordedKey(uint32_t vk) {
    return (vk >= VK_LEFT && vk <= VK_DOWN) || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9);
}

CMyApp::CMyApp() = default;

CMyApp::~CMyApp() = default;

const char* CMyApp::GetTitle() {
#if defined(LOD_SWPM)
    return "Timedemo: SWPM";
#else
    return "Timedemo: DLOD";
#endif
}

int CMyApp::OnInit() {
    // The first AdvanceLoopClock copies this into m_prevTick; left at 0, the first pass would last
    // as long as the whole tick count.
    m_curTick = PlTickMs();
    // The fly camera's start.
    m_pitch = 1.2063959f;
    m_yaw = -0.37939733f;
    // m_orientation is derived from pitch and yaw and does not follow them by itself, so call this
    // after changing either.
    UpdateOrientation();
    m_position = Vec3{4.754326f, 4.910932f, -0.11114421f};
    return 0;
}

void CMyApp::OnShutdown() {}

void CMyApp::OnFrame() {
    ProfileStart(g_profTotal);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Nested inside the total, so the swap's time is counted in both timers.
    ProfileStart(g_profSwapBuffers);
    GlInitSwapBuffers();
    ProfileStop(g_profSwapBuffers);
    UpdateFps();
    ProfileStop(g_profTotal);
}

bool CMyApp::OnMessage(PlWindow, uint32_t message, WParam wParam, LParam) {
    switch (message) {
    case WM_KEYDOWN: {
        const uint32_t vk = static_cast<uint32_t>(wParam);
        if (IsRecordedKey(vk)) RecordKeyDown(vk);
        if (vk == VK_1) m_consoleTrace = !m_consoleTrace;
        return false;
    }
    case WM_KEYUP: {
        const uint32_t vk = static_cast<uint32_t>(wParam);
        if (IsRecordedKey(vk)) RecordKeyUp(vk);
        return false;
    }
    default:
        return false;
    }
}

void CMyApp::MessageLoop() {
    for (;;) {
        StepDemo();
        // The panel's dialog handling and the accelerator table join the filters later.
        if (!DrainMessageQueue(nullptr)) return;
        AdvanceLoopClock(&m_prevTick, &m_curTick, &m_frameMs);
        if (PlGetFocus() == m_window) MoveByKeys();
        OnFrame();
    }
}

void CMyApp::UpdateOrientation() { m_orientation = FlyOrientation(m_pitch, m_yaw); }

void CMyApp::MoveByKeys() {
    const Vec3 delta = FlyMoveDelta(m_orientation, m_frameMs, KeyHeld);
    m_position = m_position + delta;
}

void CMyApp::RecordKeyDown(uint32_t) {}

void CMyApp::RecordKeyUp(uint32_t) {}

void CMyApp::StepDemo() {}
