// The benchmark application. One source, compiled once per program: LOD_SWPM builds the
// sliding-window program, LOD_DLOD the discrete-level one. The two differ in the model,
// its level-of-detail passes and the title; the build's part lives in app/<build>_app.cpp (the
// hooks under "Build-specific" below).
//
// Start-up (OnInit) checks the driver, binds the GL extensions, creates the five vertex
// programs, loads the model, builds the wireframe line indices, creates the tank field,
// sets the response curve, creates the default font and places the fly camera; any
// failure leaves its reason in the application error text. OnShutdown releases the model,
// the line buffer, the results file and the fonts; the destructor what is left.
//
// The main loop never waits: each pass steps the demo player, drains the message queue,
// measures the pass time, moves the fly camera by the held keys while the render window
// has the keyboard focus, and draws a frame (OnFrame, app/frame.cpp).
#pragma once

#include "app/my_demo.h"
#include "app/results_file.h"
#include "core/curve.h"
#include "core/math.h"
#include "platform/accelerator.h"
#include "platform/menu.h"
#include "shell/app.h"

// After the platform's names: the batched passes need the GL headers, which on Windows bring
// the system's headers and their macros of the same names with them.
#include "lod/pass/tank_batch.h"

#include <cstdint>
#include <cstdio>

#if defined(LOD_SWPM)
#include "lod/swpm/swpm_mesh.h"
#include "lod/swpm/swpm_tank.h"
using LodModel = SwpmMesh;
#elif defined(LOD_DLOD)
#include "lod/dlod/dlod_model.h"
#include "lod/dlod/dlod_tank.h"
using LodModel = DlodModel;
#else
#error "define LOD_SWPM or LOD_DLOD"
#endif

// The programs' window request: shown, double-buffered, 700 x 700 client area, any acceleration.
constexpr GlInitSettings APP_WINDOW_SETTINGS{0, 0, 700, 700, 16, 0, 8};

// The application error text for a model that did not load: the loader's text, and where it
// was an open that failed, which of the model's files (prefix + names) is missing from which
// folder and how to start the program right ("run.sh --open <runName>").
void SetModelErrorText(const char* loaderText, const char* prefix, const char* const* names, int nameCount,
                       const char* runName);

// The statistics text's pen in a w x h window, for `text` at the text module's current font
// and scale: (w - 150, h - 30), moved left as far as a line that would pass the right edge
// needs ("Instances: 100000", or a wider font than the usual one), never left of 0.
void StatisticsTextPen(const char* text, int w, int h, float* x, float* y);

// Keys that a recording keeps: the four arrows and the keypad digits.
bool IsRecordedKey(uint32_t virtualKey);

// The largest field that Objects accepts: a fixed bound, set by what drawing costs rather
// than by memory (about 110 bytes a tank: memory would allow tens of millions). A new field's
// first frame draws every tank at full detail, and the window answers nothing (a close
// request included) until that frame is done: measured on llvmpipe, 19 s for 100,000 tanks
// and 177 s for 1,000,000, the frames after it 1.3 s and 12 s.
constexpr int32_t APP_TANK_COUNT_MAX = 100000;

// The start camera: pitch, yaw and position (Home returns to it).
constexpr float APP_START_PITCH = 1.2063959f;
constexpr float APP_START_YAW = -0.37939733f;
constexpr Vec3 APP_START_POSITION{4.754326f, 4.910932f, -0.11114421f};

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
    // A camera value from a demo: 0 pitch, 1 yaw (and the orientation), 2..4 position x, y, z.
    void SetCameraValue(int index, float value);
    // Back to the start camera; a running recording gets its five DATA lines.
    void ResetCamera();

    // The intro screen of a scripted run (app/intro_screen.cpp): ShowIntro replaces the
    // intro picture with the TGA file at path (null or unreadable: the frame shows a notice
    // instead) and shows it in place of the scene; HideIntro shows the scene again.
    void ShowIntro(const char* path);
    void HideIntro();

    // Tank field.
    void CreateTanks(int32_t count);
    void UpdateTanks(Mat4 viewProjection);
    // The response-curve parameters (alpha, beta, gamma, eta, omega).
    void setCurveParameters(float alpha, float beta, float gamma, float eta, float omega);

    // Fields in declaration order.
    TankList m_tanks;
    LodModel m_model;
    Mat3 m_orientation = identityMat3();
    bool m_lookDragging = false;
    int32_t m_lookLastX = 0, m_lookLastY = 0;
    float m_pitch = 0.0f, m_yaw = 0.0f;
    uint32_t m_wireIndexBuffer = 0;
    uint32_t m_programs[5] = {};
    int32_t m_tankRows = 0, m_tankColumns = 0;
    int32_t m_lightOffset = 0;
    float m_cellSize = 0.0f;
    bool m_wireframe = false;
    bool m_geomorphing = true;
    bool m_cullOffscreen = false;  // leave tanks wholly outside the view volume out of the frame
    bool m_showPanel = false;
    bool m_consoleTrace = false;
    uint32_t m_prevTick = 0;
    uint32_t m_curTick = 0;
    float m_frameMs = 0.0f;
    float m_trianglesPerSecond = 0.0f;
    float m_drawsPerSecond = 0.0f;
    float m_shownFps = 0.0f;
    double m_indexAccumulator = 0.0;
    int32_t m_drawCounter = 0;
    const PlMenuItem* m_menu = nullptr;             // menu 101, on the render window
    const PlAccelerator* m_accelerators = nullptr;  // table 102
    int m_acceleratorCount = 0;
    PlWindow m_panel = nullptr;  // the control panel
    float m_alpha = 0.0f, m_beta = 0.0f, m_gamma = 0.0f, m_eta = 0.0f, m_omega = 0.0f;
    CMyDemo m_demo{this};
    uint32_t m_introTexture = 0;
    bool m_introShown = false;
    ResultsFile m_results;  // "results.txt" while a demo plays
    // Batched draws (Render menu, B): both passes as one multi-draw each. Off at start; the
    // item is greyed, with the reason, when the driver lacks what it needs.
    bool m_batched = false;
    TankBatch m_batch;

    // The scene's projection and model-view, loaded into GL; returns projection · model-view.
    Mat4 LoadSceneMatrices();
    // The level-of-detail passes' per-tank bookkeeping for one frame of m_frameMs, without
    // drawing: what DrawLodPasses does to every tank's state with culling off.
    // Build-specific.
    void AdvanceLodState();
    // Draws every tank at its level of detail (advancing each tank's level state by
    // m_frameMs); leaves VP_PLAIN bound. Build-specific (app/<build>_app.cpp).
    void DrawLodPasses(const Mat4& viewProjection, const Mat4& tankBase);
    // The frame's overlays after the tanks: the ground grid (left out in wireframe), and the
    // statistics text with its backing box (and DIP/s while the panel shows) in a w x h
    // window. Expect VP_PLAIN bound; the text leaves the overlay projection loaded.
    void DrawGroundGrid();
    void DrawStatisticsText(int w, int h);

protected:
    // Whether a demo is being played back (the frame writes "results.txt" while it is).
    virtual bool IsDemoPlaying() const { return m_demo.IsPlaying(); }
    // Called by the frame once the tanks and the grid are drawn, before the statistics text
    // and the swap: the back buffer then holds the scene alone. Does nothing here.
    virtual void OnSceneDrawn(const Mat4& viewProjection) { (void)viewProjection; }

private:
    // Build-specific (app/swpm_app.cpp, app/dlod_app.cpp).
    // Loads the model; on failure the loader's text is the application error text.
    int LoadModel();
    void ReleaseModel();
    // The model's triangle indices, for the wireframe line buffer.
    const uint16_t* ModelIndices(int32_t* count) const;

    // Menu commands (the low 16 bits of a command message's wParam).
    void OnCommand(uint32_t command);
    void ToggleRecording();
    void TogglePlayback();
    // Stops a playback as the Play command does: Play unchecked, the intro hidden, every key
    // the demo held released (the results file closes at the next statistics update).
    void FinishPlayback();
    // After the player's step: a demo played past its last line ends its run, and one
    // stopped at a refused line ends it and says why (message box and console).
    void AfterStep();
    // An error message box over the render window. The time it stays open is left out of
    // the statistics interval and the pass time, so it shows in neither the results
    // line nor the camera's or tanks' motion.
    void ErrorBox(const char* text);
    void LeaveOutPause(uint32_t pauseStartTick);
    void SetMenuCheck(uint32_t command, bool checked);
    // Batched draws on or off; false when refused (the reason told) where the driver cannot.
    bool ToggleBatched();
    // After a recorder call: a failed write has stopped the recording; take the mark off
    // Record and say why.
    void AfterRecord(int result);
    // The five DATA lines of the camera (pitch, yaw, x, y, z) into a running recording.
    void RecordCamera();
    // Objects: a new field of the count the user gives, within APP_TANK_COUNT_MAX.
    void AskTankCount();
    // The once-per-second results line of a playback (opens and closes the file as the
    // playback starts and ends; a run that cannot keep its results says so once).
    void WriteResultsLine();
    // An error the user must see on the console: "ERROR: <text>".
    static void PrintError(const char* text);
    // The panel's Apply: the curve, and a box naming the fields that held no number.
    static void PanelApply(void* app, const CurveParameters& curve, const char* refused);
    // The main loop's filters: the panel's dialog step, then the accelerator table.
    static bool PanelMessage(const PlMessage& message, void* app);
    static bool AcceleratorMessage(const PlMessage& message, void* app);
};
