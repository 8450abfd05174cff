// libFuzzer target: arbitrary bytes as a TGA file. A success must leave exactly the
// announced pixel array (every byte of it is read here) and no error text; a failure
// must leave no pixels and say why.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/tga_image.h"
#include "tests/support/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzsupport::WriteInputFile("tga_fuzz", data, size);

    TgaImage image;
    if (image.read(path.c_str()) == 0) {
        if (!image.pixels || imageLastError()) __builtin_trap();
        const size_t bytes = static_cast<size_t>(image.width()) * image.height() * image.bytesPerPixel();
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; ++i) sum += image.pixels[i];
        volatile unsigned sink = sum;
        (void)sink;
    } else if (image.pixels || !imageLastError()) {
        __builtin_trap();
    }
    image.freePixels();
    return 0;
}
