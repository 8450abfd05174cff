// The batched draws against the per-tank ones, on a real window in the build this test is
// compiled for (app_batched_swpm_gl_tests, app_batched_dlod_gl_tests): at cameras spread
// over the default flight, with the field mid-transition, every combination of
// geomorphing, wireframe, cull and light draws the same picture pixel for pixel, leaves
// every tank in the same state and counts the same triangles.
#include "app/my_app.h"

#include "demo/demo_cameras.h"
#include "platform/dialogs.h"
#include "platform/time.h"
#include "resources/resource_ids.h"
#include "view/tank_matrix.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

uint32_t g_tick = 700000;
uint32_t FakeTick() { return g_tick; }  // never moves: no statistics update clears the counts

const GlInitSettings PROGRAM{0, 0, 700, 700, 16, 0, 8};

class CBatchProbe : public CMyApp {
public:
    void MessageLoop() override { m_script(*this); }
    void OnSceneDrawn(const Mat4&) override {
        const GlInitWindow* window = GlInitGetWindow();
        m_pixels.assign(static_cast<size_t>(window->mode.width) * window->mode.height * 4, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, window->mode.width, window->mode.height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    std::vector<TankInstance> Tanks() const {
        std::vector<TankInstance> all;
        for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) all.push_back(c.node->payload);
        return all;
    }
    void SetTanks(const std::vector<TankInstance>& all) {
        size_t i = 0;
        for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) c.node->payload = all[i++];
    }
    // A fresh field whose levels have moved over `steps` frames of `frameMs` at the camera,
    // without drawing.
    void Settle(const DemoCamera& camera, int steps, float frameMs) {
        for (int i = 0; i < 5; ++i) SetCameraValue(i, camera.values[i]);
        CreateTanks(7000);
        m_frameMs = frameMs;
        for (int i = 0; i < steps; ++i) {
            const Mat4 pv = LoadSceneMatrices();
            AdvanceLodState();
            UpdateTanks(pv);
        }
    }
    struct Frame {
        std::vector<unsigned char> pixels;
        std::vector<TankInstance> tanks;
        double indices;
    };
    // One frame of `frameMs` from the tank state `start`.
    Frame Draw(const std::vector<TankInstance>& start, float frameMs) {
        SetTanks(start);
        m_frameMs = frameMs;
        const double before = m_indexAccumulator;
        OnFrame();
        return Frame{m_pixels, Tanks(), m_indexAccumulator - before};
    }

    std::function<void(CBatchProbe&)> m_script;
    std::vector<unsigned char> m_pixels;
};

void RunProbe(std::function<void(CBatchProbe&)> script) {
    ASSERT_EQ(chdir(LOD_MODEL_DIR), 0) << "the default model files are read from " << LOD_MODEL_DIR;
    PlSetTickSource(FakeTick);
    CBatchProbe app;
    app.m_script = std::move(script);
    ASSERT_EQ(app.Run(&PROGRAM, nullptr), 0) << (GetErrorText() ? GetErrorText() : "");
    PlSetTickSource(nullptr);
}

struct Difference {
    size_t pixels = 0;
    int firstX = -1, firstY = -1;
};

Difference Compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width) {
    Difference d;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        if (std::memcmp(&a[i], &b[i], 3) == 0) continue;
        if (d.pixels++ == 0) {
            d.firstX = static_cast<int>(i / 4 % static_cast<size_t>(width));
            d.firstY = static_cast<int>(i / 4 / static_cast<size_t>(width));
        }
    }
    return d;
}

// Pixels unlike the clear colour (white): what the tanks and the grid cover.
size_t Covered(const std::vector<unsigned char>& p) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < p.size(); i += 4) n += p[i] != 255 || p[i + 1] != 255 || p[i + 2] != 255;
    return n;
}

// The batched passes build each tank's matrix from the columns every tank shares: the very
// bits TankMatrix gives, for matrices and positions of all sizes.
TEST(BatchedDraws, TankMatrixBitForBit) {
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 40.0f;
    };
    size_t differing = 0, compared = 0;
    for (int k = 0; k < 200; ++k) {
        Mat4 pv, base;
        for (float& v : pv.m) v = next();
        for (float& v : base.m) v = next() * 0.01f;
        const TankBatchMatrix shared = TankBatchMatrixBegin(pv, base);
        for (int t = 0; t < 50; ++t) {
            const float x = next(), y = next();
            const Mat4 expected = TankMatrix(pv, base, x, y);
            Mat4 got;
            TankBatchMatrixFor(shared, x, y, got);
            differing += std::memcmp(expected.m, got.m, sizeof got.m) != 0;
            ++compared;
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(compared, 10000u);
}

TEST(BatchedDraws, SamePictureAsPerTankDrawsAlongTheFlight) {
    RunProbe([](CBatchProbe& app) {
        ASSERT_TRUE(app.m_batch.created) << "this driver lacks the batched draws: "
                                         << (app.m_batch.unavailable.get() ? app.m_batch.unavailable.get() : "");
        std::vector<DemoCamera> cameras;
        DemoCamerasError error;
        ASSERT_EQ(DemoReadCameras("demo.txt", &cameras, error), 0) << error.get();
        const int width = GlInitGetWindow()->mode.width;
        size_t morphCommands = 0, compared = 0;
        // Four cameras spread over the flight, from its start to its last.
        for (int k = 0; k < 4; ++k) {
            const DemoCamera& camera = cameras[(cameras.size() - 1) * static_cast<size_t>(k) / 3];
            SCOPED_TRACE("camera at " + std::to_string(camera.timeMs) + " ms");
            // 30 frames of 50 ms: many tanks are between two windows or levels.
            app.Settle(camera, 30, 50.0f);
            const std::vector<TankInstance> start = app.Tanks();
            for (int mode = 0; mode < 16; ++mode) {
                const bool geomorphing = mode & 1, wireframe = mode & 2, cull = mode & 4, unlit = mode & 8;
                if (unlit && (wireframe || cull)) continue;  // the light changes the programs, not the passes
                SCOPED_TRACE(std::string("geomorphing ") + (geomorphing ? "on" : "off") + ", wireframe " +
                             (wireframe ? "on" : "off") + ", cull " + (cull ? "on" : "off") + ", light " +
                             (unlit ? "off" : "on"));
                app.m_geomorphing = geomorphing;
                app.m_wireframe = wireframe;
                app.m_cullOffscreen = cull;
                app.m_lightOffset = unlit ? 2 : 0;
                app.m_batched = false;
                const CBatchProbe::Frame perTank = app.Draw(start, 20.0f);
                PlSendMessage(app.m_window, WM_COMMAND, ID_RENDER_BATCHED, 0);
                ASSERT_TRUE(app.m_batched);
                const CBatchProbe::Frame batched = app.Draw(start, 20.0f);
                morphCommands += static_cast<size_t>(app.m_batch.morphCount);
                if (geomorphing) {
                    EXPECT_GT(app.m_batch.morphCount, 0) << "tanks morph in this frame";
                }
                app.m_batched = false;

                ASSERT_EQ(perTank.pixels.size(), batched.pixels.size());
                const Difference d = Compare(perTank.pixels, batched.pixels, width);
                EXPECT_EQ(d.pixels, 0u) << "first at (" << d.firstX << ", " << d.firstY << ")";
                EXPECT_GT(Covered(perTank.pixels), perTank.pixels.size() / 4 / 50) << "the tanks show";
                EXPECT_EQ(perTank.indices, batched.indices);
                ASSERT_EQ(perTank.tanks.size(), batched.tanks.size());
                size_t sameState = 0;
                for (size_t i = 0; i < perTank.tanks.size(); ++i)
                    sameState += std::memcmp(&perTank.tanks[i], &batched.tanks[i], sizeof(TankInstance)) == 0;
                EXPECT_EQ(sameState, perTank.tanks.size());
                ++compared;
            }
        }
        EXPECT_EQ(compared, 4u * 10u);
        EXPECT_GT(morphCommands, 1000u);
    });
}

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

struct Box {
    int calls = 0;
    std::string text;
};
int Answer(const char* text, const char*, uint32_t, void* context) {
    Box* b = static_cast<Box*>(context);
    ++b->calls;
    b->text = text;
    return PL_IDOK;
}

// The batched frame counts its multi-draws, not its tanks: one or two a frame against one
// or two per tank. The switch is off at start, recorded and played like the others, and
// refused with its reason where the batched draws cannot run.
TEST(BatchedDraws, CountsTheMultiDrawsIsRecordedAndRefusedWithItsReason) {
    PlSetTickSource(FakeTick);
    RunProbe([](CBatchProbe& app) {
        ASSERT_TRUE(app.m_batch.created);
        EXPECT_FALSE(app.m_batched) << "off at start";
        EXPECT_FALSE(PlIsMenuItemChecked(app.m_window, ID_RENDER_BATCHED));
        EXPECT_TRUE(PlIsMenuItemEnabled(app.m_window, ID_RENDER_BATCHED));
        std::vector<DemoCamera> cameras;
        DemoCamerasError error;
        ASSERT_EQ(DemoReadCameras("demo.txt", &cameras, error), 0) << error.get();
        app.Settle(cameras[0], 10, 50.0f);
        const std::vector<TankInstance> start = app.Tanks();
        int32_t before = app.m_drawCounter;
        app.Draw(start, 20.0f);
        EXPECT_GE(app.m_drawCounter - before, 7000);

        // Recorded, in a folder of its own (the model folder's demo.txt is the flight).
        char folder[] = "/tmp/lod-batched-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        char previous[4096];
        ASSERT_EQ(getcwd(previous, sizeof previous), previous);
        ASSERT_EQ(chdir(folder), 0);
        PlSendMessage(app.m_window, WM_COMMAND, ID_DEMO_RECORD, 0);
        g_tick += 250;
        PlSendMessage(app.m_window, WM_COMMAND, ID_RENDER_BATCHED, 0);
        PlSendMessage(app.m_window, WM_COMMAND, ID_DEMO_RECORD, 0);
        EXPECT_TRUE(PlIsMenuItemChecked(app.m_window, ID_RENDER_BATCHED));
        const std::string recorded = ReadFile("demo.txt");
        EXPECT_NE(recorded.find("0000250 WMSG 273 40017 0\r\n"), std::string::npos) << recorded;

        before = app.m_drawCounter;
        app.Draw(start, 20.0f);
        const int32_t passes = (app.m_batch.morphCount > 0) + (app.m_batch.baseCount > 0);
        EXPECT_GE(passes, 1);
        EXPECT_EQ(app.m_drawCounter - before, passes) << "one multi-draw for each pass that draws";

        // Played back: the recorded switch turns the batched draws off again.
        std::FILE* demo = std::fopen("demo.txt", "wb");
        ASSERT_NE(demo, nullptr);
        std::fputs("0000000 WMSG 273 40017 0\r\n", demo);
        std::fclose(demo);
        PlSendMessage(app.m_window, WM_COMMAND, ID_DEMO_PLAY, 0);
        ASSERT_TRUE(app.m_demo.IsPlaying());
        app.m_demo.Step();
        EXPECT_FALSE(app.m_batched);
        EXPECT_FALSE(PlIsMenuItemChecked(app.m_window, ID_RENDER_BATCHED));
        PlSendMessage(app.m_window, WM_COMMAND, ID_DEMO_PLAY, 0);
        std::remove("demo.txt");
        ASSERT_EQ(chdir(previous), 0);
        rmdir(folder);

        // Where the driver cannot, the switch says why and stays off.
        TankBatchRelease(app.m_batch);
        app.m_batch.unavailable.set("needs a test driver");
        Box box;
        PlSetMessageBoxResponder(Answer, &box);
        PlSendMessage(app.m_window, WM_COMMAND, ID_RENDER_BATCHED, 0);
        PlSetMessageBoxResponder(nullptr, nullptr);
        EXPECT_FALSE(app.m_batched);
        EXPECT_EQ(box.calls, 1);
        EXPECT_NE(box.text.find("needs a test driver"), std::string::npos) << box.text;
        before = app.m_drawCounter;
        app.Draw(start, 20.0f);
        EXPECT_GE(app.m_drawCounter - before, 7000) << "the per-tank draws go on";
    });
    PlSetTickSource(nullptr);
}

}  // namespace
