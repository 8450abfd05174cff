// lod_wine_picture: what the Windows tests read off a picture (a screenshot of a program's
// window as a binary PPM, or a TGA frame read back by lod_frame_grab_<build>). Linux only; the
// tests run it beside Wine.
//
//   lod_wine_picture classes FILE [X,Y,W,H]
//       counts the pixels of the programs' colours in the picture (or in the rectangle, top
//       row 0): "white=N black=N lit=N green=N other=N edges=N total=N". lit is the lit
//       tanks' colour (as the Linux end-to-end tests define it), green the panel plot's curve;
//       edges counts the neighbours along a row that are of different classes (a wireframe
//       has many more than the filled tanks of the same scene).
//   lod_wine_picture words FILE X,Y,W,H
//       the words of a line of dark text in the rectangle, as column ranges "x0-x1 ..." (runs
//       of columns holding a dark pixel; a gap of fewer than 6 columns stays inside a word).
//   lod_wine_picture compare A B [--exclude X,Y,W,H]... [--max-share S] [--diff OUT.png]
//       compares two pictures of one size with the figures' own threshold and prints
//       "differing N of M pixels (P %) outside the excluded areas, PSNR Q dB"; status 0 when
//       the share is at most S (a fraction, default 0.005), 1 when it is over.
// Status 2, with an "ERROR: " line, for a picture that cannot be read or arguments that make
// no sense.
#include "image/image_compare.h"
#include "image/tga_image.h"
#include "tests/e2e/screen_capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: lod_wine_picture classes FILE [X,Y,W,H]\n"
                 "       lod_wine_picture words FILE X,Y,W,H\n"
                 "       lod_wine_picture compare A B [--exclude X,Y,W,H]... [--max-share S] [--diff OUT.png]\n");
    return 2;
}

int Error(const std::string& text) {
    std::printf("ERROR: %s\n", text.c_str());
    return 2;
}

bool ParseRect(const char* text, Rect* r) {
    char tail = 0;
    return std::sscanf(text, "%d,%d,%d,%d%c", &r->x, &r->y, &r->w, &r->h, &tail) == 4 && r->w > 0 && r->h > 0;
}

// A picture as 3 bytes a pixel (R, G, B), top row first.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    e2e::Rgb at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        return e2e::Rgb{p[0], p[1], p[2]};
    }
};

// A binary PPM (P6, 8 bits a channel), as ImageMagick's import writes it: the screenshots.
// (ImageMagick's TGA files do not say their row order the way it stores them.)
bool LoadPpm(std::FILE* f, const char* path, Picture* out, std::string* error) {
    int w = 0, h = 0, max = 0;
    if (std::fscanf(f, "P6 %d %d %d", &w, &h, &max) != 3 || w <= 0 || h <= 0 || w > 65535 || h > 65535 ||
        max != 255 || std::fgetc(f) == EOF) {
        *error = std::string(path) + ": not a binary PPM picture of 8 bits a channel";
        return false;
    }
    out->w = w;
    out->h = h;
    out->rgb.resize(static_cast<size_t>(w) * h * 3);
    if (std::fread(out->rgb.data(), 1, out->rgb.size(), f) != out->rgb.size()) {
        *error = std::string(path) + ": the PPM picture ends early";
        return false;
    }
    return true;
}

bool Load(const char* path, Picture* out, std::string* error) {
    if (std::FILE* f = std::fopen(path, "rb")) {
        const bool ppm = std::fgetc(f) == 'P' && std::fgetc(f) == '6';
        std::rewind(f);
        const bool ok = ppm && LoadPpm(f, path, out, error);
        std::fclose(f);
        if (ppm) return ok;
    }
    TgaImage image;
    if (image.read(path) != 0) {
        *error = imageLastError() ? imageLastError() : path;
        return false;
    }
    out->w = image.width();
    out->h = image.height();
    const int bpp = image.bytesPerPixel();
    out->rgb.resize(static_cast<size_t>(out->w) * out->h * 3);
    for (size_t i = 0, n = static_cast<size_t>(out->w) * out->h; i < n; ++i) {
        const uint8_t* p = image.pixels + i * bpp;  // B, G, R[, A]
        out->rgb[i * 3] = p[2];
        out->rgb[i * 3 + 1] = p[1];
        out->rgb[i * 3 + 2] = p[0];
    }
    return true;
}

bool Inside(const Picture& p, const Rect& r) { return r.x >= 0 && r.y >= 0 && r.x + r.w <= p.w && r.y + r.h <= p.h; }

bool IsPlotGreen(const e2e::Rgb& p) { return p.g >= 160 && p.r <= 96 && p.b <= 96; }

enum { WHITE, BLACK, LIT, GREEN, OTHER, CLASS_COUNT };

int ClassOf(const e2e::Rgb& p) {
    if (e2e::IsWhite(p)) return WHITE;
    if (e2e::IsBlack(p)) return BLACK;
    if (e2e::IsLitTank(p)) return LIT;
    if (IsPlotGreen(p)) return GREEN;
    return OTHER;
}

int Classes(int argc, char** argv) {
    if (argc < 3 || argc > 4) return Usage();
    Picture pic;
    std::string error;
    if (!Load(argv[2], &pic, &error)) return Error(error);
    Rect r{0, 0, pic.w, pic.h};
    if (argc == 4 && !ParseRect(argv[3], &r)) return Usage();
    if (!Inside(pic, r))
        return Error("the rectangle lies outside the " + std::to_string(pic.w) + " x " + std::to_string(pic.h) +
                     " picture");
    long counts[CLASS_COUNT] = {}, edges = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        int left = -1;
        for (int x = r.x; x < r.x + r.w; ++x) {
            const int c = ClassOf(pic.at(x, y));
            ++counts[c];
            if (left >= 0 && c != left) ++edges;
            left = c;
        }
    }
    std::printf("white=%ld black=%ld lit=%ld green=%ld other=%ld edges=%ld total=%ld\n", counts[WHITE], counts[BLACK],
                counts[LIT], counts[GREEN], counts[OTHER], edges, static_cast<long>(r.w) * r.h);
    return 0;
}

// The runs of columns in the rectangle that hold a dark pixel, a gap of fewer than
// WORD_GAP columns joining two runs: the words of one line of text.
constexpr int WORD_GAP = 6;

int Words(int argc, char** argv) {
    if (argc != 4) return Usage();
    Picture pic;
    std::string error;
    if (!Load(argv[2], &pic, &error)) return Error(error);
    Rect r;
    if (!ParseRect(argv[3], &r)) return Usage();
    if (!Inside(pic, r)) return Error("the rectangle lies outside the picture");
    std::vector<std::pair<int, int>> runs;
    for (int x = r.x; x < r.x + r.w; ++x) {
        bool dark = false;
        for (int y = r.y; y < r.y + r.h && !dark; ++y) {
            const e2e::Rgb p = pic.at(x, y);
            dark = p.r < 100 && p.g < 100 && p.b < 100;
        }
        if (!dark) continue;
        if (!runs.empty() && x - runs.back().second <= WORD_GAP)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    for (size_t i = 0; i < runs.size(); ++i) std::printf("%s%d-%d", i ? " " : "", runs[i].first, runs[i].second);
    std::printf("\n");
    return 0;
}

int Compare(int argc, char** argv) {
    if (argc < 4) return Usage();
    std::vector<Rect> excluded;
    double maxShare = 0.005;
    const char* diffPath = nullptr;
    for (int i = 4; i < argc; ++i) {
        Rect r;
        char* end = nullptr;
        if (std::strcmp(argv[i], "--exclude") == 0 && i + 1 < argc && ParseRect(argv[i + 1], &r)) {
            excluded.push_back(r);
            ++i;
        } else if (std::strcmp(argv[i], "--max-share") == 0 && i + 1 < argc &&
                   (maxShare = std::strtod(argv[i + 1], &end), end != argv[i + 1] && *end == 0) && maxShare >= 0) {
            ++i;
        } else if (std::strcmp(argv[i], "--diff") == 0 && i + 1 < argc) {
            diffPath = argv[++i];
        } else {
            return Usage();
        }
    }
    Picture a, b;
    std::string error;
    if (!Load(argv[2], &a, &error) || !Load(argv[3], &b, &error)) return Error(error);
    if (a.w != b.w || a.h != b.h)
        return Error("the pictures differ in size: " + std::to_string(a.w) + " x " + std::to_string(a.h) + " and " +
                     std::to_string(b.w) + " x " + std::to_string(b.h));
    // The excluded areas are made equal (B takes A's pixels there) and left out of the count.
    std::vector<bool> masked(static_cast<size_t>(a.w) * a.h, false);
    for (const Rect& r : excluded) {
        if (!Inside(a, r)) return Error("an excluded rectangle lies outside the pictures");
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const size_t i = static_cast<size_t>(y) * a.w + x;
                masked[i] = true;
                std::memcpy(&b.rgb[i * 3], &a.rgb[i * 3], 3);
            }
    }
    long maskedCount = 0;
    for (bool m : masked) maskedCount += m;
    const long counted = static_cast<long>(a.w) * a.h - maskedCount;
    if (counted <= 0) return Error("the excluded areas cover the whole picture");
    ImageCompareResult result{};
    if (ImageCompare(a.rgb.data(), b.rgb.data(), a.w, a.h, 3, IMAGE_DIFF_THRESHOLD, &result) != 0)
        return Error(imageLastError() ? imageLastError() : "comparison refused");
    const double share = static_cast<double>(result.differing) / static_cast<double>(counted);
    char psnr[32];
    std::printf("differing %llu of %ld pixels (%.3f %%) outside the excluded areas, PSNR %s dB\n",
                static_cast<unsigned long long>(result.differing), counted, share * 100.0,
                ImageFormatPsnr(result.psnr, psnr, sizeof psnr));
    if (diffPath) {
        std::vector<uint8_t> diff(a.rgb.size());
        ImageDifference(b.rgb.data(), a.rgb.data(), a.w, a.h, 3, IMAGE_DIFF_THRESHOLD, diff.data());
        if (ImagePngWrite(diffPath, a.w, a.h, diff.data(), false) != 0)
            return Error(imageLastError() ? imageLastError() : diffPath);
    }
    return share <= maxShare ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "classes") == 0) return Classes(argc, argv);
    if (std::strcmp(argv[1], "compare") == 0) return Compare(argc, argv);
    if (std::strcmp(argv[1], "words") == 0) return Words(argc, argv);
    return Usage();
}
