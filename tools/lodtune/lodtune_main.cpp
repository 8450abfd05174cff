// lodtune's engine, built once per program (lodtune_swpm, lodtune_dlod) around the
// program's own application; the `lodtune` command starts the one --program names.
// Prints one line per evaluated curve, progress whenever 5 s pass without output, the
// triangles/error front, the timing and the curve line last; see docs/lodtune.md.
#include "image/image_compare.h"
#include "shell/glinit.h"
#include "tools/lodtune/tune_options.h"
#include "tools/lodtune/tune_replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

#if defined(LOD_SWPM)
const char PROGRAM[] = "swpm_demo";
// Its presence is how main recognises a model folder.
const char MODEL_FILE[] = "t72_vb.txt";
#else
const char PROGRAM[] = "dlod_demo";
const char MODEL_FILE[] = "t72d_vb.txt";
#endif
constexpr uint32_t FIRST_SAMPLE_MS = 1000;  // the first second lets geomorphing settle
constexpr double PROGRESS_S = 5.0;          // a progress line after 5 s without output

// The steady clock ignores changes of the system time. Its zero point is arbitrary, so only
// differences between two calls mean anything.
double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

bool IsFile(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// main changes into the model folder later, after which a relative path from the command line
// would point somewhere else. An empty path stays empty, and if the current folder cannot be read
// the path comes back unchanged.
std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// Output goes through one lock: the progress thread prints beside the replay.
std::mutex g_printLock;
// Read and written under g_printLock once the threads run. It starts at program start, so the
// first quiet spell counts from there.
double g_lastPrint = Seconds();

void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Adds no line end, so callers put it in the format. Flushing inside the lock lets a reader on a
// pipe see the text at once, and the new time stamp puts off the next progress line.
void PrintLine(const char* format, ...) {
    std::lock_guard<std::mutex> hold(g_printLock);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
    g_lastPrint = Seconds();
}

// What the replay is doing, printed by a thread of its own whenever nothing was printed for
// PROGRESS_S seconds, so that a slow frame (a full-detail one takes seconds) never leaves
// 10 s without a line. The thread only prints; all GL work stays on the main thread.
class Reporter {
public:
    Reporter() : m_thread([this] { Loop(); }) {}
    ~Reporter() { Stop(); }
    // No progress line after this: the job's own last line stays the last.
    void Stop() {
        {
            // The lock is released before the join: Loop needs m_lock to wake up and see m_stop,
            // so joining while holding it would deadlock. A second Stop, such as the destructor's
            // after the job's own, finds nothing to join and does nothing.
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    // The thread keeps this object's address, so the object must stay where it was made.
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // Reads only a constant, so it needs no lock and Loop may call it while holding m_lock.
    double Elapsed() const { return Seconds() - m_start; }
    // Only records the state for Loop to print; it may wait briefly while Loop is printing, as
    // Loop holds m_lock then.
    void Progress(const std::string& what, size_t done, size_t total) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_what = what;
        m_done = done;
        m_total = total;
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> hold(m_lock);
        // The wait gives up m_lock while it sleeps and returns true only once m_stop is set, which
        // ends the loop. Locks are taken in the order m_lock, then g_printLock; code that holds
        // g_printLock must not call Progress, or the two threads could block each other.
        while (!m_wake.wait_for(hold, std::chrono::milliseconds(500), [this] { return m_stop; })) {
            // Checked and printed under the output lock, so that no line can slip in between.
            std::lock_guard<std::mutex> print(g_printLock);
            // Checked about twice a second: after a line at 100.0 s, a check at 104.9 s stays
            // silent and one at 105.4 s prints.
            if (Seconds() - g_lastPrint < PROGRESS_S) continue;
            std::printf("progress %.0f s: %s, frame %zu of %zu done\n", Elapsed(),
                        m_what.empty() ? "starting" : m_what.c_str(), m_done, m_total);
            std::fflush(stdout);
            g_lastPrint = Seconds();
        }
    }

    // Tune's time limit is measured from here, so taking the full-detail pictures uses up part of
    // it.
    const double m_start = Seconds();
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::string m_what;
    size_t m_done = 0, m_total = 0;
    std::thread m_thread;  // last: started once the fields above are made
};

std::string CurveText(const TuneCurve& c) {
    char text[160];
    std::snprintf(text, sizeof text, "alpha=%g beta=%g gamma=%g eta=%g omega=%g", c.alpha, c.beta, c.gamma, c.eta,
                  c.omega);
    return text;
}

int WriteFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close counts too, because buffered data may fail to reach the disk only then. It runs
    // even after a short write, so the file is not left open.
    return (std::fclose(f) == 0 && ok) ? 0 : 1;
}

int Measure(CTuneApp& app, const TuneOptions& o, Reporter& reporter, TuneError& error) {
    // The full-detail pictures must exist before the replay, since they are what the curve's
    // frames are judged against.
    app.CaptureReferences([&](size_t d, size_t n) { reporter.Progress("full-detail pictures", d, n); });
    std::vector<TuneFrame> frames;
    std::vector<uint8_t> worst;
    if (app.ReplayCurve(
            o.curve, o.repeat, [&](size_t d, size_t n) { reporter.Progress("curve", d, n); }, frames, &worst, error) !=
        0)
        return 1;
    TuneFigures g{};
    TuneComputeFigures(frames, &g);
    const std::string curve = CurveText(o.curve);
    const std::string text = TuneImageErrorText(PROGRAM, curve.c_str(), IMAGE_DIFF_THRESHOLD, frames, g);
    const std::string file = o.out + "/image_error.txt";
    if (WriteFile(file, text) != 0) {
        error.set("%s: cannot write", file.c_str());
        return 1;
    }
    const int w = app.Width(), h = app.Height();
    std::vector<uint8_t> difference(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    // g.worst picks the full-detail picture to set beside the replay's worst one; both must show
    // the same frame for the difference to mean anything.
    const std::vector<uint8_t>& reference = app.Reference(g.worst);
    ImageDifference(worst.data(), reference.data(), w, h, 3, IMAGE_DIFF_THRESHOLD, difference.data());
    const std::pair<const char*, const uint8_t*> pictures[] = {{"/image_worst_lod.png", worst.data()},
                                                               {"/image_worst_full.png", reference.data()},
                                                               {"/image_worst_diff.png", difference.data()}};
    for (const auto& p : pictures) {
        if (ImagePngWrite((o.out + p.first).c_str(), w, h, p.second, true) != 0) {
            error.set("%s", imageLastError());
            return 1;
        }
    }
    // Prints from the last "summary " to the end, so the report must contain that word: substr
    // would throw if rfind found nothing.
    PrintLine("%s", text.substr(text.rfind("summary ")).c_str());
    PrintLine(
        "wrote %s and the worst frame's pictures (image_worst_lod.png, image_worst_full.png, "
        "image_worst_diff.png) in %s\n",
        file.c_str(), o.out.c_str());
    return 0;
}

// One evaluated curve: its image error (the mean differing share, the guards beside it),
// the PSNR of the mean squared error, the triangles drawn and the draws' time.
void PrintEvaluation(const char* label, int number, const TuneEvaluation& e, bool meets) {
    char psnr[32];
    PrintLine("%s %d %s %s error=%.4f%% p95=%.4f%% max=%.4f%% psnr=%s triangles=%.3fM ms=%.0f %s\n", label, number,
              e.stage, CurveText(e.curve).c_str(), e.error, e.p95, e.max, ImageFormatPsnr(e.psnr, psnr, sizeof psnr),
              e.triangles * 1e-6, e.ms, meets ? "meets" : "misses");
}

// A curve's figures from one replay of the sampled frames, each drawn once.
int Evaluate(CTuneApp& app, Reporter& reporter, const std::string& what, const TuneCurve& c, TuneEvaluation* e,
             TuneError& error) {
    std::vector<TuneFrame> frames;
    if (app.ReplayCurve(
            c, 1, [&](size_t d, size_t n) { reporter.Progress(what, d, n); }, frames, nullptr, error) != 0)
        return 1;
    TuneFigures g{};
    TuneComputeFigures(frames, &g);
    e->error = 100.0 * g.shareMean;
    e->p95 = 100.0 * g.shareP95;
    e->max = 100.0 * g.shareMax;
    e->psnr = g.psnrMean;
    e->triangles = g.triangles;
    e->ms = g.costMs;
    return 0;
}

// How the draws' time follows the triangles over the evaluated curves: Pearson's r and the
// least-squares line ms = a + b · triangles.
struct CostFit {
    double r, a, b;
};

CostFit FitCost(const std::vector<TuneEvaluation>& all) {
    const double n = static_cast<double>(all.size());
    double st = 0, sm = 0, stt = 0, smm = 0, stm = 0;
    for (const TuneEvaluation& e : all) {
        st += e.triangles;
        sm += e.ms;
        stt += e.triangles * e.triangles;
        smm += e.ms * e.ms;
        stm += e.triangles * e.ms;
    }
    const double vt = n * stt - st * st, vm = n * smm - sm * sm;
    if (vt <= 0 || vm <= 0) return {0.0, 0.0, 0.0};
    const double b = (n * stm - st * sm) / vt;
    return {(n * stm - st * sm) / std::sqrt(vt * vm), (sm - b * st) / n, b};
}

int Tune(CTuneApp& app, const TuneOptions& o, Reporter& reporter, TuneError& error) {
    app.CaptureReferences([&](size_t d, size_t n) { reporter.Progress("full-detail pictures", d, n); });
    PrintLine(
        "full detail: %.3fM triangles over the sampled frames (every tank at its finest, those behind the eye "
        "included), %.0f s so far\n",
        app.ReferenceTriangles() * 1e-6, reporter.Elapsed());
    const TuneSearchOptions search{o.speed ? TuneGoal::kSpeed : TuneGoal::kBudget, o.speed ? -1.0 : o.budget,
                                   o.timeLimitS};
    int evaluated = 0;
    double startSeconds = 0.0;
    const TuneEvaluator evaluate = [&](const TuneCurve& c, TuneEvaluation* e) {
        const double t = reporter.Elapsed();
        const int r = Evaluate(app, reporter, "curve " + std::to_string(++evaluated), c, e, error);
        if (evaluated == 1) startSeconds = reporter.Elapsed() - t;
        return r;
    };
    if (!o.speed && o.budget >= 0.0) {
        // A numeric budget below what full detail itself gives cannot be met: refused before the search.
        TuneEvaluation finest{};
        if (Evaluate(app, reporter, "the finest curve", TUNE_FINEST_CURVE, &finest, error) != 0) return 1;
        finest.curve = TUNE_FINEST_CURVE;
        finest.stage = "finest";
        PrintEvaluation("curve", 0, finest, finest.error <= o.budget);
        if (finest.error > o.budget) {
            error.set(
                "budget %g%% is below the finest curve's own error, %.4f%% (mean differing share): no curve "
                "gets under that floor",
                o.budget, finest.error);
            return 1;
        }
    }
    std::vector<TuneEvaluation> all;
    size_t best = 0;
    int number = 0;
    // What the final timing needs: the rounds of two curves, each about the start curve's replay.
    // Kept from the start: the evaluation that finds a better curve may be the last one begun.
    const TuneSearchClock clock{[&] { return reporter.Elapsed(); },
                                [&] { return 2.0 * o.repeat * startSeconds * 1.25 + 10.0; }};
    if (TuneSearch(
            search, evaluate, clock,
            [&](const TuneEvaluation& e) {
                // TuneSearch has appended e to `all` already.
                PrintEvaluation("curve", ++number, e, TuneMeets(search, all, all.size() - 1));
            },
            all, &best) != 0)
        return 1;
    PrintLine("front (fewest triangles first; no other curve has both fewer triangles and less error):\n");
    for (size_t i : TuneFront(all))
        PrintLine("front %s error=%.4f%% p95=%.4f%% max=%.4f%% triangles=%.3fM ms=%.0f%s%s\n",
                  CurveText(all[i].curve).c_str(), all[i].error, all[i].p95, all[i].max, all[i].triangles * 1e-6,
                  all[i].ms, i == 0 ? " (start)" : "", i == best ? " (chosen)" : "");
    PrintLine(
        "front full detail error=0%% triangles=%.3fM (the full-detail pictures: every tank at its finest, those behind "
        "the eye included)\n",
        app.ReferenceTriangles() * 1e-6);
    const CostFit fit = FitCost(all);
    PrintLine(
        "cheap cost: over the %zu evaluated curves the draws' time follows the triangles with r = %.3f, "
        "ms = %.0f + %.2f per million triangles\n",
        all.size(), fit.r, fit.a, fit.b * 1e6);

    // The start and the chosen curve timed against each other, alternately, so that both see the same load.
    std::vector<double> startMs{all[0].ms}, bestMs{all[best].ms};
    for (int round = 0; round < o.repeat && best != 0; ++round) {
        const size_t order[2] = {round % 2 ? best : 0, round % 2 ? 0 : best};
        for (size_t which : order) {
            TuneEvaluation e{};
            if (Evaluate(app, reporter, "timing", all[which].curve, &e, error) != 0) return 1;
            e.curve = all[which].curve;
            e.stage = which == 0 ? "start" : "chosen";
            PrintEvaluation("timing", round + 1, e, TuneMeets(search, all, which));
            (which == 0 ? startMs : bestMs).push_back(e.ms);
        }
    }
    if (best == 0) PrintLine("the start curve is the best evaluated: no timing against itself\n");
    const double tuned = TuneMedian(bestMs);
    const double speedup = tuned > 0.0 ? TuneMedian(startMs) / tuned : 0.0;
    const double triangles = all[best].triangles > 0.0 ? all[0].triangles / all[best].triangles : 0.0;
    PrintLine(
        "chosen against start: %.3f x fewer triangles; timed, the median of %zu replays of the sampled frames "
        "(one draw a frame): %.3f x faster\n",
        triangles, bestMs.size(), speedup);
    const bool within = TuneMeets(search, all, best);
    if (!within)
        PrintLine("ERROR: no evaluated curve keeps the image error within %g%%; the least error is shown\n", o.budget);
    const TuneCurve& c = all[best].curve;
    char goal[64];
    if (o.speed)
        std::snprintf(goal, sizeof goal, "speed=start");
    else
        std::snprintf(goal, sizeof goal, "budget=%.4f%%", TuneErrorLimit(search, all));
    PrintLine("curve alpha=%g beta=%g gamma=%g eta=%g omega=%g error=%.4f%% %s triangles=%.3f speedup=%.3f\n", c.alpha,
              c.beta, c.gamma, c.eta, c.omega, all[best].error, goal, triangles > 0.0 ? 1.0 / triangles : 0.0, speedup);
    return within ? 0 : 2;
}

// The tuned curve against the start curve: the image error of both on the sampled frames,
// then pairs of plays of the whole flight in real time, interleaved.
int Verify(CTuneApp& app, const TuneOptions& o, Reporter& reporter, TuneError& error) {
    app.CaptureReferences([&](size_t d, size_t n) { reporter.Progress("full-detail pictures", d, n); });
    const TuneCurve curves[2] = {TUNE_DEFAULT_CURVE, o.curve};
    const char* names[2] = {"start", "tuned"};
    TuneEvaluation image[2] = {};
    for (int k = 0; k < 2; ++k) {
        if (Evaluate(app, reporter, std::string("image error of the ") + names[k] + " curve", curves[k], &image[k],
                     error) != 0)
            return 1;
        image[k].curve = curves[k];
        image[k].stage = names[k];
        char psnr[32];
        PrintLine("image %s %s error=%.4f%% p95=%.4f%% max=%.4f%% psnr=%s (sampled frames)\n", names[k],
                  CurveText(curves[k]).c_str(), image[k].error, image[k].p95, image[k].max,
                  ImageFormatPsnr(image[k].psnr, psnr, sizeof psnr));
    }
    std::vector<double> ratios;
    for (int pair = 0; pair < o.repeat; ++pair) {
        double fps[2] = {};
        for (int step = 0; step < 2; ++step) {
            const int k = pair % 2 ? 1 - step : step;  // start first, then tuned first, ...
            const CTuneApp::Play play = app.PlayFlight(curves[k], [&](size_t d, size_t n) {
                reporter.Progress(std::string("pair ") + std::to_string(pair + 1) + ", " + names[k] + " curve, s", d,
                                  n);
            });
            fps[k] = play.seconds > 0.0 ? static_cast<double>(play.frames) / play.seconds : 0.0;
            PrintLine("play %d %s frames=%ld seconds=%.2f fps=%.3f triangles_per_frame=%.0f\n", pair + 1, names[k],
                      play.frames, play.seconds, fps[k], play.frames ? play.triangles / play.frames : 0.0);
        }
        ratios.push_back(fps[0] > 0.0 ? fps[1] / fps[0] : 0.0);
        PrintLine("pair %d fps_ratio=%.3f\n", pair + 1, ratios.back());
    }
    const auto range = std::minmax_element(ratios.begin(), ratios.end());
    PrintLine(
        "verify %s fps_ratio=%.3f (median of %zu pairs, %.3f to %.3f) error=%.4f%% start_error=%.4f%% "
        "p95=%.4f%% start_p95=%.4f%% max=%.4f%% start_max=%.4f%%\n",
        CurveText(o.curve).c_str(), TuneMedian(ratios), ratios.size(), *range.first, *range.second, image[1].error,
        image[0].error, image[1].p95, image[0].p95, image[1].max, image[0].max);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TuneOptions o;
    TuneError error;
    const int parsed = TuneParseOptions(argc - 1, argv + 1, o, error);
    if (parsed == 2) {
        PrintLine("%s\n%s", TUNE_USAGE, TUNE_HELP);
        return 0;
    }
    if (parsed != 0) {
        PrintLine("ERROR: %s\n%s", error.get(), TUNE_USAGE);
        return 1;
    }
    if (std::strncmp(PROGRAM, o.program.c_str(), 4) != 0) {
        PrintLine("ERROR: this is %s's engine, --program %s asks for the other\n", PROGRAM, o.program.c_str());
        return 1;
    }
    std::string models =
        o.models.empty() ? (IsFile(MODEL_FILE) ? std::string(".") : std::string(LOD_MODEL_DIR)) : o.models;
    models = Absolute(models);
    const std::string demo = o.demo.empty() ? models + "/flight.txt" : Absolute(o.demo);
    o.out = Absolute(o.out);
    struct stat folder {};
    if (o.measure && (::stat(o.out.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
        PrintLine("ERROR: %s: no such folder (--out)\n", o.out.c_str());
        return 1;
    }
    std::vector<DemoCamera> cameras;
    DemoCamerasError flightError;
    if (DemoReadCameras(demo.c_str(), &cameras, flightError) != 0) {
        PrintLine("ERROR: %s\n", flightError.get());
        return 1;
    }
    std::vector<size_t> samples = TuneSampleFrames(cameras, o.stride, FIRST_SAMPLE_MS);
    if (samples.empty()) {
        PrintLine("ERROR: %s: no frame step from %u ms on to sample every %d steps\n", demo.c_str(), FIRST_SAMPLE_MS,
                  o.stride);
        return 1;
    }
    if (!IsFile(models + "/" + MODEL_FILE) || ::chdir(models.c_str()) != 0) {
        PrintLine("ERROR: %s: no %s model files there\n", models.c_str(), PROGRAM);
        return 1;
    }
    PrintLine(
        "lodtune %s: models %s, flight %s, %zu sampled frames (every %d frame steps of %.0f ms from %u ms), "
        "%s %d; a pixel differs by more than %d of 255 in a channel\n",
        PROGRAM, models.c_str(), demo.c_str(), samples.size(), o.stride, static_cast<double>(TUNE_STEP_MS),
        FIRST_SAMPLE_MS,
        o.measure  ? "timed draws per frame"
        : o.verify ? "pairs of flights"
                   : "timing rounds",
        o.repeat, IMAGE_DIFF_THRESHOLD);
    if (!o.measure && !o.verify) {
        if (o.speed)
            PrintLine("goal: the least image error at no more triangles than the start curve; time limit %.0f s\n",
                      o.timeLimitS);
        else if (o.budget < 0.0)
            PrintLine(
                "goal: the fewest triangles at no more image error (mean differing share) than the start "
                "curve; time limit %.0f s\n",
                o.timeLimitS);
        else
            PrintLine("goal: the fewest triangles within %g%% image error (mean differing share); time limit %.0f s\n",
                      o.budget, o.timeLimitS);
    }
    Reporter reporter;
    CTuneApp* app = new CTuneApp(std::move(cameras), std::move(samples), [&](CTuneApp& a) {
        const int result = o.measure  ? Measure(a, o, reporter, error)
                           : o.verify ? Verify(a, o, reporter, error)
                                      : Tune(a, o, reporter, error);
        reporter.Stop();
        return result;
    });
    const int run = app->Run(&TUNE_WINDOW_SETTINGS, nullptr);
    const int result = app->JobResult();
    delete app;
    if (run != 0) {
        const char* text = GetErrorText();
        PrintLine("ERROR: %s\n", text ? text : "the program did not start");
        return 1;
    }
    if (result == 3) PrintLine("ERROR: %s\n", GetErrorText() ? GetErrorText() : "the window is not the program's");
    if (result == 1) PrintLine("ERROR: %s\n", error.get() ? error.get() : "the replay failed");
    return result == 0 ? 0 : 1;
}
