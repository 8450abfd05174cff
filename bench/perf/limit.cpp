// The renderer's limit for the triangles a program draws. For each chosen camera of a
// flight the program's own frames run held still (fixed 50 ms steps, after 10 s of them
// for the levels to settle), and its triangles per second are timed over a few frames; then the windows or
// levels that each tank showed in the last of them are drawn again, held still, with the
// plain lit program, as one draw per tank and as one big draw (every tank's triangles
// moved into the field beforehand, in one buffer), and timed the same way. Built once per
// program (swpm_limit, dlod_limit); run it from a folder holding the program's model files.
//
//   <program>_limit DEMO [TIME_MS...]      (default: six times spread evenly over the flight)
//
// One line per time: triangles per frame, the program's MTPS, the two references' MTPS and
// the program's share of the faster one. Each figure is the median of nine frames, every
// frame timed up to its swap and glFinish.
#include "app/my_app.h"
#include "bench/perf/perf_flight.h"
#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "shell/glinit.h"
#include "view/tank_matrix.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int SETTLE_STEPS = 200;  // 10 s of 50 ms steps
constexpr int TIMED_FRAMES = 9;
constexpr float STEP_MS = 50.0f;

struct Range {
    int32_t first, count;
};

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

#if defined(LOD_SWPM)
// What the tank drew in the last frame: its whole finer window when the morph pass drew
// it (the morph range runs from the fine window's start up to the base range), else the
// base range alone.
Range DrawnRange(const TankInstance& t, bool geomorphing) {
    if (geomorphing && t.fineRecord.node && t.coarseRecord.node) {
        const WindowRecord& fine = t.fineRecord.node->payload;
        const WindowRecord& coarse = t.coarseRecord.node->payload;
        if (fine.start < coarse.start && t.baseFirst == coarse.start)
            return {fine.start, coarse.start - fine.start + t.baseCount};
    }
    return {t.baseFirst, t.baseCount};
}
const float* VertexPosition(const LodModel& m, int i) { return m.vertices[i].position; }
const float* VertexNormal(const LodModel& m, int i) { return m.vertices[i].normal; }
constexpr GLsizei VERTEX_STRIDE = sizeof(MeshVertex);
#else
// The level the tank drew (morph pass), or its base range (geomorphing off).
Range DrawnRange(const TankInstance& t, bool geomorphing) {
    if (geomorphing) return t.level ? Range{t.level->firstIndex, t.level->indexCount} : Range{0, 0};
    return {t.baseFirst, t.baseCount};
}
const float* VertexPosition(const LodModel& m, int i) { return m.vertices[i].position; }
const float* VertexNormal(const LodModel& m, int i) { return m.vertices[i].normal; }
constexpr GLsizei VERTEX_STRIDE = sizeof(DlodVertex);
#endif

void SendRows(const Mat4& m) {
    for (int r = 0; r < 4; ++r)
        gpu::glMultiTexCoord4fARB(GL_TEXTURE4_ARB + r, m.m[r], m.m[r + 4], m.m[r + 8], m.m[r + 12]);
}

class CLimitProbe : public CMyApp {
public:
    CLimitProbe(std::vector<PerfCamera> cameras, std::vector<uint32_t> times)
        : m_cameras(std::move(cameras)), m_times(std::move(times)) {}

    void MessageLoop() override {
        std::printf("%8s %10s %10s %10s %10s %8s\n", "time_ms", "tris", "program", "per_tank", "one_draw", "share");
        for (uint32_t t : m_times) Measure(t);
        std::fflush(stdout);
    }

private:
    const PerfCamera& CameraAt(uint32_t timeMs) const {
        size_t i = 0;
        while (i + 1 < m_cameras.size() && m_cameras[i + 1].timeMs <= timeMs) ++i;
        return m_cameras[i];
    }

    // The median time of `frames` frames of `draw`, each ended by a swap and glFinish
    // (the median keeps one disturbed frame from moving the figure).
    template <class Draw>
    double TimeFrames(int frames, Draw draw, bool swap = true) {
        std::vector<double> times;
        glFinish();
        for (int i = 0; i < frames; ++i) {
            const double start = Now();
            draw();
            if (swap) GlInitSwapBuffers();
            glFinish();
            times.push_back(Now() - start);
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    void BeginReference() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gpu::glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.7f, 0.0f, 0.7f, 0.0f);
        glColor3f(0.0f, 0.0f, 0.0f);
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[VP_LIT + m_lightOffset]);
    }

    void Measure(uint32_t timeMs) {
        PerfApplyCamera(*this, CameraAt(timeMs));
        m_frameMs = STEP_MS;
        CreateTanks(m_tanks.count);  // every point starts from a fresh field
        // Settle the levels without drawing (the passes' own bookkeeping and the tank
        // update), then two whole frames.
        for (int i = 0; i < SETTLE_STEPS; ++i) {
            const Mat4 pv = LoadSceneMatrices();
            AdvanceLodState();
            UpdateTanks(pv);
        }
        for (int i = 0; i < 2; ++i) OnFrame();
        // The program's own frames (each swaps itself).
        double lastIndices = 0;
        const double programSeconds = TimeFrames(
            TIMED_FRAMES,
            [this, &lastIndices] {
                const double before = m_indexAccumulator;
                OnFrame();
                // A statistics update inside the frame clears the count: keep the last whole one.
                if (m_indexAccumulator > before) lastIndices = m_indexAccumulator - before;
            },
            false);

        // The same triangles, held still.
        const Mat4 pv = LoadSceneMatrices();
        const Mat4 base = TankBaseMatrix(m_model.boundsMin, m_model.boundsMax, m_cellSize);
        std::vector<Range> ranges;
        std::vector<float> xy;
        double refIndices = 0;
        for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) {
            ranges.push_back(DrawnRange(c.node->payload, m_geomorphing));
            xy.push_back(c.node->payload.x);
            xy.push_back(c.node->payload.y);
            refIndices += ranges.back().count;
        }
        gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m_model.indexBuffer);
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, m_model.vertexBuffer);
        glVertexPointer(3, GL_FLOAT, VERTEX_STRIDE, nullptr);
        glNormalPointer(GL_FLOAT, VERTEX_STRIDE, reinterpret_cast<const void*>(12));
        const double perTank = TimeFrames(TIMED_FRAMES, [&] {
            BeginReference();
            for (size_t i = 0; i < ranges.size(); ++i) {
                SendRows(TankMatrix(pv, base, xy[2 * i], xy[2 * i + 1]));
                glDrawElements(GL_TRIANGLES, ranges[i].count, GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(static_cast<uintptr_t>(2 * ranges[i].first)));
            }
        });
        const double oneDraw = TimeOneDraw(pv, base, ranges, xy);

        const double tris = refIndices / 3;
        const double programMtps = lastIndices / 3 / programSeconds * 1e-6;
        const double perTankMtps = tris / perTank * 1e-6, oneDrawMtps = tris / oneDraw * 1e-6;
        const double limit = perTankMtps > oneDrawMtps ? perTankMtps : oneDrawMtps;
        std::printf("%8u %10.0f %10.2f %10.2f %10.2f %8.3f%s\n", timeMs, tris, programMtps, perTankMtps, oneDrawMtps,
                    programMtps / limit,
                    lastIndices == refIndices ? "" : "  (program drew another count of triangles)");
        std::fflush(stdout);
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[VP_PLAIN]);
    }

    // Every tank's triangles in field coordinates, in one buffer pair, drawn at once.
    double TimeOneDraw(const Mat4& pv, const Mat4& base, const std::vector<Range>& ranges,
                       const std::vector<float>& xy) {
        std::vector<float> vertices;
        std::vector<uint32_t> indices;
        std::vector<int32_t> slot(static_cast<size_t>(m_model.vertexCount), -1);
        std::vector<int32_t> touched;
        for (size_t t = 0; t < ranges.size(); ++t) {
            Mat4 model = base;
            model.m[12] += xy[2 * t];
            model.m[13] += xy[2 * t + 1];
            for (int32_t k = ranges[t].first; k < ranges[t].first + ranges[t].count; ++k) {
                const int v = m_model.indices[k];
                if (slot[v] < 0) {
                    slot[v] = static_cast<int32_t>(vertices.size() / 6);
                    touched.push_back(v);
                    const float* p = VertexPosition(m_model, v);
                    const float* n = VertexNormal(m_model, v);
                    const float* e = model.m;
                    for (int r = 0; r < 3; ++r)
                        vertices.push_back(e[r] * p[0] + e[r + 4] * p[1] + e[r + 8] * p[2] + e[r + 12]);
                    // The tank matrix turns and scales uniformly: the turned normal, rescaled.
                    float q[3];
                    for (int r = 0; r < 3; ++r) q[r] = e[r] * n[0] + e[r + 4] * n[1] + e[r + 8] * n[2];
                    const float s = 1.0f / m_cellSize;
                    for (int r = 0; r < 3; ++r) vertices.push_back(q[r] * s);
                }
                indices.push_back(static_cast<uint32_t>(slot[v]));
            }
            for (int32_t v : touched) slot[v] = -1;
            touched.clear();
        }
        GLuint buffers[2];
        gpu::glGenBuffersARB(2, buffers);
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[0]);
        gpu::glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(vertices.size() * sizeof(float)),
                             vertices.data(), GL_STATIC_DRAW_ARB);
        gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[1]);
        gpu::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(indices.size() * sizeof(uint32_t)),
                             indices.data(), GL_STATIC_DRAW_ARB);
        glVertexPointer(3, GL_FLOAT, 24, nullptr);
        glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
        const GLsizei count = static_cast<GLsizei>(indices.size());
        const double seconds = TimeFrames(TIMED_FRAMES, [&] {
            BeginReference();
            SendRows(pv);
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        });
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        gpu::glDeleteBuffersARB(2, buffers);
        return seconds;
    }

    std::vector<PerfCamera> m_cameras;
    std::vector<uint32_t> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DEMO [TIME_MS...]\n", argv[0]);
        return 2;
    }
    std::vector<PerfCamera> cameras;
    if (PerfReadFlight(argv[1], &cameras) != 0) return 1;
    std::vector<uint32_t> times;
    for (int i = 2; i < argc; ++i) times.push_back(static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10)));
    if (times.empty()) {
        // Six points spread evenly from the first camera to the last.
        const uint32_t last = cameras.back().timeMs;
        for (uint32_t k = 0; k < 6; ++k) times.push_back(static_cast<uint32_t>(uint64_t(last) * k / 5));
    }
    CLimitProbe* app = new CLimitProbe(std::move(cameras), std::move(times));
    if (app->Run(&APP_WINDOW_SETTINGS, nullptr) != 0) {
        const char* text = GetErrorText();
        std::printf("ERROR: %s\n", text ? text : "");
        delete app;
        return 1;
    }
    delete app;
    return 0;
}
