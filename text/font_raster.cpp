// The only file that talks to FreeType and fontconfig.
#include "text/font_raster.h"

#include "core/error_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

// One opened face with all that is needed to draw it. RasterCreateFont fills the fields once;
// afterwards drawing changes just the glyph slot and transform inside the face, so calls on the
// same font must not overlap.
struct RasterFont {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string file;
    RasterMetrics metrics{};
    FT_UInt codeOffset = 0;  // added to a code before the character map lookup
    bool embolden = false;
    bool underline = false;
    bool strikeOut = false;
    // Matrix entries are 16.16 fixed point, where 0x10000 is 1.0.
    FT_Matrix shear{0x10000, 0, 0, 0x10000};  // synthetic oblique, identity otherwise
    FT_Matrix drawMatrix{0x10000, 0, 0, 0x10000};
    // Shift applied after drawMatrix, in 1/64 pixel.
    FT_Vector drawDelta{0, 0};
    // Row positions count down from the top of the cell, as in the bitmap, not up from the
    // baseline.
    int underlineTop = 0, underlineRows = 0;
    int strikeTop = 0, strikeRows = 0;
};

namespace {

void SetError(char* error, size_t size, const char* format, ...) {
    if (error == nullptr || size == 0) return;
    va_list args;
    va_start(args, format);
    ErrorTextFormatV(error, size, format, args);
    va_end(args);
}

// FT_Matrix_Multiply stores its result in the second argument, so a copy of b is passed to keep
// the caller's matrix intact.
FT_Matrix Multiply(const FT_Matrix& a, const FT_Matrix& b) {
    FT_Matrix r = b;
    FT_Matrix_Multiply(&a, &r);  // r = a * b
    return r;
}

// Finds the face file for the request; false when the configuration has none.
bool ResolveFace(const RasterFontRequest& request, double pixelSize, std::string* file, int* index, bool* embolden,
                 FT_Matrix* shear) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    // The face name is a plain family value, never parsed as a pattern.
    if (request.face != nullptr && request.face[0] != '\0')
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.face));
    // Zero or less means normal weight. fontconfig has its own scale, so the value is converted:
    // 400 becomes 80.
    int weight = request.weight <= 0 ? 400 : std::min(request.weight, 1000);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (request.charset == 1) {
        FcLangSet* langs = FcLangSetCreate();
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ru"));
        // The pattern keeps its own copy of the language set, so the local one can be destroyed
        // right away.
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcLangSetDestroy(langs);
    } else if (request.charset == 2) {
        FcPatternAddBool(pattern, FC_SYMBOL, FcTrue);
    }
    // Both substitutions must run before FcFontMatch, which expects a completed pattern. The match
    // is the closest installed font, so an unknown family usually yields a different face, not a
    // failure.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    // The string belongs to match, so it is copied into file before match is destroyed.
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
    if (found) {
        *file = reinterpret_cast<const char*>(path);
        // A collection file holds several faces; without an index the first one is used.
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
        FcBool bold = FcFalse;
        *embolden = FcPatternGetBool(match, FC_EMBOLDEN, 0, &bold) == FcResultMatch && bold;
        FcMatrix* m = nullptr;
        if (FcPatternGetMatrix(match, FC_MATRIX, 0, &m) == FcResultMatch && m != nullptr) {
            // Converts to 16.16 fixed point: a slant of 0.2 becomes 13107.
            shear->xx = static_cast<FT_Fixed>(m->xx * 0x10000);
            shear->xy = static_cast<FT_Fixed>(m->xy * 0x10000);
            shear->yx = static_cast<FT_Fixed>(m->yx * 0x10000);
            shear->yy = static_cast<FT_Fixed>(m->yy * 0x10000);
        }
    }
    FcPatternDestroy(match);
    return found;
}

// Returns 0 when the face has no glyph for the code. With the symbol offset, 'A' (0x41) is looked
// up as 0xF041.
FT_UInt GlyphIndex(const RasterFont* font, int code) {
    return FT_Get_Char_Index(font->face, static_cast<FT_ULong>(code) + font->codeOffset);
}

// Loads the outline of a code with the given transform (emboldened when asked).
bool LoadGlyph(RasterFont* font, int code, const FT_Matrix& matrix, const FT_Vector& delta) {
    FT_Matrix m = matrix;
    FT_Vector d = delta;
    // FreeType applies the transform while loading and keeps it on the face, so each load sets its
    // own first.
    FT_Set_Transform(font->face, &m, &d);
    if (FT_Load_Glyph(font->face, GlyphIndex(font, code), FT_LOAD_DEFAULT) != 0) return false;
    // Works on the outline just loaded and also widens its advance, so measured widths include the
    // added weight.
    if (font->embolden) FT_GlyphSlot_Embolden(font->face->glyph);
    return true;
}

// Paints white rows clipped to the bitmap: top -1 with 3 rows fills rows 0 and 1.
void FillRows(RasterBitmap* bitmap, int top, int rows, int width) {
    for (int r = std::max(top, 0); r < std::min(top + rows, bitmap->height); ++r)
        std::memset(bitmap->bits + static_cast<size_t>(r) * bitmap->pitch, 255,
                    static_cast<size_t>(std::min(width, bitmap->width)) * 3);
}

}  // namespace

// Builds the font in dependent steps: find the file, open it, choose the character map, set the
// size, then measure. *out stays null until all of them succeed, and failures after the library
// starts release the partial font through RasterDestroyFont.
int RasterCreateFont(const RasterFontRequest& request, RasterFont** out, char* error, size_t errorSize) {
    *out = nullptr;
    RasterFont* font = new RasterFont;
    FT_Error ft = FT_Init_FreeType(&font->library);
    if (ft != 0) {
        SetError(error, errorSize, "failed to initialize font rasteriser (FT_Init_FreeType()=%d)", ft);
        delete font;
        return 1;
    }
    const char* faceName = request.face != nullptr ? request.face : "";
    int height = request.height;
    // A negative height is the em size, so -12 asks for 12 pixels, and 0 falls back to 12. A
    // positive one is a cell height and serves here just for matching; its em size needs the
    // face's metrics and is computed below.
    double requestSize = height < 0 ? -static_cast<double>(height) : height > 0 ? height : 12.0;
    int index = 0;
    if (!ResolveFace(request, requestSize, &font->file, &index, &font->embolden, &font->shear)) {
        SetError(error, errorSize, "failed to find font face \"%s\" (FcFontMatch()=null)", faceName);
        RasterDestroyFont(font);
        return 1;
    }
    ft = FT_New_Face(font->library, font->file.c_str(), index, &font->face);
    if (ft != 0) {
        // Keeps RasterDestroyFont from closing a face that was never opened.
        font->face = nullptr;
        SetError(error, errorSize, "failed to create font face \"%s\" (FT_New_Face()=%d)", faceName, ft);
        RasterDestroyFont(font);
        return 1;
    }
    FT_Face face = font->face;
    // Symbol faces without a Unicode map keep their characters from 0xF000 upwards, hence the
    // offset.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0)
        font->codeOffset = 0xF000;

    // Vertical metrics in font units: the Windows ascent and descent where the face has
    // them (they bound every glyph), the typographic ones otherwise.
    double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
    double ascentUnits = face->ascender, descentUnits = -face->descender;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    if (ascentUnits + descentUnits <= 0) {
        ascentUnits = unitsPerEm * 0.9;
        descentUnits = unitsPerEm * 0.2;
    }
    // Scales the em so that ascent plus descent fills the requested cell: height 16 with 2048
    // units per em and 2560 units of ascent plus descent gives 12.8 pixels per em.
    double ppem = height > 0 ? height * unitsPerEm / (ascentUnits + descentUnits) : requestSize;
    // Sizes are in 1/64 point, and at 72 dpi one point is one pixel, so 12 pixels are passed as
    // 768.
    ft = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(ppem * 64.0)), 72, 72);
    if (ft != 0) {
        SetError(error, errorSize, "failed to set font size %d (FT_Set_Char_Size()=%d)", height, ft);
        RasterDestroyFont(font);
        return 1;
    }
    double scale = ppem / unitsPerEm;
    RasterMetrics& m = font->metrics;
    // The small subtraction stops floating-point error from adding a row when the product is a
    // whole number.
    m.ascent = static_cast<int>(std::ceil(ascentUnits * scale - 1e-6));
    m.descent = static_cast<int>(std::ceil(descentUnits * scale - 1e-6));
    // Rounding both parts up can exceed the request: for height 16, ascent 12.8 and descent 3.2
    // become 13 and 4, so descent is cut back to 3.
    if (height > 0) m.descent = std::max(height - m.ascent, 0);  // the cell is what was asked
    m.height = std::max(m.ascent + m.descent, 1);

    // First above last means that no character has been found yet. If none is, the range stays
    // empty and the width loop below does not run.
    m.firstChar = 1;
    m.lastChar = 0;
    for (int c = 0; c < 256; ++c) {
        if (GlyphIndex(font, c) == 0) continue;
        if (m.firstChar > m.lastChar) m.firstChar = c;
        m.lastChar = c;
    }
    font->underline = request.underline;
    font->strikeOut = request.strikeOut;
    m.maxCharWidth = 0;
    // Needs the size, slant and emboldening settled above, since all of them can affect the
    // measured advance.
    for (int c = m.firstChar; c <= m.lastChar; ++c) m.maxCharWidth = std::max(m.maxCharWidth, RasterCharWidth(font, c));

    // Underline and strike-out rows, counted down from the top of the cell.
    double lineRows = std::max(1.0, std::round(face->underline_thickness * scale));
    font->underlineRows = static_cast<int>(lineRows);
    // The position is negative below the baseline, so subtracting it moves down: ascent 11,
    // position -1 and one row give row 12.
    font->underlineTop =
        m.ascent - static_cast<int>(std::lround(face->underline_position * scale)) - font->underlineRows / 2;
    // Without an OS/2 table the line sits a quarter em above the baseline.
    double strikePos = os2 != nullptr ? os2->yStrikeoutPosition : unitsPerEm * 0.25;
    double strikeSize = os2 != nullptr && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : face->underline_thickness;
    font->strikeRows = static_cast<int>(std::max(1.0, std::round(strikeSize * scale)));
    font->strikeTop = m.ascent - static_cast<int>(std::lround(strikePos * scale));

    // Drawing turns the character about the cell's top-left corner, the point the
    // character is placed by; widths stay those of the unturned font.
    double angle = request.orientation * (M_PI / 1800.0);
    double c = std::cos(angle), s = std::sin(angle);
    FT_Matrix rotation{static_cast<FT_Fixed>(c * 0x10000), static_cast<FT_Fixed>(-s * 0x10000),
                       static_cast<FT_Fixed>(s * 0x10000), static_cast<FT_Fixed>(c * 0x10000)};
    // The right-hand matrix acts first, so the glyph is slanted and then turned.
    font->drawMatrix = Multiply(rotation, font->shear);
    // Turning the top-left point (0, ascent) gives (-ascent * s, ascent * c); this shift brings it
    // back to where it was. The factor 64 converts pixels to 1/64 units.
    font->drawDelta.x = static_cast<FT_Pos>(std::lround(m.ascent * s * 64.0));
    font->drawDelta.y = static_cast<FT_Pos>(std::lround((m.ascent - m.ascent * c) * 64.0));
    *out = font;
    return 0;
}

// Accepts null and partly built fonts. The face goes first because closing the library would also
// free it.
void RasterDestroyFont(RasterFont* font) {
    if (font == nullptr) return;
    if (font->face != nullptr) FT_Done_Face(font->face);
    if (font->library != nullptr) FT_Done_FreeType(font->library);
    delete font;
}

const RasterMetrics& RasterGetMetrics(const RasterFont* font) { return font->metrics; }

// The pointer belongs to the font and ends with it.
const char* RasterGetFontFile(const RasterFont* font) { return font->file.c_str(); }

// Measures with the slant but without the rotation, and rounds to the nearest pixel: 6.5 pixels
// are 416 / 64, and (416 + 32) >> 6 is 7. The call replaces the glyph held in the face's slot.
int RasterCharWidth(RasterFont* font, int code) {
    if (!LoadGlyph(font, code, font->shear, FT_Vector{0, 0})) return 0;
    return static_cast<int>((font->face->glyph->advance.x + 32) >> 6);
}

// Rows of three bytes per pixel follow each other without padding, so width 16 has a pitch of 48.
// On failure the bitmap is left empty, which RasterDestroyBitmap accepts.
int RasterCreateBitmap(int width, int height, RasterBitmap* bitmap, char* error, size_t errorSize) {
    *bitmap = RasterBitmap{nullptr, 0, 0, 0};
    if (width <= 0 || height <= 0) {
        SetError(error, errorSize, "failed to create bitmap (%d x %d)", width, height);
        return 1;
    }
    size_t pitch = static_cast<size_t>(width) * 3;
    void* bits = std::calloc(pitch, static_cast<size_t>(height));
    if (bits == nullptr) {
        SetError(error, errorSize, "failed to create bitmap (%d x %d)", width, height);
        return 1;
    }
    *bitmap = RasterBitmap{static_cast<uint8_t*>(bits), width, height, static_cast<int>(pitch)};
    return 0;
}

// Resetting the fields after the free makes a repeated call harmless.
void RasterDestroyBitmap(RasterBitmap* bitmap) {
    std::free(bitmap->bits);
    *bitmap = RasterBitmap{nullptr, 0, 0, 0};
}

void RasterDrawChar(RasterFont* font, int code, RasterBitmap* bitmap) {
    std::memset(bitmap->bits, 0, static_cast<size_t>(bitmap->pitch) * bitmap->height);
    // Must come before LoadGlyph, because measuring loads the glyph with another transform into
    // the same slot.
    int advance = RasterCharWidth(font, code);
    if (LoadGlyph(font, code, font->drawMatrix, font->drawDelta) &&
        FT_Render_Glyph(font->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot slot = font->face->glyph;
        const FT_Bitmap& glyph = slot->bitmap;
        const int left = slot->bitmap_left;
        // bitmap_top counts up from the baseline and rows count down from the cell top: ascent 11
        // and bitmap_top 9 start at row 2.
        const int top = font->metrics.ascent - slot->bitmap_top;
        for (unsigned row = 0; row < glyph.rows; ++row) {
            const int y = top + static_cast<int>(row);
            if (y < 0 || y >= bitmap->height) continue;
            // pitch can be negative, so the product is formed in a signed type.
            const unsigned char* src = glyph.buffer + static_cast<ptrdiff_t>(row) * glyph.pitch;
            uint8_t* dst = bitmap->bits + static_cast<size_t>(y) * bitmap->pitch;
            for (unsigned col = 0; col < glyph.width; ++col) {
                const int x = left + static_cast<int>(col);
                // Slanted or turned glyphs can reach outside the cell; those pixels are dropped.
                if (x < 0 || x >= bitmap->width) continue;
                uint8_t value = 0;
                // Scales the face's grey levels to 0..255, with the divisor held at 1 or more; 256
                // levels pass unchanged.
                if (glyph.pixel_mode == FT_PIXEL_MODE_GRAY)
                    value = static_cast<uint8_t>(src[col] * 255 / std::max(glyph.num_grays - 1, 1));
                else if (glyph.pixel_mode == FT_PIXEL_MODE_MONO)
                    value = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                uint8_t* px = dst + x * 3;
                px[0] = px[1] = px[2] = std::max(px[0], value);
            }
        }
    }
    // Drawn after the glyph and across its full advance, so a space is underlined too and lines of
    // neighbouring characters join.
    if (font->underline) FillRows(bitmap, font->underlineTop, font->underlineRows, advance);
    if (font->strikeOut) FillRows(bitmap, font->strikeTop, font->strikeRows, advance);
}
