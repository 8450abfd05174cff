// Load time of the default discrete-level model: without buffer objects (usage 0), and
// with the two buffers (static draw, needs $DISPLAY). The label gives the model's size.
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "gpu/extensions.h"
#include "lod/dlod/dlod_model.h"
#include "tests/support/gl_test_context.h"

namespace {

const std::string PREFIX = std::string(LOD_MODEL_DIR) + "/t72d_";

// Checks all three files before any load, so a missing one is reported with the build hint. On
// false the state already carries the error and the caller only has to return.
bool HaveModel(benchmark::State& state) {
    for (const char* name : {"vb.txt", "dlod.txt", "ds.txt"}) {
        if (access((PREFIX + name).c_str(), R_OK) != 0) {
            state.SkipWithError("no default model (build the lod_models target)");
            return false;
        }
    }
    return true;
}

void Label(benchmark::State& state, const DlodModel& model) {
    state.SetLabel("default model, " + std::to_string(model.vertexCount) + " vertices, " +
                   std::to_string(model.levels.count) + " levels, " + std::to_string(model.indexCount / 3) +
                   " triangles in all");
}

void Load(benchmark::State& state, uint32_t usage) {
    DlodModel model;
    for (auto _ : state) {
        if (model.load(PREFIX.c_str(), usage) != 0) {
            state.SkipWithError(DlodModel::lastError());
            // SkipWithError does not leave the loop by itself.
            break;
        }
        // GL may queue the uploads; waiting here counts them in the load time. With usage 0 no GL
        // call is made, so no context is needed.
        if (usage) glFinish();
        // The label and the release stay untimed. The label comes first because it reads the
        // loaded model's counts, and the release readies the same object for the next load.
        state.PauseTiming();
        Label(state, model);
        model.release();
        state.ResumeTiming();
    }
}

void BM_LoadArraysOnly(benchmark::State& state) {
    if (HaveModel(state)) Load(state, 0);
}
BENCHMARK(BM_LoadArraysOnly)->Unit(benchmark::kMillisecond);

void BM_LoadWithBuffers(benchmark::State& state) {
    if (!HaveModel(state)) return;
    lodtest::GlTestContext ctx;
    // The context must be open before the entry points are looked up; the || keeps that order and
    // skips the lookup when opening fails.
    if (!ctx.Open(64, 64) || LoadVertexBufferEntryPoints() != 0) {
        state.SkipWithError("no GL context (set DISPLAY)");
        return;
    }
    Load(state, GL_STATIC_DRAW_ARB);
}
BENCHMARK(BM_LoadWithBuffers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
