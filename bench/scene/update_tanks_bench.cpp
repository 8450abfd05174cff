// CPU time of the per-frame tank update for the start field of 7000 tanks,
// seen from the fly camera's start place through the 700 x 700 perspective.
#include <benchmark/benchmark.h>

#include "scene/tanks.h"
#include "view/camera.h"
#include "view/projection.h"

namespace {

Mat4 ViewProjection(const Mat3& orientation, const Vec3& position) {
    FrustumExtents e{};
    PerspectiveExtents(0.1f, 0.785f, 700, 700, &e);
    const float n = 0.1f, f = 50.0f;
    Mat4 p{};
    p.m[0] = n / e.x;
    p.m[5] = n / e.y;
    p.m[10] = -(f + n) / (f - n);
    p.m[11] = -1.0f;
    p.m[14] = -2.0f * f * n / (f - n);
    Mat4 b = identityMat4();
    b.m[12] = position.x;
    b.m[13] = position.y;
    b.m[14] = position.z;
    Mat4 s = identityMat4();
    s.m[0] = s.m[5] = s.m[10] = 5.0f;
    Mat4 ob, obs, out;
    multiply(toMat4(orientation), b, ob);
    multiply(ob, s, obs);
    multiply(p, obs, out);
    return out;
}

void BM_UpdateTanks(benchmark::State& state) {
    TankList tanks;
    int32_t rows = 0, columns = 0;
    float cellSize = 0.0f;
    CreateTanks(tanks, static_cast<int32_t>(state.range(0)), &rows, &columns, &cellSize);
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
        CreateTanks(tanks, 7000, &rows, &columns, &cellSize);
        benchmark::DoNotOptimize(tanks.count);
    }
}
BENCHMARK(BM_CreateTanks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
