// Figures for reading an intro picture of 1024 x 768 at 24 bits: stored plain top row
// first, plain bottom row first (the reader flips it), and run-length encoded.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

#include "image/tga_image.h"

namespace {

constexpr int WIDTH = 1024, HEIGHT = 768;

// Something like a title picture: flat bands with a gradient and noisy strips.
std::vector<uint8_t> Picture() {
    // Three bytes a pixel make 1024 * 768 * 3 = 2,359,296 bytes; the cast keeps the product in
    // size_t.
    std::vector<uint8_t> p(static_cast<size_t>(WIDTH) * HEIGHT * 3);
    // The fixed start value repeats the same noise on every call, so all three cases encode the
    // same picture.
    uint32_t seed = 1;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            uint8_t* px = &p[(static_cast<size_t>(y) * WIDTH + x) * 3];
            seed = seed * 1103515245u + 12345u;
            // Rows form twelve strips of 64, of which strips 3, 7 and 11 are noisy: row 200 gives
            // 200 / 64 = 3.
            const bool noisy = (y / 64) % 4 == 3;
            // The last row gives 767 / 3 = 255, which just fits a byte. Outside the noise a row is
            // eight runs of 128 equal pixels, which run-length encoding can shorten.
            px[0] = static_cast<uint8_t>(noisy ? seed >> 16 : y / 3);
            px[1] = static_cast<uint8_t>(noisy ? seed >> 20 : (x / 128) * 30);
            px[2] = static_cast<uint8_t>(noisy ? seed >> 24 : 200);
        }
    }
    return p;
}

void BM_TgaRead(benchmark::State& state, uint32_t flags) {
    char tmpl[] = "/tmp/tga_bench_XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) {
        state.SkipWithError("no scratch file");
        return;
    }
    close(fd);
    const std::vector<uint8_t> picture = Picture();
    if (TgaWrite(tmpl, WIDTH, HEIGHT, 24, picture.data(), flags) != 0) {
        state.SkipWithError(imageLastError());
        return;
    }
    FILE* f = std::fopen(tmpl, "rb");
    std::fseek(f, 0, SEEK_END);
    const long fileBytes = std::ftell(f);
    std::fclose(f);
    TgaImage image;
    // Reading and freeing are timed together; the picture and its file are made before the loop.
    for (auto _ : state) {
        if (image.read(tmpl) != 0) {
            state.SkipWithError(imageLastError());
            break;
        }
        benchmark::DoNotOptimize(image.pixels);
        image.freePixels();
    }
    // Counts decoded pixel bytes, not file bytes, so the three cases' throughput compares
    // directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.size()));
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
    std::remove(tmpl);
}
BENCHMARK_CAPTURE(BM_TgaRead, plain_top_first, 0u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TgaRead, plain_bottom_first, uint32_t{TGA_WRITE_BOTTOM_UP})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TgaRead, run_length, uint32_t{TGA_WRITE_RUN_LENGTH})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
