// The search for the fastest response curve within an image-error budget, apart from how a
// curve is measured (the evaluator does that: on the GL replay in lodtune, on a made-up
// model in the tests).
//
// Contract:
//  - The curve is λ = α · ((proj − ω) / η)^γ + β. η only rescales what α scales
//    (α · ((p − ω) / η)^γ = (α / η^γ) · (p − ω)^γ), so the search holds η at the start
//    value and moves α, β, γ and ω.
//  - TuneSearch evaluates, in this order: the default curve; the finest curve (α = 0,
//    β = 1: every tank at full detail); a grid on α and β, the two that set how much
//    detail a tank of a given size gets (α the slope, β the floor), walked as a staircase
//    that assumes more detail never raises the error: for each α from small to large, β
//    falls from just below the lowest β within the budget so far (from the largest at
//    first) while the curve stays within it: every evaluation lowers that β or ends the
//    row, so there are at most as many as α and β values together; then a local
//    refinement from the fastest curve within the budget, one parameter at a time up and
//    down by its step (α by a factor, from 0 up to a quarter of the step; a move that gives
//    the same λ for every size as a curve already evaluated, as γ and ω do while α is 0,
//    is not evaluated again), a move kept when it stays within the
//    budget and is at least 1 % faster, the steps halved after a round without a kept move, two halvings at most. Every
//    evaluation is appended to `evaluations` and reported through `onEvaluation`.
//  - It stops evaluating once `elapsed()` passes the time limit (the evaluation under way
//    is finished). `*best` is the index of the fastest evaluated curve within the budget,
//    or, when none is, of the one with the least error. Returns 1 when the evaluator
//    fails (its text is the caller's), else 0.
//  - TuneFront: the indices, fastest first, of the evaluations that no other beats on
//    both cost and error (lower or equal on both, lower on one).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

struct TuneCurve {
    float alpha, beta, gamma, eta, omega;
};

constexpr TuneCurve TUNE_DEFAULT_CURVE{1.0f, 0.04f, 1.0f, 15.0f, 0.0f};
constexpr TuneCurve TUNE_FINEST_CURVE{0.0f, 1.0f, 1.0f, 15.0f, 0.0f};

struct TuneEvaluation {
    TuneCurve curve;
    const char* stage;  // "default", "finest", "grid", "refine"
    double error;       // % of pixels: the 99th percentile of the differing share
    double psnrMean;    // dB
    double costMs;      // frame time of the sampled frames, summed
    double fps;
};

struct TuneSearchOptions {
    double budget;      // % of pixels
    double timeLimitS;  // seconds of elapsed()
};

// Fills `out` (all fields but curve and stage); 0, or 1 on failure.
using TuneEvaluator = std::function<int(const TuneCurve& curve, TuneEvaluation* out)>;

int TuneSearch(const TuneSearchOptions& options, const TuneEvaluator& evaluate, const std::function<double()>& elapsed,
               const std::function<void(const TuneEvaluation&)>& onEvaluation, std::vector<TuneEvaluation>& evaluations,
               size_t* best);
std::vector<size_t> TuneFront(const std::vector<TuneEvaluation>& evaluations);
