// The window module's pixel-format choice, mode search and their texts, on made-up lists.
#include "shell/glinit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The two generic flags together tell the driver kinds apart: neither set is an ICD,
// PFD_GENERIC_FORMAT alone is software, both are an MCD, and PFD_GENERIC_ACCELERATED alone counts
// as none of these.
constexpr uint32_t WINDOW_GL = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
constexpr uint32_t SOFTWARE = PFD_GENERIC_FORMAT;
constexpr uint32_t MCD = PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED;

// The programs' request: colour 0, depth 16, stencil 0, alpha 8, double-buffered.
const GlInitSettings PROGRAM{0, 0, 700, 700, 16, 0, 8};

// Mind the argument order: alpha comes second here, right after colour, but last in
// GlInitSettings, after depth and stencil. All four are plain ints, so a swap compiles and
// silently tests something else.
PixelFormatDescriptor Format(int color, int alpha, int depth, int stencil, uint32_t flags, int id = 0) {
    return PixelFormatDescriptor{flags, color, alpha, depth, stencil, id};
}

// Returns the index into formats of the chosen one, or -1. The buffer starts empty, so text
// receives an empty string if the call writes no error.
int Choose(const std::vector<PixelFormatDescriptor>& formats, const GlInitSettings& s, std::string* text = nullptr) {
    char error[512] = "";
    const int i = GlInitChooseFormat(formats.data(), static_cast<int>(formats.size()), s, error, sizeof error);
    if (text) *text = error;
    return i;
}

// The alpha bits are 0, 0 and 4, each below the 8 requested, while every other requirement of
// PROGRAM is met. Alpha alone therefore causes the failure, and the text describes the request
// rather than any of the formats.
TEST(PixelFormatChoice, EveryFormatWithoutEightBitAlphaGivesTheRequestText) {
    const std::vector<PixelFormatDescriptor> formats = {
        Format(24, 0, 24, 8, WINDOW_GL | PFD_DOUBLEBUFFER),
        Format(16, 0, 16, 0, WINDOW_GL | PFD_DOUBLEBUFFER),
        Format(32, 4, 24, 0, WINDOW_GL | PFD_DOUBLEBUFFER),
    };
    std::string text;
    EXPECT_EQ(Choose(formats, PROGRAM, &text), -1);
    EXPECT_EQ(text,
              "cannot choose pixel format(min color: 0,min depth: 16,min stencil: 0,min alpha: 8, double buffered)");
}

// An empty list fails with the same text as a list in which nothing fits. The second request sets
// every flag to show each word: "min" turns into "exact" for depth, stencil and alpha, while
// colour stays a minimum. The driver words simply follow the flags, so hardware and software can
// both appear.
TEST(PixelFormatChoice, NoFormatsAtAllAndTheFlagWordsOfTheText) {
    std::string text;
    EXPECT_EQ(Choose({}, PROGRAM, &text), -1);
    EXPECT_EQ(text,
              "cannot choose pixel format(min color: 0,min depth: 16,min stencil: 0,min alpha: 8, double buffered)");
    const GlInitSettings all{GLINIT_EXACT_DEPTH | GLINIT_EXACT_STENCIL | GLINIT_EXACT_ALPHA | GLINIT_HARDWARE |
                                 GLINIT_SOFTWARE | GLINIT_SINGLE_BUFFER,
                             32,
                             700,
                             700,
                             24,
                             8,
                             8};
    EXPECT_EQ(Choose({}, all, &text), -1);
    EXPECT_EQ(text,
              "cannot choose pixel format(min color: 32,exact depth: 24,exact stencil: 8,exact alpha: 8, "
              "single buffered, hardware accelerated, software emulation)");
}

// The choice does not rank formats. Index 0 is single-buffered and fails, index 1 passes with 24
// depth bits against a minimum of 16, and the search stops there although index 2 has exactly 16.
TEST(PixelFormatChoice, FirstPassingFormatIsTakenOverABetterLaterOne) {
    const std::vector<PixelFormatDescriptor> formats = {
        Format(32, 8, 16, 0, WINDOW_GL),                        // single-buffered: fails
        Format(32, 8, 24, 0, WINDOW_GL | PFD_DOUBLEBUFFER, 2),  // first pass
        Format(32, 8, 16, 0, WINDOW_GL | PFD_DOUBLEBUFFER, 3),  // exact fit, later
    };
    EXPECT_EQ(Choose(formats, PROGRAM), 1);
}

// Nearly every row changes one thing against a passing pair, so a failure points at a single test.
// The base format is marked as software, which is why it fails as soon as hardware is requested,
// and the rows on driver kinds bring their own flags.
TEST(PixelFormatChoice, EachTestInTurn) {
    const PixelFormatDescriptor good = Format(32, 8, 24, 8, WINDOW_GL | PFD_DOUBLEBUFFER | SOFTWARE);
    struct Case {
        const char* what;
        PixelFormatDescriptor format;
        GlInitSettings request;
        bool passes;
    };
    // Minimum and exact differ only when the format offers more than requested: 24 depth bits pass
    // a minimum of 16 but fail an exact 16. An exact 0 is a real demand too, so a format with 8
    // stencil bits is refused for it.
    const Case cases[] = {
        {"as requested", good, PROGRAM, true},
        {"too few colour bits", good, {0, 33, 0, 0, 16, 0, 8}, false},
        {"not drawable to a window", Format(32, 8, 24, 8, PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER), PROGRAM, false},
        {"no OpenGL", Format(32, 8, 24, 8, PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER), PROGRAM, false},
        {"double buffer refused for single", good, {GLINIT_SINGLE_BUFFER, 0, 0, 0, 16, 0, 8}, false},
        {"24 depth for 16 min", good, PROGRAM, true},
        {"24 depth for 16 exact", good, {GLINIT_EXACT_DEPTH, 0, 0, 0, 16, 0, 8}, false},
        {"24 depth for 24 exact", good, {GLINIT_EXACT_DEPTH, 0, 0, 0, 24, 0, 8}, true},
        {"stencil 8 for 0 exact", good, {GLINIT_EXACT_STENCIL, 0, 0, 0, 16, 0, 8}, false},
        {"too little stencil", good, {0, 0, 0, 0, 16, 16, 8}, false},
        {"alpha 8 for 0 exact", good, {GLINIT_EXACT_ALPHA, 0, 0, 0, 16, 0, 0}, false},
        {"software refused for hardware", good, {GLINIT_HARDWARE, 0, 0, 0, 16, 0, 8}, false},
        {"MCD counts as hardware",
         Format(32, 8, 24, 8, WINDOW_GL | PFD_DOUBLEBUFFER | MCD),
         {GLINIT_HARDWARE, 0, 0, 0, 16, 0, 8},
         true},
        {"ICD counts as hardware",
         Format(32, 8, 24, 8, WINDOW_GL | PFD_DOUBLEBUFFER),
         {GLINIT_HARDWARE, 0, 0, 0, 16, 0, 8},
         true},
        {"accelerated without generic is neither",
         Format(32, 8, 24, 8, WINDOW_GL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED),
         {GLINIT_HARDWARE, 0, 0, 0, 16, 0, 8},
         false},
        {"software as asked", good, {GLINIT_SOFTWARE, 0, 0, 0, 16, 0, 8}, true},
        {"ICD refused for software",
         Format(32, 8, 24, 8, WINDOW_GL | PFD_DOUBLEBUFFER),
         {GLINIT_SOFTWARE, 0, 0, 0, 16, 0, 8},
         false},
    };
    // The row's description is printed on failure, since the loop would otherwise not show which
    // case went wrong.
    for (const Case& c : cases) EXPECT_EQ(GlInitFormatPasses(c.format, c.request), c.passes) << c.what;
}

// Here the numbers come from the format itself, so there is no "min" or "exact". Without
// PFD_DOUBLEBUFFER the text says single buffered, as in the MCD case. Accelerated without generic
// gets its own "unknown driver type" wording instead of being taken for an ICD.
TEST(PixelFormatChoice, SetFailureTextNamesTheFormatAndItsDriver) {
    struct Case {
        uint32_t flags;
        const char* text;
    };
    const Case cases[] = {
        {WINDOW_GL | PFD_DOUBLEBUFFER | SOFTWARE,
         "cannot set chosen pixel format(color: 32, depth: 16, stencil: 0, alpha: 8, double buffered, software)"},
        {WINDOW_GL | MCD,
         "cannot set chosen pixel format(color: 32, depth: 16, stencil: 0, alpha: 8, single buffered, MCD)"},
        {WINDOW_GL | PFD_DOUBLEBUFFER,
         "cannot set chosen pixel format(color: 32, depth: 16, stencil: 0, alpha: 8, double buffered, ICD)"},
        {WINDOW_GL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED,
         "cannot set chosen pixel format(color: 32, depth: 16, stencil: 0, alpha: 8, double buffered, unknown driver "
         "type)"},
    };
    for (const Case& c : cases) {
        char text[512];
        GlInitFormatSetError(Format(32, 8, 16, 0, c.flags), text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

// Modes 1 and 3 both match 32 bits at 800x600, and the lower index wins. Depth must match exactly:
// 16 selects index 2, and 24 finds nothing although 32 is on offer. With a count of 0 the search
// fails even for the mode stored at index 0, so the count limits the search, not the array.
TEST(DisplayModes, FirstExactMatchAndReasonTexts) {
    const GlInitDisplayMode modes[] = {
        {32, 1280, 1024, 11}, {32, 800, 600, 12}, {16, 800, 600, 13}, {32, 800, 600, 14}};
    EXPECT_EQ(GlInitFindMode(modes, 4, 32, 800, 600), 1);
    EXPECT_EQ(GlInitFindMode(modes, 4, 16, 800, 600), 2);
    EXPECT_EQ(GlInitFindMode(modes, 4, 24, 800, 600), -1);
    EXPECT_EQ(GlInitFindMode(modes, 0, 32, 1280, 1024), -1);
    EXPECT_STREQ(GlInitModeChangeReason(GLINIT_MODE_FAILED), "the display driver failed the specified graphics mode");
    EXPECT_STREQ(GlInitModeChangeReason(GLINIT_MODE_BADMODE), "the graphics mode is not supported");
    EXPECT_STREQ(GlInitModeChangeReason(GLINIT_MODE_RESTART),
                 "the computer must be restarted in order for the graphics mode to work");
    EXPECT_STREQ(GlInitModeChangeReason(GLINIT_MODE_BADFLAGS), "an invalid set of flags was passed in");
    EXPECT_STREQ(GlInitModeChangeReason(GLINIT_MODE_NOTUPDATED), "unable to write settings to the registry");
}

}  // namespace
