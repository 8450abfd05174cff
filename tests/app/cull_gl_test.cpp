// Leaving off-screen tanks out of the frame, on a real window in the build this test is
// compiled for (app_cull_swpm_gl_tests, app_cull_dlod_gl_tests): the same picture, fewer
// draws, and the level state of a left-out tank going on as if it had been drawn.
#include "app/my_app.h"

#include "platform/time.h"
#include "resources/resource_ids.h"
#include "view/tank_cull.h"
#include "view/tank_matrix.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

uint32_t g_tick = 700000;
uint32_t FakeTick() { return g_tick; }  // never moves: no statistics update clears the counts

const GlInitSettings PROGRAM{0, 0, 700, 700, 16, 0, 8};

class CCullProbe : public CMyApp {
public:
    void MessageLoop() override { m_script(*this); }
    void OnSceneDrawn(const Mat4& viewProjection) override {
        m_viewProjection = viewProjection;
        if (!m_grab) return;
        const GlInitWindow* window = GlInitGetWindow();
        m_pixels.assign(static_cast<size_t>(window->mode.width) * window->mode.height * 4, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, window->mode.width, window->mode.height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    // One frame of frameMs milliseconds; returns the draws it counted.
    int32_t Frame(float frameMs) {
        m_frameMs = frameMs;
        const int32_t before = m_drawCounter;
        OnFrame();
        return m_drawCounter - before;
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
    bool Outside(const TankInstance& t) const { return ViewBoxOutside(Clip(t), m_model.boundsMin, m_model.boundsMax); }
    // The counts below are worked out here, not by the test under scrutiny.
    // Whether a point of the tank's box (a 5 x 5 x 5 grid over it, corners included) lies
    // inside the view volume: such a tank shows and must be drawn.
    bool SomePointInside(const TankInstance& t) const {
        const Mat4 c = Clip(t);
        for (int i = 0; i < 125; ++i) {
            double p[3];
            for (int a = 0, k = i; a < 3; ++a, k /= 5)
                p[a] = m_model.boundsMin[a] + (m_model.boundsMax[a] - m_model.boundsMin[a]) * (k % 5) / 4.0;
            double v[4];
            for (int r = 0; r < 4; ++r) v[r] = c.m[r] * p[0] + c.m[4 + r] * p[1] + c.m[8 + r] * p[2] + c.m[12 + r];
            if (v[3] > 0 && std::fabs(v[0]) < v[3] && std::fabs(v[1]) < v[3] && std::fabs(v[2]) < v[3]) return true;
        }
        return false;
    }
    // Whether all eight corners lie beyond one and the same plane of the view volume: such a
    // tank cannot show, and culling leaves it out.
    bool CornersBeyondOnePlane(const TankInstance& t) const {
        const Mat4 c = Clip(t);
        for (int plane = 0; plane < 6; ++plane) {
            const int row = plane / 2;
            const double side = plane % 2 ? 1.0 : -1.0;
            bool all = true;
            for (int k = 0; k < 8 && all; ++k) {
                double v[4];
                const double p[3] = {(k & 1) ? m_model.boundsMax[0] : m_model.boundsMin[0],
                                     (k & 2) ? m_model.boundsMax[1] : m_model.boundsMin[1],
                                     (k & 4) ? m_model.boundsMax[2] : m_model.boundsMin[2]};
                for (int r = 0; r < 4; ++r) v[r] = c.m[r] * p[0] + c.m[4 + r] * p[1] + c.m[8 + r] * p[2] + c.m[12 + r];
                all = side * v[row] > v[3];
            }
            if (all) return true;
        }
        return false;
    }
    Mat4 Clip(const TankInstance& t) const {
        const Mat4 base = TankBaseMatrix(m_model.boundsMin, m_model.boundsMax, m_cellSize);
        return TankMatrix(m_viewProjection, base, t.x, t.y);
    }

    std::function<void(CCullProbe&)> m_script;
    bool m_grab = false;
    std::vector<unsigned char> m_pixels;
    Mat4 m_viewProjection = identityMat4();
};

void RunProbe(std::function<void(CCullProbe&)> script) {
    ASSERT_EQ(chdir(LOD_MODEL_DIR), 0) << "the default model files are read from " << LOD_MODEL_DIR;
    PlSetTickSource(FakeTick);
    CCullProbe app;
    app.m_script = std::move(script);
    ASSERT_EQ(app.Run(&PROGRAM, nullptr), 0) << (GetErrorText() ? GetErrorText() : "");
    PlSetTickSource(nullptr);
}

size_t Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) n += std::memcmp(&a[i], &b[i], 3) != 0;
    return n;
}

TEST(CullOffscreen, SamePictureWithFewerDraws) {
    RunProbe([](CCullProbe& app) {
        for (bool geomorphing : {true, false}) {
            SCOPED_TRACE(geomorphing ? "geomorphing on" : "geomorphing off");
            app.m_geomorphing = geomorphing;
            // Frames of no time: the field holds still and the levels settle.
            for (int i = 0; i < 4; ++i) app.Frame(0.0f);
            size_t outside = 0, showing = 0;
            for (const TankInstance& t : app.Tanks()) {
                outside += app.CornersBeyondOnePlane(t);
                showing += app.SomePointInside(t);
            }
            ASSERT_GT(outside, 1000u) << "the start camera leaves much of the field off-screen";
            ASSERT_LT(outside, 7000u);
            ASSERT_GT(showing, 1000u);

            app.m_grab = true;
            const int32_t drawsAll = app.Frame(0.0f);
            const std::vector<unsigned char> all = app.m_pixels;
            PlSendMessage(app.m_window, WM_COMMAND, ID_RENDER_CULL, 0);
            ASSERT_TRUE(app.m_cullOffscreen);
            const int32_t drawsCulled = app.Frame(0.0f);
            const std::vector<unsigned char> culled = app.m_pixels;
            PlSendMessage(app.m_window, WM_COMMAND, ID_RENDER_CULL, 0);
            app.m_grab = false;

            EXPECT_EQ(Differing(all, culled), 0u);
            size_t lit = 0;
            for (size_t i = 0; i < all.size(); i += 4) lit += all[i] != all[0] || all[i + 1] != all[1];
            EXPECT_GT(lit, all.size() / 4 / 10) << "tanks cover part of the picture";
            // Each pass draws a tank at most once; the base pass draws every tank that shows,
            // and culling leaves out every tank beyond a plane.
            EXPECT_LT(drawsCulled, drawsAll);
            EXPECT_GE(drawsCulled, static_cast<int32_t>(showing));
            EXPECT_LE(drawsCulled, static_cast<int32_t>(2 * (7000 - outside)));
        }
    });
}

// Whether a tank's level-of-detail state is no longer the one it had at creation.
bool LevelMoved(const TankInstance& before, const TankInstance& after) {
#if defined(LOD_SWPM)
    return before.morph != after.morph || before.baseCount != after.baseCount || before.toIndex != after.toIndex;
#else
    return before.level != after.level;
#endif
}

TEST(CullOffscreen, LeftOutTanksKeepStepping) {
    RunProbe([](CCullProbe& app) {
        app.Frame(0.0f);        // the frame's matrices, for Outside
        app.CreateTanks(7000);  // a fresh field: no tank has chosen a level yet
        const std::vector<TankInstance> start = app.Tanks();
        auto run = [&app, &start](bool cull) {
            app.SetTanks(start);
            app.m_cullOffscreen = cull;
            for (int i = 0; i < 30; ++i) app.Frame(40.0f);
            return app.Tanks();
        };
        const std::vector<TankInstance> culled = run(true);
        const std::vector<TankInstance> drawn = run(false);
        ASSERT_EQ(culled.size(), drawn.size());
        size_t outsideStepped = 0;
        for (size_t i = 0; i < culled.size(); ++i) {
            EXPECT_EQ(std::memcmp(&culled[i], &drawn[i], sizeof culled[i]), 0) << "tank " << i;
            if (app.Outside(culled[i]) && LevelMoved(start[i], culled[i])) ++outsideStepped;
        }
        EXPECT_GT(outsideStepped, 100u) << "left-out tanks whose level state moved on";
    });
}

}  // namespace
