#include "view/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

Vec3 Row(const Mat3& m, int i) { return Vec3{m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]}; }

// Column-vector product of a column-major Mat4 with the point p.
Vec3 Transform(const Mat4& m, const Vec3& p) {
    return Vec3{m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
                m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
                m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(FlyCamera, OrientationFromPitchAndYaw) {
    const Mat3 identity = FlyOrientation(0.0f, 0.0f);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(identity.m[i], (i % 4 == 0) ? 1.0f : 0.0f) << i;

    // The start angles look down onto the tank field.
    const Mat3 start = FlyOrientation(1.2063959f, -0.37939733f);
    const Vec3 viewDirection = -Row(start, 2);
    ExpectNear(viewDirection, Vec3{0.346f, 0.868f, -0.356f}, 1e-3f);
    // Rows of a rotation stay orthonormal.
    EXPECT_NEAR(dot(Row(start, 0), Row(start, 2)), 0.0f, 1e-6f);
    EXPECT_NEAR(length(Row(start, 1)), 1.0f, 1e-6f);
}

TEST(FlyCamera, LookDragTurnsOneMilliradianPerPixelWithoutClamping) {
    float pitch = 1.2063959f, yaw = -0.37939733f;
    FlyLookStep(&pitch, &yaw, 10, -20);  // 10 px right, 20 px up
    EXPECT_NEAR(yaw, -0.37939733f + 0.010f, 1e-6f);
    EXPECT_NEAR(pitch, 1.2063959f - 0.020f, 1e-6f);

    pitch = 0.0f;
    yaw = 0.0f;
    for (int i = 0; i < 4; ++i) FlyLookStep(&pitch, &yaw, 0, 1000);  // past the vertical
    EXPECT_NEAR(pitch, 4.0f, 1e-5f);
    EXPECT_EQ(yaw, 0.0f);
}

std::set<int> g_held;
bool Held(int key) { return g_held.count(key) != 0; }

TEST(FlyCamera, MoveKeysAndTheirPrecedence) {
    const Mat3 orientation = FlyOrientation(1.2063959f, -0.37939733f);
    const Vec3 side = Row(orientation, 0), forward = Row(orientation, 2);
    const float dt = 20.0f;
    struct Case {
        std::set<int> keys;
        float a, b;  // expected sideways and forward factors
    };
    const Case cases[] = {
        {{}, 0.0f, 0.0f},
        {{FLY_KEY_LEFT}, 0.005f * dt, 0.0f},
        {{FLY_KEY_LEFT, FLY_KEY_RIGHT}, -0.005f * dt, 0.0f},  // right wins
        {{FLY_KEY_UP}, 0.0f, 0.005f * dt},
        {{FLY_KEY_UP, FLY_KEY_DOWN}, 0.0f, -0.005f * dt},
        {{FLY_KEY_UP, FLY_KEY_NUMPAD8}, 0.0f, 0.0005f * dt},  // keypad speed wins
        {{FLY_KEY_DOWN, FLY_KEY_NUMPAD8, FLY_KEY_NUMPAD2}, 0.0f, -0.0005f * dt},
        {{FLY_KEY_RIGHT, FLY_KEY_NUMPAD4}, 0.0005f * dt, 0.0f},
        {{FLY_KEY_NUMPAD6, FLY_KEY_UP}, -0.0005f * dt, 0.005f * dt},
    };
    for (const Case& c : cases) {
        g_held = c.keys;
        const Vec3 delta = FlyMoveDelta(orientation, dt, Held);
        ExpectNear(delta, side * c.a + forward * c.b, 1e-7f);
    }
    g_held.clear();

    // Up moves the eye (at -position / 5) along the view direction (minus row 2).
    g_held = {FLY_KEY_UP};
    const Vec3 eyeStep = FlyMoveDelta(orientation, 1000.0f, Held) * -0.2f;
    g_held.clear();
    ExpectNear(eyeStep, -forward * 1.0f, 1e-6f);  // 0.001 world units per millisecond
    g_held = {FLY_KEY_LEFT};
    EXPECT_EQ(length(FlyMoveDelta(orientation, 0.0f, Held)), 0.0f);  // no time, no motion
    g_held.clear();
}

TEST(OrbitViewer, ZoomDrag) {
    struct Case {
        int x, y;
        float zoom;
    };
    const int px = 300, py = 300;
    const Case cases[] = {
        {300, 400, 1.0f},       // 100 px down: halves
        {300, 200, 3.0f},       // 100 px up: x1.5
        {400, 300, 3.0f},       // 100 px sideways: x1.5
        {300, 600, 0.000001f},  // 300 px down: clamped, never negative
        {360, 380, 1.0f},       // 100 px diagonally down (60, 80): the distance counts both axes
        {240, 220, 3.0f},       // 100 px diagonally up
    };
    for (const Case& c : cases) EXPECT_NEAR(ZoomForDrag(2.0f, px, py, c.x, c.y), c.zoom, 1e-6f) << c.x << "," << c.y;
    EXPECT_EQ(ZoomForDrag(2.0f, px, py, px, py), 2.0f);
}

TEST(OrbitViewer, TrackballRayThroughPixels) {
    const float t = std::tan(0.785f * 0.5f);
    ExpectNear(TrackballRay(350, 350, 700, 700, 0.785f), Vec3{0, 0, -1}, 1e-6f);
    Vec3 right{t, 0.0f, -1.0f};
    normalize(right);
    ExpectNear(TrackballRay(700, 350, 700, 700, 0.785f), right, 1e-6f);
    // Both components are scaled by the half-height: on a 2:1 window the left
    // edge is twice as far out as the top edge.
    Vec3 topLeft{-2.0f * t, t, -1.0f};
    normalize(topLeft);
    ExpectNear(TrackballRay(0, 0, 1400, 700, 0.785f), topLeft, 1e-6f);
}

bool IsNoRotation(const Quat& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == std::cos(0.5f); }

Vec3 RayTo(const Vec3& p) {
    Vec3 r = p;
    normalize(r);
    return r;
}

TEST(OrbitViewer, TrackballIgnoresSmallSteps) {
    const Vec3 eye{0, 0, 0}, center{0, 0, -17};
    const Vec3 r = RayTo(Vec3{0.3f, 0.2f, -1.0f});
    EXPECT_TRUE(IsNoRotation(TrackballRotation(eye, center, r, r)));
    // A step well under one degree on the sphere turns nothing.
    const Vec3 r2 = RayTo(Vec3{0.3005f, 0.2f, -1.0f});
    EXPECT_TRUE(IsNoRotation(TrackballRotation(eye, center, r, r2)));
}

TEST(OrbitViewer, TrackballTurnsOnTheHemisphere) {
    // Sphere radius 17 / 4 = 4.25 around (0, 0, -17). The ray through the
    // centre hits the pole facing the eye; the ray through (2.125, 0, -17)
    // hits the point at half the radius: 30 degrees about +y.
    const Vec3 eye{0, 0, 0}, center{0, 0, -17};
    const Quat q = TrackballRotation(eye, center, RayTo(center), RayTo(Vec3{2.125f, 0, -17}));
    Quat expected;
    setAxisAngle(expected, std::asin(0.5f), 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(q.w, expected.w, 1e-5f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, expected.y, 1e-5f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
}

TEST(OrbitViewer, TrackballRaysMissingTheSphereRollAboutTheViewAxis) {
    // Both rays pass far outside the sphere and land on the silhouette at
    // (1, 0, 0) and (0, 1, 0): a 90-degree roll about the view direction.
    const Vec3 eye{0, 0, 0}, center{0, 0, -17};
    const Quat q = TrackballRotation(eye, center, RayTo(Vec3{10, 0, -17}), RayTo(Vec3{0, 10, -17}));
    EXPECT_NEAR(q.w, std::cos(0.25f * 3.14159265f), 1e-5f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, std::sin(0.25f * 3.14159265f), 1e-5f);
}

TEST(OrbitViewer, ViewMatrixShowsThePivotAtThePosition) {
    const Vec3 position{1, 2, -17}, pivot{3, -4, 5};
    const Mat3 rotation = rotationZ(0.7f);
    const Mat4 m = OrbitViewMatrix(position, 2.0f, rotation, pivot);
    ExpectNear(Transform(m, pivot), position, 1e-5f);
    // A point one unit from the pivot is rotated, then scaled by the zoom.
    const Vec3 offset{1, 0, 0};
    const Vec3 turned{rotation.m[0], rotation.m[3], rotation.m[6]};  // column 0 of the rotation
    ExpectNear(Transform(m, pivot + offset), position + turned * 2.0f, 1e-5f);
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

}  // namespace
