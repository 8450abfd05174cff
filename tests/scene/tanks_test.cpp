#include "scene/tanks.h"
#include "lod/swpm/swpm_tank.h"
#include "view/tank_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "profile/profile.h"
#include "view/camera.h"
#include "view/projection.h"

namespace {

// Copies the payloads in list order by following the node links from the head, so the result stays
// usable after the list is changed or rebuilt.
std::vector<TankInstance> Tanks(const TankList& list) {
    std::vector<TankInstance> out;
    for (TankList::NodeRef r = list.head; r.node; r = r.node->next) out.push_back(r.node->payload);
    return out;
}

struct Field {
    TankList list;
    // The -7 values are impossible results, so an output that CreateTanks failed to set would be
    // noticed.
    int32_t rows = -7, columns = -7;
    float cellSize = -7.0f;
    void create(int32_t n) { CreateTanks(list, n, &rows, &columns, &cellSize, TankTemplate(), PrepareTankCopy); }
};

TEST(CreateTanks, GridSizes) {
    struct Case {
        int32_t n, rows, columns;
    };
    // The grid only has to hold the tanks, not be full: 7000 tanks take 84 by 84 places out of
    // 7056, and 2 tanks take one row of two columns.
    const Case cases[] = {{7000, 84, 84}, {10000, 100, 100}, {2, 1, 2}, {1, 1, 1}, {3, 2, 2}, {99, 10, 10}};
    for (const Case& c : cases) {
        Field f;
        f.create(c.n);
        EXPECT_EQ(f.rows, c.rows) << c.n;
        EXPECT_EQ(f.columns, c.columns) << c.n;
        EXPECT_EQ(f.list.count, c.n) << c.n;
        EXPECT_EQ(f.cellSize, 0.2f / static_cast<float>(c.columns)) << c.n;
    }
}

TEST(CreateTanks, SevenThousandFillRowsOfEightyFourAlongY) {
    Field f;
    f.create(7000);
    const std::vector<TankInstance> t = Tanks(f.list);
    ASSERT_EQ(t.size(), 7000u);
    // The field spans -1 to 1, so a cell is 2/84 wide and the first tank stands half a cell, 1/84,
    // from the edge.
    EXPECT_FLOAT_EQ(t[0].x, 1.0f / 84 - 1);
    EXPECT_FLOAT_EQ(t[0].y, 1.0f / 84 - 1);
    // Rows share x; columns step along y. The last row holds 28 tanks.
    int lastRow = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        const size_t i = k / 84, j = k % 84;
        // The small tolerance leaves room for float rounding in the positions across 84 steps.
        EXPECT_NEAR(t[k].x, -1.0f + (i + 0.5f) * (2.0f / 84), 2e-5f) << k;
        EXPECT_NEAR(t[k].y, -1.0f + (j + 0.5f) * (2.0f / 84), 2e-5f) << k;
        // Comparing floats for equality works here because the tanks of a row share the very same
        // x. 83 full rows hold 6972 tanks, which leaves 28.
        if (t[k].x == t.back().x) ++lastRow;
    }
    EXPECT_EQ(lastRow, 28);
    // Every tank starts with the same transition state.
    for (const TankInstance& tank : t) {
        ASSERT_EQ(tank.fineRecord.node, nullptr);
        ASSERT_EQ(tank.coarseRecord.node, nullptr);
        ASSERT_EQ(tank.morph, 1.01f);
        ASSERT_EQ(tank.morphRate, 0.0025f);
        ASSERT_EQ(tank.lod, 1.0f);
        // The combined value is zero only if all four integers are zero.
        ASSERT_EQ(tank.fromIndex | tank.toIndex | tank.baseFirst | tank.baseCount, 0);
    }
}

TEST(CreateTanks, SmallFields) {
    Field f;
    f.create(1);
    std::vector<TankInstance> t = Tanks(f.list);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].x, 0.0f);
    EXPECT_EQ(t[0].y, 0.0f);
    EXPECT_FLOAT_EQ(f.cellSize, 0.2f);

    f.create(2);
    t = Tanks(f.list);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].x, 0.0f);
    // Two tanks share one row, so each has a cell of width 1 along y and stands in its middle, at
    // -0.5 and 0.5.
    EXPECT_EQ(t[0].y, -0.5f);
    EXPECT_EQ(t[1].x, 0.0f);
    EXPECT_EQ(t[1].y, 0.5f);
}

TEST(CreateTanks, NonPositiveCountLeavesTheFieldEmpty) {
    // The smallest int32 is included because it has no positive counterpart, so code that negates
    // the count would overflow on it.
    for (int32_t n : {0, -1, -100000, std::numeric_limits<int32_t>::min()}) {
        Field f;
        f.create(50);
        const float cell = f.cellSize;
        f.create(n);
        EXPECT_EQ(f.list.count, 0) << n;
        EXPECT_EQ(f.list.head.node, nullptr) << n;
        EXPECT_EQ(f.rows, 0) << n;
        EXPECT_EQ(f.columns, 0) << n;
        // The cell size is 0.2 divided by the columns and there are none now, so the value of the
        // earlier field of 50 is kept.
        EXPECT_EQ(f.cellSize, cell) << n;
    }
}

TEST(CreateTanks, RecreatingReusesTheBlocks) {
    Field f;
    f.create(20000);
    // 20000 tanks need two blocks. The smaller fields after it keep both, so rebuilding does not
    // allocate again.
    ASSERT_EQ(f.list.blockCount, 2);
    TankList::Block* first = f.list.firstBlock;
    f.create(7000);
    f.create(7000);
    EXPECT_EQ(f.list.blockCount, 2);
    EXPECT_EQ(f.list.firstBlock, first);
    EXPECT_EQ(f.list.count, 7000);
    EXPECT_EQ(f.list.head.block, first);  // refilled from slot 0 of the first block
}

const CurveParameters START_CURVE{1.0f, 0.04f, 1.0f, 15.0f, 0.0f};

// A view-projection with x_c = k·x, z_c = zSlope·x + zOffset, w_c = 1: the
// window x of a point grows linearly with its x, so half a cell of 0.1 along
// x (identity orientation) spans k · 0.1 · W / 2 pixels.
Mat4 LinearProjection(float k, float zSlope, float zOffset) {
    Mat4 m{};
    // Elements 0 and 2 scale the point's x; 14 and 15 are the constant parts. y has no element, so
    // a tank's drift cannot change its measured size here.
    m.m[0] = k;
    m.m[2] = zSlope;
    m.m[14] = zOffset;
    m.m[15] = 1.0f;
    return m;
}

// Runs one update on a single tank and returns its level of detail. When y is given, it sets the
// tank's position before the update and receives the new one afterwards.
float UpdateOne(const Mat4& m, const CurveParameters& curve, float frameMs = 0.0f, float* y = nullptr) {
    Field f;
    f.create(1);  // one tank at (0, 0), cell 0.2
    if (y) f.list.head.node->payload.y = *y;
    UpdateTanks(f.list, m, identityMat3(), identityMat3(), Vec3{0, 0, 0}, f.cellSize, curve, frameMs, 700);
    if (y) *y = f.list.head.node->payload.y;
    return f.list.head.node->payload.lod;
}

TEST(UpdateTanks, LodFromTheProjectedHalfCell) {
    // 0.2 · 0.1 · 350 = 7 px: λ = 7 / 15 + 0.04.
    EXPECT_NEAR(UpdateOne(LinearProjection(0.2f, 0, 0), START_CURVE), 7.0f / 15 + 0.04f, 1e-5f);
    // Ten times the scale gives 70 px and 70 / 15 + 0.04, about 4.7, which is limited to 1. In the
    // next check the size is zero and the constant 2 alone is limited to 1.
    EXPECT_EQ(UpdateOne(LinearProjection(2.0f, 0, 0), START_CURVE), 1.0f);
    EXPECT_EQ(UpdateOne(LinearProjection(0.0f, 0, 0), {1, 2, 1, 15, 0}), 1.0f);
}

// As LinearProjection, with w_c = wSlope·x + wOffset, so the two measured points
// (the offset one at x = 0.1, the centre at x = 0) can lie on different sides of
// the eye.
Mat4 DepthProjection(float zSlope, float zOffset, float wSlope, float wOffset) {
    Mat4 m = LinearProjection(0.2f, zSlope, zOffset);
    m.m[3] = wSlope;
    m.m[15] = wOffset;
    return m;
}

TEST(UpdateTanks, PointsBeforeTheNearPlaneGiveFinestBehindTheEyeOrFarCoarsest) {
    // Curves that give the opposite answer for a counted tank, so only the depth rule
    // can produce the expected λ.
    const CurveParameters coarsest{0, 0, 1, 15, 0}, finest{0, 1, 1, 15, 0};
    struct Case {
        const char* what;
        float zSlope, zOffset, wSlope, wOffset;
        float expected;
    };
    const Case cases[] = {
        {"between the eye and the near plane", 0.0f, -2.0f, 0.0f, 1.0f, 1.0f},
        {"only the centre before the near plane", 20.0f, -1.5f, 0.0f, 1.0f, 1.0f},  // P1 z = 0.5, P2 z = -1.5
        {"only the offset point before the near plane", -20.0f, 0.5f, 0.0f, 1.0f, 1.0f},
        {"behind the eye with z below -w", 0.0f, -2.0f, 0.0f, -1.0f, 0.0f},
        {"at the eye (w = 0)", 0.0f, -1.0f, 0.0f, 0.0f, 0.0f},
        {"beyond the far plane", 0.0f, 2.0f, 0.0f, 1.0f, 0.0f},
        {"only the centre beyond the far plane", -20.0f, 2.0f, 0.0f, 1.0f, 0.0f},  // P1 z = 0, P2 z = 2
        {"only the offset point beyond the far plane", 20.0f, 0.5f, 0.0f, 1.0f, 0.0f},
        {"offset point before the near plane, centre behind the eye", 0.0f, -5.0f, 20.0f, -1.0f, 0.0f},
        {"offset point behind the eye, centre before the near plane", 0.0f, -5.0f, -20.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const CurveParameters& curve = c.expected == 1.0f ? coarsest : finest;
        EXPECT_EQ(UpdateOne(DepthProjection(c.zSlope, c.zOffset, c.wSlope, c.wOffset), curve), c.expected) << c.what;
    }
    // On the planes themselves the points count and the curve decides.
    EXPECT_EQ(UpdateOne(DepthProjection(0.0f, 1.0f, 0.0f, 1.0f), coarsest), 0.0f);
    EXPECT_EQ(UpdateOne(DepthProjection(0.0f, -1.0f, 0.0f, 1.0f), finest), 1.0f);
    EXPECT_EQ(UpdateOne(DepthProjection(0.0f, -1.0f, 0.0f, 1.0f), coarsest), 0.0f);
}

TEST(UpdateTanks, ClocksTheUpdateTanksCounter) {
    // The counters belong to the whole process and may already hold time from earlier tests, so
    // only the change is compared.
    const int64_t before = g_profUpdateTanks.accumulated;
    const int64_t otherBefore = g_profSwapBuffers.accumulated;
    UpdateOne(LinearProjection(0.2f, 0, 0), START_CURVE);
    EXPECT_GT(g_profUpdateTanks.accumulated, before);
    EXPECT_EQ(g_profSwapBuffers.accumulated, otherBefore);
}

TEST(UpdateTanks, DriftAndWrap) {
    const Mat4 m = LinearProjection(0.2f, 0, 0);
    // No time, no motion.
    float y = 0.25f;
    UpdateOne(m, START_CURVE, 0.0f, &y);
    EXPECT_EQ(y, 0.25f);
    // 1000 ms drift by 0.01.
    y = 0.25f;
    UpdateOne(m, START_CURVE, 1000.0f, &y);
    EXPECT_FLOAT_EQ(y, 0.24f);
    // Reaching exactly -1 does not wrap; just below it adds 2 once.
    y = -0.99f;
    UpdateOne(m, START_CURVE, 1000.0f, &y);
    EXPECT_FLOAT_EQ(y, -1.0f);
    EXPECT_GE(y, -1.0f);
    const float start = -1.0f + 1e-6f;
    y = start;
    UpdateOne(m, START_CURVE, 1.0f, &y);  // moves by 1e-5 to -1 - ε
    // Repeats the drift in float arithmetic so that the wrapped value can be compared exactly:
    // about -1.000009 becomes 0.999991 after adding the field's width of 2.
    const float moved = start - 1.0f * 0.01f / 1000.0f;
    // Makes sure that rounding has not left the start value on the near side of -1, where no wrap
    // would be tested.
    ASSERT_LT(moved, -1.0f);
    EXPECT_EQ(y, moved + 2.0f);
    EXPECT_NEAR(y, 1.0f - 9e-6f, 1e-6f);
}

// The frame's view-projection for the fly camera at its start place.
Mat4 StartViewProjection(const Mat3& orientation, const Vec3& position) {
    Mat4 out;
    multiply(PerspectiveMatrix(0.1f, 50.0f, 0.785f, 700, 700), SceneModelView(orientation, identityMat3(), position),
             out);
    return out;
}

TEST(UpdateTanks, StartCameraGivesNearTanksMoreDetail) {
    Field f;
    f.create(7000);
    const Mat3 orientation = FlyOrientation(1.2063959f, -0.37939733f);
    const Vec3 position{4.754326f, 4.910932f, -0.11114421f};
    UpdateTanks(f.list, StartViewProjection(orientation, position), orientation, identityMat3(), position, f.cellSize,
                START_CURVE, 16.0f, 700);
    // The eye stands near the corner (-0.95, -0.98) looking across the field.
    const Vec3 eye = position * -0.2f;
    float nearest = 1e9f, farthest = 0.0f, nearLod = -1.0f, farLod = -1.0f;
    int coarsest = 0;
    for (const TankInstance& t : Tanks(f.list)) {
        ASSERT_GE(t.lod, 0.0f);
        ASSERT_LE(t.lod, 1.0f);
        // Negative zero passes the comparison with 0 above, so its sign is checked separately.
        ASSERT_FALSE(std::signbit(t.lod));
        if (t.lod == 0.0f) ++coarsest;
        const float d = std::hypot(t.x - eye.x, t.y - eye.y);
        // Tanks at 0 are skipped because the nearest ones may stand behind the eye, where the
        // level says nothing about distance. The search for the farthest tank needs no such
        // filter.
        if (d < nearest && t.lod > 0.0f) {
            nearest = d;
            nearLod = t.lod;
        }
        if (d > farthest) {
            farthest = d;
            farLod = t.lod;
        }
    }
    EXPECT_GT(nearLod, farLod);
    EXPECT_GT(coarsest, 0);  // tanks behind the eye are not measured
    EXPECT_LT(coarsest, 7000);
}

// A tank just in front of the camera of the programs' own projection is drawn at its
// finest, one just behind it at its coarsest, whatever the curve says.
TEST(UpdateTanks, TankAtTheCameraIsFinestAndBehindItCoarsest) {
    const Mat3 orientation = FlyOrientation(1.2063959f, -0.37939733f);
    const Vec3 position{0.0f, 0.0f, -0.11114421f};  // over the middle of the field
    const Mat4 mv = SceneModelView(orientation, identityMat3(), position);
    const Vec3 eye = position * -0.2f;
    // The view direction along the ground: minus row 2 of the orientation.
    const float fx = -orientation.m[6], fy = -orientation.m[7], fl = std::hypot(fx, fy);
    struct Case {
        const char* what;
        float along;              // world units from the eye along the view direction
        float nearest, farthest;  // eye depth (scaled units) the case must lie in
        CurveParameters curve;
        float expected;
    };
    const Case cases[] = {
        {"between the eye and the near plane", 0.004f, 0.0f, 0.1f, {0, 0, 1, 15, 0}, 1.0f},
        {"behind the eye", -0.05f, -1e9f, 0.0f, {0, 1, 1, 15, 0}, 0.0f},
        {"in view, the curve decides", 0.5f, 0.1f, 50.0f, {0, 0.5f, 1, 15, 0}, 0.5f},
    };
    for (const Case& c : cases) {
        Field f;
        f.create(1);
        TankInstance& t = f.list.head.node->payload;
        t.x = eye.x + fx / fl * c.along;
        t.y = eye.y + fy / fl * c.along;
        const float depth = -(mv.m[2] * t.x + mv.m[6] * t.y + mv.m[14]);
        ASSERT_GT(depth, c.nearest) << c.what;
        ASSERT_LT(depth, c.farthest) << c.what;
        ASSERT_LE(std::fabs(t.y), 1.0f) << c.what;  // no wrap moves it elsewhere
        UpdateTanks(f.list, StartViewProjection(orientation, position), orientation, identityMat3(), position,
                    f.cellSize, c.curve, 0.0f, 700);
        EXPECT_EQ(f.list.head.node->payload.lod, c.expected) << c.what;
    }
}

}  // namespace
