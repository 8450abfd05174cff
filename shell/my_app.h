// The benchmark application. One source, compiled once per program: LOD_SWPM builds the
// sliding-window program, LOD_DLOD the discrete-level one (title now; model, LOD passes
// and tank record as they arrive).
//
// The main loop never waits: each pass steps the demo player, drains the message queue,
// measures the pass time, moves the fly camera by the held keys while the render window
// has the keyboard focus, and draws a frame.
#pragma once

#include "core/math.h"
#include "shell/app.h"

#if !defined(LOD_SWPM) && !defined(LOD_DLOD)
#error "define LOD_SWPM or LOD_DLOD"
#endif

// Keys that a recording keeps: the four arrows and the keypad digits.
bool IsRecordedKey(uint32_t virtualKey);

class CMyApp : public CGlInitGenApp {
public:
    CMyApp();
    ~CMyApp() override;

    int OnInit() override;
    void OnShutdown() override;
    void OnFrame() override;
    bool OnMessage(PlWindow window, uint32_t message, WParam wParam, LParam lParam) override;
    const char* GetTitle() override;
    void MessageLoop() override;

    // Fly camera.
    void UpdateOrientation();
    void MoveByKeys();

    // Fields in declaration order; groups that later work adds go where the comments say.
    // (tank list, model)
    Mat3 m_orientation = identityMat3();
    bool m_lookDragging = false;
    int32_t m_lookLastX = 0, m_lookLastY = 0;
    float m_pitch = 0.0f, m_yaw = 0.0f;
    // (line index buffer, vertex programs, field size, light offset, cell size)
    bool m_wireframe = false;
    bool m_geomorphing = true;
    bool m_showPanel = false;
    bool m_consoleTrace = false;
    uint32_t m_prevTick = 0;
    uint32_t m_curTick = 0;
    float m_frameMs = 0.0f;
    // (frame statistics, menu, accelerators, panel, curve parameters, demo, intro, results file)

private:
    // Recording seam: the demo recorder writes these key events while a recording is open.
    void RecordKeyDown(uint32_t virtualKey);
    void RecordKeyUp(uint32_t virtualKey);
    // Playback seam: dispatches the due events of a playing demo.
    void StepDemo();
};
