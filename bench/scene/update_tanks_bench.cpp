// CPU time of the per-frame tank update for the start field of 7000 tanks,
// seen from the fly camera's start place through the 700 x 700 perspective.
#include <benchmark/benchmark.h>

#include "lod/swpm/swpm_tank.h"
#include "scene/tanks.h"
#include "view/camera.h"
#include "view/projection.h"
#include "view/tank_matrix.h"

namespace {

Mat4 ViewProjection(const Mat3& orientation, const Vec3& position) {
    Mat4 out;
    multiply(PerspectiveMatrix(0.1f, 50.0f, 0.785f, 700, 700), SceneModelView(orientation, identityMat3(), position),
             out);
    return out;
}

void BM_UpdateTanks(benchmark::State& state) {
    TankList tanks;
    int32_t rows = 0, columns = 0;
    float cellSize = 0.0f;
    CreateTanks(tanks, static_cast<int32_t>(state.range(0)), &rows, &columns, &cellSize, TankTemplate(),
                PrepareTankCopy);
    const Mat3 orientation = FlyOrientation(1.2063959f, -0.37939733f);
    const Vec3 position{4.754326f, 4.910932f, -0.11114421f};
    const Mat4 m = ViewProjection(orientation, position);
    const CurveParameters curve{1.0f, 0.04f, 1.0f, 15.0f, 0.0f};
    for (auto _ : state) {
        UpdateTanks(tanks, m, orientation, identityMat3(), position, cellSize, curve, 16.0f, 700);
        benchmark::DoNotOptimize(tanks.head.node->payload.lod);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * tanks.count);
}
BENCHMARK(BM_UpdateTanks)->Arg(7000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Rebuilding the start field into existing blocks (the "Objects" command).
void BM_CreateTanks(benchmark::State& state) {
    TankList tanks;
    int32_t rows = 0, columns = 0;
    float cellSize = 0.0f;
    for (auto _ : state) {
        CreateTanks(tanks, 7000, &rows, &columns, &cellSize, TankTemplate(), PrepareTankCopy);
        benchmark::DoNotOptimize(tanks.count);
    }
}
BENCHMARK(BM_CreateTanks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
