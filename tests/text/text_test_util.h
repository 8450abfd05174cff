// Builds a font record and its atlas image without GL, for the text tests.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "text/font_atlas.h"

namespace texttest {

// Runs the atlas builder on a zeroed font record and a plain memory image, giving tests reference
// glyphs and texels; result is 0 on success.
struct BuiltFont {
    std::unique_ptr<Font> font;
    std::vector<uint8_t> image;
    int result = 1;
    std::string error;
};

inline BuiltFont Build(const FontDesc& desc, const char* set) {
    BuiltFont b;
    b.font = std::make_unique<Font>();
    // Zeroing also terminates characterSet, since strncpy below leaves its last byte alone.
    std::memset(b.font.get(), 0, sizeof(Font));
    b.font->desc = desc;
    std::strncpy(b.font->characterSet, set, sizeof(b.font->characterSet) - 1);
    // Two bytes per texel; the non-zero fill makes unwritten ones stand out.
    b.image.assign(static_cast<size_t>(desc.textureWidth) * desc.textureHeight * 2, 0xCD);
    char error[1024] = {};
    b.result = BuildFontAtlas(b.font.get(), b.image.data(), error, sizeof(error));
    b.error = error;
    return b;
}

inline BuiltFont BuildDefault() { return Build(DefaultFontDesc(), DefaultCharacterSet()); }

}  // namespace texttest
