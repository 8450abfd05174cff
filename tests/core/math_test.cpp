#include "core/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float PI = 3.14159265358979f;

void expectMat3Near(const Mat3& a, const Mat3& b, float eps = 1e-6f) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << "index " << i;
}
void expectMat4Near(const Mat4& a, const Mat4& b, float eps = 1e-6f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << "index " << i;
}
Vec3 apply(const Mat3& m, const Vec3& v) {
    return Vec3{m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
                m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z};
}

TEST(Math, LengthAndNormalize) {
    Vec3 v{3, 0, 4};
    EXPECT_FLOAT_EQ(length(v), 5.0f);
    EXPECT_FLOAT_EQ(normalize(v), 0.2f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
}

TEST(Math, Vec3Helpers) {
    Vec3 a{1, 2, 3}, b{4, 5, 6};
    Vec3 s = a + b, d = b - a, n = -a, m1 = a * 2.0f, m2 = 2.0f * a, c = cross(Vec3{1, 0, 0}, Vec3{0, 1, 0});
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(s.y, 7);
    EXPECT_EQ(s.z, 9);
    EXPECT_EQ(d.x, 3);
    EXPECT_EQ(d.y, 3);
    EXPECT_EQ(d.z, 3);
    EXPECT_EQ(n.x, -1);
    EXPECT_EQ(n.y, -2);
    EXPECT_EQ(n.z, -3);
    EXPECT_EQ(m1.y, 4);
    EXPECT_EQ(m2.z, 6);
    EXPECT_EQ(dot(a, b), 32);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.z, 1);  // right-handed
}

TEST(Math, SetAxisAngleNormalisesTheAxis) {
    Quat q;
    setAxisAngle(q, PI, 0, 0, 2);
    EXPECT_NEAR(q.w, 0, 1e-6);
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_NEAR(q.y, 0, 1e-6);
    EXPECT_NEAR(q.z, 1, 1e-6);
}

TEST(Math, PureScalarQuaternionIsIdentity) {
    for (float w : {std::cos(0.5f), 3.0f, -0.25f}) expectMat3Near(toMat3(Quat{w, 0, 0, 0}), identityMat3());
}

TEST(Math, QuaternionMatchesTransposedRotations) {
    struct Case {
        float ax, ay, az;
        Mat3 (*rot)(float);
    };
    const Case cases[] = {{0, 0, 1, rotationZ}, {1, 0, 0, rotationX}, {0, 0, 5, rotationZ}, {-3, 0, 0, nullptr}};
    for (float theta : {0.3f, -1.2f, 2.5f}) {
        for (const Case& c : cases) {
            Quat q;
            setAxisAngle(q, theta, c.ax, c.ay, c.az);
            Mat3 expected = c.rot ? c.rot(-theta) : rotationX(theta);  // axis -x: rotationX(+theta)
            expectMat3Near(toMat3(q), expected, 1e-5f);
        }
    }
    // An unnormalised quaternion gives the same rotation.
    Quat q;
    setAxisAngle(q, 0.7f, 0, 1, 1);
    Quat big{q.w * 3, q.x * 3, q.y * 3, q.z * 3};
    expectMat3Near(toMat3(big), toMat3(q), 1e-5f);
    // Counter-clockwise about +y: +z goes to +x.
    setAxisAngle(q, PI / 2, 0, 1, 0);
    Vec3 r = apply(toMat3(q), Vec3{0, 0, 1});
    EXPECT_NEAR(r.x, 1, 1e-6);
    EXPECT_NEAR(r.z, 0, 1e-6);
}

TEST(Math, RotationSigns) {
    Vec3 r = apply(rotationZ(PI / 2), Vec3{1, 0, 0});
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, -1, 1e-6);
    EXPECT_NEAR(r.z, 0, 1e-6);
    r = apply(rotationX(PI / 2), Vec3{0, 1, 0});
    EXPECT_NEAR(r.y, 0, 1e-6);
    EXPECT_NEAR(r.z, -1, 1e-6);
    Mat3 x = rotationX(0.4f);
    EXPECT_FLOAT_EQ(x.m[5], std::sin(0.4f));
    EXPECT_FLOAT_EQ(x.m[7], -std::sin(0.4f));
}

TEST(Math, Mat3MultiplyOrder) {
    const Mat3 a = rotationX(0.5f), b = rotationZ(0.8f);
    Mat3 out, ba;
    multiply(a, identityMat3(), out);
    expectMat3Near(out, a);
    multiply(identityMat3(), a, out);
    expectMat3Near(out, a);
    multiply(a, b, out);
    multiply(b, a, ba);
    float diff = 0;
    for (int i = 0; i < 9; ++i) diff += std::fabs(out.m[i] - ba.m[i]);
    EXPECT_GT(diff, 0.1f);
    // A B applies B first.
    Vec3 v{0.3f, -1.0f, 2.0f};
    Vec3 lhs = apply(out, v), rhs = apply(a, apply(b, v));
    EXPECT_NEAR(lhs.x, rhs.x, 1e-5);
    EXPECT_NEAR(lhs.y, rhs.y, 1e-5);
    EXPECT_NEAR(lhs.z, rhs.z, 1e-5);
    // Non-rotation operands check each element's formula, row-major.
    const Mat3 p{{1, 2, 3, 4, 5, 6, 7, 8, 9}}, q{{9, 8, 7, 6, 5, 4, 3, 2, 1}};
    multiply(p, q, out);
    expectMat3Near(out, Mat3{{30, 24, 18, 84, 69, 54, 138, 114, 90}});
}

TEST(Math, Mat4MultiplyIsColumnMajor) {
    Mat4 t = identityMat4();
    t.m[12] = 1;
    t.m[13] = 2;
    t.m[14] = 3;  // translation
    Mat4 s = identityMat4();
    s.m[0] = 2;
    s.m[5] = 2;
    s.m[10] = 2;  // scale
    Mat4 ts, st, out;
    multiply(t, s, ts);  // scale first, then translate
    multiply(s, t, st);  // translation gets scaled
    EXPECT_FLOAT_EQ(ts.m[12], 1);
    EXPECT_FLOAT_EQ(ts.m[13], 2);
    EXPECT_FLOAT_EQ(ts.m[14], 3);
    EXPECT_FLOAT_EQ(ts.m[0], 2);
    EXPECT_FLOAT_EQ(st.m[12], 2);
    EXPECT_FLOAT_EQ(st.m[13], 4);
    EXPECT_FLOAT_EQ(st.m[14], 6);
    multiply(ts, identityMat4(), out);
    expectMat4Near(out, ts);
    multiply(identityMat4(), ts, out);
    expectMat4Near(out, ts);
    // Element formula on a dense pair: (i,j) at 4j+i.
    Mat4 a, b;
    for (int k = 0; k < 16; ++k) {
        a.m[k] = float(k + 1);
        b.m[k] = float(16 - k);
    }
    multiply(a, b, out);
    // Worked by hand: element (0,0) = 1·16 + 5·15 + 9·14 + 13·13 = 386.
    const float expected[16] = {386, 444, 502, 560, 274, 316, 358, 400, 162, 188, 214, 240, 50, 60, 70, 80};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(out.m[k], expected[k]) << k;
}

TEST(Math, ToMat4) {
    expectMat4Near(toMat4(identityMat3()), identityMat4());
    const float th = 0.6f;
    Mat4 m = toMat4(rotationZ(th));
    EXPECT_FLOAT_EQ(m.m[0], std::cos(th));
    EXPECT_FLOAT_EQ(m.m[5], std::cos(th));
    EXPECT_FLOAT_EQ(m.m[4], std::sin(th));
    EXPECT_FLOAT_EQ(m.m[1], -std::sin(th));
    Mat4 g = toMat4(Mat3{{1, 2, 3, 4, 5, 6, 7, 8, 9}});
    const float expected[16] = {1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g.m[i], expected[i]) << i;
}

TEST(Math, IntersectLinePlane) {
    struct Case {
        Vec3 n;
        float d;
        Vec3 p0, p1, expected;
    };
    const Case cases[] = {
        {{0, 0, 1}, 5, {0, 0, 0}, {1, 1, -1}, {5, 5, -5}},  // beyond P1
        {{0, 0, 1}, 0, {0, 0, 2}, {1, 0, 1}, {2, 0, 0}},    // ground plane, beyond P1
        {{0, 0, 3}, -3, {0, 0, 0}, {0, 0, 4}, {0, 0, 1}},   // unnormalised normal, between
        {{1, 0, 0}, -1, {4, 2, 0}, {6, 2, 0}, {1, 2, 0}},   // behind P0
    };
    for (const Case& c : cases) {
        Vec3 r = intersectLinePlane(c.n, c.d, c.p0, c.p1);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5);
        EXPECT_NEAR(r.y, c.expected.y, 1e-5);
        EXPECT_NEAR(r.z, c.expected.z, 1e-5);
    }
}

// The product's precondition, checked where asserts are compiled in.
TEST(MatrixDeathTest, ProductIntoAnOperandIsAsserted) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are compiled out of this build";
#else
    Mat4 a = identityMat4(), b = identityMat4();
    Mat3 c = identityMat3(), d = identityMat3();
    EXPECT_DEATH(multiply(a, b, a), "out != &a");
    EXPECT_DEATH(multiply(a, b, b), "out != &b");
    EXPECT_DEATH(multiply(c, d, c), "out != &a");
    Mat4 out;
    multiply(a, b, out);  // distinct: fine
    EXPECT_EQ(out.m[15], 1.0f);
#endif
}

}  // namespace
