// The renderer's limit for the picture a program draws: how fast the same picture goes
// when it is drawn the fastest way we know, against the program's own frames. Built once
// per program (swpm_limit, dlod_limit); run it from a folder holding the program's model
// files. It makes the programs' allocator setting (AppTuneHeap) before the window exists,
// as they do, and says so in its heading.
//
//   <program>_limit DEMO [--out FILE] [TIME_MS...]  (default: six times spread evenly over the flight)
//
// For each chosen camera of a flight, on a fresh field:
//  1. The levels settle over SETTLE_MS of the program's own frame time (its frames are
//     stepped without drawing): the frame time is that of one real frame at the point
//     (a first guess is the previous point's; when the real frame is more than a quarter
//     off, the field settles again with it).
//  2. Time then stands still (frame time 0: no drift, no morph progress, the same levels
//     every frame), so that the program draws the very same triangles in every frame.
//  3. What every tank draws, part by part, is taken from its state as the passes take it,
//     with the morphed positions and normals worked out on the processor, and written into
//     one buffer of field positions with their object-space normals and one of 32-bit
//     indices: the reference. The same-picture reference draws it in one call with the
//     program's own lit vertex program (the view-projection rows in place of each tank's),
//     then the ground grid and the statistics text as the frame draws them: the program's
//     picture (up to rounding of the transform). The unlit one-call reference draws the
//     same triangles with a vertex program that only transforms the position, without
//     normals, grid or text: a silhouette, what the figure compared with before.
//  4. ROUNDS rounds, each of one program frame and one frame of each reference, every
//     frame timed up to its swap and glFinish. A round's share is the same-picture
//     reference's frame time over the program's. The triangle count of every program
//     frame must equal the reference's, and the tanks' parts must be the same after the
//     rounds as before; otherwise the point fails.
//
// Output, after a heading (two lines that do not start with a digit):
//   time_ms tris program same unlit share share_min share_max frame_ms
// tris per frame; program, same, unlit: MTPS (triangles over the median frame time);
// share: the median of the rounds' shares, share_min/share_max their extremes; frame_ms:
// the frame time the levels settled over. A failed point prints "ERROR: ..." instead and
// the program ends with status 1 after the others. Progress goes to stderr.
// With --out FILE the lines go to FILE, written whole to a temporary file beside it and
// renamed over it at the end (an interrupted run leaves no FILE of its own, an earlier
// FILE is kept until the new one is complete); standard output then gets one line saying
// so, and the ERROR lines again. Output that cannot be written (a full disk, >/dev/full) ends the program with an
// "ERROR: " line on stderr and status 1.
#include "app/heap_tuning.h"
#include "app/my_app.h"
#include "demo/demo_cameras.h"
#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "shell/glinit.h"
#include "text/text.h"
#include "view/projection.h"
#include "view/tank_matrix.h"

#if defined(LOD_SWPM)
#include "lod/swpm/swpm_lod.h"
#else
#include "lod/dlod/dlod_lod.h"
#endif

#include <GL/gl.h>
#include <GL/glext.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
const float* VertexNormal(const SwpmMesh& m, int v) { return m.vertices[v].normal; }
const float* VertexNormalDisplacement(const SwpmMesh& m, int v) { return m.morphTargets[v].normalDelta; }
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
const float* VertexNormal(const DlodModel& m, int v) { return m.vertices[v].normal; }
const float* VertexNormalDisplacement(const DlodModel& m, int v) { return m.vertices[v].normalDelta; }
#endif

struct PointFigures {
    double triangles = 0, frameMs = 0;
    std::vector<double> program, same, unlit;  // frame times in seconds, one per round
};

// Where the figure lines go: standard output, or the temporary file of --out. A line that
// cannot be written marks the sink failed.
struct Sink {
    FILE* file = stdout;
    bool failed = false;
    int error = 0;  // errno of the first failed write
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        if ((std::vfprintf(file, format, args) < 0 || std::fflush(file) != 0) && !failed) {
            failed = true;
            error = errno;
        }
        va_end(args);
    }
};

class CLimitProbe : public CMyApp {
public:
    CLimitProbe(std::vector<DemoCamera> cameras, std::vector<uint32_t> times, Sink* sink)
        : m_cameras(std::move(cameras)), m_times(std::move(times)), m_sink(sink) {}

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
        m_sink->Line(
            "# same: the program's picture (lit, normals, grid, text) in one call; unlit: the same triangles "
            "unlit, without normals, grid or text; allocator as the programs set it (AppTuneHeap)\n");
        m_sink->Line("%8s %10s %8s %8s %8s %7s %9s %9s %8s\n", "time_ms", "tris", "program", "same", "unlit", "share",
                     "share_min", "share_max", "frame_ms");
        if (m_sink->failed) return;
        m_lastProgress = Now();
        for (size_t i = 0; i < m_times.size(); ++i) {
            std::fprintf(stderr, "limit: point %zu of %zu (flight at %.1f s)\n", i + 1, m_times.size(),
                         m_times[i] / 1000.0);
            PointFigures figures;
            if (Measure(m_times[i], &figures) != 0) {
                m_sink->Line("ERROR: at %u ms: %s\n", m_times[i], m_error);
                if (m_sink->file != stdout) std::printf("ERROR: at %u ms: %s\n", m_times[i], m_error);
                m_failed = true;
            } else {
                Print(m_times[i], figures);
            }
            if (m_sink->failed) return;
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
            ReferenceFrame(pv, true);
            ReferenceFrame(pv, false);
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
            figures->same.push_back(ReferenceFrame(pv, true));
            figures->unlit.push_back(ReferenceFrame(pv, false));
            if (std::getenv("LIMIT_DEBUG"))
                std::fprintf(stderr, "round %d: program %.1f same %.1f unlit %.1f ms\n", r,
                             figures->program.back() * 1e3, figures->same.back() * 1e3, figures->unlit.back() * 1e3);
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

    // One part's triangles: each vertex it uses once, at its (morphed) place in the field,
    // with its (morphed) normal in object space, as the program lights it.
    void AppendPart(const Mat4& model, const Part& part) {
        m_touched.clear();
        const float* e = model.m;
        for (int32_t k = part.first; k < part.first + part.count; ++k) {
            const int v = m_model.indices[k];
            if (m_slot[v] < 0) {
                m_slot[v] = static_cast<int32_t>(m_positions.size() / 6);
                m_touched.push_back(v);
                const float* position = VertexPosition(m_model, v);
                const float* normal = VertexNormal(m_model, v);
                float q[3] = {position[0], position[1], position[2]};
                float n[3] = {normal[0], normal[1], normal[2]};
                const float key = VertexKey(m_model, v);
                if (part.morph && key >= part.lo && key <= part.hi) {
                    const float* d = VertexDisplacement(m_model, v);
                    const float* dn = VertexNormalDisplacement(m_model, v);
                    for (int a = 0; a < 3; ++a) {
                        q[a] = q[a] + part.weight * d[a];
                        n[a] = n[a] + part.weight * dn[a];
                    }
                }
                for (int r = 0; r < 3; ++r)
                    m_positions.push_back(e[r] * q[0] + e[r + 4] * q[1] + e[r + 8] * q[2] + e[r + 12]);
                for (int r = 0; r < 3; ++r) m_positions.push_back(n[r]);
            }
            m_indices.push_back(static_cast<uint32_t>(m_slot[v]));
        }
        for (int32_t v : m_touched) m_slot[v] = -1;
    }

    // The frame's ground grid and statistics text, as app/frame.cpp draws them.
    void GridAndText() {
        const GlInitWindow* window = GlInitGetWindow();
        const int w = window->mode.width, h = window->mode.height;
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[VP_PLAIN]);
        DrawGroundGrid();
        DrawStatisticsText(w, h);
    }

    // One frame of a reference, its triangles in one draw call, up to its swap and glFinish:
    // the same picture (the program's lit vertex program, its light and colour, the
    // view-projection rows for every tank; then grid and text), or the unlit silhouette
    // (the transform-only program, positions only).
    double ReferenceFrame(const Mat4& pv, bool samePicture) {
        glFinish();
        const double start = Now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, m_buffers[0]);
        gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m_buffers[1]);
        glVertexPointer(3, GL_FLOAT, 24, nullptr);
        if (samePicture) {
            LoadSceneMatrices();
            glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
            gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[VP_LIT + m_lightOffset]);
            gpu::glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.7f, 0.0f, 0.7f, 0.0f);
            glColor3f(0.0f, 0.0f, 0.0f);
            for (int r = 0; r < 4; ++r)
                gpu::glMultiTexCoord4fARB(GL_TEXTURE4_ARB + r, pv.m[r], pv.m[r + 4], pv.m[r + 8], pv.m[r + 12]);
        } else {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(pv.m);
            gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_trivialProgram);
            glDisableClientState(GL_NORMAL_ARRAY);
            glColor3f(0.6f, 0.6f, 0.35f);
        }
        glDrawElements(GL_TRIANGLES, m_referenceCount, GL_UNSIGNED_INT, nullptr);
        gpu::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        if (samePicture) GridAndText();  // the scene's matrices still loaded, as in the frame
        GlInitSwapBuffers();
        glFinish();
        const double seconds = Now() - start;
        glEnableClientState(GL_NORMAL_ARRAY);
        gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_programs[VP_PLAIN]);
        return seconds;
    }

    void Print(uint32_t timeMs, const PointFigures& f) {
        std::vector<double> shares;
        for (size_t r = 0; r < f.program.size(); ++r) shares.push_back(f.same[r] / f.program[r]);
        const double mtps = f.triangles * 1e-6;
        m_sink->Line("%8u %10.0f %8.2f %8.2f %8.2f %7.3f %9.3f %9.3f %8.1f\n", timeMs, f.triangles,
                     mtps / Median(f.program), mtps / Median(f.same), mtps / Median(f.unlit), Median(shares),
                     *std::min_element(shares.begin(), shares.end()), *std::max_element(shares.begin(), shares.end()),
                     f.frameMs);
    }

    std::vector<DemoCamera> m_cameras;
    std::vector<uint32_t> m_times;
    Sink* m_sink;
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

// The temporary file of --out, removed when a signal ends the run.
char g_temporary[4096] = {};

void RemoveTemporaryAndExit(int signal) {
    if (g_temporary[0]) unlink(g_temporary);
    _exit(128 + signal);
}

int Fail(const char* format, const char* what) {
    std::fprintf(stderr, format, what);
    std::fputc('\n', stderr);
    if (g_temporary[0]) unlink(g_temporary);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* demo = nullptr;
    const char* outPath = nullptr;
    std::vector<uint32_t> times;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            outPath = argv[++i];
        else if (!demo)
            demo = argv[i];
        else
            times.push_back(static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10)));
    }
    if (!demo) {
        std::fprintf(stderr, "usage: %s DEMO [--out FILE] [TIME_MS...]\n", argv[0]);
        return 2;
    }
    // As the programs do, before the window and the GL driver: the driver allocates on
    // every draw, and the setting keeps the heap from being trimmed and regrown.
    if (AppTuneHeap() != 0) std::fprintf(stderr, "limit: the allocator refused a setting\n");
    Sink sink;
    if (outPath) {
        std::snprintf(g_temporary, sizeof g_temporary, "%s.tmp-%ld", outPath, static_cast<long>(getpid()));
        sink.file = std::fopen(g_temporary, "wb");
        if (!sink.file) {
            g_temporary[0] = '\0';
            std::printf("ERROR: %s: cannot create a temporary file beside it\n", outPath);
            return 1;
        }
        signal(SIGINT, RemoveTemporaryAndExit);
        signal(SIGTERM, RemoveTemporaryAndExit);
        signal(SIGHUP, RemoveTemporaryAndExit);
    }
    std::vector<DemoCamera> cameras;
    DemoCamerasError flightError;
    if (DemoReadCameras(demo, &cameras, flightError) != 0) {
        sink.Line("ERROR: %s\n", flightError.get());
        if (outPath) std::printf("ERROR: %s\n", flightError.get());
        if (sink.failed) return Fail("ERROR: the limit figure could not be written: %s", std::strerror(sink.error));
        if (outPath) {
            std::fclose(sink.file);
            unlink(g_temporary);
        }
        return 1;
    }
    if (times.empty()) {
        // Six points spread evenly from the first camera to the last.
        const uint32_t last = cameras.back().timeMs;
        for (uint32_t k = 0; k < 6; ++k) times.push_back(static_cast<uint32_t>(uint64_t(last) * k / 5));
    }
    CLimitProbe* app = new CLimitProbe(std::move(cameras), std::move(times), &sink);
    if (app->Run(&APP_WINDOW_SETTINGS, nullptr) != 0) {
        const char* text = GetErrorText();
        sink.Line("ERROR: %s\n", text ? text : "");
        if (outPath) std::printf("ERROR: %s\n", text ? text : "");
        delete app;
        if (outPath) {
            std::fclose(sink.file);
            unlink(g_temporary);
        }
        return 1;
    }
    const bool failed = app->Failed();
    delete app;
    if (sink.failed) return Fail("ERROR: the limit figure could not be written: %s", std::strerror(sink.error));
    if (outPath) {
        if (std::fclose(sink.file) != 0) return Fail("ERROR: the limit figure could not be written: %s", outPath);
        if (std::rename(g_temporary, outPath) != 0)
            return Fail("ERROR: the limit figure could not be renamed into place: %s", outPath);
        g_temporary[0] = '\0';
        std::printf("limit: %s %s\n", failed ? "wrote, with failed points," : "wrote", outPath);
        if (std::fflush(stdout) != 0) return 1;
    }
    return failed ? 1 : 0;
}
