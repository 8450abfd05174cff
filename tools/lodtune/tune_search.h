// The search for a response curve, apart from how a curve is measured (the evaluator does
// that: on the GL replay in lodtune, on a made-up model in the tests).
//
// Contract:
//  - The curve is λ = α · ((proj − ω) / η)^γ + β, clamped to [0, 1]. η only rescales what
//    α scales (α · ((p − ω) / η)^γ = (α / η^γ) · (p − ω)^γ), so the search holds η at the
//    start value. A curve's shape is (α, γ, ω); β moves a shape up and down, towards more
//    detail for every size. The shapes searched reach every kind the panel's five values
//    give: the start shape, steeper and flatter slopes (α from 0.25 to 4), a constant
//    (α = 0), concave and convex curves (γ = 0.5, 2), and a curve that gives the coarsest
//    shape to everything below a size (ω > 0 with a non-integral γ), with β from −1 to 1,
//    so that a low α with a high β is reached as well.
//  - Each evaluation gives the image error (the mean differing share over the sampled
//    frames, %) and the cost (triangles drawn over them, through the program's passes).
//    The error falls and the triangles rise as β rises, nearly monotonically.
//  - Goals: kBudget finds the curve of the fewest triangles whose error is at most the
//    budget (`budget` %, or the start curve's own error when `budget` is negative);
//    kSpeed finds the curve of the least error that draws no more triangles than the start
//    curve. The start curve meets both, so an answer always exists unless a numeric budget
//    lies below every evaluated curve's error.
//  - TuneSearch evaluates the start curve first, then per shape (in the order above, the
//    start shape's neighbours first) finds the β where the goal's limit is met: a first β
//    that gives the shape the start curve's λ at 3 pixels (most tanks are small), a first
//    step from the slope the shapes before showed (0.1 at first), then secant steps, each
//    aimed 30 % past the limit and at most 0.35 in β, until the limit is bracketed or a
//    value lands within 2 % of it, at most four evaluations a shape (a shape whose figure
//    would need more than β's range is left). Bracketed shapes are ranked by the figure
//    interpolated (linearly in β) at the limit; the two best, when they promise more than
//    the best evaluated curve, are then evaluated at that β, closing in on it while the
//    evaluated curve misses the limit. Finally the best curve's γ (± 0.25) and α (× or ÷
//    1.5) are moved, one at a time, each move found on its limit the same way, while time
//    is left and a move improves. A curve that gives the same λ for every size as one
//    evaluated before (γ and ω while α is 0) is not evaluated again.
//  - It starts no evaluation once `elapsed()` + `reserveS()` + the longest evaluation so far
//    passes the time limit. `*best` is the index of the best evaluated curve within the
//    goal's limit, or, when none is (a numeric budget), of the one with the least error.
//    Returns 1 when the evaluator fails (its text is the caller's), else 0. Every
//    evaluation is appended to `evaluations` and reported through `onEvaluation`.
//  - TuneFront: the indices, fewest triangles first, of the evaluations that no other beats
//    on both triangles and error (lower or equal on both, lower on one).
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
    const char* stage;  // "start", "finest", "shape", "limit", "refine"
    double error;       // % of pixels: the mean differing share over the sampled frames
    double p95, max;    // % of pixels: the guards, over the same frames
    double psnr;        // dB: of the mean squared error over the frames
    double triangles;   // drawn over the sampled frames
    double ms;          // the sampled frames' draws, summed (one draw each)
};

enum class TuneGoal { kBudget, kSpeed };

struct TuneSearchOptions {
    TuneGoal goal;
    double budget;      // % of pixels; negative: the start curve's error
    double timeLimitS;  // seconds of elapsed()
};

// Fills `out` (all fields but curve and stage); 0, or 1 on failure.
using TuneEvaluator = std::function<int(const TuneCurve& curve, TuneEvaluation* out)>;

struct TuneSearchClock {
    std::function<double()> elapsed;   // seconds since the run began
    std::function<double()> reserveS;  // seconds the caller still needs after the search
};

int TuneSearch(const TuneSearchOptions& options, const TuneEvaluator& evaluate, const TuneSearchClock& clock,
               const std::function<void(const TuneEvaluation&)>& onEvaluation, std::vector<TuneEvaluation>& evaluations,
               size_t* best);
// The error limit the search held the curves to (budget goal), from the start curve's
// evaluation (the first).
double TuneErrorLimit(const TuneSearchOptions& options, const std::vector<TuneEvaluation>& evaluations);
// Whether an evaluation meets the goal's limit.
bool TuneMeets(const TuneSearchOptions& options, const std::vector<TuneEvaluation>& evaluations, size_t i);
std::vector<size_t> TuneFront(const std::vector<TuneEvaluation>& evaluations);
// Same λ for every projected size (with α = 0 only β counts).
bool TuneSameCurve(const TuneCurve& a, const TuneCurve& b);
