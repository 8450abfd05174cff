// lodflight: writes the default flight (flight.txt, and demo.txt beside it) for the benchmark run,
// and makes the run's copy of it.
//
// Output of --check DEMO and --for-run DEMO COPY (standard output, LF line ends):
//   warning: line N: TEXT
//       one line per demo line that stops or blocks a played run (the P or R key, the
//       Record or Objects command; demo_check.h), in file order, before the summary;
//   end_ms=N closes=0|1 warnings=K intro_end_ms=M intros=NAME,...
//       the summary, always the last line: when the run ends (for --for-run, of COPY),
//       whether DEMO closes the program itself, how many warning lines came before, when
//       the intro ends (0 without one; the programs count no frame before it), and the
//       INTR pictures in order (the field is last, so a name is all that follows it).
// A broken demo (a line the player cannot time or read, with its number) prints
// "lodflight: DEMO: line N: ..." on standard error instead, with exit status 1; the demo's
// own bytes are shown escaped (\xNN). Exit status 0 with warnings: the caller decides.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/flight/demo_check.h"
#include "tools/flight/flight.h"
#include "tools/flight/intro.h"

namespace {

void Usage(FILE* f) {
    std::fprintf(f,
                 "usage: lodflight --out DIR [--seconds S] [--step MS] [--intro-ms MS | --no-intro]\n"
                 "       lodflight --check DEMO\n"
                 "       lodflight --for-run DEMO COPY\n"
                 "\n"
                 "  --out DIR      write the default flight to DIR/flight.txt (what a run plays) and\n"
                 "                 DIR/demo.txt (what P plays, R records over): its intro picture\n"
                 "                 (DIR/intro.tga), then the camera path over the field,\n"
                 "                 geomorphing off and on again, and the close command at the end\n"
                 "  --seconds S    length of the flight after the intro (default 60, 1..3600);\n"
                 "                 a shorter flight flies the same path faster\n"
                 "  --step MS      time between two camera positions (default 50)\n"
                 "  --intro-ms MS  how long the intro picture shows (default 3000)\n"
                 "  --no-intro     start the flight at once, without the intro picture\n"
                 "  --check DEMO   check DEMO the way the player reads it\n"
                 "  --for-run DEMO COPY  check DEMO and write COPY, which ends the program when\n"
                 "                 the flight is over (a close line is added when DEMO has none)\n"
                 "\n"
                 "--check and --for-run print a line \"warning: line N: TEXT\" for each line that\n"
                 "stops or blocks a played run (the P or R key, the Record or Objects command),\n"
                 "then the summary end_ms=N (when the program closes or the playback ends, from\n"
                 "the Play command) closes=0|1 (of DEMO itself) warnings=K (the lines above)\n"
                 "intros=NAME,... (the pictures it shows); exit status 1 for a broken demo, with\n"
                 "the line number (a time stamp must be at most 4294967295 ms, not negative).\n");
}

// A regular file only: a FIFO or a device would block or never end.
bool ReadWhole(const char* path, std::string& out) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return false;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return false;
    }
    char buf[65536];
    size_t n;
    out.clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteWhole(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

bool ParseUnsigned(const char* s, unsigned low, unsigned high, unsigned* out) {
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(s, &end, 10);
    if (!*s || *end || errno || v < low || v > high) return false;
    *out = static_cast<unsigned>(v);
    return true;
}

int Check(const char* path, const char* copy) {
    std::string text;
    if (!ReadWhole(path, text)) {
        std::fprintf(stderr, "lodflight: cannot read %s: %s\n", path,
                     errno == EINVAL ? "not a regular file" : std::strerror(errno));
        return 1;
    }
    DemoInfo info;
    DemoError error;
    if (DemoCheck(text, info, error) != 0) {
        std::fprintf(stderr, "lodflight: %s: %s\n", path, error.get());
        return 1;
    }
    DemoInfo played = info;
    if (copy) {
        const std::string run = DemoForRun(text);
        if (DemoCheck(run, played, error) != 0) {
            std::fprintf(stderr, "lodflight: the run's copy of %s: %s\n", path, error.get());
            return 1;
        }
        if (!WriteWhole(copy, run)) {
            std::fprintf(stderr, "lodflight: cannot write %s: %s\n", copy, std::strerror(errno));
            return 1;
        }
    }
    for (const DemoWarning& w : info.warnings) std::printf("warning: line %u: %s\n", w.line, w.text);
    std::string intros;
    for (const std::string& name : info.intros) intros += (intros.empty() ? "" : ",") + name;
    std::printf("end_ms=%llu closes=%d warnings=%zu intro_end_ms=%llu intros=%s\n", played.endMs, info.closes ? 1 : 0,
                info.warnings.size(), played.introEndMs, intros.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    FlightOptions options;
    std::string outDir;
    unsigned seconds = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if (a == "--check" && hasValue && i + 2 == argc) {
            return Check(argv[i + 1], nullptr);
        } else if (a == "--for-run" && i + 3 == argc) {
            return Check(argv[i + 1], argv[i + 2]);
        } else if (a == "--out" && hasValue) {
            outDir = argv[++i];
        } else if (a == "--seconds" && hasValue) {
            if (!ParseUnsigned(argv[++i], 1, 3600, &seconds)) {
                std::fprintf(stderr, "lodflight: --seconds needs a whole number from 1 to 3600\n");
                return 2;
            }
        } else if (a == "--step" && hasValue) {
            if (!ParseUnsigned(argv[++i], 1, 10000, &options.stepMs)) {
                std::fprintf(stderr, "lodflight: --step needs a whole number of milliseconds from 1 to 10000\n");
                return 2;
            }
        } else if (a == "--intro-ms" && hasValue) {
            if (!ParseUnsigned(argv[++i], 1, 600000, &options.introMs)) {
                std::fprintf(stderr, "lodflight: --intro-ms needs a whole number of milliseconds from 1 to 600000\n");
                return 2;
            }
        } else if (a == "--no-intro") {
            options.intro.clear();
        } else {
            std::fprintf(stderr, "lodflight: unexpected argument %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (outDir.empty()) {
        Usage(stderr);
        return 2;
    }
    // Geomorphing goes off and on at the same points of the path whatever its length.
    options.durationMs = seconds * 1000;
    options.geomorphOffMs = options.durationMs / 60 * 14;
    options.geomorphOnMs = options.durationMs / 60 * 26;
    std::string demo;
    FlightError error;
    if (FlightWriteDemo(options, demo, error) != 0) {
        std::fprintf(stderr, "lodflight: %s\n", error.get());
        return 1;
    }
    if (!options.intro.empty()) {
        const std::string picture = outDir + "/" + options.intro;
        IntroError introError;
        if (IntroWrite(picture.c_str(), introError) != 0) {
            std::fprintf(stderr, "lodflight: %s: %s\n", picture.c_str(), introError.get());
            return 1;
        }
    }
    // flight.txt is what a run plays; demo.txt, which P plays and R records over, starts as
    // the same flight.
    for (const char* name : {"flight.txt", "demo.txt"}) {
        const std::string path = outDir + "/" + name;
        if (!WriteWhole(path, demo)) {
            std::fprintf(stderr, "lodflight: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
