#include "text/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <GL/gl.h>

#include "core/error_text.h"
#include "core/pooled_list.h"

namespace {

constexpr size_t FORMAT_BUFFER_SIZE = 65536;
constexpr size_t ERROR_SIZE = 1024;

// The font list lives for the whole program; its blocks go when the program exits.
PooledList<Font, 256> g_fonts;

struct TextState {
    int references = 0;
    Font* current = nullptr;
    Font* defaultFont = nullptr;
    TextPen pen{0.0f, 0.0f, 0.0f};
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float scale = 1.0f;
    bool pushed = false;  // TextBegin saved the enable state
    TextQuadSink sink = nullptr;
    void* sinkUser = nullptr;
    // Shared by all prints, so a sink must not call TextPrintf: that would overwrite the text
    // still being laid out.
    char format[FORMAT_BUFFER_SIZE] = {};
    ErrorText<ERROR_SIZE> error;
};
TextState g_text;

void SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    g_text.error.setV(format, args);
    va_end(args);
}

// True when `font` is a record linked in the list (a destroyed font's slot is not).
bool IsListedFont(const Font* font) {
    // Compares addresses without reading through `font`, so a stale handle can be tested.
    for (auto ref = g_fonts.head; ref.node != nullptr; ref = ref.node->next)
        if (&ref.node->payload == font) return true;
    return false;
}

void RemoveCursorFont() {
    g_fonts.removeAtCursor();
    if (g_fonts.cursor.node == nullptr) g_fonts.cursor = g_fonts.tail;
}

// The texture coordinate goes first because glVertex2f emits the vertex with whatever coordinate
// is current.
void GlQuad(const TextVertex quad[4], void*) {
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(quad[i].s, quad[i].t);
        glVertex2f(quad[i].x, quad[i].y);
    }
}

}  // namespace

int TextInit() {
    if (g_text.references == 0) {
        Font* font = TextCreateFont(nullptr, nullptr);
        if (font == nullptr) {
            // SetError writes into the buffer that holds the inner message, so the message is
            // copied out before being used as an argument.
            char old[ERROR_SIZE];
            std::memcpy(old, g_text.error.text, sizeof(old));
            SetError("%s <- unable to create default font", old);
            return 1;
        }
        g_text.defaultFont = font;
        g_text.current = font;
        TextSetColor(1.0f, 1.0f, 1.0f, 1.0f);
        g_text.scale = 1.0f;
    }
    // Counted only on success, so after a failure the next TextInit tries again.
    ++g_text.references;
    return 0;
}

void TextShutdown() {
    if (g_text.references == 0) return;
    if (--g_text.references > 0) return;
    while (g_fonts.head.node != nullptr) TextDestroyFont(&g_fonts.head.node->payload);
    g_text.current = nullptr;
    g_text.defaultFont = nullptr;
    g_text.pushed = false;
}

// Does not look at the reference count, as TextInit calls it while that is still 0. The new font
// does not become current.
Font* TextCreateFont(const FontDesc* desc, const char* characterSet) {
    if (desc == nullptr) desc = &DefaultFontDesc();
    if (characterSet == nullptr) characterSet = DefaultCharacterSet();
    if (desc->textureWidth <= 0 || desc->textureHeight <= 0) {
        SetError("font atlas %d x %d is smaller than one cell", desc->textureWidth, desc->textureHeight);
        return nullptr;
    }
    // Two bytes per texel, luminance and alpha: 256 x 256 takes 131072 bytes. The casts make the
    // product size_t instead of int.
    const size_t imageBytes = static_cast<size_t>(desc->textureWidth) * static_cast<size_t>(desc->textureHeight) * 2;
    uint8_t* image = static_cast<uint8_t*>(std::malloc(imageBytes));
    if (image == nullptr) {
        SetError("failed to allocate font atlas %d x %d", desc->textureWidth, desc->textureHeight);
        return nullptr;
    }

    static const Font emptyFont{};
    g_fonts.cursor = g_fonts.tail;
    if (g_fonts.insertAfterCursor(emptyFont) != 0) {
        SetError("failed to add font record");
        std::free(image);
        return nullptr;
    }
    Font* font = &g_fonts.cursor.node->payload;
    font->desc = *desc;
    std::strncpy(font->characterSet, characterSet, sizeof(font->characterSet) - 1);
    // strncpy adds no terminator when the source fills the limit; a longer set is cut here.
    font->characterSet[sizeof(font->characterSet) - 1] = '\0';

    // The builder writes its own message into the error buffer. The cursor is still on the new
    // record, so that is the one removed.
    if (BuildFontAtlas(font, image, g_text.error.text, sizeof(g_text.error.text)) != 0) {
        std::free(image);
        RemoveCursorFont();
        return nullptr;
    }

    GLuint texture = 0;
    glGenTextures(1, &texture);
    font->texture = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, desc->filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, desc->filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Rows are 2 * width bytes with no padding, whatever the width.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // With an alignment of 4, a 255-texel row of 510 bytes would be read as 512 and each row would
    // start further off.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8_ALPHA8, desc->textureWidth, desc->textureHeight, 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, image);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    std::free(image);
    return font;
}

void TextDestroyFont(Font* font) {
    // A handle that was already destroyed must not unlink whatever now sits at the cursor.
    if (font == nullptr || !IsListedFont(font) || g_fonts.setCursorToPayload(font) != 0) return;
    GLuint texture = font->texture;
    if (texture != 0) glDeleteTextures(1, &texture);
    RemoveCursorFont();
    // Cleared before the current font is replaced, so destroying a font that is both leaves null
    // rather than a dead handle.
    if (font == g_text.defaultFont) g_text.defaultFont = nullptr;
    if (font == g_text.current) g_text.current = g_text.defaultFont;
}

void TextSelectFont(Font* font) {
    if (font == nullptr) return;
    g_text.current = font;
    glBindTexture(GL_TEXTURE_2D, font->texture);
}

void TextBegin() {
    if (g_text.references == 0 || g_text.current == nullptr) return;
    TextSelectFont(g_text.current);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    // Must precede the enables below to save the caller's flags. It covers enable flags only: the
    // alpha function and the texture binding stay as set here after TextEnd.
    glPushAttrib(GL_ENABLE_BIT);
    g_text.pushed = true;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

void TextEnd() {
    if (!g_text.pushed) return;
    g_text.pushed = false;
    glPopAttrib();
}

void TextSetPosition(float x, float y) {
    g_text.pen.x = x;
    g_text.pen.y = y;
    // The line start follows the pen, so text placed here does not keep the left edge of an
    // earlier position.
    g_text.pen.lineStartX = x;
}

// Only stored; TextPrintf hands it to GL when drawing, and a sink is not passed it.
void TextSetColor(float r, float g, float b, float a) {
    g_text.colour[0] = r;
    g_text.colour[1] = g;
    g_text.colour[2] = b;
    g_text.colour[3] = a;
}

void TextSetScale(float s) { g_text.scale = s; }

void TextPrintf(const char* format, ...) {
    if (g_text.references == 0 || g_text.current == nullptr || format == nullptr) return;
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(g_text.format, sizeof(g_text.format), format, args);
    va_end(args);
    if (written < 0) return;
    // Longer text is cut at the buffer.
    size_t length = static_cast<size_t>(written);
    // vsnprintf returns the length the full text needs, without the NUL: 70000 becomes 65535, the
    // characters actually stored.
    if (length >= sizeof(g_text.format)) length = sizeof(g_text.format) - 1;

    // This path makes no GL calls here but moves the same pen, so positions can be checked without
    // drawing.
    if (g_text.sink != nullptr) {
        TextLayout(*g_text.current, g_text.format, length, g_text.scale, &g_text.pen, g_text.sink, g_text.sinkUser);
        return;
    }
    glBegin(GL_QUADS);
    glColor4fv(g_text.colour);
    TextLayout(*g_text.current, g_text.format, length, g_text.scale, &g_text.pen, GlQuad, nullptr);
    glEnd();
}

void TextMeasure(const char* text, float* left, float* bottom, float* right, float* top) {
    struct Bounds {
        float left, bottom, right, top;
        bool any;
    } b{0.0f, 0.0f, 0.0f, 0.0f, false};
    if (g_text.current != nullptr && text != nullptr) {
        TextPen pen{0.0f, 0.0f, 0.0f};
        TextLayout(
            *g_text.current, text, std::strlen(text), g_text.scale, &pen,
            [](const TextVertex quad[4], void* user) {
                Bounds* bounds = static_cast<Bounds*>(user);
                for (int i = 0; i < 4; ++i) {
                    if (!bounds->any) {
                        *bounds = Bounds{quad[i].x, quad[i].y, quad[i].x, quad[i].y, true};
                        continue;
                    }
                    bounds->left = std::min(bounds->left, quad[i].x);
                    bounds->right = std::max(bounds->right, quad[i].x);
                    bounds->bottom = std::min(bounds->bottom, quad[i].y);
                    bounds->top = std::max(bounds->top, quad[i].y);
                }
            },
            &b);
    }
    if (left) *left = b.left;
    if (bottom) *bottom = b.bottom;
    if (right) *right = b.right;
    if (top) *top = b.top;
}

const char* TextGetError() { return g_text.error.get(); }

int TextGetReferenceCount() { return g_text.references; }
Font* TextGetCurrentFont() { return g_text.current; }
Font* TextGetDefaultFont() { return g_text.defaultFont; }
int TextGetFontCount() { return g_fonts.count; }

// Either pointer may be null when only one coordinate is wanted.
void TextGetPosition(float* x, float* y) {
    if (x != nullptr) *x = g_text.pen.x;
    if (y != nullptr) *y = g_text.pen.y;
}

void TextSetQuadSink(TextQuadSink sink, void* user) {
    g_text.sink = sink;
    g_text.sinkUser = user;
}
