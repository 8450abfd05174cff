// Wireframe line indices from triangle indices.
//
// BuildLineIndices writes, for every triangle (i0, i1, i2) of `indices` in order, its
// three edges (i0, i1), (i1, i2), (i2, i0): triangle t lands at lines[6t .. 6t + 5], so
// the triangle range [first, first + count) is the line range [2 first, 2 first + 2 count).
// `lines` holds 2 × count entries; a trailing partial triangle is ignored.
#pragma once

#include <cstdint>

inline void BuildLineIndices(const uint16_t* indices, int32_t count, uint16_t* lines) {
    for (int32_t t = 0; t + 2 < count; t += 3) {
        const uint16_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        uint16_t* out = lines + 2 * t;
        out[0] = a;
        out[1] = b;
        out[2] = b;
        out[3] = c;
        out[4] = c;
        out[5] = a;
    }
}
