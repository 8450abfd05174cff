// lodtune's pure part: the command line, the sampled frames of a flight, the
// figures of a replay and the curve search on a made-up cost and error.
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

// Each row is parsed on its own with fresh options and error, and only the return code is
// compared. The checks after the table parse two good lines again and look at the values, above
// all the defaults that depend on the mode.
TEST(TuneOptions, GoodAndBadCommandLines) {
    const struct {
        const char* name;
        std::vector<const char*> args;
        // Whether TuneParseOptions must return 0 for these arguments.
        bool ok;
    } cases[] = {
        {"tune", {"--program", "swpm"}, true},
        {"measure", {"--program", "dlod", "--measure", "--out", "x", "--curve", "1,0.5,2,15,-1"}, true},
        {"all numbers",
         {"--program", "swpm", "--budget", "0.5", "--time-limit", "60", "--stride", "7", "--repeat", "2"},
         true},
        {"no program", {"--budget", "1"}, false},
        {"other program", {"--program", "full"}, false},
        {"measure without out", {"--program", "swpm", "--measure"}, false},
        {"budget text", {"--program", "swpm", "--budget", "one"}, false},
        {"budget over 100", {"--program", "swpm", "--budget", "101"}, false},
        {"budget nan", {"--program", "swpm", "--budget", "nan"}, false},
        {"stride 0", {"--program", "swpm", "--stride", "0"}, false},
        {"stride not whole", {"--program", "swpm", "--stride", "2.5"}, false},
        {"value missing", {"--program", "swpm", "--stride"}, false},
        {"curve too few", {"--program", "swpm", "--curve", "1,2,3,4"}, false},
        {"curve too many", {"--program", "swpm", "--curve", "1,2,3,4,5,6"}, false},
        {"curve nan", {"--program", "swpm", "--curve", "1,nan,3,4,5"}, false},
        {"curve empty field", {"--program", "swpm", "--curve", "1,,3,4,5"}, false},
        {"unknown", {"--program", "swpm", "--fast"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TuneOptions o;
        TuneError error;
        // The list starts at the first option: no program name is passed in front, and the count
        // leaves none out.
        const int result = TuneParseOptions(static_cast<int>(c.args.size()), c.args.data(), o, error);
        EXPECT_EQ(result == 0, c.ok) << (error.get() ? error.get() : "");
        // A refused command line must also leave a message, not just a nonzero code.
        if (!c.ok) {
            EXPECT_NE(error.get(), nullptr);
        }
    }
    TuneOptions o;
    TuneError error;
    const char* measure[] = {"--program", "dlod", "--measure", "--out", "x", "--curve", "1,0.5,2,15,-1"};
    ASSERT_EQ(TuneParseOptions(7, measure, o, error), 0);
    // No --stride or --repeat was given, so these are the defaults of --measure: 20 and 1.
    EXPECT_EQ(o.stride, 20);
    EXPECT_EQ(o.repeat, 1);
    EXPECT_FLOAT_EQ(o.curve.beta, 0.5f);
    EXPECT_FLOAT_EQ(o.curve.omega, -1.0f);
    const char* tune[] = {"--program", "swpm"};
    // Parsing goes into the same o, so the tuning defaults 40 and 3 must replace the 20 and 1 left
    // there by the measure run.
    ASSERT_EQ(TuneParseOptions(2, tune, o, error), 0);
    EXPECT_EQ(o.stride, 40);
    EXPECT_EQ(o.repeat, 3);
    EXPECT_DOUBLE_EQ(o.budget, 1.0);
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
    // Filled in falling order, so the percentile has to sort its values itself.
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    EXPECT_EQ(TunePercentile(hundred, 99), 99);
    EXPECT_EQ(TunePercentile(hundred, 5), 5);
    // Percentile 0 is the smallest value: the rank does not fall below the first.
    EXPECT_EQ(TunePercentile(hundred, 0), 1);
    EXPECT_EQ(TunePercentile({7}, 99), 7);
    // An even count takes the mean of the two middle values: 1, 2, 3, 10 gives (2 + 3) / 2.
    EXPECT_EQ(TuneMedian({3, 1, 2, 10}), 2.5);

    const double inf = std::numeric_limits<double>::infinity();
    // Frames 1 and 2 tie on the share; the lower PSNR (frame 2) is the worst.
    const std::vector<TuneFrame> frames{{1000, inf, 0.0, 10}, {1500, 30, 0.04, 30}, {2000, 25, 0.04, 20}};
    TuneFigures g{};
    ASSERT_TRUE(TuneComputeFigures(frames, &g));
    EXPECT_EQ(g.worst, 2u);
    EXPECT_EQ(g.worstMs, 2000u);
    // One frame without error has infinite PSNR and makes the mean infinite, while the 5th
    // percentile of 25, 30 and infinity is still the lowest value, 25.
    EXPECT_TRUE(std::isinf(g.psnrMean));
    EXPECT_EQ(g.psnrP5, 25);
    EXPECT_EQ(g.shareMax, 0.04);
    EXPECT_EQ(g.costMs, 60);
    EXPECT_EQ(g.medianMs, 20);
    // Three frames in 10 + 30 + 20 = 60 ms are 50 frames per second.
    EXPECT_DOUBLE_EQ(g.fps, 50);
    EXPECT_FALSE(TuneComputeFigures({}, &g));
}

// A made-up level of detail: detail d = how much of the field is drawn fine; the error falls
// and the cost rises with it, and γ and ω matter a little.
double Detail(const TuneCurve& c) {
    // At η = 15 the power is 1 whatever γ is, so α = 1, β = 0, ω = 0 gives 0.5. The clamp keeps
    // the detail within 0 and 1.
    return std::min(1.0, std::max(0.0, 0.5 * c.alpha / std::pow(c.eta / 15.0, c.gamma) + c.beta - 0.01 * c.omega));
}

// Error runs from 8 at no detail to 0 at full detail, cost from 100 to 1000 ms. The returned
// function holds the pointer, so the counter must outlive it.
TuneEvaluator MadeUp(int* calls) {
    return [calls](const TuneCurve& c, TuneEvaluation* e) {
        ++*calls;
        const double d = Detail(c);
        e->error = 8.0 * (1.0 - d) * (1.0 - d);
        e->costMs = 100.0 + 900.0 * d;
        e->fps = 1000.0 / e->costMs;
        e->psnrMean = 40;
        return 0;
    };
}

TEST(TuneSearch, FindsTheFastestCurveWithinTheBudget) {
    for (double budget : {1.0, 0.1, 4.0}) {
        SCOPED_TRACE(budget);
        int calls = 0;
        std::vector<TuneEvaluation> all;
        // 99 is past the end of any list that the check for fewer than 60 calls lets through, so
        // an index the search never set is caught.
        size_t best = 99;
        std::vector<std::string> seen;
        // The clock stands at 0 and the limit is 1e9, so time cannot end this search.
        ASSERT_EQ(TuneSearch(
                      {budget, 1e9}, MadeUp(&calls), [] { return 0.0; },
                      [&](const TuneEvaluation& e) { seen.push_back(e.stage); }, all, &best),
                  0);
        ASSERT_LT(best, all.size());
        EXPECT_EQ(static_cast<int>(all.size()), calls);
        EXPECT_EQ(seen.size(), all.size());
        EXPECT_EQ(seen[0], "default");
        EXPECT_EQ(seen[1], "finest");
        EXPECT_LE(all[best].error, budget);
        // The least detail that meets the budget is 1 - sqrt(budget / 8); the search gets within 5 %.
        const double needed = 1.0 - std::sqrt(budget / 8.0);
        // For budget 1 the needed detail is 1 - sqrt(1/8) = 0.646, which costs about 682 ms; the
        // search may end up to about 716 ms.
        EXPECT_LT(all[best].costMs, (100.0 + 900.0 * needed) * 1.05);
        EXPECT_LT(calls, 60);
        // No curve is evaluated twice, counting curves that give the same λ for every size.
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                const TuneCurve &a = all[i].curve, &b = all[j].curve;
                // With α = 0 on both sides just β is compared, so two curves that differ in γ, η
                // or ω alone count as the same one.
                const bool same = a.alpha == 0 && b.alpha == 0
                                      ? a.beta == b.beta
                                      : a.alpha == b.alpha && a.beta == b.beta && a.gamma == b.gamma &&
                                            a.eta == b.eta && a.omega == b.omega;
                EXPECT_FALSE(same) << i << " " << j;
            }
        for (const TuneEvaluation& e : all)
            if (e.error <= budget) {
                // The best curve must be the cheapest of those within the budget, not merely one
                // of them.
                EXPECT_GE(e.costMs, all[best].costMs);
            }
    }
}

TEST(TuneSearch, StopsAtTheTimeLimitAndFailsWithTheEvaluator) {
    int calls = 0;
    double clock = 0.0;
    // The search reads the same clock variable that each evaluation moves on. After three
    // evaluations it shows 30 s, still under 35, so a fourth starts; it ends at 40 s and no fifth
    // follows.
    const TuneEvaluator slow = [&](const TuneCurve& c, TuneEvaluation* e) {
        clock += 10.0;  // every evaluation takes 10 s
        return MadeUp(&calls)(c, e);
    };
    std::vector<TuneEvaluation> all;
    size_t best = 99;
    ASSERT_EQ(TuneSearch(
                  {1.0, 35.0}, slow, [&] { return clock; }, [](const TuneEvaluation&) {}, all, &best),
              0);
    EXPECT_EQ(all.size(), 4u);  // the two first, then grid curves until 35 s have passed
    EXPECT_LE(all[best].error, 1.0);

    std::vector<TuneEvaluation> some;
    // The evaluator looks at the list the search is filling and refuses once three results are in
    // it, so this relies on results being appended as they come. The search must return the
    // evaluator's code 1 and keep those three.
    const TuneEvaluator failing = [&](const TuneCurve& c, TuneEvaluation* e) {
        return some.size() >= 3 ? 1 : MadeUp(&calls)(c, e);
    };
    EXPECT_EQ(TuneSearch(
                  {1.0, 1e9}, failing, [] { return 0.0; }, [](const TuneEvaluation&) {}, some, &best),
              1);
    EXPECT_EQ(some.size(), 3u);
}

TEST(TuneSearch, FrontKeepsOnlyCurvesNothingBeats) {
    auto at = [](double cost, double error) {
        TuneEvaluation e{};
        e.costMs = cost;
        e.error = error;
        return e;
    };
    // The result is ordered by rising cost: 100, 150, 200, 300. Index 2 drops out because index 1
    // has the same error for less, and index 4 because index 0 does.
    const std::vector<TuneEvaluation> all{at(300, 0.5), at(100, 3.0), at(200, 3.0),
                                          at(200, 1.0), at(400, 0.5), at(150, 2.0)};
    EXPECT_EQ(TuneFront(all), (std::vector<size_t>{1, 5, 3, 0}));
}

}  // namespace
