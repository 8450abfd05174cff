// Wireframe line indices from triangle indices.
#include "scene/line_indices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(LineIndices, EachTriangleGivesItsThreeEdgesAtSixT) {
    const uint16_t one[] = {0, 1, 2};
    uint16_t lines[6] = {};
    // Corners a, b, c become the lines ab, bc, ca, so three indices fill six.
    BuildLineIndices(one, 3, lines);
    EXPECT_EQ(std::vector<uint16_t>(lines, lines + 6), (std::vector<uint16_t>{0, 1, 1, 2, 2, 0}));

    const uint16_t three[] = {5, 9, 7, 7, 9, 65535, 3, 3, 4};
    // The fill value reveals any slot left unwritten. Index 65535 is an ordinary vertex, and the
    // repeated corner in 3, 3, 4 still gives three lines.
    std::vector<uint16_t> out(18, 0xBEEF);
    BuildLineIndices(three, 9, out.data());
    EXPECT_EQ(out, (std::vector<uint16_t>{5, 9, 9, 7, 7, 5, 7, 9, 9, 65535, 65535, 7, 3, 3, 3, 4, 4, 3}));

    // A trailing partial triangle writes nothing.
    std::vector<uint16_t> partial(10, 0xBEEF);
    BuildLineIndices(three, 5, partial.data());
    EXPECT_EQ(partial, (std::vector<uint16_t>{5, 9, 9, 7, 7, 5, 0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF}));
}

}  // namespace
