// One program's benchmark application on its default camera for a fixed time, with the
// allocator setting and the off-screen cull chosen on the command line, so that a script
// can alternate them in one run (heap_ab.sh). Built once per program (swpm_perf_run,
// dlod_perf_run); run it from a folder holding that program's model files.
//
//   <program>_perf_run SECONDS [--plain-heap] [--cull] [--batched]
//
// --plain-heap leaves the allocator at its defaults (the programs tune it at start);
// --cull switches "Cull off-screen tanks" on before the first frame, --batched "Batched draws"
// (a driver without them ends the run with an ERROR line). The last line is
//   "mean FPS <f> MTPS <m> DIPS <d> updates <n>"
// over the statistics updates after the first (which holds the start-up frame).
#include "app/heap_tuning.h"
#include "app/my_app.h"
#include "platform/messages.h"
#include "platform/time.h"
#include "resources/resource_ids.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class CPerfRun : public CMyApp {
public:
    CPerfRun(uint32_t runMs, bool cull, bool batched) : m_runMs(runMs), m_cull(cull), m_batchedWanted(batched) {}

    int OnInit() override {
        const int result = CMyApp::OnInit();
        if (result == 0 && m_cull) PlSendMessage(m_window, WM_COMMAND, ID_RENDER_CULL, 0);
        if (result == 0 && m_batchedWanted) {
            if (!m_batch.created) {
                SetErrorText("no batched draws: they %s", m_batch.unavailable.get());
                return 1;
            }
            PlSendMessage(m_window, WM_COMMAND, ID_RENDER_BATCHED, 0);
        }
        return result;
    }
    void OnFrame() override {
        if (!m_started) {
            m_started = true;
            m_startTick = PlTickMs();
        }
        const uint32_t lastUpdate = m_lastFpsTick;
        CMyApp::OnFrame();
        if (m_lastFpsTick != lastUpdate && ++m_updates > 1) {
            m_sumFps += m_shownFps;
            m_sumMtps += m_trianglesPerSecond * 1e-6;
            m_sumDips += m_drawsPerSecond;
        }
        if (!m_quitPosted && static_cast<uint32_t>(PlTickMs() - m_startTick) >= m_runMs) {
            PlPostMessage(m_window, WM_APP_QUIT, 0, 0);
            m_quitPosted = true;
        }
    }
    void PrintMean() const {
        const double n = m_updates > 1 ? m_updates - 1 : 0;
        if (n == 0) {
            std::printf("mean FPS 0 MTPS 0 DIPS 0 updates 0\n");
            return;
        }
        std::printf("mean FPS %.3f MTPS %.3f DIPS %.0f updates %d\n", m_sumFps / n, m_sumMtps / n, m_sumDips / n,
                    m_updates - 1);
    }

private:
    uint32_t m_runMs;
    bool m_cull;
    bool m_batchedWanted;
    bool m_started = false;
    bool m_quitPosted = false;
    uint32_t m_startTick = 0;
    int m_updates = 0;
    double m_sumFps = 0, m_sumMtps = 0, m_sumDips = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    bool plainHeap = false, cull = false, batched = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain-heap") == 0)
            plainHeap = true;
        else if (std::strcmp(argv[i], "--cull") == 0)
            cull = true;
        else if (std::strcmp(argv[i], "--batched") == 0)
            batched = true;
        else
            seconds = 0;
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s SECONDS [--plain-heap] [--cull] [--batched]\n", argv[0]);
        return 2;
    }
    if (!plainHeap && AppTuneHeap() != 0) std::fprintf(stderr, "the allocator refused a setting\n");
    CPerfRun* app = new CPerfRun(static_cast<uint32_t>(seconds) * 1000u, cull, batched);
    if (app->Run(&APP_WINDOW_SETTINGS, nullptr) != 0) {
        const char* text = GetErrorText();
        std::printf("ERROR: %s\n", text ? text : "");
        delete app;
        return 1;
    }
    app->PrintMean();
    delete app;
    return 0;
}
