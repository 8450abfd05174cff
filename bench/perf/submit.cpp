// The frame rate of a program on a flight when drawing costs nothing: the flight played
// as the program plays it (Play at start, in real time), every frame's GL calls made and
// none drawn. Run under Mesa's no-op driver (GALLIUM_NOOP=1, which --noop sets before the
// context exists), what is left of a frame is the processor's work: the level-of-detail
// bookkeeping, the tank update and the submission of the draws, so the figure stands for
// the frame on a graphics card fast enough to draw it for free. It is not a frame rate on
// any real card (whose driver costs differ from Mesa's, and which does not draw for free),
// and it says nothing about the picture. Built once per program (swpm_submit,
// dlod_submit); run it from a folder holding the program's model files. The programs'
// allocator setting (AppTuneHeap) is made as they make it.
//
//   <program>_submit DEMO [--batched] [--noop]
//
// --batched switches "Batched draws" on before the playback (a driver without them ends
// the run with an ERROR line). The demo must end the playback itself (the default flight
// closes the window at its end). No results.txt is written. Output, one line:
//   submit fps F frames N seconds S setup_morph P render_morph P setup_base P render_base P
//          update_tanks P swap_buffers P batched 0|1 renderer NAME
// F = N / S over the frames after the intro; P: each profile phase's share of the frame
// time over those frames, in percent. Failure prints "ERROR: ..." and ends with status 1.
#include "app/heap_tuning.h"
#include "app/my_app.h"
#include "platform/messages.h"
#include "platform/time.h"
#include "profile/profile.h"
#include "resources/resource_ids.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

ProfileCounter* const COUNTERS[PROFILE_SLOT_COUNT] = {&g_profTotal,      &g_profSetupMorph, &g_profSetupBase,
                                                      &g_profRenderMorph, &g_profRenderBase, &g_profUpdateTanks,
                                                      &g_profSwapBuffers};

class CSubmitRun : public CMyApp {
public:
    explicit CSubmitRun(bool batched) : m_batchedWanted(batched) {}

    int OnInit() override {
        if (CMyApp::OnInit() != 0) return 1;
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        m_renderer = renderer ? renderer : "unknown";
        for (char& c : m_renderer)
            if (c == ' ') c = '_';
        if (m_batchedWanted) {
            if (!m_batch.created) {
                SetErrorText("no batched draws: they %s", m_batch.unavailable.get());
                return 1;
            }
            PlSendMessage(m_window, WM_COMMAND, ID_RENDER_BATCHED, 0);
        }
        PlSendMessage(m_window, WM_COMMAND, ID_DEMO_PLAY, 0);
        if (!m_demo.IsPlaying()) {
            SetErrorText("%s", m_demo.GetErrorText() ? m_demo.GetErrorText() : "the demo did not start");
            return 1;
        }
        return 0;
    }

    void OnFrame() override {
        if (m_introShown) {
            CMyApp::OnFrame();
            return;
        }
        if (m_frames == 0) {
            // The flight starts: the intro's time and the profile so far are left out.
            for (ProfileCounter* c : COUNTERS) c->accumulated = 0;
            m_start = Now();
        }
        CMyApp::OnFrame();
        ++m_frames;
        m_end = Now();
    }

    int Print() const {
        const double seconds = m_end - m_start;
        if (m_frames < 2 || seconds <= 0) {
            std::printf("ERROR: the flight drew %ld frames after the intro\n", m_frames);
            return 1;
        }
        const double total = static_cast<double>(g_profTotal.accumulated);
        auto share = [total](const ProfileCounter& c) {
            return total > 0 ? 100.0 * static_cast<double>(c.accumulated) / total : 0.0;
        };
        const int n = std::printf(
            "submit fps %.2f frames %ld seconds %.3f setup_morph %.2f render_morph %.2f setup_base %.2f "
            "render_base %.2f update_tanks %.2f swap_buffers %.2f batched %d renderer %s\n",
            static_cast<double>(m_frames - 1) / seconds, m_frames, seconds, share(g_profSetupMorph),
            share(g_profRenderMorph), share(g_profSetupBase), share(g_profRenderBase), share(g_profUpdateTanks),
            share(g_profSwapBuffers), m_batched ? 1 : 0, m_renderer.c_str());
        if (n < 0 || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "ERROR: the figure could not be written to standard output\n");
            return 1;
        }
        return 0;
    }

protected:
    // The flight plays, but writes no results file into the folder it runs in.
    bool IsDemoPlaying() const override { return false; }

private:
    bool m_batchedWanted;
    long m_frames = 0;
    double m_start = 0, m_end = 0;
    std::string m_renderer;
};

}  // namespace

int main(int argc, char** argv) {
    const char* demo = nullptr;
    bool batched = false, noop = false, bad = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--batched") == 0)
            batched = true;
        else if (std::strcmp(argv[i], "--noop") == 0)
            noop = true;
        else if (!demo && argv[i][0] != '-')
            demo = argv[i];
        else
            bad = true;
    }
    if (!demo || bad) {
        std::fprintf(stderr, "usage: %s DEMO [--batched] [--noop]\n", argv[0]);
        return 2;
    }
    if (std::strcmp(demo, "demo.txt") != 0) {
        // The program plays "demo.txt" of its working folder.
        std::fprintf(stderr, "ERROR: %s: the program plays demo.txt of the folder it runs in\n", demo);
        std::printf("ERROR: %s: the program plays demo.txt of the folder it runs in\n", demo);
        return 2;
    }
    if (noop) setenv("GALLIUM_NOOP", "1", 1);
    if (AppTuneHeap() != 0) std::fprintf(stderr, "the allocator refused a setting\n");
    CSubmitRun* app = new CSubmitRun(batched);
    if (app->Run(&APP_WINDOW_SETTINGS, nullptr) != 0) {
        const char* text = GetErrorText();
        std::printf("ERROR: %s\n", text ? text : "");
        delete app;
        return 1;
    }
    const int status = app->Print();
    delete app;
    return status;
}
