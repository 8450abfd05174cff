// Camera operations: the orbit viewer (trackball, zoom, view matrix) and the
// fly camera (orientation from pitch and yaw, look drag, key movement).
//
// Contract:
//  - Plain functions over the caller's values; nothing here keeps state.
//  - TrackballRay: unit eye-space direction through client pixel (x, y)
//    (origin top-left); both components are scaled by the half-height.
//  - TrackballRotation: the rotation carrying the sphere point under fromRay
//    to the one under toRay, for a sphere of radius |center - eye| / 4 around
//    center. Rays missing the sphere land on its silhouette. A step of one
//    degree or less returns the no-rotation quaternion (cos 0.5, 0, 0, 0).
//  - ZoomForDrag: a drag below the press point shrinks the zoom (never below
//    0.000001), any other drag grows it; the distance counts both axes.
//  - OrbitViewMatrix: T(position) * S(zoom) * rotation * T(-pivot).
//  - FlyOrientation = rotationX(pitch) * rotationZ(yaw); FlyLookStep turns
//    both angles by 0.001 rad per pixel, unclamped.
//  - FlyMoveDelta: the translation one main-loop pass adds to the position
//    for the keys held down; later keys in the test order override earlier
//    ones (arrows before keypad, so the keypad wins).
#pragma once

#include "core/math.h"

// The movement keys, as Windows virtual-key codes (the codes key messages and
// recorded demos carry).
constexpr int FLY_KEY_LEFT = 37;      // VK_LEFT
constexpr int FLY_KEY_UP = 38;        // VK_UP
constexpr int FLY_KEY_RIGHT = 39;     // VK_RIGHT
constexpr int FLY_KEY_DOWN = 40;      // VK_DOWN
constexpr int FLY_KEY_NUMPAD2 = 98;   // VK_NUMPAD2
constexpr int FLY_KEY_NUMPAD4 = 100;  // VK_NUMPAD4
constexpr int FLY_KEY_NUMPAD6 = 102;  // VK_NUMPAD6
constexpr int FLY_KEY_NUMPAD8 = 104;  // VK_NUMPAD8
Vec3 TrackballRay(int x, int y, int clientWidth, int clientHeight, float fov);
Quat TrackballRotation(Vec3 eye, Vec3 center, Vec3 fromRay, Vec3 toRay);
float ZoomForDrag(float zoomAtPress, int pressX, int pressY, int x, int y);
Mat4 OrbitViewMatrix(const Vec3& position, float zoom, const Mat3& rotation, const Vec3& pivot);

Mat3 FlyOrientation(float pitch, float yaw);
// pitch += deltaY * 0.001, yaw += deltaX * 0.001 (cursor motion in pixels).
void FlyLookStep(float* pitch, float* yaw, int deltaX, int deltaY);
Vec3 FlyMoveDelta(const Mat3& orientation, float frameMs, bool (*keyDown)(int virtualKey));
