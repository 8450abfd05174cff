// The default flight: its angles mean what the fly camera makes of them, the path starts at
// the programs' start camera, stays above the tanks with the field in view, sweeps low and
// climbs away; the demo is what the player reads; the demo check and the run's copy.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "image/tga_image.h"
#include "tools/flight/demo_check.h"
#include "tools/flight/flight.h"
#include "tools/flight/intro.h"
#include "view/camera.h"
#include "view/tank_matrix.h"

namespace {

Vec3 Forward(float pitch, float yaw) {
    return Vec3{-std::sin(yaw) * std::sin(pitch), std::cos(yaw) * std::sin(pitch), -std::cos(pitch)};
}

// Eye coordinates of field point p for a camera at field point c with the given angles, as
// the frame computes them (model-view of the scene with its scale of 5).
Vec3 Eye(const Vec3& c, float pitch, float yaw, const Vec3& p) {
    const Mat4 mv = SceneModelView(FlyOrientation(pitch, yaw), identityMat3(), FlightPositionValue(c));
    const float* m = mv.m;
    return Vec3{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

TEST(FlightAngles, TheCameraLooksAtTheAimedPoint) {
    const Vec3 c = {-0.5f, 0.3f, 0.05f};
    const Vec3 targets[] = {{0.2f, 0.4f, 0.0f}, {-0.9f, -0.9f, 0.0f}, {0.6f, -0.2f, 0.03f}, {-0.5f, 1.0f, 0.3f}};
    for (const Vec3& t : targets) {
        float pitch, yaw;
        FlightAngles(t - c, 0.0f, &pitch, &yaw);
        const Vec3 e = Eye(c, pitch, yaw, t);
        const float d = length(t - c) * 5.0f;
        EXPECT_NEAR(e.x, 0.0f, 1e-4f * d);
        EXPECT_NEAR(e.y, 0.0f, 1e-4f * d);
        EXPECT_NEAR(e.z, -d, 1e-4f * d);  // straight ahead: the eye looks down its -z axis
    }
    // The yaw is taken near the one asked for: a turn goes the short way round.
    float pitch, yaw;
    FlightAngles(Vec3{1, -1, -1}, 10.0f, &pitch, &yaw);
    EXPECT_NEAR(yaw, 10.0f, 3.1416f);
    const Vec3 f = Forward(pitch, yaw);
    EXPECT_NEAR(f.x, 0.57735f, 1e-4f);
    EXPECT_NEAR(f.y, -0.57735f, 1e-4f);
}

TEST(FlightPath, StartsAtTheStartCameraStaysAboveTheTanksAndKeepsTheFieldInView) {
    const FlightCamera start = FlightSample(0, 60000);
    EXPECT_FLOAT_EQ(start.pitch, 1.2063959f);
    EXPECT_FLOAT_EQ(start.yaw, -0.37939733f);
    const Vec3 v = FlightPositionValue(start.position);
    EXPECT_NEAR(v.x, 4.754326f, 1e-5f);
    EXPECT_NEAR(v.y, 4.910932f, 1e-5f);
    EXPECT_NEAR(v.z, -0.11114421f, 1e-6f);

    float lowest = 1e9f, farthest = 0;
    FlightCamera previous = start;
    for (unsigned t = 0; t <= 60000; t += 50) {
        const FlightCamera c = FlightSample(t, 60000);
        // Tanks are 2.2 m high at 0.2 / 84 field units per metre: about 0.0052.
        ASSERT_GT(c.position.z, 0.009f) << "at " << t << " ms";
        // The centre of the view lies on the field.
        const Vec3 f = Forward(c.pitch, c.yaw);
        ASSERT_LT(f.z, -0.05f) << "at " << t << " ms the camera does not look down";
        const Vec3 g = c.position + f * (-c.position.z / f.z);
        EXPECT_LE(std::fabs(g.x), 1.0f) << "at " << t << " ms";
        EXPECT_LE(std::fabs(g.y), 1.0f) << "at " << t << " ms";
        // Smooth: no jump between two camera lines.
        EXPECT_LT(length(c.position - previous.position), 0.02f) << "at " << t << " ms";
        EXPECT_LT(std::fabs(c.yaw - previous.yaw), 0.03f) << "at " << t << " ms";
        EXPECT_LT(std::fabs(c.pitch - previous.pitch), 0.03f) << "at " << t << " ms";
        previous = c;
        lowest = std::fmin(lowest, c.position.z);
        farthest = std::fmax(farthest, length(c.position));
    }
    // Low enough for the finest level (within about 0.07 of the camera), far enough for the coarsest.
    EXPECT_LT(lowest, 0.013f);
    EXPECT_GT(farthest, 3.0f);
    // A shorter flight flies the same path faster.
    const FlightCamera half = FlightSample(15000, 30000), full = FlightSample(30000, 60000);
    EXPECT_FLOAT_EQ(half.position.x, full.position.x);
    EXPECT_FLOAT_EQ(half.yaw, full.yaw);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t n; (n = text.find("\r\n", start)) != std::string::npos; start = n + 2)
        out.push_back(text.substr(start, n - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return out;
}

TEST(FlightDemo, TheDefaultFlightAsThePlayerReadsIt) {
    std::string demo;
    FlightError error;
    ASSERT_EQ(FlightWriteDemo(FlightOptions(), demo, error), 0) << error.get();
    const std::vector<std::string> lines = Lines(demo);
    ASSERT_GT(lines.size(), 6000u);
    EXPECT_EQ(lines[0], "0000000 INTR intro.tga");
    EXPECT_EQ(lines[1], "0003000 REST");
    // The start camera as the recorder would have written it.
    const char* first[] = {"0000000 DATA 0 1.2064", "0000000 DATA 1 -0.379397", "0000000 DATA 2 4.75433",
                           "0000000 DATA 3 4.91093", "0000000 DATA 4 -0.111144"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[2 + i], first[i]);
    EXPECT_EQ(lines.back(), "0060000 WMSG 16 0 0");

    // After the REST: stamps never decrease, every 50 ms pitch, yaw, x, y, z in that order,
    // and geomorphing goes off and on again once each.
    unsigned last = 0, cameraLines = 0;
    std::vector<unsigned> toggles;
    for (size_t i = 2; i < lines.size(); ++i) {
        unsigned stamp = 0;
        char command[8] = {};
        int index = -1;
        ASSERT_GE(std::sscanf(lines[i].c_str(), "%7u %4s %d", &stamp, command, &index), 2) << lines[i];
        EXPECT_GE(stamp, last) << lines[i];
        last = stamp;
        if (std::string(command) == "DATA") {
            EXPECT_EQ(index, static_cast<int>(cameraLines % 5)) << lines[i];
            EXPECT_EQ(stamp, cameraLines / 5 * 50) << lines[i];
            ++cameraLines;
        } else if (lines[i].substr(8) == "WMSG 273 40007 0") {
            toggles.push_back(stamp);
        }
    }
    EXPECT_EQ(cameraLines, 1201u * 5);
    EXPECT_EQ(toggles, (std::vector<unsigned>{14000, 26000}));

    DemoInfo info;
    DemoError check;
    ASSERT_EQ(DemoCheck(demo, info, check), 0) << check.get();
    EXPECT_TRUE(info.closes);
    EXPECT_EQ(info.endMs, 63000u);
    EXPECT_EQ(info.introEndMs, 3000u);
    EXPECT_EQ(info.intros, (std::vector<std::string>{"intro.tga"}));
    EXPECT_EQ(DemoForRun(demo), demo);

    FlightOptions bad;
    bad.geomorphOnMs = bad.geomorphOffMs;
    EXPECT_EQ(FlightWriteDemo(bad, demo, error), 1);
    EXPECT_NE(error.get(), nullptr);
}

TEST(DemoCheck, BrokenDemosNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "holds no demo line"},
        {"\r\n\r\n", "holds no demo line"},
        {"0000000 DATA 0 1\r\n0000100 RST\r\n", "line 2: unknown command \"RST\""},
        {"0000000 REST\r\n0000010 WMSG 16 0\r\n", "line 2: WMSG needs 3 arguments"},
        {"0000000 INTR\r\n", "line 1: INTR needs 1 argument"},
        {"x000 KEYD 38\r\n", "line 1: the time stamp \"x000\" is not a number"},
        {"0000000\r\n", "line 1 has a time stamp but no command"},
        {"0000000 KEYD\t38\r\n", "line 1: KEYD needs 1 argument"},  // a tab is no separator
        // Stamps the player cannot time: it keeps them in 32 bits.
        {"0 DATA 0 1\n4294967296 DATA 0 1\n",
         "line 2: the time stamp \"4294967296\" is more than the player can time (at most 4294967295 ms"},
        {"9999999999 DATA 0 1\n", "line 1: the time stamp \"9999999999\" is more than the player can time"},
        {"0 DATA 0 1\n\n-5 DATA 0 1\n", "line 3: the time stamp \"-5\" is negative"},
        // The demo's bytes are shown escaped, never raw.
        {"\x7F"
         "ELF\x01\x1B[2J DATA\n",
         "line 1: the time stamp \"\\x7FELF\\x01\\x1B[2J\" is not a number"},
        {"0 \x1B]0;x\x07 1\n", "line 1: unknown command \"\\x1B]0;x\\x07\""},
        {"0 INTR a,b.tga\n", "line 1: the picture name \"a,b.tga\" has characters a run cannot pass on"},
        {"0 INTR \xC3\xA9.tga\n", "line 1: the picture name \"\\xC3\\xA9.tga\" has characters"},
        // Camera values the programs would draw from: a camera at infinity or nowhere.
        {"0 DATA 0 1\n2000 DATA 2 1e39\n", "line 2: the camera value \"1e39\" is not finite"},
        {"0 DATA 3 -1e300\n", "line 1: the camera value \"-1e300\" is not finite"},
        {"0 DATA 4 inf\n", "line 1: the camera value \"inf\" is not a number"},
        {"0 DATA 0 nan\n", "line 1: the camera value \"nan\" is not a number"},
        {"0 DATA 1 1.5x\n", "line 1: the camera value \"1.5x\" is not a number"},
        {"0 DATA 1 -\n", "line 1: the camera value \"-\" is not a number"},
    };
    for (const Case& c : cases) {
        DemoInfo info;
        DemoError error;
        EXPECT_EQ(DemoCheck(c.text, info, error), 1) << c.text;
        ASSERT_NE(error.get(), nullptr) << c.text;
        EXPECT_NE(std::string(error.get()).find(c.message), std::string::npos) << error.get();
    }
    DemoInfo info;
    DemoError error;
    EXPECT_EQ(DemoCheck("0 DATA 0 1\n" + std::string(520, ' ') + "x\n", info, error), 1);
    EXPECT_NE(std::string(error.get()).find("longer than"), std::string::npos);
}

TEST(DemoCheck, TheLargestStampThePlayerCanTimeIsAccepted) {
    DemoInfo info;
    DemoError error;
    ASSERT_EQ(DemoCheck("0000000 DATA 0 1\n4294967295 DATA 0 2\n", info, error), 0) << error.get();
    EXPECT_EQ(info.endMs, 4294967295ull);
    ASSERT_EQ(DemoCheck("000000000000000000001000 DATA 0 1\n", info, error), 0) << error.get();
    EXPECT_EQ(info.endMs, 1000ull) << "leading zeros are no larger stamp";
}

// Lines that stop or block a played run are warned about with their line numbers, up to the
// line that ends the run; the demo itself passes.
TEST(DemoCheck, LinesThatStopOrBlockARunAreWarnedAbout) {
    const std::string text =
        "0000000 DATA 0 1\n"
        "0000100 KEYD 80\n"           // 2: P
        "0000200 KEYU 80\n"           // a release runs nothing
        "0000300 WMSG 273 40011 0\n"  // 4: Record
        "\n"
        "0000400 KEYD 82\n"             // 6: R
        "0000500 WMSG 273 0105550 0\n"  // 7: Objects from an accelerator (40014 | 1 << 16)
        "0000600 WMSG 273 40008 0\n"    // a switch: harmless
        "0000700 KEYD 38\n"             // an arrow: harmless
        "0000800 WMSG 0273 40012 0\n"   // the Play command ends the run here
        "0000900 KEYD 80\n";            // never played
    DemoInfo info;
    DemoError error;
    ASSERT_EQ(DemoCheck(text, info, error), 0) << error.get();
    EXPECT_TRUE(info.stopsPlayback);
    EXPECT_EQ(info.endMs, 800ull);
    std::vector<unsigned> lines;
    for (const DemoWarning& w : info.warnings) lines.push_back(w.line);
    EXPECT_EQ(lines, (std::vector<unsigned>{2, 4, 6, 7}));
    ASSERT_EQ(info.warnings.size(), 4u);
    EXPECT_NE(std::string(info.warnings[0].text).find("stops the playback"), std::string::npos);
    EXPECT_NE(std::string(info.warnings[1].text).find("message box"), std::string::npos);
    EXPECT_NE(std::string(info.warnings[3].text).find("Objects"), std::string::npos);
    // A recorded camera value of any size a float holds, in the recorder's own forms, passes.
    ASSERT_EQ(DemoCheck("0 DATA 0 -1.5e-05\n0 DATA 1 3,25\n0 DATA 2 +4.2E+01\n0 DATA 3 7\n", info, error), 0)
        << error.get();
    EXPECT_TRUE(info.warnings.empty());
}

// Lines that change what a run measures, or that the check cannot tell the effect of, are
// warned about with their line; the quit message closes nothing when a demo sends it, and a
// letter with a modifier held is no menu key.
TEST(DemoCheck, LinesThatChangeWhatIsMeasuredAreWarnedAbout) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<unsigned> lines;  // the lines warned about
        const char* first;            // in the first warning
        bool closes;
    } cases[] = {
        {"resize", "0 DATA 0 1\n2000 WMSG 5 0 0\n3000 WMSG 16 0 0\n", {2}, "resizes the view", true},
        {"move", "0 WMSG 3 0 0\n", {1}, "window move", false},
        {"activation", "0 WMSG 6 1 0\n", {1}, "activation", false},
        {"key as a message", "0 WMSG 256 80 0\n", {1}, "neither the camera nor the menu keys", false},
        {"mouse", "0 WMSG 513 0 0\n0 WMSG 512 0 65537\n", {1, 2}, "turns the camera", false},
        {"unknown message", "0 WMSG 999 0 0\n", {1}, "does not know", false},
        {"unknown command", "0 WMSG 273 12345 0\n", {1}, "do not know", false},
        {"far camera", "0 DATA 2 5000\n0 DATA 0 -20000\n0 DATA 2 999\n", {1, 2}, "more than 1000", false},
        // The quit message does nothing from a demo: the close at the end is what ends it.
        {"quit message", "0 DATA 0 1\n3000 WMSG 2348 0 0\n0 KEYD 80\n", {2, 3}, "quit message", false},
        // Shift (or Control, Alt) before P or R: no menu key, until it is let go.
        {"shift P", "0 KEYD 16\n0 KEYD 80\n0 KEYU 80\n0 KEYU 16\n0 KEYD 82\n", {5}, "R key", false},
        {"control R", "0 KEYD 17\n0 KEYD 82\n0 WMSG 16 0 0\n", {}, "", true},
        // Keys a recording holds and the switches' letters pass; any other key is warned about.
        {"known keys", "0 KEYD 38\n0 KEYD 104\n0 KEYD 87\n0 KEYD 36\n0 KEYU 38\n0 KEYU 999\n", {}, "", false},
        {"unknown keys", "0 KEYD 999\n0 KEYD 65\n0 KEYD 27\n", {1, 2, 3}, "a key the check does not know", false},
        {"alt P", "0 KEYD 18\n0 KEYD 80\n0 WMSG 16 0 0\n", {}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoInfo info;
        DemoError error;
        ASSERT_EQ(DemoCheck(c.text, info, error), 0) << error.get();
        std::vector<unsigned> lines;
        for (const DemoWarning& w : info.warnings) lines.push_back(w.line);
        EXPECT_EQ(lines, c.lines);
        if (!info.warnings.empty()) {
            EXPECT_NE(std::string(info.warnings[0].text).find(c.first), std::string::npos);
        }
        EXPECT_EQ(info.closes, c.closes);
    }
    // A demo ending with the quit message plays to its last line and gets the close after it.
    DemoInfo played;
    DemoError error;
    ASSERT_EQ(DemoCheck(DemoForRun("0 DATA 0 1\n3000 WMSG 2348 0 0\n"), played, error), 0);
    EXPECT_TRUE(played.closes);
    EXPECT_EQ(played.endMs, 4000u);
}

// What a caller of `lodflight --check` reads: the warning lines, then the summary with the
// picture names last; a broken demo on standard error with the line number and status 1.
TEST(DemoCheck, TheToolPrintsWarningsThenTheSummary) {
    char dir[] = "/tmp/lod-flight-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string demo = std::string(dir) + "/demo.txt";
    struct Case {
        const char* text;
        int status;
        const char* output;
    } cases[] = {
        {"0 INTR a.tga\n10 REST\n0 KEYD 82\n5 WMSG 16 0 0\n", 0,
         "warning: line 3: KEYD 82 is the R key: it asks for Record, which a playing program refuses in a message "
         "box that waits for an answer\nend_ms=15 closes=1 warnings=1 intro_end_ms=10 intros=a.tga\n"},
        {"0 DATA 0 1\n-1 DATA 0 2\n", 1,
         "lodflight: DEMO: line 2: the time stamp \"-1\" is negative: the player would wait about 49 days for it\n"},
    };
    for (const Case& c : cases) {
        FILE* f = std::fopen(demo.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        const std::string command = std::string(LODFLIGHT_EXE) + " --check " + demo + " 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        const int status = pclose(p);
        for (size_t at; (at = out.find(demo)) != std::string::npos;) out.replace(at, demo.size(), "DEMO");
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.text;
        EXPECT_EQ(out, c.output);
    }
    // A FIFO (or any file that is not a regular one) is refused at once, never read forever.
    std::remove(demo.c_str());
    ASSERT_EQ(mkfifo(demo.c_str(), 0600), 0);
    const std::string command = "timeout 10 " + std::string(LODFLIGHT_EXE) + " --check " + demo + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[512] = {};
    const bool said = std::fgets(line, sizeof line, p) != nullptr;
    const int status = pclose(p);
    EXPECT_TRUE(said);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::string(line), "lodflight: cannot read " + demo + ": not a regular file\n");
    std::remove(demo.c_str());
    rmdir(dir);
}

TEST(DemoCheck, TheClockAndTheRunsCopy) {
    struct Case {
        const char* name;
        const char* text;
        unsigned long long endMs;  // of the demo itself
        bool closes;
        const char* copyTail;  // what the run's copy ends with
        unsigned long long copyEndMs;
    } cases[] = {
        // A recording: the run's copy closes the program a second after its last line.
        {"recording", "0000000 DATA 0 1.2064\r\n0001532 KEYD 38\r\n0002210 KEYU 38\r\n", 2210, false,
         "0002210 KEYU 38\r\n0003210 WMSG 16 0 0\r\n", 3210},
        // REST restarts the clock; a later smaller stamp counts from it.
        {"rest", "0000000 INTR a.tga\n0005000 REST\n0001000 WMSG 273 40008 0\n", 6000, false,
         "0001000 WMSG 273 40008 0\n0002000 WMSG 16 0 0\r\n", 7000},
        // Decreasing stamps wait for the line before them.
        {"decreasing", "0004000 DATA 1 0\n0001000 DATA 2 0", 4000, false, "0001000 DATA 2 0\r\n0005000 WMSG 16 0 0\r\n",
         5000},
        // The Play command ends the playback: the copy closes the program there instead.
        {"stop", "0000000 DATA 0 1\n0002000 WMSG 273 40012 0\n0009000 DATA 0 2\n", 2000, false,
         "0000000 DATA 0 1\n0002000 WMSG 16 0 0\r\n", 2000},
        // A demo that closes the program is played as it is; lines after the close never run.
        {"closes", "0000000 DATA 0 1\n0003000 WMSG 16 0 0\n0009000 DATA 0 2\n", 3000, true, "0009000 DATA 0 2\n", 3000},
        // A trailing REST: its successors would count from it.
        {"rest last", "0000000 INTR a.tga\n0002000 REST\n", 2000, false, "0002000 REST\n0001000 WMSG 16 0 0\r\n", 3000},
        // The last stamp the player can time: the close cannot come a second later, so it comes with it.
        {"last stamp", "0000000 DATA 0 1\n4294967295 DATA 0 2\n", 4294967295ull, false,
         "4294967295 DATA 0 2\n4294967295 WMSG 16 0 0\r\n", 4294967295ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoInfo info;
        DemoError error;
        ASSERT_EQ(DemoCheck(c.text, info, error), 0) << error.get();
        EXPECT_EQ(info.endMs, c.endMs);
        EXPECT_EQ(info.closes, c.closes);
        const std::string copy = DemoForRun(c.text);
        const std::string tail = c.copyTail;
        ASSERT_GE(copy.size(), tail.size());
        EXPECT_EQ(copy.substr(copy.size() - tail.size()), tail) << copy;
        DemoInfo played;
        ASSERT_EQ(DemoCheck(copy, played, error), 0) << error.get();
        EXPECT_TRUE(played.closes);
        EXPECT_EQ(played.endMs, c.copyEndMs);
    }
}

TEST(FlightIntro, ThePictureReadsBackThroughTheProgramsReaderWithItsTextCentred) {
    std::vector<uint8_t> drawn;
    IntroError error;
    ASSERT_EQ(IntroRender(drawn, error), 0) << error.get();
    char path[] = "/tmp/flight_intro_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(IntroWrite(path, error), 0) << error.get();
    TgaImage image;
    ASSERT_EQ(image.read(path), 0) << imageLastError();
    std::remove(path);
    ASSERT_EQ(image.width(), INTRO_SIZE);
    ASSERT_EQ(image.height(), INTRO_SIZE);
    ASSERT_EQ(image.depth(), 24);
    ASSERT_TRUE(std::equal(drawn.begin(), drawn.end(), image.pixels));

    // The title's white ink: plenty of it, centred, in the rows of its cell.
    int ink = 0, left = INTRO_SIZE, right = -1;
    for (int row = 0; row < INTRO_SIZE; ++row)
        for (int x = 0; x < INTRO_SIZE; ++x) {
            const uint8_t* p = &image.pixels[3 * (row * INTRO_SIZE + x)];
            if (p[0] > 240 && p[1] > 240 && p[2] > 240) {  // the title alone is white
                EXPECT_GE(row, 70);
                EXPECT_LT(row, 138);
                ++ink;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    EXPECT_GT(ink, 2000);
    EXPECT_NEAR((left + right) / 2.0, INTRO_SIZE / 2.0, 8);
}

}  // namespace
