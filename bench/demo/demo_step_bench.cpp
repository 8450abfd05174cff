// Figures for the demo player's Step, the first thing of every main-loop pass: the pass
// in which the next line is not yet due (the common case), and the pass in which one
// camera line is due (read, split, parsed and dispatched).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <string>

#include "demo/demo_player.h"
#include "platform/time.h"

namespace {

uint32_t g_tick = 0;
uint32_t BenchTick() { return g_tick; }

// A demo of `lines` DATA lines, one per millisecond, in a scratch file.
std::string WriteDemo(int lines) {
    char tmpl[] = "/tmp/demo_bench_XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return std::string();
    FILE* f = fdopen(fd, "wb");
    for (int i = 0; i < lines; ++i) std::fprintf(f, "%.7d DATA %d %g\r\n", i, i % 5, 1.2063959 + i * 1e-4);
    std::fclose(f);
    return tmpl;
}

void BM_StepNoLineDue(benchmark::State& state) {
    const std::string path = WriteDemo(2);
    PlSetTickSource(BenchTick);
    CDemoPlayer demo;
    g_tick = 0;
    demo.StartPlayback(path.c_str());
    g_tick = 0;
    demo.Step();  // dispatches line 0; line 1 (at 1 ms) stays pending
    for (auto _ : state) {
        demo.Step();
        benchmark::ClobberMemory();
    }
    PlSetTickSource(nullptr);
    std::remove(path.c_str());
}
BENCHMARK(BM_StepNoLineDue);

void BM_StepOneLineDue(benchmark::State& state) {
    const int lines = 1 << 16;
    const std::string path = WriteDemo(lines);
    PlSetTickSource(BenchTick);
    CDemoPlayer demo;
    g_tick = 0;
    demo.StartPlayback(path.c_str());
    uint32_t elapsed = 0;
    for (auto _ : state) {
        if (elapsed == static_cast<uint32_t>(lines)) {
            state.PauseTiming();
            g_tick = 0;
            demo.StartPlayback(path.c_str());
            elapsed = 0;
            state.ResumeTiming();
        }
        g_tick = elapsed++;
        demo.Step();  // exactly the line stamped `elapsed`
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    PlSetTickSource(nullptr);
    std::remove(path.c_str());
}
BENCHMARK(BM_StepOneLineDue);

}  // namespace

BENCHMARK_MAIN();
