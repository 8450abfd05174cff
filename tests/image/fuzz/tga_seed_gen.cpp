// Writes the TGA fuzz seeds into the folder given on the command line: a small picture
// with runs, stored plain and run-length encoded, top row first and bottom row first, at
// 24 and 32 bits, and one copy with an image ID.
#include <cstdio>
#include <string>
#include <vector>

#include "image/tga_image.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tga_seed_gen DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int width = 5, height = 3;
    for (int depth : {24, 32}) {
        const int bpp = depth / 8;
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * bpp);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i / bpp < 7 ? 9 : i * 37);
        const struct {
            const char* name;
            uint32_t flags;
        } kinds[] = {{"plain_top", 0},
                     {"plain_bottom", TGA_WRITE_BOTTOM_UP},
                     {"rle_top", TGA_WRITE_RUN_LENGTH},
                     {"rle_bottom", TGA_WRITE_RUN_LENGTH | TGA_WRITE_BOTTOM_UP}};
        for (const auto& kind : kinds) {
            const std::string path = dir + "/" + kind.name + "_" + std::to_string(depth) + ".tga";
            if (TgaWrite(path.c_str(), width, height, depth, pixels.data(), kind.flags) != 0) {
                std::fprintf(stderr, "%s\n", imageLastError());
                return 1;
            }
        }
    }
    // The 24-bit run-length seed again, with a 26-byte image ID after its header.
    const std::string from = dir + "/rle_top_24.tga", to = dir + "/rle_id_24.tga";
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!in || !out) return 1;
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(in)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    bytes[0] = 26;
    bytes.insert(bytes.begin() + TGA_HEADER_SIZE, 26, 'i');
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(in);
    return std::fclose(out) == 0 ? 0 : 1;
}
