// Figures of the model preparation: time to prepare the default tank (build,
// simplify, both file sets in memory), and the quality counters of the
// result as benchmark counters (records without a collapse, index ratio,
// ACMR ratios, geometric error ratios against meshoptimizer's simplifier),
// the same figures over a few settings of the frame-closing rule, and the time and
// error report of a user's mesh of about 100 000 triangles, made here and read from a
// file as the tool reads one.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "tools/prep/report.h"

static void BM_PrepareDefaultTank(benchmark::State& state) {
    PrepOptions opt;
    for (auto _ : state) {
        PrepResult res;
        PrepError err;
        if (PrepBuild(opt, res, err)) state.SkipWithError(err.text);
        benchmark::DoNotOptimize(res.swpm.records);
    }
}
BENCHMARK(BM_PrepareDefaultTank)->Unit(benchmark::kMillisecond);

static void BM_PrepareAndWriteDefaultTank(benchmark::State& state) {
    char dir[128];
    std::snprintf(dir, sizeof(dir), "/tmp/lodprep_bench_%ld", long(getpid()));
    mkdir(dir, 0755);
    PrepOptions opt;
    opt.outDir = dir;
    PrepResult res;
    PrepError err;
    for (auto _ : state) {
        if (PrepBuild(opt, res, err) || PrepWriteAll(opt, res, err)) state.SkipWithError(err.text);
    }
    PrepReport rep;
    if (PrepMeasure(opt, res, rep, err)) {
        state.SkipWithError(err.text);
        return;
    }
    state.counters["emptyRecordPct"] = 100.0 * rep.emptyRecords / std::max(1, rep.records);
    state.counters["indexRatio"] = rep.indexRatio;
    state.counters["frames"] = rep.frames;
    double worstAcmr = 0;
    for (const auto& a : rep.acmr) worstAcmr = std::max(worstAcmr, a.meshopt > 0 ? a.ours / a.meshopt : 0.0);
    state.counters["acmrRatio_finest"] = rep.acmr[0].ours / rep.acmr[0].meshopt;
    state.counters["acmrRatio_middle"] = rep.acmr[1].ours / rep.acmr[1].meshopt;
    state.counters["acmrRatio_worst"] = worstAcmr;
    for (const auto& e : rep.error) {
        state.counters["hausdorffRatio_" + std::to_string(e.percent)] =
            e.ourHausdorff / std::max(1e-12, e.refHausdorff);
        state.counters["rmsRatio_" + std::to_string(e.percent)] = e.ourRms / std::max(1e-12, e.refRms);
    }
    static const char* names[6] = {"t72_vb.txt",  "t72_s.txt",     "t72_e.txt",
                                   "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"};
    for (const char* n : names) std::remove((std::string(dir) + "/" + n).c_str());
    rmdir(dir);
}
BENCHMARK(BM_PrepareAndWriteDefaultTank)->Unit(benchmark::kMillisecond)->Iterations(3);

// The frame-closing trade-off: a few settings of the closing rule (tolerance,
// slack, growth, minimum shares, lead; see PrepSimplifyOptions), each with the
// preparation time, frames, index ratio and the error at the four counts
// relative to the reference simplifier (Hausdorff and RMS ratios).
static const float CLOSE_SETTINGS[][6] = {
    {-1.0f, 0.0f, 0.5f, 0.12f, 0.1f, -1.0f},     // take every collapse that fits
    {0.25f, 0.004f, 0.5f, 0.12f, 0.1f, -1.0f},   // the earlier table, without the lead limit
    {0.25f, 0.004f, 0.5f, 0.12f, 0.1f, 0.035f},  // the earlier lead limit (twice the frames)
    {0.25f, 0.004f, 0.5f, 0.12f, 0.1f, 0.15f},   // a looser lead on the earlier closing
    {0.1f, 0.0f, 1.0f, 0.15f, 0.2f, -1.0f},      // the previous closing, without the lead limit
    {0.1f, 0.0f, 1.0f, 0.15f, 0.2f, 0.3f},       // the previous default (21 frames)
    {0.1f, 0.0f, 1.0f, 0.2f, 0.2f, 0.25f},       // a tighter lead, larger minimum frames
    {0.4f, 0.002f, 0.5f, 0.1f, 0.25f, 0.3f},     // 20 frames, the previous default's error
    {0.4f, 0.001f, 0.1f, 0.1f, 0.25f, 0.35f},    // 19 frames, the default's error at half; far tanks look worse
    {0.3f, 0.002f, 0.25f, 0.09f, 0.28f, -1.0f},  // the default without the lead limit
    {0.3f, 0.002f, 0.25f, 0.09f, 0.28f, 0.35f},  // the default (20 frames)
};
static void BM_FrameClosingSettings(benchmark::State& state) {
    const float* c = CLOSE_SETTINGS[state.range(0)];
    char dir[128];
    std::snprintf(dir, sizeof(dir), "/tmp/lodprep_bench_close_%ld", long(getpid()));
    mkdir(dir, 0755);
    PrepOptions opt;
    opt.outDir = dir;
    opt.simplify.frameTolerance = c[0];
    opt.simplify.frameSlack = c[1];
    opt.simplify.toleranceGrowth = c[2];
    opt.simplify.frameMinShare = c[3];
    opt.simplify.frameMinShareCoarse = c[4];
    opt.simplify.frameLead = c[5];
    PrepResult res;
    PrepError err;
    for (auto _ : state) {
        if (PrepBuild(opt, res, err)) state.SkipWithError(err.text);
    }
    PrepReport rep;
    if (PrepWriteAll(opt, res, err) || PrepMeasure(opt, res, rep, err)) {
        state.SkipWithError(err.text);
        return;
    }
    char label[96];
    std::snprintf(label, sizeof(label), "close=%g,%g,%g,%g,%g lead=%g", c[0], c[1], c[2], c[3], c[4], c[5]);
    state.SetLabel(label);
    state.counters["frames"] = rep.frames;
    state.counters["indexRatio"] = rep.indexRatio;
    state.counters["emptyRecordPct"] = 100.0 * rep.emptyRecords / std::max(1, rep.records);
    state.counters["acmrRatio_finest"] = rep.acmr[0].ours / rep.acmr[0].meshopt;
    for (const auto& e : rep.error) {
        state.counters["H" + std::to_string(e.percent)] = e.ourHausdorff / std::max(1e-12, e.refHausdorff);
        state.counters["RMS" + std::to_string(e.percent)] = e.ourRms / std::max(1e-12, e.refRms);
    }
    static const char* names[6] = {"t72_vb.txt",  "t72_s.txt",     "t72_e.txt",
                                   "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"};
    for (const char* n : names) std::remove((std::string(dir) + "/" + n).c_str());
    rmdir(dir);
}
BENCHMARK(BM_FrameClosingSettings)
    ->DenseRange(0, static_cast<int>(std::size(CLOSE_SETTINGS)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A rippled, lumpy ball of 100 170 triangles and 50 087 vertices, as a scan might be,
// written as a binary PLY file.
static std::string WriteScanLikeMesh(const char* dir) {
    const int rings = 160, segments = 315;
    std::vector<float> v;
    auto add = [&](double th, double ph) {
        const double r = 1.0 + 0.1 * std::sin(3 * th) * std::cos(4 * ph) + 0.02 * std::sin(37 * th + 11 * ph) +
                         0.01 * std::cos(53 * ph - 29 * th);
        v.insert(v.end(), {float(r * std::sin(th) * std::cos(ph)), float(r * std::sin(th) * std::sin(ph)),
                           float(r * std::cos(th))});
    };
    add(0, 0);
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < segments; ++j) add(M_PI * i / rings, 2 * M_PI * j / segments);
    add(M_PI, 0);
    std::vector<uint32_t> f;
    const uint32_t seg = segments, last = uint32_t(v.size() / 3 - 1), base = 1 + (rings - 2) * seg;
    for (uint32_t j = 0; j < seg; ++j) f.insert(f.end(), {0, 1 + j, 1 + (j + 1) % seg});
    for (uint32_t i = 0; i + 2 < uint32_t(rings); ++i)
        for (uint32_t j = 0; j < seg; ++j) {
            const uint32_t a = 1 + i * seg + j, b = 1 + i * seg + (j + 1) % seg;
            f.insert(f.end(), {a, a + seg, b + seg, a, b + seg, b});
        }
    for (uint32_t j = 0; j < seg; ++j) f.insert(f.end(), {last, base + (j + 1) % seg, base + j});
    const std::string path = std::string(dir) + "/scan.ply";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return path;
    std::fprintf(out,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %zu\nproperty float x\nproperty float y\n"
                 "property float z\nelement face %zu\nproperty list uchar int vertex_indices\nend_header\n",
                 v.size() / 3, f.size() / 3);
    std::fwrite(v.data(), 4, v.size(), out);
    for (size_t t = 0; t < f.size(); t += 3) {
        const unsigned char three = 3;
        std::fwrite(&three, 1, 1, out);
        std::fwrite(&f[t], 4, 3, out);
    }
    std::fclose(out);
    return path;
}

// Reading, repairing, simplifying and writing the 100 k-triangle mesh, then its
// report: error at 50, 25, 10 and 5 % of the triangles against meshoptimizer's
// simplifier (Hausdorff H and RMS in metres of the ball of radius 1, and as ratios),
// cache figures, frames and the time of the report itself.
static void BM_PrepareUserMesh100k(benchmark::State& state) {
    char dir[128];
    std::snprintf(dir, sizeof(dir), "/tmp/lodprep_bench_mesh_%ld", long(getpid()));
    mkdir(dir, 0755);
    PrepOptions opt;
    opt.input = WriteScanLikeMesh(dir);
    opt.outDir = dir;
    PrepResult res;
    PrepError err;
    for (auto _ : state) {
        if (PrepBuild(opt, res, err) || PrepWriteAll(opt, res, err)) {
            state.SkipWithError(err.text);
            break;
        }
    }
    PrepReport rep;
    const auto t0 = std::chrono::steady_clock::now();
    if (!err.empty() || PrepMeasure(opt, res, rep, err)) {
        state.SkipWithError(err.text);
    } else {
        state.counters["reportSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["triangles"] = rep.finestTriangles;
        state.counters["vertices"] = rep.vertices;
        state.counters["frames"] = rep.frames;
        state.counters["indexRatio"] = rep.indexRatio;
        state.counters["acmrRatio_finest"] = rep.acmr[0].ours / rep.acmr[0].meshopt;
        for (const auto& e : rep.error) {
            const std::string pct = std::to_string(e.percent);
            state.counters["H" + pct] = e.ourHausdorff;
            state.counters["refH" + pct] = e.refHausdorff;
            state.counters["RMS" + pct] = e.ourRms;
            state.counters["refRMS" + pct] = e.refRms;
            state.counters["Hratio" + pct] = e.ourHausdorff / std::max(1e-12, e.refHausdorff);
        }
    }
    static const char* names[6] = {"t72_vb.txt",  "t72_s.txt",     "t72_e.txt",
                                   "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"};
    for (const char* n : names) std::remove((std::string(dir) + "/" + n).c_str());
    std::remove(opt.input.c_str());
    rmdir(dir);
}
BENCHMARK(BM_PrepareUserMesh100k)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
