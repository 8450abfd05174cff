#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/runner/run_options.h"
#include "tools/runner/run_plot.h"

namespace {

struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    // Matching a part of the message lets the wording around it change while the offending option
    // or value must still be named.
    const char* error;  // a part of the error text, or nullptr when the options are good
};

TEST(RunOptions, GoodAndBadCommandLines) {
    const OptionCase cases[] = {
        {"no options", {}, nullptr},
        {"rows by program name", {"--only", "swpm_demo,dlod_demo,full_detail"}, nullptr},
        {"rows by short name", {"--only", "full,swpm"}, nullptr},
        {"curve", {"--curve", "1,0,0.5,2,0.001"}, nullptr},
        {"unknown row", {"--only", "swpm,mine"}, "(got \"mine\")"},
        {"row twice", {"--only", "swpm,swpm_demo"}, "names the row swpm_demo twice"},
        {"empty row list", {"--only", ""}, "(got \"\")"},
        {"stride zero", {"--stride", "0"}, "--stride takes a whole number"},
        {"stride text", {"--stride", "5x"}, "--stride takes a whole number"},
        {"stride negative", {"--stride", "-3"}, "--stride takes a whole number"},
        {"image stride zero", {"--image-stride", "0"}, "--image-stride takes a whole number"},
        // The curve as the programs take LOD_CURVE: what they refuse is refused here.
        {"curve of four", {"--curve", "1,0,1,1"}, "4 given"},
        {"curve of six", {"--curve", "1,0,1,1,0,2"}, "more given"},
        {"curve with NaN", {"--curve", "1,nan,1,1,0"}, "beta is not a number"},
        {"curve with inf", {"--curve", "1,0,inf,1,0"}, "gamma is not a number"},
        {"curve with text", {"--curve", "1,0,1,one,0"}, "eta is not a number"},
        {"curve with an empty value", {"--curve", "1,0,1,,0"}, "eta has no value"},
        {"curve out of range", {"--curve", "1,0,1,1,1e999"}, "omega is not a finite number"},
        {"curve past a float", {"--curve", "1e39,0,1,1,0"}, "alpha is not a finite number"},
        {"curve in hexadecimal", {"--curve", "0x1p0,0,1,1,0"}, "alpha is not a decimal number"},
        {"option without its value", {"--demo"}, "--demo needs a value"},
        {"unknown option", {"--fast"}, "unknown argument \"--fast\""},
        {"models and mesh", {"--models", "a", "--mesh", "b.obj"}, "exclude each other"},
        {"open what", {"--open", "full"}, "--open takes swpm or dlod"},
        {"up without a mesh", {"--up", "y"}, "it needs --mesh"},
        {"up of no axis", {"--mesh", "a.gltf", "--up", "w"}, "--up takes x, y, z"},
        {"up of a mesh", {"--mesh", "a.obj", "--up", "-y"}, nullptr},
    };
    for (const OptionCase& c : cases) {
        RunOptions options;
        RunError error;
        const int result = RunParseOptions(c.args, options, error);
        if (!c.error) {
            EXPECT_EQ(result, 0) << c.name << ": " << (error.get() ? error.get() : "");
        } else {
            ASSERT_EQ(result, 1) << c.name;
            EXPECT_NE(std::string(error.get()).find(c.error), std::string::npos) << c.name << ": " << error.get();
        }
    }
}

TEST(RunOptions, RowsPlayInTheOrderGivenAndTheValuesAreKept) {
    RunOptions o;
    RunError error;
    ASSERT_EQ(RunParseOptions({"--only", "full,dlod", "--stride", "7", "--image-stride", "9", "--curve",
                               "0.5,0.25,2,3,-1", "--no-figures", "--build", "/b"},
                              o, error),
              0);
    ASSERT_EQ(o.rows.size(), 2u);
    // o.rows follows the order on the command line, not the program's own order, so full detail
    // comes first here and last in the defaults below.
    EXPECT_STREQ(RunRowOf(o.rows[0]).label, "full detail");
    EXPECT_STREQ(RunRowOf(o.rows[0]).modelFolder, "full");
    // The full-detail row has no figure tool, so code that runs the tools must test this pointer
    // for null.
    EXPECT_EQ(RunRowOf(o.rows[0]).figureTool, nullptr);
    EXPECT_STREQ(RunRowOf(o.rows[1]).program, "dlod_demo");
    EXPECT_EQ(o.stride, 7u);
    EXPECT_EQ(o.imageStride, 9u);
    EXPECT_FALSE(o.figures);
    ASSERT_TRUE(o.hasCurve);
    // The fifth value is checked because it is negative: the sign must survive and must not be
    // taken for the start of another option.
    EXPECT_DOUBLE_EQ(o.curve[4], -1.0);
    // The curve is also kept exactly as typed, so it can be passed on or recorded without being
    // rounded through a double.
    EXPECT_EQ(o.curveText, "0.5,0.25,2,3,-1");
    EXPECT_EQ(o.build, "/b");
    // The record of the run keeps what the user chose, not where the build lies.
    EXPECT_EQ(o.given, "--only full,dlod --stride 7 --image-stride 9 --curve 0.5,0.25,2,3,-1 --no-figures");

    RunOptions defaults;
    ASSERT_EQ(RunParseOptions({}, defaults, error), 0);
    ASSERT_EQ(defaults.rows.size(), 3u);
    EXPECT_STREQ(RunRowOf(defaults.rows[2]).folder, "full_detail");
    EXPECT_EQ(defaults.stride, 10u);
    EXPECT_TRUE(defaults.figures);
}

// A demo as lodflight writes it: intro picture, REST, the flight with geomorphing toggled.
TEST(RunTimeline, IntroEndAndGeomorphingStretchesFollowTheDemoClock) {
    // The clock restarts at REST, so the lines after it count from the end of the intro. 40007
    // toggles geomorphing: off at 14 s, on at 26 s, and off again at 30 s.
    const std::string demo =
        "0000000 INTR intro.tga\r\n"
        "0003000 REST\r\n"
        "0000000 DATA 0 1.2\r\n"
        "0014000 WMSG 273 40007 0\r\n"
        "0020000 WMSG 273 40008 0\r\n"  // wireframe: not geomorphing
        "0026000 WMSG 273 40007 0\r\n"
        "0030000 WMSG 273 40007 0\r\n"
        "0029000 DATA 1 2\r\n"  // earlier than the line before: due with it
        "0040000 WMSG 16 0 0\r\n";
    RunTimeline t;
    RunDemoTimeline(demo, t);
    EXPECT_DOUBLE_EQ(t.introEndS, 3.0);
    // With an intro, times are measured from its end: the last line gives 40 s, not 43 s.
    EXPECT_DOUBLE_EQ(t.endS, 40.0);
    ASSERT_EQ(t.geomorphingOff.size(), 2u);
    EXPECT_DOUBLE_EQ(t.geomorphingOff[0].first, 14.0);
    EXPECT_DOUBLE_EQ(t.geomorphingOff[0].second, 26.0);
    // Still off at the last line: the stretch ends there.
    EXPECT_DOUBLE_EQ(t.geomorphingOff[1].first, 30.0);
    EXPECT_DOUBLE_EQ(t.geomorphingOff[1].second, 40.0);

    RunTimeline plain;
    // The REST line says 1000 but follows a line at 2000, so it is due at 2 s. The clock restarts
    // there and the last toggle, 1000 later, falls at 3 s.
    RunDemoTimeline("0000500 DATA 0 1\n0002000 WMSG 273 40007 0\n0001000 REST\n0001000 WMSG 273 40007 0\n", plain);
    EXPECT_DOUBLE_EQ(plain.introEndS, 0.0);  // no intro: t counts from the Play key
    ASSERT_EQ(plain.geomorphingOff.size(), 1u);
    EXPECT_DOUBLE_EQ(plain.geomorphingOff[0].first, 2.0);
    EXPECT_DOUBLE_EQ(plain.geomorphingOff[0].second, 3.0);  // after REST at 2 s, 1 s later
}

TEST(RunTimeline, FirstSecondsPerProgram) {
    // Only the first row of each program counts; later rows must not replace it. Names may contain
    // a blank, as "full detail" does, because the comma alone separates the columns. The header
    // line must not become an entry.
    const std::map<std::string, double> first = RunFirstSeconds(
        "program,second,triangles_per_second,fps\n"
        "swpm_demo,0.250,1,4\nswpm_demo,1.250,1,4\nfull detail,2.000,1,0.5\nfull detail,4.000,1,0.5\n");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_DOUBLE_EQ(first.at("swpm_demo"), 0.25);
    EXPECT_DOUBLE_EQ(first.at("full detail"), 2.0);
}

}  // namespace
