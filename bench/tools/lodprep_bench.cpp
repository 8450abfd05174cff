// Figures of the model preparation: time to prepare the default tank (build,
// simplify, both file sets in memory), and the quality counters of the
// result as benchmark counters (records without a collapse, index ratio,
// ACMR ratios, geometric error ratios against meshoptimizer's simplifier),
// and the same figures over a few settings of the frame-closing rule.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "tools/report.h"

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
    state.counters["hausdorffRatio_" + std::to_string(e.percent)] = e.ourHausdorff / std::max(1e-12, e.refHausdorff);
    state.counters["rmsRatio_" + std::to_string(e.percent)] = e.ourRms / std::max(1e-12, e.refRms);
  }
  static const char* names[6] = {"t72_vb.txt", "t72_s.txt", "t72_e.txt", "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"};
  for (const char* n : names) std::remove((std::string(dir) + "/" + n).c_str());
  rmdir(dir);
}
BENCHMARK(BM_PrepareAndWriteDefaultTank)->Unit(benchmark::kMillisecond)->Iterations(3);

// The frame-closing trade-off: a few settings of the closing rule (tolerance,
// slack, growth, minimum shares; see PrepSimplifyOptions), each with the
// preparation time, frames, index ratio and the error at the four counts
// relative to the reference simplifier (Hausdorff and RMS ratios).
static const float kCloseSettings[][5] = {
    {-1.0f, 0.0f, 0.5f, 0.12f, 0.1f},     // take every collapse that fits
    {0.25f, 0.008f, 0.5f, 0.12f, 0.1f},   // loose
    {0.25f, 0.004f, 0.5f, 0.12f, 0.1f},   // the default
    {0.25f, 0.004f, 0.5f, 0.15f, 0.15f},  // larger minimum frames
    {0.25f, 0.002f, 0.5f, 0.12f, 0.1f},   // tight
};
static void BM_FrameClosingSettings(benchmark::State& state) {
  const float* c = kCloseSettings[state.range(0)];
  char dir[128];
  std::snprintf(dir, sizeof(dir), "/tmp/lodprep_bench_close_%ld", long(getpid()));
  mkdir(dir, 0755);
  PrepOptions opt;
  opt.outDir = dir;
  opt.frameTolerance = c[0];
  opt.frameSlack = c[1];
  opt.toleranceGrowth = c[2];
  opt.frameMinShare = c[3];
  opt.frameMinShareCoarse = c[4];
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
  std::snprintf(label, sizeof(label), "close=%g,%g,%g,%g,%g", c[0], c[1], c[2], c[3], c[4]);
  state.SetLabel(label);
  state.counters["frames"] = rep.frames;
  state.counters["indexRatio"] = rep.indexRatio;
  state.counters["emptyRecordPct"] = 100.0 * rep.emptyRecords / std::max(1, rep.records);
  state.counters["acmrRatio_finest"] = rep.acmr[0].ours / rep.acmr[0].meshopt;
  for (const auto& e : rep.error) {
    state.counters["H" + std::to_string(e.percent)] = e.ourHausdorff / std::max(1e-12, e.refHausdorff);
    state.counters["RMS" + std::to_string(e.percent)] = e.ourRms / std::max(1e-12, e.refRms);
  }
  static const char* names[6] = {"t72_vb.txt", "t72_s.txt", "t72_e.txt", "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"};
  for (const char* n : names) std::remove((std::string(dir) + "/" + n).c_str());
  rmdir(dir);
}
BENCHMARK(BM_FrameClosingSettings)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
