/*
 * Turns comma-separated text into curve parameters. ReadValue parses one value and hands back
 * where the next begins, and CurveFromText feeds that pointer into the following call. A null
 * pointer means the text has ended, which is how both too few and too many values are noticed. The
 * caller's curve is written only after the last check has passed.
 */
#include "app/curve_setting.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int CURVE_VALUE_COUNT = 5;
const char* const CURVE_NAMES[CURVE_VALUE_COUNT] = {"alpha", "beta", "gamma", "eta", "omega"};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// One value up to the next comma or the end; *next is where the following value begins
// (null at the end of the text).
int ReadValue(const char* text, int index, float* value, const char** next, CurveError& error) {
    const char* p = text;
    while (IsSpace(*p)) ++p;
    if (*p == ',' || *p == '\0') {
        error.set("%s has no value", CURVE_NAMES[index]);
        return 1;
    }
    // strtod also takes "nan", "inf" and hexadecimal forms: only a decimal number may start.
    if (!(*p == '-' || *p == '+' || *p == '.' || (*p >= '0' && *p <= '9'))) {
        error.set("%s is not a number", CURVE_NAMES[index]);
        return 1;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    if (end == p) {
        error.set("%s is not a number", CURVE_NAMES[index]);
        return 1;
    }
    // The first-character test lets through forms that begin with a digit or a sign: strtod reads
    // "0x10" as 16 and "-inf" as infinity, so the characters it consumed are searched as well.
    for (const char* q = p; q < end; ++q)
        if (*q == 'x' || *q == 'X' || *q == 'n' || *q == 'N' || *q == 'i' || *q == 'I') {
            error.set("%s is not a decimal number", CURVE_NAMES[index]);
            return 1;
        }
    while (IsSpace(*end)) ++end;
    if (*end != ',' && *end != '\0') {
        error.set("%s is not a number", CURVE_NAMES[index]);
        return 1;
    }
    const float f = static_cast<float>(v);
    // 1e39 is finite as a double but beyond the range of a float, so both are tested.
    if (!std::isfinite(v) || !std::isfinite(f)) {
        error.set("%s is not a finite number", CURVE_NAMES[index]);
        return 1;
    }
    *value = f;
    *next = *end == ',' ? end + 1 : nullptr;
    return 0;
}

}  // namespace

int CurveFromText(const char* text, CurveParameters* curve, CurveError& error) {
    if (!text) text = "";
    float values[CURVE_VALUE_COUNT];
    const char* p = text;
    for (int i = 0; i < CURVE_VALUE_COUNT; ++i) {
        if (!p) {
            error.set("five values are needed (alpha,beta,gamma,eta,omega), %d given", i);
            return 1;
        }
        if (ReadValue(p, i, &values[i], &p, error) != 0) return 1;
    }
    // Here p is null only if the fifth value ended the text. "1,2,3,4,5," leaves it at the empty
    // rest after the last comma, which counts as more values.
    if (p) {
        error.set("five values are needed (alpha,beta,gamma,eta,omega), more given");
        return 1;
    }
    *curve = CurveParameters{values[0], values[1], values[2], values[3], values[4]};
    return 0;
}

int CurveFromEnvironment(CurveParameters* curve, CurveError& error) {
    const char* text = std::getenv("LOD_CURVE");
    if (!text || *text == '\0') return 0;
    CurveError reason;
    if (CurveFromText(text, curve, reason) != 0) {
        error.set("LOD_CURVE=%.120s <- %s", text, reason.get());
        return 1;
    }
    return 0;
}
