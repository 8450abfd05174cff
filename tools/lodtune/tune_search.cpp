#include "tools/lodtune/tune_search.h"

#include <algorithm>
#include <cmath>

namespace {

const float GRID_ALPHA[] = {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
const float GRID_BETA[] = {0.0f, 0.05f, 0.1f, 0.2f, 0.4f, 0.7f};
constexpr double KEEP_FASTER = 0.99;  // a refinement move must cut the cost by at least 1 %
constexpr int HALVINGS = 2;

struct Search {
    const TuneSearchOptions& options;
    const TuneEvaluator& evaluate;
    const std::function<double()>& elapsed;
    const std::function<void(const TuneEvaluation&)>& onEvaluation;
    std::vector<TuneEvaluation>& evaluations;
    bool failed = false;

    bool OutOfTime() const { return failed || elapsed() > options.timeLimitS; }
    bool Within(size_t i) const { return evaluations[i].error <= options.budget; }

    // Evaluates a curve; returns its index, or evaluations.size() when out of time or failed.
    size_t Run(const TuneCurve& curve, const char* stage) {
        if (OutOfTime()) return evaluations.size() + 1;
        TuneEvaluation e{};
        if (evaluate(curve, &e) != 0) {
            failed = true;
            return evaluations.size() + 1;
        }
        e.curve = curve;
        e.stage = stage;
        evaluations.push_back(e);
        onEvaluation(e);
        return evaluations.size() - 1;
    }
    bool Valid(size_t i) const { return i < evaluations.size(); }

    size_t Best() const {
        size_t best = 0;
        for (size_t i = 1; i < evaluations.size(); ++i) {
            const bool in = Within(i), bestIn = Within(best);
            if (in && (!bestIn || evaluations[i].costMs < evaluations[best].costMs)) best = i;
            if (!in && !bestIn && evaluations[i].error < evaluations[best].error) best = i;
        }
        return best;
    }

    // A staircase over the grid: under the assumption that more detail never raises the
    // error, the curves within the budget in a row of α are those from some β up, and that β
    // never rises with α. Each row walks down from just below the previous row's lowest β
    // within the budget (from the top at first) while it stays within, so every evaluation
    // either lowers that β or ends the row: at most one per α and one per β.
    void Grid() {
        const int betas = static_cast<int>(sizeof GRID_BETA / sizeof GRID_BETA[0]);
        int boundary = betas;  // the lowest β index within the budget so far (betas: none)
        for (float alpha : GRID_ALPHA) {
            for (int j = boundary - 1; j >= 0; --j) {
                TuneCurve c = TUNE_DEFAULT_CURVE;
                c.alpha = alpha;
                c.beta = GRID_BETA[j];
                const size_t i = Run(c, "grid");
                if (!Valid(i)) return;
                if (!Within(i)) break;
                boundary = j;
            }
            if (boundary == 0) return;  // β = 0 is within the budget: a larger α only costs more
        }
    }

    static TuneCurve Moved(TuneCurve c, int parameter, float step, int sign) {
        switch (parameter) {
        case 0:  // by a factor; from 0 up by a quarter of the step
            c.alpha = sign > 0 ? (c.alpha > 0.0f ? c.alpha * (1.0f + step) : 0.25f * step) : c.alpha / (1.0f + step);
            break;
        case 1: c.beta = std::min(1.0f, std::max(-1.0f, c.beta + sign * step)); break;
        case 2: c.gamma = std::min(4.0f, std::max(0.25f, c.gamma + sign * step)); break;
        default: c.omega = std::min(20.0f, std::max(-20.0f, c.omega + sign * step)); break;
        }
        return c;
    }

    // The same λ for every size: with α = 0, γ, η and ω do not count.
    static bool Same(const TuneCurve& a, const TuneCurve& b) {
        if (a.alpha == 0.0f && b.alpha == 0.0f) return a.beta == b.beta;
        return a.alpha == b.alpha && a.beta == b.beta && a.gamma == b.gamma && a.eta == b.eta && a.omega == b.omega;
    }

    // The evaluation of a curve with the same λ for every size, or evaluations.size().
    size_t Find(const TuneCurve& c) const {
        for (size_t i = 0; i < evaluations.size(); ++i)
            if (Same(c, evaluations[i].curve)) return i;
        return evaluations.size();
    }

    void Refine() {
        size_t current = Best();
        if (!Within(current)) return;
        float steps[4] = {0.5f, 0.04f, 0.25f, 2.0f};  // α by a factor, β, γ, ω (pixels) by a sum
        for (int halving = 0; halving <= HALVINGS;) {
            bool kept = false;
            for (int p = 0; p < 4; ++p) {
                for (int sign : {-1, 1}) {
                    const TuneCurve c = Moved(evaluations[current].curve, p, steps[p], sign);
                    size_t i = Find(c);
                    if (i == current) continue;
                    if (i == evaluations.size()) i = Run(c, "refine");  // a curve seen before is not measured again
                    if (!Valid(i)) return;
                    if (Within(i) && evaluations[i].costMs < KEEP_FASTER * evaluations[current].costMs) {
                        current = i;
                        kept = true;
                        break;
                    }
                }
            }
            if (!kept) {
                ++halving;
                for (float& s : steps) s *= 0.5f;
            }
        }
    }
};

}  // namespace

int TuneSearch(const TuneSearchOptions& options, const TuneEvaluator& evaluate, const std::function<double()>& elapsed,
               const std::function<void(const TuneEvaluation&)>& onEvaluation, std::vector<TuneEvaluation>& evaluations,
               size_t* best) {
    evaluations.clear();
    Search s{options, evaluate, elapsed, onEvaluation, evaluations};
    // The first two are evaluated whatever the time limit: without them there is no answer.
    TuneEvaluation e{};
    for (const TuneCurve& c : {TUNE_DEFAULT_CURVE, TUNE_FINEST_CURVE}) {
        if (evaluate(c, &e) != 0) return 1;
        e.curve = c;
        e.stage = evaluations.empty() ? "default" : "finest";
        evaluations.push_back(e);
        onEvaluation(e);
    }
    s.Grid();
    if (!s.failed) s.Refine();
    if (s.failed) return 1;
    *best = s.Best();
    return 0;
}

std::vector<size_t> TuneFront(const std::vector<TuneEvaluation>& evaluations) {
    std::vector<size_t> front;
    for (size_t i = 0; i < evaluations.size(); ++i) {
        bool beaten = false;
        for (size_t j = 0; j < evaluations.size() && !beaten; ++j) {
            const TuneEvaluation &a = evaluations[i], &b = evaluations[j];
            beaten = j != i && b.costMs <= a.costMs && b.error <= a.error && (b.costMs < a.costMs || b.error < a.error);
        }
        if (!beaten) front.push_back(i);
    }
    std::sort(front.begin(), front.end(),
              [&](size_t a, size_t b) { return evaluations[a].costMs < evaluations[b].costMs; });
    return front;
}
