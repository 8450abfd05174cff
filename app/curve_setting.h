// The response curve a run starts with: the programs' start values, or the five values of
// the optional environment variable LOD_CURVE=alpha,beta,gamma,eta,omega (so that a tuned
// curve can be played without typing it into the panel).
//
// Contract:
//  - CurveFromText reads exactly five comma-separated decimal numbers (spaces around a
//    number allowed, a point as decimal mark, an exponent allowed) into *curve and returns
//    0; too few or too many values, an empty value, text, NaN or infinity fail with 1 and
//    the reason in `error`, leaving *curve as it was.
//  - CurveFromEnvironment reads LOD_CURVE: absent (or set to nothing) leaves *curve as it
//    was and returns 0; otherwise it is CurveFromText with "LOD_CURVE=<value> <- " before
//    the reason. GL-free; nothing allocates.
#pragma once

#include "core/error_text.h"
#include "scene/tanks.h"

constexpr int CURVE_ERROR_TEXT_SIZE = 256;
using CurveError = ErrorText<CURVE_ERROR_TEXT_SIZE>;

// alpha 1, beta 0.04, gamma 1, eta 15, omega 0.
constexpr CurveParameters CURVE_START_VALUES{1.0f, 0.04f, 1.0f, 15.0f, 0.0f};

int CurveFromText(const char* text, CurveParameters* curve, CurveError& error);
int CurveFromEnvironment(CurveParameters* curve, CurveError& error);
