// CPU cost of the sliding-window level-of-detail bookkeeping for the start field: 7000
// tanks of the default model seen from the fly camera's start place through the 700 x 700
// perspective, λ from the tank update. No GL: the model is loaded without buffer objects.
//
//  BM_AdvanceMorph/<ms>: one frame of the morph pass's bookkeeping for every tank (advance,
//    choose the next transition when one ended, base range), the tanks and their λ moving
//    on by the tank update between frames (not timed). Counters: tanks drawn by the morph
//    pass per frame, and the triangles both passes would draw per frame.
//  BM_FirstFrame: the first frame after the field is created: every tank chooses from
//    record 0 with the λ of the first tank update.
//  BM_HoldWindow: the same frame with geomorphing off (window of λ, unmorphed).
//  BM_FrameCpu/<ms>: the whole per-frame CPU work apart from GL: tank update, bookkeeping
//    and the two per-tank matrix products of the passes.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lod/swpm/swpm_lod.h"
#include "lod/swpm/swpm_mesh.h"
#include "scene/tanks.h"
#include "view/camera.h"
#include "view/projection.h"
#include "view/tank_matrix.h"

namespace {

constexpr int TANKS = 7000;

// The frame's view-projection for the fly camera's start: glFrustum of the shell's
// perspective (near 0.1, far 50, field of view 0.785) times the scene's model-view.
Mat4 StartViewProjection(const Mat3& orientation, const Vec3& position) {
    Mat4 out;
    multiply(PerspectiveMatrix(0.1f, 50.0f, 0.785f, 700, 700), SceneModelView(orientation, identityMat3(), position),
             out);
    return out;
}

struct Field {
    SwpmMesh mesh;
    TankList tanks;
    int32_t rows = 0, columns = 0;
    float cellSize = 0.0f;
    Mat3 orientation = FlyOrientation(1.2063959f, -0.37939733f);
    Vec3 position{4.754326f, 4.910932f, -0.11114421f};
    Mat4 pv{};
    Mat4 tankBase{};
    CurveParameters curve{1.0f, 0.04f, 1.0f, 15.0f, 0.0f};
    std::string error;

    Field() {
        const std::string prefix = std::string(LOD_MODEL_DIR) + "/t72_";
        if (mesh.load(prefix.c_str(), 0) != 0) {
            error = std::string("default model: ") + mesh.errorText.text + " (build the lod_models target)";
            return;
        }
        pv = StartViewProjection(orientation, position);
        Reset();
    }

    // The field as OnInit leaves it, after the first frame's tank update.
    void Reset() {
        CreateTanks(tanks, TANKS, &rows, &columns, &cellSize, TankTemplate(), PrepareTankCopy);
        tankBase = TankBaseMatrix(mesh.boundsMin, mesh.boundsMax, cellSize);
        Update(0.0f);
    }
    void Update(float frameMs) {
        UpdateTanks(tanks, pv, orientation, identityMat3(), position, cellSize, curve, frameMs, 700);
    }

    std::vector<TankInstance> Snapshot() {
        std::vector<TankInstance> out;
        for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) out.push_back(c.node->payload);
        return out;
    }
    void Restore(const std::vector<TankInstance>& saved) {
        size_t i = 0;
        for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) c.node->payload = saved[i++];
    }

    // One frame of the morph pass's bookkeeping; returns the tanks with a morph draw and
    // adds the indices both passes would draw to *indices.
    int AdvanceAll(float frameMs, double* indices) {
        int morphing = 0;
        for (TankList::NodeRef c = tanks.head; c.node; c = c.node->next) {
            TankInstance& t = c.node->payload;
            if (SwpmAdvanceMorph(t, mesh.records, frameMs)) {
                ++morphing;
                const WindowRecord& fine = c.node->payload.fineRecord.node->payload;
                const WindowRecord& coarse = c.node->payload.coarseRecord.node->payload;
                *indices += coarse.start - fine.start;
            }
            *indices += t.baseCount;
        }
        return morphing;
    }
};

Field& TheField() {
    static Field field;
    return field;
}

// The field with every tank at its start state, or null (the benchmark then reports
// why the model could not be loaded).
Field* FreshField(benchmark::State& state) {
    Field& f = TheField();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return nullptr;
    }
    f.Reset();
    return &f;
}

void Label(benchmark::State& state, Field& f) {
    state.SetLabel("default model, finest window " + std::to_string(f.mesh.records.payloadAt(0).count / 3) +
                   " triangles, " + std::to_string(f.mesh.records.count) + " records, " +
                   std::to_string(f.tanks.count) + " tanks");
}

void BM_AdvanceMorph(benchmark::State& state) {
    Field* field = FreshField(state);
    if (!field) return;
    Field& f = *field;
    const float frameMs = static_cast<float>(state.range(0));
    double morphing = 0.0, indices = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        f.Update(frameMs);
        state.ResumeTiming();
        morphing += f.AdvanceAll(frameMs, &indices);
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["morph_draws"] = morphing / frames;
    state.counters["triangles"] = indices / 3.0 / frames;
    state.SetItemsProcessed(state.iterations() * f.tanks.count);
    Label(state, f);
}
BENCHMARK(BM_AdvanceMorph)->Arg(16)->Arg(250)->Unit(benchmark::kMicrosecond);

void BM_FirstFrame(benchmark::State& state) {
    Field* field = FreshField(state);
    if (!field) return;
    Field& f = *field;
    const std::vector<TankInstance> fresh = f.Snapshot();
    double morphing = 0.0, indices = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        f.Restore(fresh);
        state.ResumeTiming();
        morphing += f.AdvanceAll(0.0f, &indices);
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["morph_draws"] = morphing / frames;
    state.counters["triangles"] = indices / 3.0 / frames;
    state.SetItemsProcessed(state.iterations() * f.tanks.count);
    Label(state, f);
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMicrosecond);

void BM_HoldWindow(benchmark::State& state) {
    Field* field = FreshField(state);
    if (!field) return;
    Field& f = *field;
    double indices = 0.0;
    for (auto _ : state) {
        for (TankList::NodeRef c = f.tanks.head; c.node; c = c.node->next) {
            SwpmHoldWindow(c.node->payload, f.mesh);
            indices += c.node->payload.baseCount;
        }
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = indices / 3.0 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * f.tanks.count);
    Label(state, f);
}
BENCHMARK(BM_HoldWindow)->Unit(benchmark::kMicrosecond);

void BM_FrameCpu(benchmark::State& state) {
    Field* field = FreshField(state);
    if (!field) return;
    Field& f = *field;
    const float frameMs = static_cast<float>(state.range(0));
    for (auto _ : state) {
        float sink = 0.0f;
        for (TankList::NodeRef c = f.tanks.head; c.node; c = c.node->next) {
            TankInstance& t = c.node->payload;
            if (SwpmAdvanceMorph(t, f.mesh.records, frameMs)) sink += TankMatrix(f.pv, f.tankBase, t.x, t.y).m[0];
        }
        for (TankList::NodeRef c = f.tanks.head; c.node; c = c.node->next) {
            const TankInstance& t = c.node->payload;
            sink += TankMatrix(f.pv, f.tankBase, t.x, t.y).m[5];
        }
        f.Update(frameMs);
        benchmark::DoNotOptimize(sink);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * f.tanks.count);
    Label(state, f);
}
BENCHMARK(BM_FrameCpu)->Arg(16)->Arg(250)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
