#include "tools/flight/flight.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;

// The programs' start camera: the first key, so the flight begins where the user would.
const float START_PITCH = 1.2063959f;
const float START_YAW = -0.37939733f;
const Vec3 START_POSITION_VALUE = {4.754326f, 4.910932f, -0.11114421f};

struct Key {
    double t;     // seconds of a 60-second flight
    double p[5];  // x, y, z, pitch, yaw
};

// A key point: where the camera is and where it looks, as a compass heading in the field's
// plane (degrees from +x towards +y) and an angle below the horizon.
struct Aim {
    double t;
    Vec3 position;
    double heading;
    double down;
};

// Low from the start corner diagonally across the field, 10 to 15 degrees down so the
// tanks passing just below fill the lower half of the view and the far field the upper;
// then up over the far side, turning right round to face the field, and away until the
// whole field is small (the last three look at its centre).
const Aim AIMS[] = {
    {5, {-0.80f, -0.70f, 0.015f}, 55, 14},    {11, {-0.50f, -0.42f, 0.012f}, 45, 12},
    {18, {-0.05f, 0.02f, 0.011f}, 40, 12},    {25, {0.40f, 0.40f, 0.013f}, 20, 14},
    {33, {0.70f, 0.60f, 0.10f}, -60, 35},     {42, {1.30f, 0.60f, 0.70f}, -151.4, 29.2},
    {51, {1.60f, -0.60f, 2.0f}, 159.4, 49.5}, {60, {0.60f, -1.80f, 2.8f}, 108.4, 55.9},
};

std::vector<Key> Keys() {
    std::vector<Key> keys;
    const Vec3 start = {-START_POSITION_VALUE.x / 5, -START_POSITION_VALUE.y / 5, -START_POSITION_VALUE.z / 5};
    keys.push_back({0, {start.x, start.y, start.z, START_PITCH, START_YAW}});
    for (const Aim& a : AIMS) {
        float pitch, yaw;
        const double h = a.heading * PI / 180, d = a.down * PI / 180;
        const Vec3 forward = {static_cast<float>(std::cos(d) * std::cos(h)),
                              static_cast<float>(std::cos(d) * std::sin(h)), static_cast<float>(-std::sin(d))};
        FlightAngles(forward, static_cast<float>(keys.back().p[4]), &pitch, &yaw);
        keys.push_back({a.t, {a.position.x, a.position.y, a.position.z, pitch, yaw}});
    }
    return keys;
}

// Tangent of component c at key i: the Catmull-Rom slope over time, limited so the curve
// does not overshoot (0 where the path turns back, at most three times the smaller
// neighbouring slope), and 0 at the ends.
double Tangent(const std::vector<Key>& k, size_t i, int c) {
    if (i == 0 || i + 1 >= k.size()) return 0;
    const double before = (k[i].p[c] - k[i - 1].p[c]) / (k[i].t - k[i - 1].t);
    const double after = (k[i + 1].p[c] - k[i].p[c]) / (k[i + 1].t - k[i].t);
    if (before * after <= 0) return 0;
    const double m = (k[i + 1].p[c] - k[i - 1].p[c]) / (k[i + 1].t - k[i - 1].t);
    const double limit = 3 * std::fmin(std::fabs(before), std::fabs(after));
    return std::fabs(m) > limit ? std::copysign(limit, m) : m;
}

// Hermite spline through the keys with those tangents, so the speed has no jumps at the keys.
void Interpolate(const std::vector<Key>& k, double t, double out[5]) {
    if (t <= k.front().t) t = k.front().t;
    if (t >= k.back().t) t = k.back().t;
    size_t i = 0;
    while (i + 2 < k.size() && t > k[i + 1].t) ++i;
    const double t0 = k[i].t, t1 = k[i + 1].t, dt = t1 - t0;
    const double u = (t - t0) / dt, u2 = u * u, u3 = u2 * u;
    const double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    for (int c = 0; c < 5; ++c)
        out[c] = h00 * k[i].p[c] + h10 * dt * Tangent(k, i, c) + h01 * k[i + 1].p[c] + h11 * dt * Tangent(k, i + 1, c);
}

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    char buf[128];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

void AppendCamera(std::string& out, unsigned stamp, const FlightCamera& c) {
    const Vec3 v = FlightPositionValue(c.position);
    const float values[5] = {c.pitch, c.yaw, v.x, v.y, v.z};
    for (int i = 0; i < 5; ++i)
        Append(out, "%.7lu DATA %d %g\r\n", static_cast<unsigned long>(stamp), i, static_cast<double>(values[i]));
}

}  // namespace

void FlightAngles(const Vec3& forward, float nearYaw, float* pitch, float* yaw) {
    // forward = (-sin yaw sin pitch, cos yaw sin pitch, -cos pitch)
    const double len = std::sqrt(static_cast<double>(dot(forward, forward)));
    const double z = len > 0 ? forward.z / len : -1;
    *pitch = static_cast<float>(std::acos(std::fmax(-1.0, std::fmin(1.0, -z))));
    double y = std::atan2(-static_cast<double>(forward.x), static_cast<double>(forward.y));
    y += 2 * PI * std::round((nearYaw - y) / (2 * PI));
    *yaw = static_cast<float>(y);
}

Vec3 FlightPositionValue(const Vec3& fieldPoint) { return fieldPoint * -5.0f; }

FlightCamera FlightSample(unsigned t, unsigned durationMs) {
    static const std::vector<Key> keys = Keys();
    const double scale = durationMs > 0 ? 60.0 / durationMs : 0;
    double p[5];
    Interpolate(keys, t * scale, p);
    FlightCamera c;
    c.position = Vec3{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    c.pitch = static_cast<float>(p[3]);
    c.yaw = static_cast<float>(p[4]);
    return c;
}

int FlightWriteDemo(const FlightOptions& o, std::string& out, FlightError& error) {
    out.clear();
    if (o.stepMs == 0 || o.durationMs == 0) {
        error.set("the flight needs a step and a duration above 0 ms");
        return 1;
    }
    if (!(o.geomorphOffMs < o.geomorphOnMs && o.geomorphOnMs < o.durationMs)) {
        error.set("geomorphing must go off (%u ms) before it comes back on (%u ms), before the end (%u ms)",
                  o.geomorphOffMs, o.geomorphOnMs, o.durationMs);
        return 1;
    }
    if (o.intro.find_first_of(" \t\r\n") != std::string::npos || o.intro.size() > 400) {
        error.set("the intro picture's name must be one short token without blanks");
        return 1;
    }
    if (!o.intro.empty()) {
        Append(out, "%.7lu INTR ", 0ul);
        out += o.intro + "\r\n";
        Append(out, "%.7lu REST\r\n", static_cast<unsigned long>(o.introMs));
    }
    bool offWritten = false, onWritten = false;
    for (unsigned t = 0; t < o.durationMs; t += o.stepMs) {
        AppendCamera(out, t, FlightSample(t, o.durationMs));
        if (!offWritten && t + o.stepMs > o.geomorphOffMs) {
            Append(out, "%.7lu WMSG 273 40007 0\r\n", static_cast<unsigned long>(o.geomorphOffMs));
            offWritten = true;
        }
        if (!onWritten && t + o.stepMs > o.geomorphOnMs) {
            Append(out, "%.7lu WMSG 273 40007 0\r\n", static_cast<unsigned long>(o.geomorphOnMs));
            onWritten = true;
        }
    }
    AppendCamera(out, o.durationMs, FlightSample(o.durationMs, o.durationMs));
    Append(out, "%.7lu WMSG 16 0 0\r\n", static_cast<unsigned long>(o.durationMs));
    return 0;
}
