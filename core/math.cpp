/*
 * Vector, quaternion and matrix arithmetic on plain values, with no shared state. A rotation can
 * start as a quaternion from setAxisAngle, turned into a matrix by toMat3, or directly as an X or
 * Z matrix. Such matrices chain through multiply, and toMat4 moves the result to the column-major
 * layout.
 */
#include "core/math.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float normalize(Vec3& v) {
    float r = 1.0f / length(v);
    v.x *= r;
    v.y *= r;
    v.z *= r;
    return r;
}

void setAxisAngle(Quat& q, float angle, float ax, float ay, float az) {
    q.w = std::cos(angle * 0.5f);
    // Dividing by the axis length makes q unit length for an axis of any non-zero length.
    float k = std::sin(angle * 0.5f) / std::sqrt(ax * ax + ay * ay + az * az);
    q.x = k * ax;
    q.y = k * ay;
    q.z = k * az;
}

Mat3 toMat3(const Quat& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    // Scaling by 2/|q|² replaces a prior normalisation: {2, 0, 0, 0} gives s = 0.5 and the
    // identity.
    const float s = 2.0f / (w * w + x * x + y * y + z * z);
    Mat3 r;
    r.m[0] = 1.0f - s * (y * y + z * z);
    r.m[1] = s * (x * y - w * z);
    r.m[2] = s * (x * z + w * y);
    r.m[3] = s * (x * y + w * z);
    r.m[4] = 1.0f - s * (x * x + z * z);
    r.m[5] = s * (y * z - w * x);
    r.m[6] = s * (x * z - w * y);
    r.m[7] = s * (y * z + w * x);
    r.m[8] = 1.0f - s * (x * x + y * y);
    return r;
}

void multiply(const Mat3& a, const Mat3& b, Mat3& out) {
    // out is written while a and b are still being read, so an aliased operand would change
    // midway.
    assert(&out != &a && &out != &b);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[3 * i + j] = a.m[3 * i + 0] * b.m[0 + j] + a.m[3 * i + 1] * b.m[3 + j] + a.m[3 * i + 2] * b.m[6 + j];
}

void multiply(const Mat4& a, const Mat4& b, Mat4& out) {
    assert(&out != &a && &out != &b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[4 * j + i] = a.m[i] * b.m[4 * j] + a.m[4 + i] * b.m[4 * j + 1] + a.m[8 + i] * b.m[4 * j + 2] +
                               a.m[12 + i] * b.m[4 * j + 3];
}

Mat4 toMat4(const Mat3& m) {
    Mat4 r = identityMat4();
    // The indices swap because the storage order changes: element (0,1) moves from m[1] to r.m[4].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[4 * j + i] = m.m[3 * i + j];
    return r;
}

Mat3 identityMat3() { return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

Mat4 identityMat4() { return Mat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

Mat3 rotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Mat3{{1, 0, 0, 0, c, s, 0, -s, c}};
}

Mat3 rotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Mat3{{c, s, 0, -s, c, 0, 0, 0, 1}};
}

Vec3 intersectLinePlane(const Vec3& n, float d, const Vec3& p0, const Vec3& p1) {
    const Vec3 dir = p1 - p0;
    // Solves n·(p0 + u·dir) + d = 0. With n = (0,0,1), d = -2, p0.z = 0 and p1.z = 4, u is 0.5.
    const float u = -(dot(n, p0) + d) / dot(n, dir);
    return p0 + dir * u;
}

float clampUnitBits(float v) {
    const uint32_t bits = bitsOf(v);
    if (bits & FLOAT_SIGN_BIT) return 0.0f;
    // With the sign bit clear, bit patterns order as their values do, so an integer compare
    // suffices.
    if (bits > FLOAT_ONE_BITS) return 1.0f;
    return v;
}
