// CPU cost of the discrete-level choice and bookkeeping for the start field: 7000 tanks of
// the default model seen from the fly camera's start place through the 700 x 700
// perspective, λ from the tank update. No GL: the model is loaded without buffer objects.
//
//  BM_ChooseLevel/<morph>: chooseLevel for every tank's λ, with (1) or without (0) the
//    morph factor.
//  BM_MorphBookkeeping: the morph pass's per-tank work without its GL calls: the level
//    and factor, the tank matrix. Counter: triangles the morph pass draws per frame.
//  BM_HoldBookkeeping: the same with geomorphing off (level nearest λ, base range).
//  BM_FrameCpu: the whole per-frame CPU work apart from GL: tank update, bookkeeping and
//    the two per-tank matrix products of the passes.
#include <string>

#include <benchmark/benchmark.h>

#include "lod/dlod/dlod_lod.h"
#include "lod/dlod/dlod_model.h"
#include "scene/tanks.h"
#include "view/camera.h"
#include "view/projection.h"
#include "view/tank_matrix.h"

namespace {

constexpr int TANKS = 7000;

struct Field {
    DlodModel model;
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
        const std::string prefix = std::string(LOD_MODEL_DIR) + "/t72d_";
        if (model.load(prefix.c_str(), 0) != 0) {
            error = std::string("default model: ") + DlodModel::lastError() + " (build the lod_models target)";
            return;
        }
        // glFrustum of the shell's perspective (near 0.1, far 50, field of view 0.785) times
        // the scene's model-view.
        multiply(PerspectiveMatrix(0.1f, 50.0f, 0.785f, 700, 700),
                 SceneModelView(orientation, identityMat3(), position), pv);
        CreateTanks(tanks, TANKS, &rows, &columns, &cellSize, TankTemplate(), PrepareTankCopy);
        tankBase = TankBaseMatrix(model.boundsMin, model.boundsMax, cellSize);
        Update(0.0f);
    }
    void Update(float frameMs) {
        UpdateTanks(tanks, pv, orientation, identityMat3(), position, cellSize, curve, frameMs, 700);
    }
};

Field* TheField(benchmark::State& state) {
    static Field field;
    if (!field.error.empty()) {
        state.SkipWithError(field.error.c_str());
        return nullptr;
    }
    return &field;
}

void Label(benchmark::State& state, Field& f) {
    state.SetLabel("default model, " + std::to_string(f.model.levels.count) + " levels, " +
                   std::to_string(f.tanks.count) + " tanks");
}

void BM_ChooseLevel(benchmark::State& state) {
    Field* f = TheField(state);
    if (!f) return;
    const bool withMorph = state.range(0) != 0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (TankList::NodeRef c = f->tanks.head; c.node; c = c.node->next) {
            float morph = 0.0f;
            const DlodLevel* level = f->model.chooseLevel(c.node->payload.lod, withMorph ? &morph : nullptr);
            sum += morph + static_cast<float>(level->indexCount);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * f->tanks.count);
    Label(state, *f);
}
BENCHMARK(BM_ChooseLevel)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_MorphBookkeeping(benchmark::State& state) {
    Field* f = TheField(state);
    if (!f) return;
    double indices = 0.0;
    for (auto _ : state) {
        float sink = 0.0f;
        for (TankList::NodeRef c = f->tanks.head; c.node; c = c.node->next) {
            TankInstance& t = c.node->payload;
            sink += DlodChooseMorph(t, f->model) + TankMatrix(f->pv, f->tankBase, t.x, t.y).m[0];
            indices += t.level->indexCount;
        }
        benchmark::DoNotOptimize(sink);
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = indices / 3.0 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * f->tanks.count);
    Label(state, *f);
}
BENCHMARK(BM_MorphBookkeeping)->Unit(benchmark::kMicrosecond);

void BM_HoldBookkeeping(benchmark::State& state) {
    Field* f = TheField(state);
    if (!f) return;
    double indices = 0.0;
    for (auto _ : state) {
        for (TankList::NodeRef c = f->tanks.head; c.node; c = c.node->next) {
            DlodHoldLevel(c.node->payload, f->model);
            indices += c.node->payload.baseCount;
        }
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = indices / 3.0 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * f->tanks.count);
    Label(state, *f);
}
BENCHMARK(BM_HoldBookkeeping)->Unit(benchmark::kMicrosecond);

void BM_FrameCpu(benchmark::State& state) {
    Field* f = TheField(state);
    if (!f) return;
    for (auto _ : state) {
        float sink = 0.0f;
        for (TankList::NodeRef c = f->tanks.head; c.node; c = c.node->next) {
            TankInstance& t = c.node->payload;
            sink += DlodChooseMorph(t, f->model) + TankMatrix(f->pv, f->tankBase, t.x, t.y).m[0];
        }
        for (TankList::NodeRef c = f->tanks.head; c.node; c = c.node->next) {
            const TankInstance& t = c.node->payload;
            sink += TankMatrix(f->pv, f->tankBase, t.x, t.y).m[5];
        }
        f->Update(16.0f);
        benchmark::DoNotOptimize(sink);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * f->tanks.count);
    Label(state, *f);
}
BENCHMARK(BM_FrameCpu)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
