// lodtune on real Mesa, on the build's model files and a short made-up flight: the
// program's passes at full detail against full detail are 0 error, the coarsest curve is far
// above the budget, and the search ends with a curve within its budget.
#include "tools/summary/summary_image.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Run folder with a 3 s flight over the field's near corner, the camera sliding slowly.
std::string MakeFolder(const char* name) {
    const std::string dir = ::testing::TempDir() + name;
    ::mkdir(dir.c_str(), 0755);
    std::ofstream demo(dir + "/demo.txt", std::ios::binary);
    for (int t = 0; t < 3000; t += 50) {
        const float values[5] = {1.2063959f, -0.37939733f, 4.754326f - 0.002f * static_cast<float>(t / 50), 4.910932f,
                                 -0.11114421f};
        for (int i = 0; i < 5; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "%07d DATA %d %g\r\n", t, i, static_cast<double>(values[i]));
            demo << line;
        }
    }
    return dir;
}

struct Result {
    int status;
    std::string output;
};

Result Lodtune(const std::string& dir, const std::string& args) {
    const std::string command =
        "cd '" + dir + "' && '" LODTUNE_EXE "' --models '" LOD_MODEL_DIR "' --demo demo.txt " + args + " 2>&1";
    Result r{-1, {}};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

SummaryImage Measured(const std::string& dir) {
    std::ifstream in(dir + "/image_error.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SummaryImage image;
    ErrorText<256> error;
    EXPECT_EQ(SummaryParseImage(text.str(), image, error), 0) << (error.get() ? error.get() : "");
    return image;
}

bool IsFile(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && s.st_size > 0;
}

TEST(LodtuneGl, FullDetailIsExactAndTheCoarsestCurveIsFarOff) {
    for (const char* program : {"swpm", "dlod"}) {
        SCOPED_TRACE(program);
        const std::string dir = MakeFolder((std::string("lodtune_measure_") + program).c_str());
        // α = 0, β = 1: every tank at λ = 1 through the program's own passes, geomorphing on.
        Result r =
            Lodtune(dir, std::string("--program ") + program + " --measure --out . --stride 10 --curve 0,1,1,15,0");
        ASSERT_EQ(r.status, 0) << r.output;
        SummaryImage finest = Measured(dir);
        ASSERT_EQ(finest.frames, 4) << r.output;  // 1.0, 1.5, 2.0 and 2.5 s
        EXPECT_EQ(finest.differingMax, 0.0);
        EXPECT_TRUE(std::isinf(finest.psnrMean) && std::isinf(finest.psnrP5));
        for (const char* png : {"image_worst_lod.png", "image_worst_full.png", "image_worst_diff.png"})
            EXPECT_TRUE(IsFile(dir + "/" + png)) << png;

        r = Lodtune(dir, std::string("--program ") + program + " --measure --out . --stride 10 --curve 0,0,1,15,0");
        ASSERT_EQ(r.status, 0) << r.output;
        const SummaryImage coarsest = Measured(dir);
        ASSERT_EQ(coarsest.frames, 4);
        EXPECT_GT(coarsest.differingP99, 5.0) << "the coarsest curve should be far above a 1 % budget";
        EXPECT_LT(coarsest.psnrMean, 40.0);
    }
}

TEST(LodtuneGl, SearchEndsWithACurveAtNoMoreErrorThanTheStartCurve) {
    const std::string dir = MakeFolder("lodtune_search");
    const Result r = Lodtune(dir, "--program swpm --stride 10 --repeat 1 --time-limit 40");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string last = r.output.substr(r.output.rfind("curve alpha="));
    std::smatch m;
    const std::regex line(
        "curve alpha=(\\S+) beta=(\\S+) gamma=(\\S+) eta=(\\S+) omega=(\\S+) error=([0-9.]+)% budget=([0-9.]+)% "
        "triangles=([0-9.]+) speedup=([0-9.]+)\n");
    ASSERT_TRUE(std::regex_match(last, m, line)) << last;
    EXPECT_LE(std::stod(m[6]), std::stod(m[7]));  // within the start curve's own error
    EXPECT_LE(std::stod(m[8]), 1.0);              // no more triangles than the start curve
    EXPECT_GT(std::stod(m[9]), 0.0);
    EXPECT_NE(r.output.find("\nfront "), std::string::npos);
    EXPECT_NE(r.output.find("\ncurve 1 start alpha=1 beta=0.04 "), std::string::npos);
    EXPECT_NE(r.output.find("\ncheap cost: "), std::string::npos);
}

TEST(LodtuneGl, VerifyPlaysBothCurvesInPairsAndHelpIsReal) {
    const std::string dir = MakeFolder("lodtune_verify");
    Result r = Lodtune(dir, "--program dlod --verify 0,1,1,15,0 --repeat 2");
    ASSERT_EQ(r.status, 0) << r.output;
    // Full detail against the start curve: no image error, the start curve's is above 0.
    std::smatch m;
    const std::regex verify(
        "\nverify alpha=0 beta=1 gamma=1 eta=15 omega=0 fps_ratio=([0-9.]+) \\(median of 2 pairs, "
        "([0-9.]+) to ([0-9.]+)\\) error=([0-9.]+)% start_error=([0-9.]+)%");
    ASSERT_TRUE(std::regex_search(r.output, m, verify)) << r.output;
    EXPECT_GT(std::stod(m[1]), 0.0);
    EXPECT_LE(std::stod(m[2]), std::stod(m[1]));
    EXPECT_GE(std::stod(m[3]), std::stod(m[1]));
    EXPECT_EQ(std::stod(m[4]), 0.0);
    EXPECT_GT(std::stod(m[5]), 0.0);
    for (const char* play : {"\nplay 1 start ", "\nplay 1 tuned ", "\nplay 2 tuned ", "\nplay 2 start "})
        EXPECT_NE(r.output.find(play), std::string::npos) << play;

    r = Lodtune(dir, "--help");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* option : {"--budget start", "--speed start", "--verify", "--measure", "--time-limit", "--stride"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

}  // namespace
