// lodtune's pure part: the command line, the sampled frames of a flight, the
// figures of a replay and the curve search on a made-up cost and error.
#include "core/curve.h"
#include "tools/lodtune/tune_figures.h"
#include "tools/lodtune/tune_flight.h"
#include "tools/lodtune/tune_options.h"
#include "tools/lodtune/tune_search.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(TuneOptions, GoodAndBadCommandLines) {
    const struct {
        const char* name;
        std::vector<const char*> args;
        int result;
    } cases[] = {
        {"tune", {"--program", "swpm"}, 0},
        {"measure", {"--program", "dlod", "--measure", "--out", "x", "--curve", "1,0.5,2,15,-1"}, 0},
        {"verify", {"--program", "dlod", "--verify", "0.5,0.2,1,15,0"}, 0},
        {"all numbers",
         {"--program", "swpm", "--budget", "0.5", "--time-limit", "60", "--stride", "7", "--repeat", "2"},
         0},
        {"budget start", {"--program", "swpm", "--budget", "start"}, 0},
        {"speed start", {"--program", "swpm", "--speed", "start"}, 0},
        {"help", {"--program", "swpm", "--help"}, 2},
        {"help alone", {"-h"}, 2},
        {"help beside a bad argument", {"--fast", "--help"}, 2},
        {"no program", {"--budget", "1"}, 1},
        {"other program", {"--program", "full"}, 1},
        {"measure without out", {"--program", "swpm", "--measure"}, 1},
        {"measure and verify", {"--program", "swpm", "--measure", "--out", "x", "--verify", "1,0,1,15,0"}, 1},
        {"budget and speed", {"--program", "swpm", "--budget", "1", "--speed", "start"}, 1},
        {"speed number", {"--program", "swpm", "--speed", "2"}, 1},
        {"budget text", {"--program", "swpm", "--budget", "one"}, 1},
        {"budget negative", {"--program", "swpm", "--budget", "-1"}, 1},
        {"budget over 100", {"--program", "swpm", "--budget", "101"}, 1},
        {"budget nan", {"--program", "swpm", "--budget", "nan"}, 1},
        {"stride 0", {"--program", "swpm", "--stride", "0"}, 1},
        {"stride not whole", {"--program", "swpm", "--stride", "2.5"}, 1},
        {"value missing", {"--program", "swpm", "--stride"}, 1},
        {"curve too few", {"--program", "swpm", "--curve", "1,2,3,4"}, 1},
        {"curve too many", {"--program", "swpm", "--curve", "1,2,3,4,5,6"}, 1},
        {"curve nan", {"--program", "swpm", "--curve", "1,nan,3,4,5"}, 1},
        {"curve empty field", {"--program", "swpm", "--curve", "1,,3,4,5"}, 1},
        {"verify without curve", {"--program", "swpm", "--verify"}, 1},
        {"unknown", {"--program", "swpm", "--fast"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TuneOptions o;
        TuneError error;
        const int result = TuneParseOptions(static_cast<int>(c.args.size()), c.args.data(), o, error);
        EXPECT_EQ(result, c.result) << (error.get() ? error.get() : "");
        if (c.result == 1) {
            EXPECT_NE(error.get(), nullptr);
        }
    }
    TuneOptions o;
    TuneError error;
    const char* measure[] = {"--program", "dlod", "--measure", "--out", "x", "--curve", "1,0.5,2,15,-1"};
    ASSERT_EQ(TuneParseOptions(7, measure, o, error), 0);
    EXPECT_EQ(o.stride, 20);
    EXPECT_EQ(o.repeat, 1);
    EXPECT_FLOAT_EQ(o.curve.beta, 0.5f);
    EXPECT_FLOAT_EQ(o.curve.omega, -1.0f);
    const char* tune[] = {"--program", "swpm"};
    ASSERT_EQ(TuneParseOptions(2, tune, o, error), 0);
    EXPECT_EQ(o.stride, 20);  // 60 sampled frames of the default flight
    EXPECT_EQ(o.repeat, 2);
    EXPECT_LT(o.budget, 0.0);  // the start curve's own error
    EXPECT_FALSE(o.speed);
    EXPECT_DOUBLE_EQ(o.timeLimitS, 600.0);
    const char* verify[] = {"--program", "swpm", "--verify", "0.5,0.2,1,15,0"};
    ASSERT_EQ(TuneParseOptions(4, verify, o, error), 0);
    EXPECT_TRUE(o.verify);
    EXPECT_EQ(o.stride, 10);  // 119 sampled frames of the default flight
    EXPECT_EQ(o.repeat, 3);
    EXPECT_FLOAT_EQ(o.curve.alpha, 0.5f);
}

// The 60 cameras are 50 ms apart, so 1000 ms is index 20. Samples are multiples of the stride
// counted from index 0, not from the first time: stride 25 gives 25 and 50, where counting from 20
// would give 20 and 45. Stride 0, or a first time after the last camera at 2950 ms, gives an empty
// list.
TEST(TuneFlight, SamplesEveryStrideFromTheFirstTime) {
    std::vector<DemoCamera> cameras;
    for (uint32_t t = 0; t < 3000; t += 50) cameras.push_back({t, {}});
    EXPECT_EQ(TuneSampleFrames(cameras, 10, 1000), (std::vector<size_t>{20, 30, 40, 50}));
    EXPECT_EQ(TuneSampleFrames(cameras, 25, 1000), (std::vector<size_t>{25, 50}));
    EXPECT_TRUE(TuneSampleFrames(cameras, 0, 0).empty());
    EXPECT_TRUE(TuneSampleFrames(cameras, 10, 5000).empty());
}

TEST(TuneFigures, PercentilesWorstFrameAndInfinitePsnr) {
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    EXPECT_EQ(TunePercentile(hundred, 99), 99);
    EXPECT_EQ(TunePercentile(hundred, 5), 5);
    EXPECT_EQ(TunePercentile(hundred, 0), 1);
    EXPECT_EQ(TunePercentile({7}, 99), 7);
    EXPECT_EQ(TuneMedian({3, 1, 2, 10}), 2.5);

    const double inf = std::numeric_limits<double>::infinity();
    // Frames 1 and 2 tie on the share; the lower PSNR (frame 2) is the worst.
    const std::vector<TuneFrame> frames{{1000, inf, 0.0, 10}, {1500, 30, 0.04, 30}, {2000, 25, 0.04, 20}};
    TuneFigures g{};
    ASSERT_TRUE(TuneComputeFigures(frames, &g));
    EXPECT_EQ(g.worst, 2u);
    EXPECT_EQ(g.worstMs, 2000u);
    // One identical frame does not make the PSNR infinite: it adds an MSE of 0 to the mean.
    // MSE / 255² is 10^-3 and 10^-2.5 for the other two.
    EXPECT_NEAR(g.psnrMean, -10.0 * std::log10((0.0 + 1e-3 + std::pow(10.0, -2.5)) / 3.0), 1e-9);
    EXPECT_EQ(g.psnrP5, 25);
    EXPECT_NEAR(g.shareMean, 0.08 / 3.0, 1e-12);
    EXPECT_EQ(g.shareMax, 0.04);
    EXPECT_EQ(g.costMs, 60);
    EXPECT_EQ(g.medianMs, 20);
    EXPECT_DOUBLE_EQ(g.fps, 50);
    EXPECT_FALSE(TuneComputeFigures({}, &g));
    // Only when every frame is identical is the PSNR infinite.
    ASSERT_TRUE(TuneComputeFigures({{1000, inf, 0.0, 10}, {2000, inf, 0.0, 10}}, &g));
    EXPECT_TRUE(std::isinf(g.psnrMean) && g.psnrMean > 0);
    EXPECT_EQ(g.shareMean, 0.0);
}

// A made-up level of detail: tanks of a few projected sizes, many small ones; a tank's
// triangles grow with λ, and its error with its size and how far λ is below 1, so that a
// curve that gives the large tanks more detail than the start curve and the small ones less
// is cheaper at the same error.
struct Size {
    float proj;
    double tanks;
};
const Size SIZES[] = {{1, 3000}, {2, 2000}, {4, 1000}, {8, 500}, {16, 200}, {32, 50}};

TuneEvaluator MadeUp(int* calls) {
    return [calls](const TuneCurve& c, TuneEvaluation* e) {
        ++*calls;
        double error = 0.0, triangles = 0.0;
        for (const Size& s : SIZES) {
            const double lod = CurveLod(s.proj, CurveParameters{c.alpha, c.beta, c.gamma, c.eta, c.omega});
            error += s.tanks * s.proj * s.proj * (1.0 - lod) * (1.0 - lod) * 1e-4;
            triangles += s.tanks * (100.0 + 900.0 * lod);
        }
        e->error = error;
        e->p95 = e->max = 2.0 * error;
        e->triangles = triangles;
        e->ms = triangles * 1e-3;
        e->psnr = 40;
        return 0;
    };
}

std::vector<TuneEvaluation> Search(const TuneSearchOptions& options, size_t* best, int* calls,
                                   std::vector<std::string>* stages = nullptr) {
    std::vector<TuneEvaluation> all;
    const TuneSearchClock clock{[] { return 0.0; }, [] { return 0.0; }};
    EXPECT_EQ(TuneSearch(
                  options, MadeUp(calls), clock,
                  [&](const TuneEvaluation& e) {
                      if (stages) stages->push_back(e.stage);
                  },
                  all, best),
              0);
    return all;
}

TEST(TuneSearch, FindsTheCheapestCurveAtTheStartCurvesErrorAndTheBestAtItsCost) {
    const struct {
        const char* name;
        TuneSearchOptions options;
    } cases[] = {
        {"budget start", {TuneGoal::kBudget, -1.0, 1e9}},
        {"budget 10", {TuneGoal::kBudget, 10.0, 1e9}},
        {"speed start", {TuneGoal::kSpeed, -1.0, 1e9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        size_t best = 99;
        std::vector<std::string> stages;
        const std::vector<TuneEvaluation> all = Search(c.options, &best, &calls, &stages);
        ASSERT_LT(best, all.size());
        EXPECT_EQ(static_cast<int>(all.size()), calls);
        EXPECT_EQ(stages.size(), all.size());
        EXPECT_EQ(stages[0], "start");
        const TuneEvaluation& start = all[0];
        const TuneEvaluation& chosen = all[best];
        EXPECT_TRUE(TuneMeets(c.options, all, best));
        // The chosen curve beats the start curve clearly on the goal's figure: the model has room.
        if (c.options.goal == TuneGoal::kSpeed) {
            EXPECT_LE(chosen.triangles, start.triangles);
            EXPECT_LT(chosen.error, 0.8 * start.error);
        } else {
            EXPECT_LE(chosen.error, TuneErrorLimit(c.options, all));
            if (c.options.budget < 0) {
                EXPECT_LT(chosen.triangles, 0.9 * start.triangles);
            }
        }
        // The best of what was evaluated, and no curve evaluated twice (γ and ω do not count at α = 0).
        for (size_t i = 0; i < all.size(); ++i) {
            if (TuneMeets(c.options, all, i)) {
                EXPECT_GE(c.options.goal == TuneGoal::kSpeed ? all[i].error : all[i].triangles,
                          c.options.goal == TuneGoal::kSpeed ? chosen.error : chosen.triangles);
            }
            for (size_t j = i + 1; j < all.size(); ++j) EXPECT_FALSE(TuneSameCurve(all[i].curve, all[j].curve));
        }
        // Shapes other than the start curve's were reached: a constant, a concave and a convex one, a low
        // slope.
        bool constant = false, concave = false, convex = false, lowSlope = false;
        for (const TuneEvaluation& e : all) {
            constant |= e.curve.alpha == 0.0f;
            concave |= e.curve.alpha > 0.0f && e.curve.gamma < 1.0f;
            convex |= e.curve.alpha > 0.0f && e.curve.gamma > 1.0f;
            lowSlope |= e.curve.alpha > 0.0f && e.curve.alpha <= 0.25f;
        }
        EXPECT_TRUE(constant && concave && convex && lowSlope);
        EXPECT_LT(calls, 120);
    }
}

// Where only the smallest tanks show their error, a flat curve with a raised floor is the
// cheapest at a budget: the search must reach a low α with a high β.
TEST(TuneSearch, ReachesALowSlopeWithAHighFloor) {
    int calls = 0;
    const TuneEvaluator smallOnly = [&](const TuneCurve& c, TuneEvaluation* e) {
        ++calls;
        double error = 0.0, triangles = 0.0;
        for (const Size& s : SIZES) {
            const double lod = CurveLod(s.proj, CurveParameters{c.alpha, c.beta, c.gamma, c.eta, c.omega});
            if (s.proj <= 2) error += s.tanks * (1.0 - lod) * (1.0 - lod) * 1e-3;
            triangles += s.tanks * (100.0 + 900.0 * lod);
        }
        *e = TuneEvaluation{};
        e->error = e->p95 = e->max = error;
        e->triangles = triangles;
        return 0;
    };
    std::vector<TuneEvaluation> all;
    size_t best = 99;
    const TuneSearchClock free{[] { return 0.0; }, [] { return 0.0; }};
    ASSERT_EQ(TuneSearch(
                  {TuneGoal::kBudget, 1.0, 1e9}, smallOnly, free, [](const TuneEvaluation&) {}, all, &best),
              0);
    ASSERT_LT(best, all.size());
    EXPECT_LE(all[best].error, 1.0);
    EXPECT_LE(all[best].curve.alpha, 0.5f);
    EXPECT_GE(all[best].curve.beta, 0.4f);
    // The start shape needs β = 0.48 here, 4.62 million triangles; a constant 0.55 draws 4.02 million.
    EXPECT_LT(all[best].triangles, 4.4e6);
}

TEST(TuneSearch, StopsAtTheTimeLimitWithWhatItNeedsAfterAndFailsWithTheEvaluator) {
    int calls = 0;
    double clock = 0.0;
    const TuneEvaluator slow = [&](const TuneCurve& c, TuneEvaluation* e) {
        clock += 10.0;  // every evaluation takes 10 s
        return MadeUp(&calls)(c, e);
    };
    std::vector<TuneEvaluation> all;
    size_t best = 99;
    // 100 s in all, 30 s kept for the caller: after the start curve, evaluations start while the
    // clock plus 30 s plus the longest (10 s) stays within 100 s, i.e. up to 60 s.
    const TuneSearchClock limited{[&] { return clock; }, [] { return 30.0; }};
    ASSERT_EQ(TuneSearch(
                  {TuneGoal::kBudget, -1.0, 100.0}, slow, limited, [](const TuneEvaluation&) {}, all, &best),
              0);
    EXPECT_EQ(all.size(), 7u);
    EXPECT_LE(clock, 70.0);
    EXPECT_TRUE(TuneMeets({TuneGoal::kBudget, -1.0, 100.0}, all, best));

    std::vector<TuneEvaluation> some;
    const TuneEvaluator failing = [&](const TuneCurve& c, TuneEvaluation* e) {
        return some.size() >= 3 ? 1 : MadeUp(&calls)(c, e);
    };
    const TuneSearchClock free{[] { return 0.0; }, [] { return 0.0; }};
    EXPECT_EQ(TuneSearch(
                  {TuneGoal::kBudget, -1.0, 1e9}, failing, free, [](const TuneEvaluation&) {}, some, &best),
              1);
    EXPECT_EQ(some.size(), 3u);
}

TEST(TuneSearch, ANumericBudgetBelowEveryCurveEndsWithTheLeastError) {
    int calls = 0;
    size_t best = 99;
    const TuneSearchOptions tight{TuneGoal::kBudget, 1e-9, 1e9};
    const std::vector<TuneEvaluation> all = Search(tight, &best, &calls);
    ASSERT_LT(best, all.size());
    for (const TuneEvaluation& e : all) EXPECT_GE(e.error, all[best].error);
    EXPECT_FALSE(TuneMeets(tight, all, best));
}

TEST(TuneSearch, FrontKeepsOnlyCurvesNothingBeats) {
    auto at = [](double triangles, double error) {
        TuneEvaluation e{};
        e.triangles = triangles;
        e.error = error;
        return e;
    };
    const std::vector<TuneEvaluation> all{at(300, 0.5), at(100, 3.0), at(200, 3.0),
                                          at(200, 1.0), at(400, 0.5), at(150, 2.0)};
    EXPECT_EQ(TuneFront(all), (std::vector<size_t>{1, 5, 3, 0}));
}

}  // namespace
