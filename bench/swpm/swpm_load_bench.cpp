// Load time of the sliding-window mesh, without buffer objects (usage 0) and
// with the three buffers (static draw, needs $DISPLAY). Uses the default model
// files from the build's model directory when they exist, otherwise a
// generated model of about 6000 triangles written to a scratch directory; the
// label says which.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "gpu/extensions.h"
#include "lod/swpm/swpm_mesh.h"
#include "tests/support/gl_test_context.h"

namespace {

// A grid of vertices; every step is a fan of six triangles round an interior
// vertex in the S file and a fan of four in the E file; 50 steps per frame.
std::string GenerateModel() {
    char tmpl[] = "/tmp/swpm_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return "";
    const std::string prefix = std::string(tmpl) + "/gen_";
    const int w = 64, h = 64, steps = 1000, perFrame = 50;
    FILE* vb = fopen((prefix + "vb.txt").c_str(), "w");
    FILE* s = fopen((prefix + "s.txt").c_str(), "w");
    FILE* e = fopen((prefix + "e.txt").c_str(), "w");
    if (!vb || !s || !e) return "";
    fprintf(vb, "%d\n", w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) fprintf(vb, "%e %e %e %e %e %e\n", x * 0.1, y * 0.1, 0.0, 0.0, 0.0, 1.0);
    for (int j = 0; j < steps; ++j) {
        if (j % perFrame == 0) {
            fprintf(s, "%d %d\n", perFrame, perFrame * 18 / 10 + 1);
            fprintf(e, "%d %d\n", perFrame, perFrame * 12 / 10 + 1);
        }
        const int cx = 1 + (j * 7) % (w - 2), cy = 1 + (j * 13) % (h - 2);
        const int c = cy * w + cx;
        const int ring[6] = {c + 1, c + w, c + w - 1, c - 1, c - w, c - w + 1};
        fprintf(s, "STEP 6 %d %d\n", c, ring[0]);
        for (int k = 0; k < 6; ++k) fprintf(s, "%d %d %d\n", c, ring[k], ring[(k + 1) % 6]);
        fprintf(e, "STEP 4\n");
        for (int k = 1; k < 5; ++k) fprintf(e, "%d %d %d\n", ring[0], ring[k], ring[k + 1]);
    }
    fclose(vb);
    fclose(s);
    fclose(e);
    return prefix;
}

const std::string& ModelPrefix(bool* generated) {
    static bool isGenerated = false;
    static const std::string prefix = [] {
        const std::string def = std::string(LOD_MODEL_DIR) + "/t72_";
        if (access((def + "vb.txt").c_str(), R_OK) == 0 && access((def + "s.txt").c_str(), R_OK) == 0 &&
            access((def + "e.txt").c_str(), R_OK) == 0)
            return def;
        isGenerated = true;
        return GenerateModel();
    }();
    *generated = isGenerated;
    return prefix;
}

void Label(benchmark::State& state, bool generated, const SwpmMesh& mesh) {
    state.SetLabel(std::string(generated ? "generated model" : "default model") + ", " +
                   std::to_string(mesh.vertexCount) + " vertices, " + std::to_string(mesh.indexCount / 3) +
                   " triangles, " + std::to_string(mesh.records.count) + " records");
}

void BM_LoadArraysOnly(benchmark::State& state) {
    bool generated = false;
    const std::string& prefix = ModelPrefix(&generated);
    SwpmMesh mesh;
    for (auto _ : state) {
        if (mesh.load(prefix.c_str(), 0) != 0) {
            state.SkipWithError(mesh.errorText.text);
            break;
        }
        state.PauseTiming();
        Label(state, generated, mesh);
        mesh.destroy();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadArraysOnly)->Unit(benchmark::kMillisecond);

void BM_LoadWithBuffers(benchmark::State& state) {
    bool generated = false;
    const std::string& prefix = ModelPrefix(&generated);
    lodtest::GlTestContext ctx;
    if (!ctx.Open(64, 64) || LoadVertexBufferEntryPoints() != 0) {
        state.SkipWithError("no GL context (set DISPLAY)");
        return;
    }
    SwpmMesh mesh;
    for (auto _ : state) {
        if (mesh.load(prefix.c_str(), GL_STATIC_DRAW_ARB) != 0) {
            state.SkipWithError(mesh.errorText.text);
            break;
        }
        glFinish();
        state.PauseTiming();
        Label(state, generated, mesh);
        mesh.destroy();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadWithBuffers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
