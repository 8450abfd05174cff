// lod_wine_picture: what the Windows tests read off a picture (a TGA screenshot of a program's
// window, or a frame read back by lod_frame_grab_<build>). Linux only; the tests run it beside
// Wine.
//
//   lod_wine_picture classes FILE [X,Y,W,H]
//       counts the pixels of the programs' colours in the picture (or in the rectangle, top
//       row 0): "white=N black=N lit=N green=N other=N total=N". lit is the lit tanks' colour
//       (as the Linux end-to-end tests define it), green the panel plot's curve.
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

bool Load(const char* path, Picture* out, std::string* error) {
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
    long white = 0, black = 0, lit = 0, green = 0, other = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const e2e::Rgb p = pic.at(x, y);
            if (e2e::IsWhite(p)) {
                ++white;
            } else if (e2e::IsBlack(p)) {
                ++black;
            } else if (e2e::IsLitTank(p)) {
                ++lit;
            } else if (IsPlotGreen(p)) {
                ++green;
            } else {
                ++other;
            }
        }
    std::printf("white=%ld black=%ld lit=%ld green=%ld other=%ld total=%ld\n", white, black, lit, green, other,
                static_cast<long>(r.w) * r.h);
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
    return Usage();
}
