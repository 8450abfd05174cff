// swpm_demo on its default camera for a fixed time (20 s unless a number of seconds is
// given): the benchmark application itself, whose frame also prints the per-second figures
// it has just computed, then the closing report. Run it from a directory holding the
// default model files (run_swpm_demo.sh does, under a private X server).
//
// Each line shows the figures as the frame computes them (FPS, MTPS = triangles per
// second / 1e6, DIP/s = draw calls per second), over the interval since the previous
// update. The summary averages the updates after the first, which holds the start-up
// frame (every tank at full detail before the first tank update).
#include "app/my_app.h"
#include "platform/messages.h"
#include "platform/time.h"
#include "platform/window.h"
#include "profile/profile.h"
#include "shell/app.h"

#include <cstdio>
#include <cstdlib>

namespace {

class CTimedRun : public CMyApp {
public:
    explicit CTimedRun(uint32_t runMs) : m_runMs(runMs) {}

    void OnFrame() override {
        if (!m_started) {
            m_started = true;
            m_startTick = PlTickMs();
        }
        const uint32_t lastUpdate = m_lastFpsTick;
        CMyApp::OnFrame();
        if (m_lastFpsTick != lastUpdate) Report(lastUpdate);
        if (!m_quitPosted && static_cast<uint32_t>(PlTickMs() - m_startTick) >= m_runMs) {
            PlPostMessage(m_window, WM_APP_QUIT, 0, 0);
            m_quitPosted = true;
        }
    }

    void PrintSummary() const {
        if (m_seconds < 2) {
            std::printf("fewer than two statistics updates: no summary\n");
            return;
        }
        const double n = m_seconds - 1;
        std::printf("mean of updates 2..%d: FPS %.2f  MTPS %.3f  DIP/s %.0f\n", m_seconds, m_sumFps / n, m_sumMtps / n,
                    m_sumDips / n);
    }

private:
    void Report(uint32_t previousUpdate) {
        ++m_seconds;
        const double elapsed = static_cast<uint32_t>(m_lastFpsTick - previousUpdate);
        const double mtps = m_trianglesPerSecond * 1e-6;
        const double dips = m_drawsPerSecond;
        std::printf("%6.1f s  FPS %6.2f  MTPS %8.3f  DIP/s %8.0f  (over %5.0f ms)\n",
                    static_cast<uint32_t>(m_lastFpsTick - m_startTick) * 0.001, m_shownFps, mtps, dips, elapsed);
        std::fflush(stdout);
        if (m_seconds > 1) {
            m_sumFps += m_shownFps;
            m_sumMtps += mtps;
            m_sumDips += dips;
        }
    }

    uint32_t m_runMs;
    bool m_started = false;
    bool m_quitPosted = false;
    uint32_t m_startTick = 0;
    int m_seconds = 0;
    double m_sumFps = 0, m_sumMtps = 0, m_sumDips = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds > 0]\n", argv[0]);
        return 2;
    }
    CTimedRun* app = new CTimedRun(static_cast<uint32_t>(seconds) * 1000u);
    if (app->Run(&APP_WINDOW_SETTINGS, nullptr) != 0) {
        const char* text = GetErrorText();
        std::printf("ERROR: %s\r\n", text ? text : "");
        delete app;
        return 1;
    }
    app->PrintSummary();
    std::printf("closing report:\n");
    PrintProfileReport();
    delete app;
    return 0;
}
