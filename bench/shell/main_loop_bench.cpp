// Cost of one main-loop pass with an empty frame: draining the queue (which lets the
// toolkit poll the X connection), the loop clock and the focus test. Needs DISPLAY for
// the toolkit case; the message-only case shows the queue's own share.
#include "platform/window.h"
#include "shell/glinit.h"
#include "shell/main_loop.h"

#include <benchmark/benchmark.h>

namespace {

void OnePass(PlWindow window, uint32_t* prev, uint32_t* cur, float* frameMs, int* frames) {
    if (!DrainMessageQueue(nullptr)) return;
    AdvanceLoopClock(prev, cur, frameMs);
    if (PlGetFocus() == window) benchmark::DoNotOptimize(*frameMs);
    ++*frames;  // the empty frame
}

// Runs first, before the display is open, so that no toolkit polling is included.
void BM_LoopPassMessageOnly(benchmark::State& state) {
    PlWindow window = PlCreateMessageWindow(PlDefWindowProc);
    uint32_t prev = 0, cur = 0;
    float ms = 0;
    int frames = 0;
    for (auto _ : state) OnePass(window, &prev, &cur, &ms, &frames);
    benchmark::DoNotOptimize(frames);
    PlDestroyWindow(window);
}
BENCHMARK(BM_LoopPassMessageOnly)->Unit(benchmark::kMicrosecond);

void BM_LoopPassWithToolkitPolling(benchmark::State& state) {
    const GlInitSettings settings{0, 0, 700, 700, 16, 0, 8};
    if (GlInitCreateWindow(nullptr, nullptr, &settings) != 0) {
        state.SkipWithError(GlInitGetError());
        return;
    }
    PlWindow window = GlInitGetWindow()->window;
    uint32_t prev = 0, cur = 0;
    float ms = 0;
    int frames = 0;
    for (auto _ : state) OnePass(window, &prev, &cur, &ms, &frames);
    benchmark::DoNotOptimize(frames);
    GlInitDestroyWindow();
}
BENCHMARK(BM_LoopPassWithToolkitPolling)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
