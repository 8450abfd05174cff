// The renderer's limit for the triangles a program draws: how fast the same triangles go
// when they are drawn the fastest way we know, against the program's own frames. Built
// once per program (swpm_limit, dlod_limit); run it from a folder holding the program's
// model files.
//
//   <program>_limit DEMO [TIME_MS...]      (default: six times spread evenly over the flight)
//
// For each chosen camera of a flight, on a fresh field:
//  1. The levels settle over SETTLE_MS of the program's own frame time (its frames are
//     stepped without drawing): the frame time is that of one real frame at the point
//     (a first guess is the previous point's; when the real frame is more than a quarter
//     off, the field settles again with it).
//  2. Time then stands still (frame time 0: no drift, no morph progress, the same levels
//     every frame), so that the program draws the very same triangles in every frame.
//  3. What every tank draws, part by part, is taken from its state as the passes take it,
//     with the morphed positions worked out on the processor, and written into one buffer
//     of field positions and one of 32-bit indices: the reference. It is drawn with one
//     draw call, without lighting, once by the fixed-function pipeline and once by a
//     vertex program that only transforms the position.
//  4. ROUNDS rounds, each of one program frame and one frame of each reference, every
//     frame timed up to its swap and glFinish. A round's share is the faster reference's
//     frame time over the program's. The triangle count of every program frame must
//     equal the reference's, and the tanks' parts must be the same after the rounds as
//     before; otherwise the point fails.
//
// Output, one line per time (after a heading):
//   time_ms tris program fixed trivial share share_min share_max frame_ms
// tris per frame; program, fixed, trivial: MTPS (triangles over the median frame time);
// share: the median of the rounds' shares, share_min/share_max their extremes; frame_ms:
// the frame time the levels settled over. A failed point prints "ERROR: ..." instead and
// the program ends with status 1 after the others. Progress goes to stderr.
#include "app/my_app.h"
#include "demo/demo_cameras.h"
#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "shell/glinit.h"
#include "view/tank_matrix.h"

#if defined(LOD_SWPM)
#include "lod/swpm/swpm_lod.h"
#else
#include "lod/dlod/dlod_lod.h"
#endif

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr float SETTLE_MS = 10000.0f;       // of the program's own time
constexpr float FIRST_GUESS_MS = 200.0f;    // frame time for the first point's first settling
constexpr float RESETTLE_FRACTION = 0.25f;  // settle again when the real frame is this much off
constexpr int ROUNDS = 5;
constexpr double PROGRESS_SECONDS = 5.0;

// Clip position by the current model-view-projection matrix, the current colour: nothing else.
const char TRIVIAL_PROGRAM[] =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { state.matrix.mvp };\n"
    "DP4 result.position.x, m[0], vertex.position;\n"
    "DP4 result.position.y, m[1], vertex.position;\n"
    "DP4 result.position.z, m[2], vertex.position;\n"
    "DP4 result.position.w, m[3], vertex.position;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// One range of indices a tank draws, and the morph it is drawn with: a vertex whose key
// lies in [lo, hi] moves by weight times its displacement.
struct Part {
    int32_t first, count;
    bool morph;
    float lo, hi, weight;
    bool operator==(const Part& o) const {
        return first == o.first && count == o.count && morph == o.morph && lo == o.lo && hi == o.hi &&
               weight == o.weight;
    }
};

#if defined(LOD_SWPM)
// What the passes draw for the tank next frame, taken from a copy of it: the morph pass's
// range when SwpmAdvanceMorph says the tank morphs (time stands still: 0 ms), then the base range.
void TankParts(TankInstance t, SwpmMesh& mesh, bool geomorphing, std::vector<Part>* parts) {
    if (geomorphing) {
        if (SwpmAdvanceMorph(t, mesh.records, 0.0f)) {
            const WindowRecord& fine = t.fineRecord.node->payload;
            const WindowRecord& coarse = t.coarseRecord.node->payload;
            parts->push_back({fine.start, coarse.start - fine.start, true, static_cast<float>(fine.index),
                              static_cast<float>(coarse.index), 1.0f - t.morph});
        }
    } else {
        SwpmHoldWindow(t, mesh);
    }
    parts->push_back({t.baseFirst, t.baseCount, false, 0, 0, 0});
}
const float* VertexPosition(const SwpmMesh& m, int v) { return m.vertices[v].position; }
const float* VertexDisplacement(const SwpmMesh& m, int v) { return m.morphTargets[v].positionDelta; }
float VertexKey(const SwpmMesh& m, int v) { return m.morphTargets[v].collapseRecord; }
#else
// What the passes draw for the tank next frame, taken from a copy of it: its level with
// the morph (geomorphing on), then the base range (empty with geomorphing on).
void TankParts(TankInstance t, DlodModel& model, bool geomorphing, std::vector<Part>* parts) {
    if (geomorphing) {
        const float f = DlodChooseMorph(t, model);
        if (t.level) {
            const float ordinal = static_cast<float>(t.level->ordinal);
            parts->push_back({t.level->firstIndex, t.level->indexCount, true, ordinal, ordinal, 1.0f - f});
        }
    } else {
        DlodHoldLevel(t, model);
    }
    parts->push_back({t.baseFirst, t.baseCount, false, 0, 0, 0});
}
const float* VertexPosition(const DlodModel& m, int v) { return m.vertices[v].position; }
const float* VertexDisplacement(const DlodModel& m, int v) { return m.vertices[v].positionDelta; }
float VertexKey(const DlodModel& m, int v) { return m.vertices[v].levelNumber; }
#endif

struct PointFigures {
    double triangles = 0, frameMs = 0;
    std::vector<double> program, fixed, trivial;  // frame times in seconds, one per round
};

class CLimitProbe : public CMyApp {
public:
    CLimitProbe(std::vector<DemoCamera> cameras, std::vector<uint32_t> times)
        : m_cameras(std::move(cameras)), m_times(std::move(times)) {}

    int OnInit() override {
        if (CMyApp::OnInit() != 0) return 1;
        m_trivialProgram = CreateVertexProgram(TRIVIAL_PROGRAM, static_cast<int>(std::strlen(TRIVIAL_PROGRAM)));
        if (m_trivialProgram == 0) {
            SetErrorText("the driver refused the transform-only vertex program");
            return 1;
        }
        gpu::glGenBuffersARB(2, m_buffers);
        return 0;
    }
    void OnShutdown() override {
        gpu::glDeleteBuffersARB(2, m_buffers);
        CMyApp::OnShutdown();
    }

    void MessageLoop() override {
        std::printf("%8s %10s %8s %8s %8s %7s %9s %9s %8s\n", "time_ms", "tris", "program", "fixed", "trivial", "share",
                    "share_min", "share_max", "frame_ms");
        std::fflush(stdout);
        m_lastProgress = Now();
        for (size_t i = 0; i < m_times.size(); ++i) {
            std::fprintf(stderr, "limit: point %zu of %zu (flight at %.1f s)\n", i + 1, m_times.size(),
                         m_times[i] / 1000.0);
            PointFigures figures;
            if (Measure(m_times[i], &figures) != 0) {
                std::printf("ERROR: at %u ms: %s\n", m_times[i], m_error);
                m_failed = true;
            } else {
                Print(m_times[i], figures);
            }
            std::fflush(stdout);
        }
    }

    bool Failed() const { return m_failed; }

private:
    const DemoCamera& CameraAt(uint32_t timeMs) const {
        size_t i = 0;
        while (i + 1 < m_cameras.size() && m_cameras[i + 1].timeMs <= timeMs) ++i;
        return m_cameras[i];
    }

    void Progress(const char* what) {
        if (Now() - m_lastProgress < PROGRESS_SECONDS) return;
        m_lastProgress = Now();
        std::fprintf(stderr, "limit: %s\n", what);
    }

    // A fresh field stepped through SETTLE_MS of frames of m_frameMs, without drawing.
    void Settle() {
        CreateTanks(m_tanks.count);
        const int steps = static_cast<int>(std::ceil(SETTLE_MS / m_frameMs));
        for (int i = 0; i < steps; ++i) {
            const Mat4 pv = LoadSceneMatrices();
            AdvanceLodState();
            UpdateTanks(pv);
        }
    }

    // The frame's count once its passes have drawn, before the once-a-second statistics
    // may clear it.
    void OnSceneDrawn(const Mat4&) override { m_sceneIndices = m_indexAccumulator; }

    // One program frame up to its swap and glFinish; *indices gets its triangle-index count.
    double ProgramFrame(double* indices) {
        glFinish();
        const double before = m_indexAccumulator, start = Now();
        OnFrame();
        glFinish();
        const double seconds = Now() - start;
        *indices = m_sceneIndices - before;
        return seconds;
    }

    void CollectParts(std::vector<Part>* parts) {
        parts->clear();
        for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next)
            TankParts(c.node->payload, m_model, m_geomorphing, parts);
    }

    int Measure(uint32_t timeMs, PointFigures* figures) {
        const DemoCamera& camera = CameraAt(timeMs);
        for (int i = 0; i < 5; ++i) SetCameraValue(i, camera.values[i]);
        // 1. Settle over the real frame time.
        m_frameMs = m_guessMs;
        Settle();
        double indices = 0;
        // The driver compiles its shaders on first use: the very first frames are left out.
        if (!m_warm) ProgramFrame(&indices);
        double frameMs = ProgramFrame(&indices) * 1000.0;
        if (std::fabs(frameMs - m_frameMs) > RESETTLE_FRACTION * frameMs) {
            m_frameMs = static_cast<float>(frameMs);
            Settle();
            frameMs = ProgramFrame(&indices) * 1000.0;
        }
        figures->frameMs = m_frameMs;
        m_guessMs = static_cast<float>(frameMs);
        Progress("settled");
        // 2. Time stands still; one frame lets every tank take the transition it then holds.
        m_frameMs = 0.0f;
        ProgramFrame(&indices);
        std::vector<Part> before;
        CollectParts(&before);
        // 3. The reference.
        const Mat4 pv = LoadSceneMatrices();
        const double referenceIndices = BuildReference(before);
        figures->triangles = referenceIndices / 3;
        Progress("reference built");
        if (!m_warm) {
            ReferenceFrame(pv, false);
            ReferenceFrame(pv, true);
            m_warm = true;
        }
        // 4. The rounds.
        for (int r = 0; r < ROUNDS; ++r) {
            figures->program.push_back(ProgramFrame(&indices));
            if (indices != referenceIndices) {
                std::snprintf(m_error, sizeof m_error,
                              "the program drew %.0f triangle indices, the reference holds %.0f", indices,
                              referenceIndices);
                return 1;
            }
            figures->fixed.push_back(ReferenceFrame(pv, false));
            figures->trivial.push_back(ReferenceFrame(pv, true));
            if (std::getenv("LIMIT_DEBUG"))
                std::fprintf(stderr, "round %d: program %.1f fixed %.1f trivial %.1f ms\n", r,
                             figures->program.back() * 1e3, figures->fixed.back() * 1e3, figures->trivial.back() * 1e3);
            Progress("timing");
        }
        std::vector<Part> after;
        CollectParts(&after);
        if (after != before) {
            std::snprintf(m_error, sizeof m_error, "the tanks drew other ranges after the timed frames than before");
            return 1;
        }
        return 0;
    }

    // Every part of every tank in field positions (morphed where its part morphs), one
    // buffer of positions and one of 32-bit indices. Returns the number of indices.
    double BuildReference(const std::vector<Part>& parts) {
        const Mat4 base = TankBaseMatrix(m_model.boundsMin, m_model.boundsMax, m_cellSize);
        m_positions.clear();
        m_indices.clear();
        m_slot.assign(static_cast<size_t>(m_model.vertexCount), -1);
        size_t p = 0;
        for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) {
            const TankInstance& t = c.node->payload;
            Mat4 model = base;
            model.m[12] += t.x;
            model.m[13] += t.y;
            // The parts of this tank: TankParts ends each tank's list with its base range.
            for (bool last = false; !last; ++p) {
                last = !parts[p].morph;
                AppendPart(model, parts[p]);
            }
        }
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, m_buffers[0]);
        gpu::glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(m_positions.size() * sizeof(float)),
                             m_positions.data(), GL_STATIC_DRAW_ARB);
        gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m_buffers[1]);
        gpu::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB,
                             static_cast<GLsizeiptrARB>(m_indices.size() * sizeof(uint32_t)), m_indices.data(),
                             GL_STATIC_DRAW_ARB);
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        // The driver holds its own copy: the field's worth of positions and indices (some
        // hundred megabytes at full detail) need not be held twice.
        m_referenceCount = static_cast<GLsizei>(m_indices.size());
        std::vector<float>().swap(m_positions);
        std::vector<uint32_t>().swap(m_indices);
        return static_cast<double>(m_referenceCount);
    }

    // One part's triangles: each vertex it uses once, at its (morphed) place in the field.
    void AppendPart(const Mat4& model, const Part& part) {
        m_touched.clear();
        const float* e = model.m;
        for (int32_t k = part.first; k < part.first + part.count; ++k) {
            const int v = m_model.indices[k];
            if (m_slot[v] < 0) {
                m_slot[v] = static_cast<int32_t>(m_positions.size() / 3);
                m_touched.push_back(v);
                const float* position = VertexPosition(m_model, v);
                float q[3] = {position[0], position[1], position[2]};
                const float key = VertexKey(m_model, v);
                if (part.morph && key >= part.lo && key <= part.hi) {
                    const float* d = VertexDisplacement(m_model, v);
                    for (int a = 0; a < 3; ++a) q[a] = q[a] + part.weight * d[a];
                }
                for (int r = 0; r < 3; ++r)
                    m_positions.push_back(e[r] * q[0] + e[r + 4] * q[1] + e[r + 8] * q[2] + e[r + 12]);
            }
            m_indices.push_back(static_cast<uint32_t>(m_slot[v]));
        }
        for (int32_t v : m_touched) m_slot[v] = -1;
    }

    // One frame of the reference, one draw call, up to its swap and glFinish: by the
    // fixed-function pipeline, or by the transform-only program.
    double ReferenceFrame(const Mat4& pv, bool program) {
        glFinish();
        const double start = Now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(pv.m);
        if (program)
            gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_trivialProgram);
        else
            glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisableClientState(GL_NORMAL_ARRAY);
        glColor3f(0.6f, 0.6f, 0.35f);
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, m_buffers[0]);
        gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m_buffers[1]);
        glVertexPointer(3, GL_FLOAT, 12, nullptr);
        glDrawElements(GL_TRIANGLES, m_referenceCount, GL_UNSIGNED_INT, nullptr);
        GlInitSwapBuffers();
        glFinish();
        const double seconds = Now() - start;
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnable(GL_VERTEX_PROGRAM_ARB);
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[VP_PLAIN]);
        return seconds;
    }

    static void Print(uint32_t timeMs, const PointFigures& f) {
        std::vector<double> shares;
        for (size_t r = 0; r < f.program.size(); ++r)
            shares.push_back(std::min(f.fixed[r], f.trivial[r]) / f.program[r]);
        const double mtps = f.triangles * 1e-6;
        std::printf("%8u %10.0f %8.2f %8.2f %8.2f %7.3f %9.3f %9.3f %8.1f\n", timeMs, f.triangles,
                    mtps / Median(f.program), mtps / Median(f.fixed), mtps / Median(f.trivial), Median(shares),
                    *std::min_element(shares.begin(), shares.end()), *std::max_element(shares.begin(), shares.end()),
                    f.frameMs);
    }

    std::vector<DemoCamera> m_cameras;
    std::vector<uint32_t> m_times;
    GLuint m_trivialProgram = 0;
    GLuint m_buffers[2] = {};
    float m_guessMs = FIRST_GUESS_MS;
    double m_lastProgress = 0;
    bool m_failed = false;
    bool m_warm = false;  // the driver's shaders for both programs and both references compiled
    char m_error[256] = {};
    std::vector<float> m_positions;
    std::vector<uint32_t> m_indices;
    GLsizei m_referenceCount = 0;
    double m_sceneIndices = 0;  // the index count when the last frame's scene was drawn
    std::vector<int32_t> m_slot, m_touched;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DEMO [TIME_MS...]\n", argv[0]);
        return 2;
    }
    std::vector<DemoCamera> cameras;
    DemoCamerasError flightError;
    if (DemoReadCameras(argv[1], &cameras, flightError) != 0) {
        std::printf("ERROR: %s\n", flightError.get());
        return 1;
    }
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
    const bool failed = app->Failed();
    delete app;
    return failed ? 1 : 0;
}
