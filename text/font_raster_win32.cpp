// The font rasteriser on Windows: the system's fonts through GDI (the only file of the text
// module that does). The face file is not told by GDI: RasterGetFontFile names the face the
// system chose for the request instead.
#include "text/font_raster.h"

#include "core/error_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

struct RasterFont {
    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;
    bool symbol = false;
    std::string face;
    RasterMetrics metrics{};
};

namespace {

// The bitmaps' own GDI objects, found by their pixels.
struct BitmapRecord {
    uint8_t* bits;
    HBITMAP bitmap;
};
std::vector<BitmapRecord> g_bitmaps;

void SetError(char* error, size_t size, const char* format, ...) {
    if (error == nullptr || size == 0) return;
    va_list args;
    va_start(args, format);
    ErrorTextFormatV(error, size, format, args);
    va_end(args);
}

BYTE CharsetFor(int charset) {
    switch (charset) {
    case 1: return RUSSIAN_CHARSET;
    case 2: return SYMBOL_CHARSET;
    default: return DEFAULT_CHARSET;
    }
}

}  // namespace

int RasterCreateFont(const RasterFontRequest& request, RasterFont** out, char* error, size_t errorSize) {
    *out = nullptr;
    RasterFont* f = new RasterFont;
    f->dc = CreateCompatibleDC(nullptr);
    const char* face = request.face ? request.face : "";
    // A zero height is the system's default size; the default here is 12 pixels em.
    const int height = request.height != 0 ? request.height : -12;
    f->font =
        CreateFontA(height, 0, request.orientation, request.orientation, request.weight >= 700 ? FW_BOLD : FW_NORMAL,
                    request.italic, request.underline, request.strikeOut, CharsetFor(request.charset), OUT_TT_PRECIS,
                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
    if (!f->dc || !f->font) {
        SetError(error, errorSize, "cannot create font \"%s\"", face);
        RasterDestroyFont(f);
        return 1;
    }
    f->previousFont = SelectObject(f->dc, f->font);
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(f->dc, &tm)) {
        SetError(error, errorSize, "cannot measure font \"%s\"", face);
        RasterDestroyFont(f);
        return 1;
    }
    wchar_t chosen[LF_FACESIZE] = {};
    GetTextFaceW(f->dc, LF_FACESIZE, chosen);
    const int n = WideCharToMultiByte(CP_UTF8, 0, chosen, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
        f->face.resize(static_cast<size_t>(n));
        WideCharToMultiByte(CP_UTF8, 0, chosen, -1, &f->face[0], n, nullptr, nullptr);
        f->face.resize(static_cast<size_t>(n - 1));
    }
    f->symbol = tm.tmCharSet == SYMBOL_CHARSET;
    RasterMetrics& m = f->metrics;
    m.ascent = tm.tmAscent;
    m.descent = tm.tmDescent;
    m.height = tm.tmAscent + tm.tmDescent;
    m.firstChar = std::max(0, static_cast<int>(tm.tmFirstChar));
    m.lastChar = std::min(255, static_cast<int>(tm.tmLastChar));
    m.maxCharWidth = 0;
    for (int code = m.firstChar; code <= m.lastChar; ++code)
        m.maxCharWidth = std::max(m.maxCharWidth, RasterCharWidth(f, code));
    *out = f;
    return 0;
}

void RasterDestroyFont(RasterFont* font) {
    if (!font) return;
    if (font->dc && font->previousFont) SelectObject(font->dc, font->previousFont);
    if (font->font) DeleteObject(font->font);
    if (font->dc) DeleteDC(font->dc);
    delete font;
}

const RasterMetrics& RasterGetMetrics(const RasterFont* font) { return font->metrics; }

const char* RasterGetFontFile(const RasterFont* font) { return font->face.c_str(); }

int RasterCharWidth(RasterFont* font, int code) {
    // Codes are Latin-1, which is the first 256 characters of Unicode; a symbol face is
    // addressed by its own codes.
    INT width = 0;
    if (font->symbol) {
        if (!GetCharWidth32A(font->dc, static_cast<UINT>(code), static_cast<UINT>(code), &width)) return 0;
        return width;
    }
    if (!GetCharWidth32W(font->dc, static_cast<UINT>(code), static_cast<UINT>(code), &width)) return 0;
    return width;
}

int RasterCreateBitmap(int width, int height, RasterBitmap* bitmap, char* error, size_t errorSize) {
    *bitmap = RasterBitmap{};
    if (width <= 0 || height <= 0) {
        SetError(error, errorSize, "bad bitmap size %d x %d", width, height);
        return 1;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        SetError(error, errorSize, "cannot create a %d x %d bitmap", width, height);
        if (dib) DeleteObject(dib);
        return 1;
    }
    bitmap->bits = static_cast<uint8_t*>(bits);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pitch = (width * 3 + 3) & ~3;
    g_bitmaps.push_back(BitmapRecord{bitmap->bits, dib});
    return 0;
}

void RasterDestroyBitmap(RasterBitmap* bitmap) {
    for (size_t i = 0; i < g_bitmaps.size(); ++i) {
        if (g_bitmaps[i].bits != bitmap->bits) continue;
        DeleteObject(g_bitmaps[i].bitmap);
        g_bitmaps.erase(g_bitmaps.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    *bitmap = RasterBitmap{};
}

void RasterDrawChar(RasterFont* font, int code, RasterBitmap* bitmap) {
    HBITMAP dib = nullptr;
    for (const BitmapRecord& r : g_bitmaps)
        if (r.bits == bitmap->bits) dib = r.bitmap;
    if (!dib) return;
    HGDIOBJ previous = SelectObject(font->dc, dib);
    RECT all{0, 0, bitmap->width, bitmap->height};
    FillRect(font->dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(font->dc, TRANSPARENT);
    SetTextColor(font->dc, RGB(255, 255, 255));
    SetTextAlign(font->dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    if (font->symbol) {
        const char c = static_cast<char>(code);
        TextOutA(font->dc, 0, 0, &c, 1);
    } else {
        const wchar_t c = static_cast<wchar_t>(code);
        TextOutW(font->dc, 0, 0, &c, 1);
    }
    GdiFlush();
    SelectObject(font->dc, previous);
}
