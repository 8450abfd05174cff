// What level switching alone changes on screen along a flight. Every frame step of the
// flight (50 ms, the demo's own step) is one frame of the program; at every STRIDE-th
// step, after the first second, the frame's camera is drawn twice with the tanks where
// they stand in that frame: once with the frame's level-of-detail state and once with the
// next frame's, and the pixels that differ are counted (the scene only: the statistics
// text is drawn after the picture is read). Tanks wholly outside the view are left out of
// both pictures (their level state still advances), which changes no pixel. Built once
// per program (swpm_popping, dlod_popping); run it from a folder holding the program's
// model files.
//
//   <program>_popping DEMO on|off [STRIDE]      (geomorphing; STRIDE defaults to 5)
//
// A pixel counts as popped when one of its colour channels moves by more than
// VISIBLE_STEP of 255: a morph moves its vertices and normals a little every frame, which
// shifts the shade of many pixels by one or two steps and is no pop. Prints
//   "<program> geomorphing on|off: frames N mean M p99 P max X at T ms any M2 max X2"
// M, P and X being the mean, the 99th percentile and the largest popped share of the
// window per sampled frame, T when the largest was seen, M2 and X2 the mean and the
// largest share of pixels that changed at all. Before it, one line per sampled frame,
//   "frame on|off T P C"
// T the frame's time in ms, P its popped and C its changed share (for a plot over time).
// A progress line goes to stderr at least every 10 s.
#include "app/my_app.h"
#include "bench/perf/perf_flight.h"
#include "shell/glinit.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr float STEP_MS = 50.0f;
constexpr uint32_t FIRST_SAMPLE_MS = 1000;
constexpr int VISIBLE_STEP = 8;  // of 255, in any one channel
constexpr double PROGRESS_SECONDS = 5.0;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The share of pixels that changed at all and of those that moved by more than VISIBLE_STEP.
void CompareImages(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, double* any,
                   double* visible) {
    size_t changed = 0, popped = 0;
    for (size_t p = 0; p + 3 < a.size() && p + 3 < b.size(); p += 4) {
        int step = 0;
        for (int c = 0; c < 3; ++c) step = std::max(step, std::abs(int(a[p + c]) - int(b[p + c])));
        changed += step > 0;
        popped += step > VISIBLE_STEP;
    }
    const double pixels = static_cast<double>(a.size() / 4);
    *any = pixels > 0 ? static_cast<double>(changed) / pixels : 0;
    *visible = pixels > 0 ? static_cast<double>(popped) / pixels : 0;
}

class CPoppingProbe : public CMyApp {
public:
    CPoppingProbe(std::vector<PerfCamera> cameras, bool geomorphing, int stride)
        : m_cameras(std::move(cameras)), m_geomorphingWanted(geomorphing), m_stride(stride) {}

    void OnSceneDrawn(const Mat4&) override {
        if (!m_grab) return;
        const GlInitWindow* window = GlInitGetWindow();
        m_pixels.resize(static_cast<size_t>(window->mode.width) * window->mode.height * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, window->mode.width, window->mode.height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }

    void MessageLoop() override {
        m_geomorphing = m_geomorphingWanted;
        m_cullOffscreen = true;
        m_frameMs = STEP_MS;
        const size_t planned = PlannedSamples();
        double lastProgress = Now();
        std::vector<TankInstance> next;
        std::vector<float> xy;
        std::vector<unsigned char> first;
        for (size_t k = 0; k < m_cameras.size(); ++k) {
            PerfApplyCamera(*this, m_cameras[k]);
            const bool sample = m_cameras[k].timeMs >= FIRST_SAMPLE_MS && k % static_cast<size_t>(m_stride) == 0;
            if (!sample) {
                const Mat4 pv = LoadSceneMatrices();
                AdvanceLodState();
                UpdateTanks(pv);
                continue;
            }
            xy.clear();
            for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) {
                xy.push_back(c.node->payload.x);
                xy.push_back(c.node->payload.y);
            }
            m_grab = true;
            OnFrame();  // this frame's state; the update then gives the next frame's λ and places
            first = m_pixels;
            next.clear();
            for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) next.push_back(c.node->payload);
            size_t i = 0;
            for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next, ++i) {
                c.node->payload.x = xy[2 * i];
                c.node->payload.y = xy[2 * i + 1];
            }
            OnFrame();  // the next frame's state, at this frame's camera and places
            m_grab = false;
            i = 0;
            for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) c.node->payload = next[i++];
            double any = 0, visible = 0;
            CompareImages(first, m_pixels, &any, &visible);
            m_shares.push_back(visible);
            m_anyShares.push_back(any);
            m_sampleTimes.push_back(m_cameras[k].timeMs);
            if (Now() - lastProgress >= PROGRESS_SECONDS) {
                lastProgress = Now();
                std::fprintf(stderr, "popping, geomorphing %s: %zu of %zu frames (flight at %.1f s)\n",
                             m_geomorphingWanted ? "on" : "off", m_shares.size(), planned,
                             m_cameras[k].timeMs / 1000.0);
            }
        }
    }

    size_t PlannedSamples() const {
        size_t n = 0;
        for (size_t k = 0; k < m_cameras.size(); ++k)
            n += m_cameras[k].timeMs >= FIRST_SAMPLE_MS && k % static_cast<size_t>(m_stride) == 0;
        return n;
    }

    void Print(const char* program) const {
        if (m_shares.empty()) {
            std::printf("%s geomorphing %s: no frame sampled\n", program, m_geomorphingWanted ? "on" : "off");
            return;
        }
        const char* state = m_geomorphingWanted ? "on" : "off";
        for (size_t i = 0; i < m_shares.size(); ++i)
            std::printf("frame %s %u %.5f %.5f\n", state, m_sampleTimes[i], m_shares[i], m_anyShares[i]);
        std::vector<double> sorted = m_shares;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double s : sorted) sum += s;
        const size_t p99 = std::min(sorted.size() - 1, (sorted.size() * 99 + 99) / 100 - 1);
        const size_t worst = static_cast<size_t>(std::max_element(m_shares.begin(), m_shares.end()) - m_shares.begin());
        double anySum = 0;
        for (double s : m_anyShares) anySum += s;
        std::printf("%s geomorphing %s: frames %zu mean %.5f p99 %.5f max %.5f at %u ms any %.5f max %.5f\n", program,
                    m_geomorphingWanted ? "on" : "off", sorted.size(), sum / static_cast<double>(sorted.size()),
                    sorted[p99], sorted.back(), m_sampleTimes[worst], anySum / static_cast<double>(sorted.size()),
                    *std::max_element(m_anyShares.begin(), m_anyShares.end()));
    }

private:
    std::vector<PerfCamera> m_cameras;
    bool m_geomorphingWanted;
    int m_stride;
    bool m_grab = false;
    std::vector<unsigned char> m_pixels;
    std::vector<double> m_shares;     // popped share per sampled frame
    std::vector<double> m_anyShares;  // changed share, likewise
    std::vector<uint32_t> m_sampleTimes;
};

}  // namespace

int main(int argc, char** argv) {
    const int stride = argc > 3 ? std::atoi(argv[3]) : 5;
    if (argc < 3 || (std::strcmp(argv[2], "on") != 0 && std::strcmp(argv[2], "off") != 0) || stride <= 0) {
        std::fprintf(stderr, "usage: %s DEMO on|off [STRIDE > 0]\n", argv[0]);
        return 2;
    }
    std::vector<PerfCamera> cameras;
    if (PerfReadFlight(argv[1], &cameras) != 0) return 1;
    CPoppingProbe* app = new CPoppingProbe(std::move(cameras), std::strcmp(argv[2], "on") == 0, stride);
    if (app->Run(&APP_WINDOW_SETTINGS, nullptr) != 0) {
        const char* text = GetErrorText();
        std::printf("ERROR: %s\n", text ? text : "");
        delete app;
        return 1;
    }
#if defined(LOD_SWPM)
    app->Print("swpm_demo");
#else
    app->Print("dlod_demo");
#endif
    delete app;
    return 0;
}
