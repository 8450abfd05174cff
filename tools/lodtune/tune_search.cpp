#include "tools/lodtune/tune_search.h"

#include <algorithm>
#include <cmath>

namespace {

struct Shape {
    float alpha, gamma, omega;
};

// The start shape's neighbours first, then the other kinds; the refinement moves from the best.
const Shape SHAPES[] = {
    {1.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f},  {1.0f, 0.5f, 0.0f},
    {1.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.25f, 1.0f, 0.0f}, {0.5f, 2.0f, 0.0f},
    {2.0f, 0.5f, 0.0f}, {4.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 3.0f},
};
constexpr float MATCH_PROJ = 3.0f;  // pixels: a new shape starts with the start curve's λ there (most tanks are small)
constexpr double CLOSE = 0.02;      // a value within 2 % of the limit is on it
constexpr float MAX_STEP = 0.35f;   // of β per secant step
constexpr float FIRST_STEP = 0.1f;
constexpr double OVERSHOOT = 1.3;  // a step aims past the limit, so that it brackets it (the figures bend)
constexpr int PER_SHAPE = 4;
constexpr int CONFIRM_TRIES = 3;
constexpr size_t NONE = static_cast<size_t>(-1);

float ShapeValue(const Shape& s, float eta, float proj) {
    const float base = (proj - s.omega) / eta;
    if (base < 0.0f && s.gamma != std::floor(s.gamma)) return 0.0f;
    return s.alpha * std::pow(base, s.gamma);
}

struct ShapeResult {
    Shape shape;
    bool found = false;  // the limit bracketed, or met within CLOSE
    float beta = 0.0f;   // where the limit is met (interpolated)
    double objective = 0.0;
    size_t meets = NONE, misses = NONE;  // the evaluations either side
};

struct Search {
    const TuneSearchOptions& options;
    const TuneEvaluator& evaluate;
    const TuneSearchClock& clock;
    const std::function<void(const TuneEvaluation&)>& onEvaluation;
    std::vector<TuneEvaluation>& evaluations;
    bool failed = false;
    double longest = 0.0;
    double limit = 0.0;
    double slopeSum = 0.0;  // |d figure / d β| over the brackets found so far
    int slopes = 0;

    bool Budget() const { return options.goal == TuneGoal::kBudget; }
    bool OutOfTime() const { return failed || clock.elapsed() + clock.reserveS() + longest > options.timeLimitS; }
    double Limited(size_t i) const { return Budget() ? evaluations[i].error : evaluations[i].triangles; }
    double Objective(size_t i) const { return Budget() ? evaluations[i].triangles : evaluations[i].error; }
    bool Meets(size_t i) const { return Limited(i) <= limit; }
    // +1: more β moves towards meeting the limit (budget: less error), −1: less β (speed).
    int Towards() const { return Budget() ? 1 : -1; }

    size_t Find(const TuneCurve& c) const {
        for (size_t i = 0; i < evaluations.size(); ++i)
            if (TuneSameCurve(c, evaluations[i].curve)) return i;
        return NONE;
    }

    size_t Run(const TuneCurve& curve, const char* stage) {
        const size_t seen = Find(curve);
        if (seen != NONE) return seen;
        if (OutOfTime()) return NONE;
        const double start = clock.elapsed();
        TuneEvaluation e{};
        if (evaluate(curve, &e) != 0) {
            failed = true;
            return NONE;
        }
        longest = std::max(longest, clock.elapsed() - start);
        e.curve = curve;
        e.stage = stage;
        evaluations.push_back(e);
        onEvaluation(e);
        return evaluations.size() - 1;
    }

    static TuneCurve Curve(const Shape& s, float beta) {
        return TuneCurve{s.alpha, std::min(1.0f, std::max(-1.0f, beta)), s.gamma, TUNE_DEFAULT_CURVE.eta, s.omega};
    }

    // Linear in β between two evaluations: the β where the limited figure meets the limit,
    // and the objective there.
    void Interpolate(size_t a, size_t b, ShapeResult* r) const {
        const double la = Limited(a), lb = Limited(b);
        const double t = lb != la ? std::min(1.0, std::max(0.0, (limit - la) / (lb - la))) : 0.5;
        const float ba = evaluations[a].curve.beta, bb = evaluations[b].curve.beta;
        r->beta = static_cast<float>(ba + t * (bb - ba));
        r->objective = Objective(a) + t * (Objective(b) - Objective(a));
    }

    bool Close(size_t i) const { return std::fabs(Limited(i) - limit) <= CLOSE * limit && Meets(i); }

    // The evaluations of the shape, nearest pair either side of the limit.
    void Bracket(const std::vector<size_t>& points, ShapeResult* r) const {
        r->meets = r->misses = NONE;
        for (size_t i : points) {
            if (Close(i)) {
                r->found = true;
                r->beta = evaluations[i].curve.beta;
                r->objective = Objective(i);
                r->meets = i;
                return;
            }
        }
        // The meeting point nearest the limit (least detail that meets for the budget), the
        // missing one nearest from the other side.
        for (size_t i : points) {
            const float b = evaluations[i].curve.beta;
            if (Meets(i)) {
                if (r->meets == NONE || Towards() * (b - evaluations[r->meets].curve.beta) < 0) r->meets = i;
            } else if (r->misses == NONE || Towards() * (b - evaluations[r->misses].curve.beta) > 0) {
                r->misses = i;
            }
        }
        r->found = r->meets != NONE && r->misses != NONE;
        if (r->found) Interpolate(r->meets, r->misses, r);
    }

    void LearnSlope(const ShapeResult& r) {
        if (r.meets == NONE || r.misses == NONE) return;
        const double db = evaluations[r.meets].curve.beta - evaluations[r.misses].curve.beta;
        if (db == 0.0) return;
        const double slope = std::fabs((Limited(r.meets) - Limited(r.misses)) / db);
        if (slope > 0.0) {
            slopeSum += slope;
            ++slopes;
        }
    }

    ShapeResult FindLimit(const Shape& shape, const char* stage) {
        ShapeResult r;
        r.shape = shape;
        const float eta = TUNE_DEFAULT_CURVE.eta;
        const Shape start{TUNE_DEFAULT_CURVE.alpha, TUNE_DEFAULT_CURVE.gamma, TUNE_DEFAULT_CURVE.omega};
        float beta =
            TUNE_DEFAULT_CURVE.beta + (ShapeValue(start, eta, MATCH_PROJ) - ShapeValue(shape, eta, MATCH_PROJ));
        std::vector<size_t> points;
        for (int n = 0; n < PER_SHAPE; ++n) {
            const size_t i = Run(Curve(shape, beta), stage);
            if (i == NONE) break;
            if (std::find(points.begin(), points.end(), i) == points.end()) points.push_back(i);
            Bracket(points, &r);
            if (r.found) break;
            // Not bracketed: every point on one side. Step from the nearest towards the limit.
            const size_t last = points.back();
            const int direction = Meets(last) ? -Towards() : Towards();
            float step = FIRST_STEP;
            if (points.size() == 1 && slopes > 0)  // the slope the other shapes showed
                step = std::min(MAX_STEP, std::max(0.02f, static_cast<float>(std::fabs(limit - Limited(last)) /
                                                                             (slopeSum / slopes) * OVERSHOOT)));
            if (points.size() >= 2) {
                const size_t prev = points[points.size() - 2];
                const double dl = Limited(last) - Limited(prev);
                const float db = evaluations[last].curve.beta - evaluations[prev].curve.beta;
                if (dl != 0.0) step = std::fabs(static_cast<float>((limit - Limited(last)) * db / dl));
                // A shape whose figure hardly moves with β would need more than β's range: left.
                if (dl == 0.0 || step > 2.0f) break;
                step = std::min(MAX_STEP, std::max(0.02f, step * static_cast<float>(OVERSHOOT)));
            }
            const float current = evaluations[last].curve.beta;
            const float next = std::min(1.0f, std::max(-1.0f, current + direction * step));
            if (next == current) break;  // at the end of β's range, still on one side
            beta = next;
        }
        // A shape whose every β meets the limit (budget) is as cheap as its lowest.
        if (!r.found && !points.empty() && r.meets != NONE && r.misses == NONE) {
            r.objective = Objective(r.meets);
            r.beta = evaluations[r.meets].curve.beta;
            r.found = evaluations[r.meets].curve.beta <= -1.0f || evaluations[r.meets].curve.beta >= 1.0f;
        }
        return r;
    }

    // Evaluates the shape at its interpolated β and closes in on the limit while it misses.
    size_t Confirm(ShapeResult r, const char* stage) {
        if (!r.found) return NONE;
        if (r.meets != NONE && Close(r.meets)) return r.meets;
        for (int n = 0; n < CONFIRM_TRIES; ++n) {
            const size_t i = Run(Curve(r.shape, r.beta), stage);
            if (i == NONE) return NONE;
            if (Meets(i)) return i;
            if (r.meets == NONE || i == r.misses) return NONE;
            r.misses = i;
            Interpolate(r.meets, r.misses, &r);
            // Lean towards the meeting side: the figures bend between the two.
            r.beta += 0.25f * (evaluations[r.meets].curve.beta - r.beta);
        }
        return r.meets;
    }

    size_t Best() const {
        size_t best = 0;
        for (size_t i = 1; i < evaluations.size(); ++i) {
            const bool in = Meets(i), bestIn = Meets(best);
            if (in && (!bestIn || Objective(i) < Objective(best))) best = i;
            if (!in && !bestIn && evaluations[i].error < evaluations[best].error) best = i;
        }
        return best;
    }

    void Shapes() {
        std::vector<ShapeResult> results;
        for (const Shape& s : SHAPES) {
            if (OutOfTime()) break;
            ShapeResult r = FindLimit(s, "shape");
            LearnSlope(r);
            if (r.found) results.push_back(r);
        }
        std::sort(results.begin(), results.end(),
                  [](const ShapeResult& a, const ShapeResult& b) { return a.objective < b.objective; });
        // The two best shapes evaluated on their limit, when they promise more than the best so far.
        for (size_t k = 0; k < results.size() && k < 2; ++k)
            if (results[k].objective < Objective(Best())) Confirm(results[k], "limit");
    }

    void Refine() {
        for (int round = 0; round < 4 && !OutOfTime(); ++round) {
            const size_t best = Best();
            if (!Meets(best)) return;
            const TuneCurve& c = evaluations[best].curve;
            const Shape base{c.alpha, c.gamma, c.omega};
            bool improved = false;
            const Shape moves[] = {{base.alpha, base.gamma + 0.25f, base.omega},
                                   {base.alpha, std::max(0.25f, base.gamma - 0.25f), base.omega},
                                   {base.alpha > 0.0f ? base.alpha * 1.5f : 0.125f, base.gamma, base.omega},
                                   {base.alpha / 1.5f, base.gamma, base.omega}};
            for (const Shape& m : moves) {
                if (OutOfTime()) return;
                if (base.alpha == 0.0f && m.alpha == 0.0f) continue;  // γ does not count without a slope
                ShapeResult r = FindLimit(m, "refine");
                LearnSlope(r);
                if (!r.found || r.objective >= Objective(best)) continue;
                const size_t i = Confirm(r, "refine");
                if (i != NONE && Meets(i) && Objective(i) < Objective(best)) {
                    improved = true;
                    break;
                }
            }
            if (!improved) return;
        }
    }
};

}  // namespace

bool TuneSameCurve(const TuneCurve& a, const TuneCurve& b) {
    if (a.alpha == 0.0f && b.alpha == 0.0f) return a.beta == b.beta;
    return a.alpha == b.alpha && a.beta == b.beta && a.gamma == b.gamma && a.eta == b.eta && a.omega == b.omega;
}

double TuneErrorLimit(const TuneSearchOptions& options, const std::vector<TuneEvaluation>& evaluations) {
    return options.budget >= 0.0 || evaluations.empty() ? options.budget : evaluations[0].error;
}

bool TuneMeets(const TuneSearchOptions& options, const std::vector<TuneEvaluation>& evaluations, size_t i) {
    if (options.goal == TuneGoal::kSpeed) return evaluations[i].triangles <= evaluations[0].triangles;
    return evaluations[i].error <= TuneErrorLimit(options, evaluations);
}

int TuneSearch(const TuneSearchOptions& options, const TuneEvaluator& evaluate, const TuneSearchClock& clock,
               const std::function<void(const TuneEvaluation&)>& onEvaluation, std::vector<TuneEvaluation>& evaluations,
               size_t* best) {
    evaluations.clear();
    Search s{options, evaluate, clock, onEvaluation, evaluations};
    // The start curve is evaluated whatever the time limit: without it there is no answer.
    TuneEvaluation e{};
    if (evaluate(TUNE_DEFAULT_CURVE, &e) != 0) return 1;
    e.curve = TUNE_DEFAULT_CURVE;
    e.stage = "start";
    evaluations.push_back(e);
    onEvaluation(e);
    s.limit = options.goal == TuneGoal::kSpeed ? e.triangles : TuneErrorLimit(options, evaluations);
    s.Shapes();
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
            beaten = j != i && b.triangles <= a.triangles && b.error <= a.error &&
                     (b.triangles < a.triangles || b.error < a.error);
        }
        if (!beaten) front.push_back(i);
    }
    std::sort(front.begin(), front.end(),
              [&](size_t a, size_t b) { return evaluations[a].triangles < evaluations[b].triangles; });
    return front;
}
