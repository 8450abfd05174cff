// The intro picture of the default flight: the benchmark's title and what each run compares,
// drawn on the CPU with the project's own font atlas and written as a TGA file that the
// programs' own reader loads when the demo shows it.
//
// Contract:
//  - IntroRender draws INTRO_SIZE x INTRO_SIZE pixels, 24 bits, B G R, top row first: a dark
//    gradient and the text lines, each built from a font atlas (BuildFontAtlas) and laid out
//    with TextLayout, the atlas's grey level as the coverage of the text colour.
//  - IntroWrite renders and writes the picture with TgaWrite (run-length encoded, rows top
//    first).
//  - Failures (no font, the file cannot be written) return 1 with the reason in the error
//    text. The atlases and the picture are allocated per call and freed before it returns.
//  - Needs the system font configuration; no display and no GL context.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error_text.h"

constexpr int INTRO_SIZE = 512;  // a power of two, as a texture on the oldest drivers must be

using IntroError = ErrorText<512>;

int IntroRender(std::vector<uint8_t>& pixels, IntroError& error);
int IntroWrite(const char* path, IntroError& error);
