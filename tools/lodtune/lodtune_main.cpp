// lodtune's engine, built once per program (lodtune_swpm, lodtune_dlod) around the
// program's own application; the `lodtune` command starts the one --program names.
// Prints one line per evaluated curve, progress at least every 10 s, the cost/error front
// and the curve line last; see README, "Image error and tuning".
#include "image/image_compare.h"
#include "shell/glinit.h"
#include "tools/lodtune/tune_options.h"
#include "tools/lodtune/tune_replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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

void PrintEvaluation(const char* label, int number, const TuneEvaluation& e, double budget) {
    char psnr[32];
    PrintLine("%s %d %s %s error=%.4f%% psnr_mean=%s fps=%.3f cost_ms=%.1f %s\n", label, number, e.stage,
              CurveText(e.curve).c_str(), e.error, ImageFormatPsnr(e.psnrMean, psnr, sizeof psnr), e.fps, e.costMs,
              e.error <= budget ? "within" : "over");
}

// The default and the tuned curve measured again, alternately, so that both see the same
// load; with their first measures each has up to three, and their medians give the speed-up.
double CheckSpeedup(const TuneOptions& o, Reporter& reporter, const TuneEvaluator& evaluate,
                    const std::vector<TuneEvaluation>& all, size_t best) {
    // Entry 0 of all is taken to be the default curve, so TuneSearch's results must keep that
    // order.
    std::vector<double> defaultCost{all[0].costMs}, bestCost{all[best].costMs};
    // When the default itself won there is nothing to compare, and equal costs give a speed-up of
    // 1. The time limit is tested only between rounds, so a round that has begun measures both
    // curves.
    for (int round = 0; round < 2 && best != 0 && reporter.Elapsed() < o.timeLimitS; ++round) {
        for (size_t which : {static_cast<size_t>(0), best}) {
            TuneEvaluation e{};
            // The evaluator has already put the reason in Tune's error text; Tune needs it to tell
            // this 0 from a cost of 0.
            if (evaluate(all[which].curve, &e) != 0) return 0.0;
            // The evaluator fills in only the figures, so the curve and the stage are set here for
            // the printed line.
            e.curve = all[which].curve;
            e.stage = which == 0 ? "default" : "tuned";
            PrintEvaluation("check", round + 1, e, o.budget);
            (which == 0 ? defaultCost : bestCost).push_back(e.costMs);
        }
    }
    const double tuned = TuneMedian(bestCost);
    // Default costs of 30, 32 and 31 ms against tuned ones of 20, 19 and 22 ms give 31 / 20 =
    // 1.55.
    return tuned > 0.0 ? TuneMedian(defaultCost) / tuned : 0.0;
}

int Tune(CTuneApp& app, const TuneOptions& o, Reporter& reporter, TuneError& error) {
    app.CaptureReferences([&](size_t d, size_t n) { reporter.Progress("full-detail pictures", d, n); });
    // Counts every replay, including those CheckSpeedup asks for later, while number below counts
    // only the curves the search reports.
    int evaluated = 0;
    const TuneEvaluator evaluate = [&](const TuneCurve& c, TuneEvaluation* e) {
        const std::string what = "curve " + std::to_string(++evaluated);
        std::vector<TuneFrame> frames;
        if (app.ReplayCurve(
                c, o.repeat, [&](size_t d, size_t n) { reporter.Progress(what.c_str(), d, n); }, frames, nullptr,
                error) != 0)
            return 1;
        TuneFigures g{};
        TuneComputeFigures(frames, &g);
        // The share is a fraction and the budget a percentage: 0.0123 becomes 1.23.
        e->error = 100.0 * g.shareP99;
        e->psnrMean = g.psnrMean;
        e->costMs = g.costMs;
        e->fps = g.fps;
        return 0;
    };
    std::vector<TuneEvaluation> all;
    size_t best = 0;
    int number = 0;
    if (TuneSearch(
            {o.budget, o.timeLimitS}, evaluate, [&] { return reporter.Elapsed(); },
            [&](const TuneEvaluation& e) { PrintEvaluation("curve", ++number, e, o.budget); }, all, &best) != 0)
        return 1;
    PrintLine("front (fastest first, none both faster and closer to full detail):\n");
    for (size_t i : TuneFront(all))
        PrintLine("front %s error=%.4f%% fps=%.3f%s\n", CurveText(all[i].curve).c_str(), all[i].error, all[i].fps,
                  i == best ? " (chosen)" : "");
    const double speedup = CheckSpeedup(o, reporter, evaluate, all, best);
    // A speed-up of 0 alone may just mean a cost of 0; only together with an error text is it a
    // failed replay.
    if (speedup == 0.0 && !error.empty()) return 1;
    const bool within = all[best].error <= o.budget;
    if (!within) PrintLine("ERROR: no evaluated curve keeps the image error within %g%%\n", o.budget);
    const TuneCurve& c = all[best].curve;
    PrintLine("curve alpha=%g beta=%g gamma=%g eta=%g omega=%g error=%.4f%% budget=%g%% speedup=%.3f\n", c.alpha,
              c.beta, c.gamma, c.eta, c.omega, all[best].error, o.budget, speedup);
    // 2 means the search worked but its best curve is over budget. The curve line is printed all
    // the same, and main adds no second error for it.
    return within ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    TuneOptions o;
    TuneError error;
    if (TuneParseOptions(argc - 1, argv + 1, o, error) != 0) {
        PrintLine("ERROR: %s\n%s", error.get(), TUNE_USAGE);
        return 1;
    }
    // Compares the first four characters, so "swpm" matches "swpm_demo".
    if (std::strncmp(PROGRAM, o.program.c_str(), 4) != 0) {
        PrintLine("ERROR: this is %s's engine, --program %s asks for the other\n", PROGRAM, o.program.c_str());
        return 1;
    }
    // An explicit folder wins, then the current one if it holds the model file, then the folder
    // fixed at build time.
    std::string models =
        o.models.empty() ? (IsFile(MODEL_FILE) ? std::string(".") : std::string(LOD_MODEL_DIR)) : o.models;
    models = Absolute(models);
    const std::string demo = o.demo.empty() ? models + "/demo.txt" : Absolute(o.demo);
    o.out = Absolute(o.out);
    struct stat folder {};
    // Only measuring writes files, so only then is the folder required, and it is checked before
    // the long replay starts.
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
    // The change of folder comes after all paths have been made absolute; from here relative names
    // resolve inside the model folder.
    if (!IsFile(models + "/" + MODEL_FILE) || ::chdir(models.c_str()) != 0) {
        PrintLine("ERROR: %s: no %s model files there\n", models.c_str(), PROGRAM);
        return 1;
    }
    PrintLine(
        "lodtune %s: models %s, flight %s, %zu sampled frames (every %d frame steps of %.0f ms from %u ms), "
        "%d timed draws each; a pixel differs by more than %d of 255 in a channel\n",
        PROGRAM, models.c_str(), demo.c_str(), samples.size(), o.stride, static_cast<double>(TUNE_STEP_MS),
        FIRST_SAMPLE_MS, o.repeat, IMAGE_DIFF_THRESHOLD);
    if (!o.measure)
        PrintLine("budget %g%% (99th percentile of the differing share), time limit %.0f s\n", o.budget, o.timeLimitS);
    Reporter reporter;
    // The cameras and samples are moved away, so neither may be used below. The job refers to o,
    // reporter and error by reference, and all three outlive app.
    CTuneApp* app = new CTuneApp(std::move(cameras), std::move(samples), [&](CTuneApp& a) {
        const int result = o.measure ? Measure(a, o, reporter, error) : Tune(a, o, reporter, error);
        // Stopped inside the job, before its result is handed back, so no progress line can follow
        // the final output.
        reporter.Stop();
        return result;
    });
    const int run = app->Run(&APP_WINDOW_SETTINGS, nullptr);
    // Must be read before app is deleted.
    const int result = app->JobResult();
    delete app;
    // Tested before the job's result, which says nothing useful if the application itself failed.
    if (run != 0) {
        const char* text = GetErrorText();
        PrintLine("ERROR: %s\n", text ? text : "the program did not start");
        return 1;
    }
    if (result == 1) PrintLine("ERROR: %s\n", error.get() ? error.get() : "the replay failed");
    // Being over budget (2) also ends as exit status 1.
    return result == 0 ? 0 : 1;
}
