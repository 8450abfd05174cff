/*
 * Turns mouse and key input into rotations, zoom factors, movements and view matrices. For an
 * orbit drag, two cursor positions become rays through TrackballRay, and TrackballRotation turns
 * that pair into a quaternion. The fly functions work from pitch and yaw, whose matrix also gives
 * FlyMoveDelta its directions.
 */
#include "view/camera.h"

#include <cmath>

Vec3 TrackballRay(int x, int y, int clientWidth, int clientHeight, float fov) {
    const float w = static_cast<float>(clientWidth);
    const float h = static_cast<float>(clientHeight);
    const float t = std::tan(fov * 0.5f);
    const float halfH = 0.5f * h;
    // Client y grows downwards, so it is flipped. In an 800 x 600 window the right edge at
    // mid-height gives x = t * 400 / 300 and y = 0. The height must not be 0.
    Vec3 ray{t * (static_cast<float>(x) - 0.5f * w) / halfH, t * (h - static_cast<float>(y) - halfH) / halfH, -1.0f};
    normalize(ray);
    return ray;
}

namespace {

// Sphere point under a ray from the eye: on the hemisphere facing the eye, or
// on the silhouette circle when the ray passes outside the sphere.
Vec3 SpherePoint(const Vec3& n, float d, const Vec3& eye, const Vec3& center, float radius, const Vec3& ray) {
    // The ray is met with the plane through the centre facing the eye, not with the sphere itself.
    // In units of the radius, a hit at rho = 0.6 is then lifted 0.8 towards the eye, so the result
    // has length 1.
    const Vec3 hit = intersectLinePlane(n, d, eye, eye + ray);
    const Vec3 a{(hit.x - center.x) / radius, (hit.y - center.y) / radius, (hit.z - center.z) / radius};
    const float rho = length(a);
    if (rho > 1.0f) return Vec3{a.x / rho, a.y / rho, a.z / rho};
    return a - n * std::sqrt(1.0f - rho * rho);
}

}  // namespace

Quat TrackballRotation(Vec3 eye, Vec3 center, Vec3 fromRay, Vec3 toRay) {
    const Vec3 toCenter = center - eye;
    const float radius = 0.25f * length(toCenter);
    Vec3 n = toCenter;
    normalize(n);
    const float d = -dot(n, center);

    const Vec3 p1 = SpherePoint(n, d, eye, center, radius, fromRay);
    const Vec3 p2 = SpherePoint(n, d, eye, center, radius, toRay);
    const Vec3 k = cross(p1, p2);
    // Both points are unit vectors, so the cross product's length is the sine of the angle between
    // them. Rounding can push it just above 1, where asin would return NaN.
    float s = length(k);
    if (s > 1.0f) s = 1.0f;

    Quat q{std::cos(0.5f), 0.0f, 0.0f, 0.0f};
    if (s > 0.0f) {
        const double theta = std::asin(static_cast<double>(s));
        if (theta > 0.017444444444444446) setAxisAngle(q, static_cast<float>(theta), k.x, k.y, k.z);
    }
    return q;
}

// Works from the zoom at the press, so a caller passes the same start values during the whole
// drag. An offset of (30, 40) has length 50 and gives a factor of 0.75; (30, -40) gives 1.25.
// Downward drags of 200 pixels or more reach the lower limit.
float ZoomForDrag(float zoomAtPress, int pressX, int pressY, int x, int y) {
    const int dx = x - pressX;
    const int dy = y - pressY;
    const float l = length(Vec3{static_cast<float>(dx), static_cast<float>(dy), 0.0f});
    if (dy > 0) {
        const float zoom = zoomAtPress * (1.0f - 0.005f * l);
        return zoom < 0.000001f ? 0.000001f : zoom;
    }
    return zoomAtPress * (1.0f + 0.005f * l);
}

Mat4 OrbitViewMatrix(const Vec3& position, float zoom, const Mat3& rotation, const Vec3& pivot) {
    Mat4 toPivot = identityMat4();
    toPivot.m[12] = -pivot.x;
    toPivot.m[13] = -pivot.y;
    toPivot.m[14] = -pivot.z;
    Mat4 scale = identityMat4();
    scale.m[0] = scale.m[5] = scale.m[10] = zoom;
    Mat4 translate = identityMat4();
    translate.m[12] = position.x;
    translate.m[13] = position.y;
    translate.m[14] = position.z;

    Mat4 rotated, scaled, view;
    // The position is applied last and so is not scaled: the pivot lands on it at any zoom or
    // rotation.
    multiply(toMat4(rotation), toPivot, rotated);
    multiply(scale, rotated, scaled);
    multiply(translate, scaled, view);
    return view;
}

Mat3 FlyOrientation(float pitch, float yaw) {
    Mat3 out;
    multiply(rotationX(pitch), rotationZ(yaw), out);
    return out;
}

void FlyLookStep(float* pitch, float* yaw, int deltaX, int deltaY) {
    *pitch += static_cast<float>(deltaY) * 0.001f;
    *yaw += static_cast<float>(deltaX) * 0.001f;
}

Vec3 FlyMoveDelta(const Mat3& orientation, float frameMs, bool (*keyDown)(int virtualKey)) {
    const float dt = frameMs;
    float a = 0.0f;  // sideways, along row 0
    float b = 0.0f;  // forwards, along row 2
    // Keys assign and do not add, so opposite keys do not cancel: left and right together move
    // right. At 16 ms an arrow moves 0.08 and a keypad key 0.008.
    if (keyDown(FLY_KEY_LEFT)) a = 0.005f * dt;
    if (keyDown(FLY_KEY_RIGHT)) a = -0.005f * dt;
    if (keyDown(FLY_KEY_UP)) b = 0.005f * dt;
    if (keyDown(FLY_KEY_DOWN)) b = -0.005f * dt;
    if (keyDown(FLY_KEY_NUMPAD4)) a = 0.0005f * dt;
    if (keyDown(FLY_KEY_NUMPAD6)) a = -0.0005f * dt;
    if (keyDown(FLY_KEY_NUMPAD8)) b = 0.0005f * dt;
    if (keyDown(FLY_KEY_NUMPAD2)) b = -0.0005f * dt;

    const float* m = orientation.m;
    return Vec3{a * m[0] + 0.0f * m[3] + b * m[6], a * m[1] + 0.0f * m[4] + b * m[7],
                a * m[2] + 0.0f * m[5] + b * m[8]};
}
