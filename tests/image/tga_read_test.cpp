// The TGA reader and writer without GL: twin files that must give the same pixels, the
// refused types and the damaged files that must be refused without touching memory
// outside the pixel array.
#include "image/tga_image.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Fields left at zero include the colour map and the origin. Sizes are stored low byte first: 1100
// is 0x044C, so byte 12 holds 0x4C and byte 13 holds 0x04.
Bytes Header(uint8_t idLength, uint8_t type, int width, int height, uint8_t depth, uint8_t descriptor) {
    Bytes h(18, 0);
    h[0] = idLength;
    h[2] = type;
    h[12] = static_cast<uint8_t>(width);
    h[13] = static_cast<uint8_t>(width >> 8);
    h[14] = static_cast<uint8_t>(height);
    h[15] = static_cast<uint8_t>(height >> 8);
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

// Takes the left side by value and appends to that copy, so a chain of + spells out a file in byte
// order without changing the shared constants.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The 4 x 3 picture, top row first:   A A A B / C D D D / E F G H   (24 bits, B G R)
const Bytes A{1, 2, 3}, B{4, 5, 6}, C{7, 8, 9}, D{10, 11, 12}, E{13, 14, 15}, F{16, 17, 18}, G{19, 20, 21},
    H{22, 23, 24};
// These depend on the pixels above them: globals of one source file are initialised in the order
// they are written, so the rows must stay below A to H and above PICTURE.
const Bytes TOP = A + A + A + B, MIDDLE = C + D + D + D, BOTTOM = E + F + G + H;
const Bytes PICTURE = TOP + MIDDLE + BOTTOM;
// Bit 5 of the descriptor byte. When it is clear, the file stores the bottom row first.
constexpr uint8_t TOP_FIRST = 0x20;

// Packet headers: a run of n copies of the pixel that follows, n literal pixels.
Bytes RunOf(int n) { return Bytes{static_cast<uint8_t>(0x80 | (n - 1))}; }
// The count is stored less one with the high bit clear, so 5 pixels give 0x04. The range is 1 to
// 128; 129 would set the high bit and turn the packet into a run.
Bytes LiteralOf(int n) { return Bytes{static_cast<uint8_t>(n - 1)}; }

// Gives each test its own temporary folder and the steps from bytes to file to pixels. Files have
// to be named through Path, because TearDown removes just the names recorded there and rmdir fails
// on a folder that is not empty.
class TgaRead : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/tga_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        for (const std::string& p : m_files) std::remove(p.c_str());
        rmdir(m_dir.c_str());
    }
    // Records the name before anything exists under it, so a test may also ask for a path it never
    // creates; removing that one later does no harm.
    std::string Path(const char* name) {
        m_files.push_back(m_dir + "/" + name);
        return m_files.back();
    }
    std::string Write(const Bytes& bytes) {
        // The number of recorded names serves as the counter, and Path adds one, so repeated calls
        // in a test get different files.
        const std::string path = Path(("f" + std::to_string(m_files.size()) + ".tga").c_str());
        FILE* f = std::fopen(path.c_str(), "wb");
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // string, hence the check followed by an if.
        EXPECT_NE(f, nullptr);
        if (f) {
            // An empty vector still leaves an empty file behind, which the damaged-file test
            // relies on.
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
    // Reads the file; on success returns the pixels, on failure the error text as bytes.
    Bytes ReadPixels(const std::string& path, TgaImage& image) {
        // Returning the error text as bytes makes a failed read show up as a mismatch in the
        // caller's comparison with the expected pixels.
        if (image.read(path.c_str()) != 0) {
            EXPECT_EQ(image.pixels, nullptr);
            const char* error = imageLastError();
            return error ? Bytes(error, error + std::strlen(error)) : Bytes{};
        }
        EXPECT_EQ(imageLastError(), nullptr);
        const size_t size = static_cast<size_t>(image.width()) * image.height() * image.bytesPerPixel();
        return Bytes(image.pixels, image.pixels + size);
    }
    // The result is a copy of the pixels, so it stays valid after the local image is gone.
    Bytes ReadPixels(const std::string& path) {
        TgaImage image;
        return ReadPixels(path, image);
    }

    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(TgaRead, TwinFilesGiveTheSamePixels) {
    // The filler value occurs nowhere in the picture, whose bytes run from 1 to 24, so an ID read
    // as pixels would show.
    const Bytes id26(26, 0xEE);
    struct Row {
        const char* name;
        Bytes file;
    };
    // The packed rows also let a literal packet cross a row end: B closes the top row and C opens
    // the middle one, and in the bottom-first file the packet of five runs from E to H on into C.
    const Row rows[] = {
        {"plain, top row first", Header(0, 2, 4, 3, 24, TOP_FIRST) + PICTURE},
        {"plain, bottom row first (odd height: the middle row stays)",
         Header(0, 2, 4, 3, 24, 0) + BOTTOM + MIDDLE + TOP},
        {"plain with a 26-byte image ID", Header(26, 2, 4, 3, 24, TOP_FIRST) + id26 + PICTURE},
        {"runs and literals, top row first", Header(0, 10, 4, 3, 24, TOP_FIRST) + RunOf(3) + A + LiteralOf(2) + B + C +
                                                 RunOf(3) + D + LiteralOf(4) + E + F + G + H},
        {"runs and literals, bottom row first, with an image ID", Header(26, 10, 4, 3, 24, 0) + id26 + LiteralOf(5) +
                                                                      E + F + G + H + C + RunOf(3) + D + RunOf(3) + A +
                                                                      LiteralOf(1) + B},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TgaImage image;
        EXPECT_EQ(ReadPixels(Write(r.file), image), PICTURE);
        EXPECT_EQ(image.width(), 4);
        EXPECT_EQ(image.height(), 3);
        EXPECT_EQ(image.bytesPerPixel(), 3);
    }
}

TEST_F(TgaRead, OneRowNeedsNoFlipAndThirtyTwoBitsKeepAlpha) {
    const Bytes row = A + B + C;
    EXPECT_EQ(ReadPixels(Write(Header(0, 2, 3, 1, 24, 0) + row)), row);
    // The 8 in the descriptor is the number of alpha bits. Without the top-first bit the file must
    // hold q before p for the picture to come out as p + q.
    const Bytes p{1, 2, 3, 4, 5, 6, 7, 8}, q{9, 10, 11, 12, 13, 14, 15, 16};  // two 2-pixel rows
    EXPECT_EQ(ReadPixels(Write(Header(0, 2, 2, 2, 32, 8) + q + p)), p + q);
    EXPECT_EQ(ReadPixels(Write(Header(0, 10, 2, 2, 32, 8 | TOP_FIRST) + LiteralOf(4) + p + q)), p + q);
}

// The longest packets, of 128 pixels (headers 0xFF and 0x7F): a run fills the first row,
// literals the second, and the picture is the one of the plain twin file.
TEST_F(TgaRead, FullPacketsOfAHundredAndTwentyEightPixels) {
    Bytes run, literal;
    for (int i = 0; i < 128; ++i) {
        run = run + A;
        // No two of the 128 pixels are equal, so a lost, repeated or shifted pixel changes the
        // result.
        literal = literal + Bytes{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)};
    }
    // Checks the helpers at their upper limit first: 0x80 | 127 is 0xFF and 127 alone is 0x7F.
    ASSERT_EQ(RunOf(128), Bytes{0xFF});
    ASSERT_EQ(LiteralOf(128), Bytes{0x7F});
    const Bytes packed = Header(0, 10, 128, 2, 24, TOP_FIRST) + RunOf(128) + A + LiteralOf(128) + literal;
    EXPECT_EQ(ReadPixels(Write(packed)), run + literal);
    EXPECT_EQ(ReadPixels(Write(Header(0, 2, 128, 2, 24, TOP_FIRST) + run + literal)), run + literal);
}

TEST_F(TgaRead, UnsupportedImageTypes) {
    for (int type : {0, 1, 3, 9, 11}) {
        // Apart from its type each file is a complete 24-bit picture, so the type is the one
        // reason to refuse it.
        const std::string path = Write(Header(0, static_cast<uint8_t>(type), 4, 3, 24, TOP_FIRST) + PICTURE);
        TgaImage image;
        EXPECT_EQ(image.read(path.c_str()), 1);
        EXPECT_EQ(image.pixels, nullptr);
        ASSERT_NE(imageLastError(), nullptr);
        EXPECT_EQ(std::string(imageLastError()),
                  "\"" + path + "\" is of unsupported image type (type=" + std::to_string(type) + ")");
    }
}

TEST_F(TgaRead, DamagedFilesAreRefused) {
    struct Row {
        const char* name;
        Bytes file;
        const char* error;  // after the quoted path
    };
    const Bytes plain = Header(0, 2, 4, 3, 24, TOP_FIRST);
    const Bytes rle = Header(0, 10, 4, 3, 24, TOP_FIRST);
    // The three packets cover 3 + 2 + 3 pixels, leaving room for 4. A following packet of 5
    // therefore passes the end by one pixel, and a literal of 3 with two pixels behind it breaks
    // off inside the packet.
    const Bytes head = RunOf(3) + A + LiteralOf(2) + B + C + RunOf(3) + D;  // 8 of the 12 pixels
    // The 65535 x 65535 rows announce 17,179,344,900 bytes, more than 32 bits can count. Even
    // packed, the 36 bytes that follow could hold no more than seven 5-byte runs, or 896 pixels,
    // so the size is what the message must name.
    const std::vector<Row> rows = {
        {"empty file", {}, " is too short for a TGA header"},
        {"half a header", Bytes(9, 0), " is too short for a TGA header"},
        {"16 bits per pixel", Header(0, 2, 4, 3, 16, TOP_FIRST) + Bytes(24, 0),
         " is of unsupported pixel depth (depth=16)"},
        {"8 bits per pixel", Header(0, 10, 4, 3, 8, TOP_FIRST) + Bytes(24, 0),
         " is of unsupported pixel depth (depth=8)"},
        {"no pixel depth", Header(0, 2, 4, 3, 0, TOP_FIRST), " is of unsupported pixel depth (depth=0)"},
        {"plain data one byte short", plain + Bytes(PICTURE.begin(), PICTURE.end() - 1),
         " is too short for its 4x3 pixels"},
        {"image ID longer than the file", Header(200, 2, 4, 3, 24, TOP_FIRST) + PICTURE,
         " is too short for its 4x3 pixels"},
        {"65535 x 65535 x 32 bits announced by a small plain file", Header(0, 2, 65535, 65535, 32, 0) + PICTURE,
         " is too short for its 65535x65535 pixels"},
        {"65535 x 65535 x 32 bits announced by a small run-length file", Header(0, 10, 65535, 65535, 32, 0) + PICTURE,
         " is too short for its 65535x65535 pixels"},
        {"run-length stream ends between packets", rle + head,
         " has run-length data that ends before the image is complete"},
        {"run-length stream ends inside a literal packet", rle + head + LiteralOf(3) + E + F,
         " has run-length data that ends before the image is complete"},
        {"run packet past the end of the image", rle + head + RunOf(5) + E,
         " has a run-length packet past the end of the image"},
        {"literal packet past the end of the image", rle + head + LiteralOf(5) + E + F + G + H + A,
         " has a run-length packet past the end of the image"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = Write(r.file);
        TgaImage image;
        EXPECT_EQ(image.read(path.c_str()), 1);
        // This also covers streams that fail after 8 good pixels: a refused file must not leave a
        // partly filled array behind.
        EXPECT_EQ(image.pixels, nullptr);
        ASSERT_NE(imageLastError(), nullptr);
        EXPECT_EQ(std::string(imageLastError()), "\"" + path + "\"" + r.error);
    }
}

TEST_F(TgaRead, FilesThatCannotBeReadAsPictures) {
    const std::string missing = Path("missing.tga");
    const std::string fifo = Path("fifo.tga");
    // Nothing ever opens the other end, so an ordinary blocking open for reading would hang the
    // test here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        std::string path, error;
    };
    const Row rows[] = {
        {missing, "cannot open \"" + missing + "\" for reading"},
        {m_dir, "\"" + m_dir + "\" is not a regular file"},
        {fifo, "\"" + fifo + "\" is not a regular file"},  // and the open does not wait for a writer
    };
    for (const Row& r : rows) {
        TgaImage image;
        EXPECT_EQ(image.read(r.path.c_str()), 1);
        EXPECT_EQ(image.pixels, nullptr);
        ASSERT_NE(imageLastError(), nullptr);
        EXPECT_EQ(std::string(imageLastError()), r.error);
    }
    // A good read afterwards clears the text; reading again into the same image replaces its pixels.
    TgaImage image;
    EXPECT_EQ(ReadPixels(Write(Header(0, 2, 4, 3, 24, TOP_FIRST) + PICTURE), image), PICTURE);
    const Bytes row = A + B;
    EXPECT_EQ(ReadPixels(Write(Header(0, 2, 2, 1, 24, TOP_FIRST) + row), image), row);
    image.freePixels();
    EXPECT_EQ(image.pixels, nullptr);
}

// A wider picture with long runs, written every way TgaWrite can, reads back unchanged.
TEST_F(TgaRead, WrittenFilesReadBack) {
    // At 32 bits a row is 4400 bytes, above 4096; at 24 bits it is 3300, below it, so both sides
    // of the chunk size are covered. The odd height leaves a middle row that a flip must not move.
    const int width = 1100, height = 7;  // 32-bit rows longer than the flip's 4 KB chunk
    for (int depth : {24, 32}) {
        const int bpp = depth / 8;
        Bytes picture(static_cast<size_t>(width) * height * bpp);
        uint32_t seed = 12345;
        for (size_t i = 0; i < picture.size(); i += bpp) {
            // Unsigned overflow wraps by definition, so the fixed seed gives the same picture on
            // every run.
            seed = seed * 1103515245u + 12345u;
            // Long stretches of one colour (runs longer than a packet) between noisy ones.
            const bool flat = (i / bpp / 140) % 2 == 0;
            // Pixels 0 to 139 are flat, 140 to 279 noisy, and so on. A flat stretch of 140 exceeds
            // the 128 a packet can hold, so a packed file needs more than one packet for it.
            for (int c = 0; c < bpp; ++c) picture[i + c] = flat ? static_cast<uint8_t>(40 + c) : (seed >> (8 + c)) & 3;
        }
        // The casts give the list a single element type, which a braced list in a range for
        // requires.
        for (uint32_t flags : {0u, uint32_t{TGA_WRITE_BOTTOM_UP}, uint32_t{TGA_WRITE_RUN_LENGTH},
                               uint32_t{TGA_WRITE_RUN_LENGTH | TGA_WRITE_BOTTOM_UP}}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + ", flags " + std::to_string(flags));
            const std::string path = Path(("w" + std::to_string(depth) + "_" + std::to_string(flags)).c_str());
            ASSERT_EQ(TgaWrite(path.c_str(), width, height, depth, picture.data(), flags), 0) << imageLastError();
            EXPECT_EQ(imageLastError(), nullptr);
            TgaImage image;
            // The same picture is expected for every flag: the writer takes its rows top first,
            // and the bottom-up flag changes their order in the file, not the meaning of the
            // input.
            EXPECT_EQ(ReadPixels(path, image), picture);
            EXPECT_EQ(image.imageType(), (flags & TGA_WRITE_RUN_LENGTH) ? 10 : 2);
            // The pixels read back cannot show how the file was stored, so type and row order are
            // checked in the header fields.
            EXPECT_EQ((image.descriptor() & TOP_FIRST) != 0, !(flags & TGA_WRITE_BOTTOM_UP));
            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            if (flags & TGA_WRITE_RUN_LENGTH) {
                // 18 is the header size. A packed file made of literal packets alone would be
                // larger than the plain one, so this shows that runs were really used.
                EXPECT_LT(st.st_size, 18 + static_cast<off_t>(picture.size()));
            }
        }
    }
}

TEST_F(TgaRead, WriteRefusesWhatItCannotWrite) {
    // 64 bytes cover the 2 x 2 pictures but not the 70000-pixel row, so that size has to be
    // refused before any pixel is read.
    const Bytes pixels(64, 0);
    const std::string unwritable = m_dir + "/no/dir.tga";
    struct Row {
        int width, height, depth;
        std::string path, error;
    };
    // 70000 does not fit the 16-bit size fields of the header, whose limit is 65535. The last row
    // is valid in size and depth and fails at the open, because the folder in its path does not
    // exist.
    const Row rows[] = {
        {2, 2, 16, "a.tga", "cannot write \"a.tga\" of unsupported pixel depth (depth=16)"},
        {0, 2, 24, "a.tga", "cannot write \"a.tga\" of unsupported size 0x2"},
        {70000, 1, 24, "a.tga", "cannot write \"a.tga\" of unsupported size 70000x1"},
        {2, 2, 24, unwritable, "cannot open \"" + unwritable + "\" for writing"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(TgaWrite(r.path.c_str(), r.width, r.height, r.depth, pixels.data(), 0), 1);
        ASSERT_NE(imageLastError(), nullptr);
        EXPECT_EQ(std::string(imageLastError()), r.error);
    }
}

}  // namespace
