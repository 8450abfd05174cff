#include "tools/lodtune/tune_replay.h"

#include "image/image_compare.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "shell/glinit.h"

#include <GL/gl.h>

#include <chrono>

namespace {

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CTuneApp::CTuneApp(std::vector<DemoCamera> cameras, std::vector<size_t> samples, Job job)
    : m_cameras(std::move(cameras)), m_samples(std::move(samples)), m_job(std::move(job)) {}

const char* CTuneApp::GetTitle() {
#if defined(LOD_SWPM)
    return "lodtune: curve tuner for swpm_demo";
#else
    return "lodtune: curve tuner for dlod_demo";
#endif
}

int CTuneApp::OnInit() {
    if (CMyApp::OnInit() != 0) return 1;
    m_programHeight = APP_WINDOW_SETTINGS.height - PlMenuBarHeight(m_window);
    PlSetMenu(m_window, nullptr);
    PlSetWindowTitle(m_window, GetTitle());
    return 0;
}

void CTuneApp::MessageLoop() {
    PlPumpEvents();
    const GlInitWindow* window = GlInitGetWindow();
    m_width = window->mode.width;
    m_height = window->mode.height;
    m_tankCount = m_tanks.count;
    if (m_width != APP_WINDOW_SETTINGS.width || m_height != m_programHeight) {
        SetErrorText("the render area is %d x %d, the program's is %d x %d", m_width, m_height,
                     APP_WINDOW_SETTINGS.width, m_programHeight);
        m_jobResult = 3;
        return;
    }
    m_jobResult = m_job(*this);
}

void CTuneApp::OnSceneDrawn(const Mat4&) {
    m_indicesDrawn = m_indexAccumulator - m_indicesBefore;  // the frame statistics clear it only after this
    if (!m_grab) return;
    glFinish();  // the scene's time ends here; the read-back's is taken off
    const double start = NowMs();
    m_pixels.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, m_width, m_height, GL_RGB, GL_UNSIGNED_BYTE, m_pixels.data());
    m_readMs += NowMs() - start;
}

void CTuneApp::ResetField(const TuneCurve& c) {
    CreateTanks(m_tankCount);
    setCurveParameters(c.alpha, c.beta, c.gamma, c.eta, c.omega);
    m_geomorphing = true;
    m_cullOffscreen = false;
    m_wireframe = false;
    m_frameMs = TUNE_STEP_MS;
}

void CTuneApp::ApplyCamera(size_t k) {
    for (int i = 0; i < 5; ++i) SetCameraValue(i, m_cameras[k].values[i]);
}

void CTuneApp::StepWithoutDrawing() {
    const Mat4 pv = LoadSceneMatrices();
    AdvanceLodState();
    UpdateTanks(pv);
}

void CTuneApp::SaveState() {
    m_saved.clear();
    for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) m_saved.push_back(c.node->payload);
}

void CTuneApp::RestoreState() {
    size_t i = 0;
    for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) c.node->payload = m_saved[i++];
}

double CTuneApp::TimedFrame(bool grab) {
    m_grab = grab;
    m_readMs = 0.0;
    m_indicesBefore = m_indexAccumulator;
    m_indicesDrawn = 0.0;
    const double start = NowMs();
    OnFrame();
    glFinish();
    const double ms = NowMs() - start - m_readMs;
    m_grab = false;
    return ms;
}

int CTuneApp::CaptureReferences(const Progress& progress) {
    ResetField(TUNE_DEFAULT_CURVE);
    m_references.assign(m_samples.size(), {});
    m_referenceTriangles = 0.0;
    size_t next = 0;
    for (size_t k = 0; k < m_cameras.size() && next < m_samples.size(); ++k) {
        ApplyCamera(k);
        if (k == m_samples[next]) {
            SaveState();
            for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) c.node->payload.lod = 1.0f;
            m_geomorphing = false;
            TimedFrame(true);
            m_referenceTriangles += m_indicesDrawn / 3.0;
            m_geomorphing = true;
            m_references[next].swap(m_pixels);
            RestoreState();
            progress(++next, m_samples.size());
        }
        StepWithoutDrawing();
    }
    return 0;
}

int CTuneApp::ReplayCurve(const TuneCurve& curve, int repeat, const Progress& progress, std::vector<TuneFrame>& frames,
                          std::vector<uint8_t>* worstPicture, TuneError& error) {
    ResetField(curve);
    frames.clear();
    std::vector<double> times;
    TuneFrame worst{};
    size_t next = 0;
    for (size_t k = 0; k < m_cameras.size() && next < m_samples.size(); ++k) {
        ApplyCamera(k);
        if (k != m_samples[next]) {
            StepWithoutDrawing();
            continue;
        }
        SaveState();
        times.clear();
        for (int r = 0; r < repeat; ++r) {
            if (r > 0) RestoreState();  // every draw starts from this frame's state and ends in the next's
            times.push_back(TimedFrame(r == 0));
            if (r == 0) {
                ImageCompareResult result{};
                if (ImageCompare(m_pixels.data(), m_references[next].data(), m_width, m_height, 3, IMAGE_DIFF_THRESHOLD,
                                 &result) != 0) {
                    error.set("%s", imageLastError());
                    return 1;
                }
                const TuneFrame f{m_cameras[k].timeMs, result.psnr, result.differingShare, 0.0, m_indicesDrawn / 3.0};
                frames.push_back(f);
            }
        }
        frames.back().frameMs = TuneMedian(times);
        // The worst frame as TuneComputeFigures picks it: the larger share, then the lower PSNR, then the earlier.
        const TuneFrame& f = frames.back();
        if (frames.size() == 1 || f.share > worst.share || (f.share == worst.share && f.psnr < worst.psnr)) {
            worst = f;
            if (worstPicture) *worstPicture = m_pixels;
        }
        progress(++next, m_samples.size());
    }
    return 0;
}

CTuneApp::Play CTuneApp::PlayFlight(const TuneCurve& curve, const Progress& progress) {
    ResetField(curve);
    Play play{0, 0.0, 0.0};
    const double endMs = m_cameras.empty() ? 0.0 : static_cast<double>(m_cameras.back().timeMs);
    const size_t seconds = static_cast<size_t>(endMs / 1000.0);
    const double start = NowMs();
    double last = start;
    size_t k = 0, reported = 0;
    for (;;) {
        const double now = NowMs();
        const double t = now - start;
        if (t > endMs) break;
        while (k + 1 < m_cameras.size() && m_cameras[k + 1].timeMs <= t) ++k;
        ApplyCamera(k);
        m_frameMs = play.frames == 0 ? TUNE_STEP_MS : static_cast<float>(now - last);
        last = now;
        m_indicesBefore = m_indexAccumulator;
        OnFrame();
        play.triangles += m_indicesDrawn / 3.0;
        ++play.frames;
        if (static_cast<size_t>(t / 1000.0) > reported) progress(reported = static_cast<size_t>(t / 1000.0), seconds);
    }
    glFinish();
    play.seconds = (NowMs() - start) / 1000.0;
    m_frameMs = TUNE_STEP_MS;
    return play;
}
