// Fixed-size linear algebra shared by the cameras, the frame and the demo player.
//
// Contract:
//  - Vec3 {x,y,z}; Quat {w,x,y,z} (scalar first, need not be unit length);
//    Mat3 row-major (element (i,j) at 3i+j); Mat4 column-major in OpenGL order
//    (element (i,j) at 4j+i, translation at 12,13,14).
//  - Column vectors, matrices act from the left (A*B applies B first),
//    right-handed, radians, single precision. Nothing allocates.
//  - multiply() writes into `out`, which must be distinct from both operands (asserted
//    in debug builds).
//  - normalize() of a zero vector and intersectLinePlane() of a line parallel
//    to the plane divide by zero (inf/nan results); callers never pass these.
#pragma once

#include <cstdint>
#include <cstring>

struct Vec3 {
    float x, y, z;
};

struct Quat {
    float w, x, y, z;
};

struct Mat3 {
    float m[9];
};

struct Mat4 {
    float m[16];
};

// The bit pattern of a float, and the float of a bit pattern.
inline uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
inline float fromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

constexpr uint32_t FLOAT_SIGN_BIT = 0x80000000u;
constexpr uint32_t FLOAT_ONE_BITS = 0x3F800000u;  // the pattern of 1.0f

// Whether the sign bit is set: true for negatives, -0 and NaNs with the sign.
inline bool signBitSet(float f) { return (bitsOf(f) & FLOAT_SIGN_BIT) != 0; }

// f with its sign bit set (negative) or cleared; every other bit kept.
inline float withSignBit(float f, bool negative) {
    const uint32_t u = bitsOf(f);
    return fromBits(negative ? (u | FLOAT_SIGN_BIT) : (u & ~FLOAT_SIGN_BIT));
}

// v clamped to [0, 1] on its bit pattern: a set sign bit (negatives, -0, NaNs with the
// sign) gives 0, anything above 1 (+infinity and NaNs without the sign) gives 1, so a
// later conversion to an integer is never undefined.
float clampUnitBits(float v);

// Vec3 helpers.
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return Vec3{-a.x, -a.y, -a.z}; }
inline Vec3 operator*(const Vec3& a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, const Vec3& a) { return Vec3{a.x * s, a.y * s, a.z * s}; }
inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// sqrt(x^2 + y^2 + z^2).
float length(const Vec3& v);

// Scales v to unit length; returns 1 / former length.
float normalize(Vec3& v);

// q = rotation by angle (radians) about (ax, ay, az); the axis need not be unit length.
void setAxisAngle(Quat& q, float angle, float ax, float ay, float az);

// Rotation matrix of q; divides by |q|^2, so a zero vector part gives the identity.
Mat3 toMat3(const Quat& q);

// out = a * b. out must not alias a or b.
void multiply(const Mat3& a, const Mat3& b, Mat3& out);
void multiply(const Mat4& a, const Mat4& b, Mat4& out);

// Mat4 with m as its upper-left block, no translation, bottom row (0,0,0,1).
Mat4 toMat4(const Mat3& m);

Mat3 identityMat3();
Mat4 identityMat4();

// Rows (1,0,0), (0,c,s), (0,-s,c): turns column vectors by -angle about +x.
Mat3 rotationX(float angle);
// Rows (c,s,0), (-s,c,0), (0,0,1): turns column vectors by -angle about +z.
Mat3 rotationZ(float angle);

// Point where the line through p0 and p1 meets the plane n.X + d = 0
// (may lie beyond p1 or behind p0).
Vec3 intersectLinePlane(const Vec3& n, float d, const Vec3& p0, const Vec3& p1);
