// The GL replay behind lodtune: the program's own application (one build per program)
// replays a flight's cameras at the demo's frame step with the tanks where the flight puts
// them, and draws the sampled frames through the program's own passes.
//
// Contract:
//  - Every frame step (the flight's 50 ms) is one frame of the program: m_frameMs is the
//    step, geomorphing is on, culling off, the field is created afresh (the start count,
//    7000) for every replay. Frames that are not sampled only run the level-of-detail
//    bookkeeping and the tank update, as the program's frame does, without drawing.
//  - CaptureReferences draws each sampled frame with every tank at its finest window or
//    level (λ = 1, geomorphing off: the plain lit program on the finest triangles), same
//    camera, same tank places, and keeps the picture (the scene alone, before the
//    statistics text; RGB, bottom row first). Memory: 3 bytes per pixel per sampled frame.
//  - ReplayCurve replays with a curve and, per sampled frame, draws it `repeat` times from
//    the same state (the first draw's picture is compared with the reference), times each
//    draw from the start of the frame to the end of its swap and a glFinish, less the
//    picture's read-back, and gives the median. `worstPicture` receives the picture of the
//    frame TuneComputeFigures calls the worst.
//    Each frame's triangles are what the level-of-detail passes drew in its first draw.
//  - PlayFlight plays the whole flight in real time, as the program plays a recorded
//    flight: the camera is the flight's at the time elapsed since the start, each frame's
//    step (m_frameMs) is the time the previous frame took, every frame is drawn; gives the
//    frames, seconds and triangles. Progress is reported once a second (done = seconds).
//  - All report progress through `progress(done, total)` after every sampled frame.
//    Failure (1, error text) only when a comparison is refused.
//  - Needs a current context: call them from the job that Run's message loop runs.
#pragma once

#include "app/my_app.h"
#include "tools/lodtune/tune_figures.h"
#include "tools/lodtune/tune_flight.h"
#include "tools/lodtune/tune_search.h"

#include <cstdint>
#include <functional>
#include <vector>

constexpr float TUNE_STEP_MS = 50.0f;
// The tuner's window has no menu (nothing in it would answer: the tuner runs no message
// loop), so it asks for the render area the program's window leaves under its menu band,
// 700 x 700 less the band (25 pixels here). OnInit removes the program's menu, and
// MessageLoop refuses to measure when the render area is not the program's.
constexpr int TUNE_MENU_BAND = 25;
constexpr GlInitSettings TUNE_WINDOW_SETTINGS{
    APP_WINDOW_SETTINGS.flags,     APP_WINDOW_SETTINGS.colorBits,
    APP_WINDOW_SETTINGS.width,     APP_WINDOW_SETTINGS.height - TUNE_MENU_BAND,
    APP_WINDOW_SETTINGS.depthBits, APP_WINDOW_SETTINGS.stencilBits,
    APP_WINDOW_SETTINGS.alphaBits};

class CTuneApp : public CMyApp {
public:
    using Job = std::function<int(CTuneApp&)>;
    using Progress = std::function<void(size_t done, size_t total)>;

    CTuneApp(std::vector<DemoCamera> cameras, std::vector<size_t> samples, Job job);

    void MessageLoop() override;
    int JobResult() const { return m_jobResult; }

    int CaptureReferences(const Progress& progress);
    int ReplayCurve(const TuneCurve& curve, int repeat, const Progress& progress, std::vector<TuneFrame>& frames,
                    std::vector<uint8_t>* worstPicture, TuneError& error);
    struct Play {
        long frames;
        double seconds;
        double triangles;
    };
    Play PlayFlight(const TuneCurve& curve, const Progress& progress);
    const char* GetTitle() override;
    int OnInit() override;
    // Triangles each reference drew (every tank at its finest), summed.
    double ReferenceTriangles() const { return m_referenceTriangles; }
    const std::vector<uint8_t>& Reference(size_t sample) const { return m_references[sample]; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

protected:
    void OnSceneDrawn(const Mat4& viewProjection) override;

private:
    void ResetField(const TuneCurve& curve);
    void ApplyCamera(size_t k);
    void StepWithoutDrawing();
    void SaveState();
    void RestoreState();
    // One frame through OnFrame, its time less the read-back (ms); grabs the picture when asked.
    double TimedFrame(bool grab);

    std::vector<DemoCamera> m_cameras;
    std::vector<size_t> m_samples;
    Job m_job;
    int m_jobResult = 1;
    int m_programHeight = 0;  // the program's render area under its menu
    int32_t m_tankCount = 0;
    int m_width = 0, m_height = 0;
    bool m_grab = false;
    double m_readMs = 0.0;
    double m_indicesBefore = 0.0, m_indicesDrawn = 0.0;
    double m_referenceTriangles = 0.0;
    std::vector<uint8_t> m_pixels;
    std::vector<std::vector<uint8_t>> m_references;
    std::vector<TankInstance> m_saved;
};
