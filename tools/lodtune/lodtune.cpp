// lodtune: the image error of a program's level of detail against full detail, and the
// search for a response curve (docs/lodtune.md). Each program's application is its own build, so this command checks
// the arguments and runs the engine of the program --program names (lodtune_swpm or lodtune_dlod, beside it) with the
// same arguments.
#include "tools/lodtune/tune_options.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    TuneOptions options;
    TuneError error;
    const int parsed = TuneParseOptions(argc - 1, argv + 1, options, error);
    if (parsed == 2) {
        std::printf("%s\n%s", TUNE_USAGE, TUNE_HELP);
        return 0;
    }
    if (parsed != 0) {
        std::printf("ERROR: %s\n%s", error.get(), TUNE_USAGE);
        return 1;
    }
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::printf("ERROR: cannot find the folder lodtune runs from\n");
        return 1;
    }
    self[n] = '\0';
    std::string engine(self);
    engine = engine.substr(0, engine.rfind('/') + 1) + "lodtune_" + options.program;
    std::vector<char*> args(argv, argv + argc);
    args[0] = const_cast<char*>(engine.c_str());
    args.push_back(nullptr);
    std::fflush(stdout);
    ::execv(engine.c_str(), args.data());
    std::printf("ERROR: cannot start %s\n", engine.c_str());
    return 1;
}
