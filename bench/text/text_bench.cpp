// Figures for the text module: building the default atlas (once per font at start-up)
// and laying out the HUD block (every frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "text/font_atlas.h"

namespace {

std::unique_ptr<Font> NewDefaultFont() {
    auto font = std::make_unique<Font>();
    // Zeroing comes first, as it would wipe the description and character set stored below.
    std::memset(font.get(), 0, sizeof(Font));
    font->desc = DefaultFontDesc();
    std::strcpy(font->characterSet, DefaultCharacterSet());
    return font;
}

void BM_BuildDefaultAtlas(benchmark::State& state) {
    auto font = NewDefaultFont();
    std::vector<uint8_t> image(256 * 128 * 2);
    char error[1024];
    for (auto _ : state) {
        // Each pass rebuilds into the same font and image, so only the first one starts from a
        // zeroed font.
        if (BuildFontAtlas(font.get(), image.data(), error, sizeof(error)) != 0) {
            state.SkipWithError(error);
            break;
        }
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["glyphs"] = font->glyphCount;
}
BENCHMARK(BM_BuildDefaultAtlas)->Unit(benchmark::kMillisecond);

// Adding up one corner's x makes the result depend on the laid-out quads; `user` must point to a
// float.
void CountQuad(const TextVertex q[4], void* user) { *static_cast<float*>(user) += q[2].x; }

void BM_LayoutHudBlock(benchmark::State& state) {
    auto font = NewDefaultFont();
    std::vector<uint8_t> image(256 * 128 * 2);
    char error[1024];
    // Built once outside the timed loop, so that only layout is measured.
    if (BuildFontAtlas(font.get(), image.data(), error, sizeof(error)) != 0) {
        state.SkipWithError(error);
        return;
    }
    const char hud[] = "Instances: 7000\r\nGeomorphing: on\r\nFPS: 61\r\nMTPS: 14.2";
    float sum = 0;
    for (auto _ : state) {
        // A new pen per pass starts every layout at the same place.
        TextPen pen{550, 670, 550};
        TextLayout(*font, hud, sizeof(hud) - 1, 1.5f, &pen, CountQuad, &sum);
        benchmark::DoNotOptimize(sum);
    }
    // Items are characters, line breaks included: 17 + 17 + 9 + 10 = 53 per pass.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sizeof(hud) - 1));
}
BENCHMARK(BM_LayoutHudBlock);

}  // namespace
