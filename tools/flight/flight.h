// The default flight: a camera path over the tank field written as a demo in the recorder's
// format, so that both programs fly exactly the same path whatever their frame rate.
//
// Contract:
//  - Field coordinates: tanks stand on -1..1 in x and y, z up; the scene scales them by 5, so
//    a camera at field point c has the fly camera's position -5c (FlightPositionValue).
//  - FlightAngles: the fly camera's pitch and yaw that look along `forward` (orientation
//    rotationX(pitch) * rotationZ(yaw): pitch 0 looks straight down, pi/2 at the horizon).
//    `nearYaw` picks, of the equal yaws 2 pi apart, the one closest to it, so that a path
//    of angles turns the short way round.
//  - FlightSample: the camera at time t (ms after the flight's start) on a Catmull-Rom
//    spline through the key points of the default path (position and look angles); held at
//    the ends.
//  - FlightWriteDemo: the whole demo text, CR LF line ends like the recorder's: an optional
//    intro picture (INTR at 0, REST after `introMs`), then every `stepMs` the five camera
//    values (DATA 0 pitch, DATA 1 yaw, which rebuilds the orientation, then DATA 2..4 the
//    position) with "%g", geomorphing switched off and back on (WMSG 273 40007 0) over
//    [geomorphOffMs, geomorphOnMs), and "WMSG 16 0 0" at `durationMs`, which closes the
//    program. Fails (1, error text) on options that make no such demo.
#pragma once

#include <string>

#include "core/error_text.h"
#include "core/math.h"

struct FlightCamera {
    Vec3 position;  // field coordinates
    float pitch;
    float yaw;
};

struct FlightOptions {
    std::string intro = "intro.tga";  // picture shown before the flight; empty for none
    unsigned introMs = 3000;
    unsigned stepMs = 50;
    unsigned durationMs = 60000;
    unsigned geomorphOffMs = 14000;
    unsigned geomorphOnMs = 26000;
};

using FlightError = ErrorText<256>;

void FlightAngles(const Vec3& forward, float nearYaw, float* pitch, float* yaw);
Vec3 FlightPositionValue(const Vec3& fieldPoint);
FlightCamera FlightSample(unsigned t, unsigned durationMs);
int FlightWriteDemo(const FlightOptions& options, std::string& out, FlightError& error);
