// What level switching alone changes on screen along a flight. Every frame step of the
// flight (50 ms, the demo's own step) is one frame of the program; at every STRIDE-th
// step, after the first second, the frame's camera is drawn with the tanks where they
// stand in that frame: once with the frame's level-of-detail state and again with the
// next frame's, and the pixels that differ are counted (the scene only: the statistics
// text is drawn after the picture is read). Tanks wholly outside the view are left out of
// every picture (their level state still advances), which changes no pixel. Built once
// per program (swpm_popping, dlod_popping); run it from a folder holding the program's
// model files.
//
//   <program>_popping DEMO on|off [STRIDE]      (geomorphing; STRIDE defaults to 5)
//
// A pixel counts as popped when one of its colour channels moves by more than
// VISIBLE_STEP of 255: a morph moves its vertices and normals a little every frame, which
// shifts the shade of many pixels by one or two steps and is no pop.
//
// The tank update sets λ = 0 for a tank whose measured points leave the near plane, so a
// tank the camera passes drops from the finest level towards the coarsest in one frame.
// Level switching alone is what the next frame's levels change with λ held for such
// tanks; "shown" is what the program shows, with the drop (a third picture, drawn when
// such a tank lies in the view). Prints
//   "<program> geomorphing on|off: frames N mean M p99 P max X at T ms any A max Y
//    shown S p99 Q max Z at U ms"   (one line)
// M, P, X: mean, 99th percentile and largest popped share of the window per sampled frame
// from level switching alone, T when the largest was seen; A, Y: mean and largest share
// of pixels that changed at all, likewise; S, Q, Z, U: the popped share as shown. Before
// it, one line per sampled frame, "frame on|off T_MS POPPED CHANGED SHOWN" (for a plot
// over time). A progress line goes to stderr at least every 10 s.
#include "app/my_app.h"
#include "demo/demo_cameras.h"
#include "shell/glinit.h"
#include "view/tank_cull.h"
#include "view/tank_matrix.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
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

struct Spread {
    double mean, p99, max;
    size_t worst;  // where the largest is
};

Spread SpreadOf(const std::vector<double>& shares) {
    std::vector<double> sorted = shares;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double s : sorted) sum += s;
    const size_t p99 = std::min(sorted.size() - 1, (sorted.size() * 99 + 99) / 100 - 1);
    const size_t worst = static_cast<size_t>(std::max_element(shares.begin(), shares.end()) - shares.begin());
    return {sum / static_cast<double>(sorted.size()), sorted[p99], sorted.back(), worst};
}

class CPoppingProbe : public CMyApp {
public:
    CPoppingProbe(std::vector<DemoCamera> cameras, bool geomorphing, int stride)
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
        for (size_t k = 0; k < m_cameras.size(); ++k) {
            for (int i = 0; i < 5; ++i) SetCameraValue(i, m_cameras[k].values[i]);
            if (m_cameras[k].timeMs < FIRST_SAMPLE_MS || k % static_cast<size_t>(m_stride) != 0) {
                const Mat4 pv = LoadSceneMatrices();
                AdvanceLodState();
                UpdateTanks(pv);
                continue;
            }
            Sample(m_cameras[k].timeMs);
            if (Now() - lastProgress >= PROGRESS_SECONDS) {
                lastProgress = Now();
                std::fprintf(stderr, "popping, geomorphing %s: %zu of %zu frames (flight at %.1f s)\n",
                             m_geomorphingWanted ? "on" : "off", m_popped.size(), planned,
                             m_cameras[k].timeMs / 1000.0);
            }
        }
    }

private:
    // The update sets λ = 0 for a tank whose measured points leave the near or far plane;
    // the curve itself never falls from above 0.5 to 0 in one frame step.
    static bool DroppedAtThePlane(float before, float after) { return after == 0.0f && before > 0.5f; }

    // One sampled frame: the frame as drawn, then the next frame's levels at this frame's
    // camera and places, with λ held where the update dropped it at the near plane (level
    // switching alone) and, when such a tank can be seen, with the drop (as shown).
    void Sample(uint32_t timeMs) {
        m_xy.clear();
        m_lodBefore.clear();
        for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) {
            m_xy.push_back(c.node->payload.x);
            m_xy.push_back(c.node->payload.y);
            m_lodBefore.push_back(c.node->payload.lod);
        }
        m_grab = true;
        OnFrame();  // this frame's state; the update then gives the next frame's λ and places
        m_first = m_pixels;
        m_next.clear();
        for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) m_next.push_back(c.node->payload);
        const bool dropSeen = DropInView();

        double changed = 0, popped = 0, shownChanged = 0, shown = 0;
        PlaceNextState(true);
        OnFrame();
        CompareImages(m_first, m_pixels, &changed, &popped);
        shown = popped;
        if (dropSeen) {
            PlaceNextState(false);
            OnFrame();
            CompareImages(m_first, m_pixels, &shownChanged, &shown);
        }
        m_grab = false;
        size_t i = 0;
        for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) c.node->payload = m_next[i++];
        m_popped.push_back(popped);
        m_changed.push_back(changed);
        m_shown.push_back(shown);
        m_sampleTimes.push_back(timeMs);
    }

    // Whether a tank whose λ the update dropped at the plane lies (partly) inside the view.
    bool DropInView() {
        const Mat4 pv = LoadSceneMatrices();
        const Mat4 base = TankBaseMatrix(m_model.boundsMin, m_model.boundsMax, m_cellSize);
        for (size_t i = 0; i < m_next.size(); ++i) {
            if (!DroppedAtThePlane(m_lodBefore[i], m_next[i].lod)) continue;
            if (!ViewBoxOutside(TankMatrix(pv, base, m_xy[2 * i], m_xy[2 * i + 1]), m_model.boundsMin,
                                m_model.boundsMax))
                return true;
        }
        return false;
    }

    // Every tank in the state after this frame, at this frame's place; λ held where the
    // update dropped it at the plane when `holdDrops` is set.
    void PlaceNextState(bool holdDrops) {
        size_t i = 0;
        for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next, ++i) {
            TankInstance& t = c.node->payload;
            t = m_next[i];
            t.x = m_xy[2 * i];
            t.y = m_xy[2 * i + 1];
            if (holdDrops && DroppedAtThePlane(m_lodBefore[i], m_next[i].lod)) t.lod = m_lodBefore[i];
        }
    }

public:
    size_t PlannedSamples() const {
        size_t n = 0;
        for (size_t k = 0; k < m_cameras.size(); ++k)
            n += m_cameras[k].timeMs >= FIRST_SAMPLE_MS && k % static_cast<size_t>(m_stride) == 0;
        return n;
    }

    void Print(const char* program) const {
        const char* state = m_geomorphingWanted ? "on" : "off";
        if (m_popped.empty()) {
            std::printf("%s geomorphing %s: no frame sampled\n", program, state);
            return;
        }
        for (size_t i = 0; i < m_popped.size(); ++i)
            std::printf("frame %s %u %.5f %.5f %.5f\n", state, m_sampleTimes[i], m_popped[i], m_changed[i], m_shown[i]);
        const Spread popped = SpreadOf(m_popped), changed = SpreadOf(m_changed), shown = SpreadOf(m_shown);
        std::printf(
            "%s geomorphing %s: frames %zu mean %.5f p99 %.5f max %.5f at %u ms any %.5f max %.5f shown %.5f p99 "
            "%.5f max %.5f at %u ms\n",
            program, state, m_popped.size(), popped.mean, popped.p99, popped.max, m_sampleTimes[popped.worst],
            changed.mean, changed.max, shown.mean, shown.p99, shown.max, m_sampleTimes[shown.worst]);
    }

private:
    std::vector<DemoCamera> m_cameras;
    bool m_geomorphingWanted;
    int m_stride;
    bool m_grab = false;
    std::vector<unsigned char> m_pixels;
    std::vector<unsigned char> m_first;  // the frame as drawn
    std::vector<TankInstance> m_next;    // every tank after the frame's update
    std::vector<float> m_xy;             // the places in the frame
    std::vector<float> m_lodBefore;      // λ the frame was drawn with
    std::vector<double> m_popped;        // per sampled frame: popped share, level switching alone
    std::vector<double> m_changed;       // the share that changed at all, likewise
    std::vector<double> m_shown;         // popped share with the drops at the near plane
    std::vector<uint32_t> m_sampleTimes;
};

}  // namespace

int main(int argc, char** argv) {
    const int stride = argc > 3 ? std::atoi(argv[3]) : 5;
    if (argc < 3 || (std::strcmp(argv[2], "on") != 0 && std::strcmp(argv[2], "off") != 0) || stride <= 0) {
        std::fprintf(stderr, "usage: %s DEMO on|off [STRIDE > 0]\n", argv[0]);
        return 2;
    }
    std::vector<DemoCamera> cameras;
    DemoCamerasError flightError;
    if (DemoReadCameras(argv[1], &cameras, flightError) != 0) {
        std::printf("ERROR: %s\n", flightError.get());
        return 1;
    }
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
    // The figure is its output: one that cannot be written (a full disk) is no figure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "ERROR: cannot write the popping figure: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
