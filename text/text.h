// Immediate-mode text: fonts rendered once into an atlas texture, drawn as one
// textured quad per character in overlay pixels (one unit = one pixel, origin lower-left).
//
// Contract:
//  - TextInit/TextShutdown count references; the first TextInit creates the default font
//    (the current font from then on) and sets colour (1, 1, 1, 1) and scale 1; the last
//    TextShutdown destroys every font. While the count is 0, TextBegin, TextEnd and
//    TextPrintf do nothing, and TextShutdown does not count below 0.
//  - A font handle is the address of its record in the module's font list; it stays valid
//    until TextDestroyFont. Destroying the current font makes the default font current;
//    destroying the default font leaves no default (and no current font if it was).
//    Destroying a handle that is not (or no longer) in the list does nothing.
//  - Block: TextBegin, setters and TextPrintf calls, TextEnd. The caller sets the overlay
//    projection, an identity model-view matrix and the plain vertex program first.
//    TextBegin saves the enable state, turns texturing and the alpha test on and culling
//    and depth test off; TextEnd restores it (only after a TextBegin that saved it).
//  - TextPrintf formats into a buffer of 65536 characters (longer text is cut) and draws
//    at the pen, which it leaves after the last character; "\r\n" starts a new line.
//  - Failures leave a printf-formatted text (1024 bytes) read by TextGetError.
#pragma once

#include "text/font_atlas.h"

int TextInit();
void TextShutdown();

// Null arguments mean DefaultFontDesc() and DefaultCharacterSet(). Null on failure.
Font* TextCreateFont(const FontDesc* desc, const char* characterSet);
void TextDestroyFont(Font* font);
// Makes the font current and binds its atlas to GL_TEXTURE_2D.
void TextSelectFont(Font* font);

void TextBegin();
void TextEnd();
void TextSetPosition(float x, float y);
void TextSetColor(float r, float g, float b, float a);
void TextSetScale(float s);
void TextPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The box `text` would cover if printed at a pen at (0, 0) with the current font and scale:
// left, bottom, right, top in overlay pixels (all 0 for no text or no font). Draws nothing,
// allocates nothing.
void TextMeasure(const char* text, float* left, float* bottom, float* right, float* top);

// The text of the last failure, or null when there is none.
const char* TextGetError();

// Module state, for the HUD and for checks.
int TextGetReferenceCount();
Font* TextGetCurrentFont();
Font* TextGetDefaultFont();
int TextGetFontCount();
void TextGetPosition(float* x, float* y);

// Sends the quads of TextPrintf to `sink` instead of GL (null restores drawing).
void TextSetQuadSink(TextQuadSink sink, void* user);
