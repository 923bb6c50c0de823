// Holding our drawing of a Gerber file against gerbv's drawing of the same
// file on the same window: gerbv is run as a program, its PNG decoded with
// libpng, and the two compared pixel by pixel.
#pragma once

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fabdata/Draw.h"

namespace qm::fab::test {

// A black-and-white picture: 1 where the image is dark.
struct BitImage {
    int width = 0, height = 0;
    std::vector<uint8_t> dark;
};

// Decodes a PNG with libpng; a pixel is dark where its first channel is at
// least half (`brightIsDark`, gerbv's white on black) or below half.
inline bool ReadPngBits(const std::string& path, bool brightIsDark, BitImage& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND,
                     nullptr);
        out.width = static_cast<int>(png_get_image_width(png, info));
        out.height = static_cast<int>(png_get_image_height(png, info));
        const int channels = png_get_channels(png, info);
        png_bytepp rows = png_get_rows(png, info);
        out.dark.assign(static_cast<size_t>(out.width) * out.height, 0);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.dark[static_cast<size_t>(y) * out.width + x] =
                    (rows[y][x * channels] >= 128) == brightIsDark;
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

inline BitImage BitsOf(const DrawRaster& r) {
    return {r.width, r.height, r.pixels};
}

// True when gerbv can be run.
inline bool HaveGerbv() {
    return std::system("gerbv --version >/dev/null 2>&1") == 0;
}

// A window whose corners lie on gerbv's grid: whole thousandths of an inch
// for the corner, a whole number of pixels for the size.
inline DrawWindow GerbvWindow(FabPoint low, FabPoint high, double dpi) {
    const double x0 = std::floor(low.x / kMmPerInch * 1000) / 1000,
                 y0 = std::floor(low.y / kMmPerInch * 1000) / 1000;
    const double w = std::ceil((high.x / kMmPerInch - x0) * dpi) / dpi;
    const double h = std::ceil((high.y / kMmPerInch - y0) * dpi) / dpi;
    return {{x0 * kMmPerInch, y0 * kMmPerInch}, {(x0 + w) * kMmPerInch, (y0 + h) * kMmPerInch}};
}

// gerbv's drawing of `file` on `window` at `dpi`, white on black, no border.
inline bool GerbvDraw(const std::string& file, const DrawWindow& window, double dpi, const std::string& png) {
    char cmd[4096];
    std::snprintf(cmd, sizeof cmd,
                  "gerbv -x png -B 0 -D %g -b '#000000' -f '#ffffffff' --origin='%.6fx%.6f' "
                  "--window_inch='%.6fx%.6f' -o '%s' '%s' >/dev/null 2>&1",
                  dpi, window.low.x / kMmPerInch, window.low.y / kMmPerInch,
                  (window.high.x - window.low.x) / kMmPerInch, (window.high.y - window.low.y) / kMmPerInch,
                  png.c_str(), file.c_str());
    return std::system(cmd) == 0;
}

struct BitDifference {
    long long pixels = 0;  // every pixel that differs
    long long wide = 0;    // those in a 2 x 2 square of differing pixels
    long long total = 0;   // pixels compared
    double WideFraction() const { return total ? static_cast<double>(wide) / total : 1; }
};

// The pixels that differ, and among them those that are not part of a
// difference one pixel wide (edge rounding): a pixel counts as wide when a
// 2 x 2 square of differing pixels holds it.
inline BitDifference CompareBits(const BitImage& a, const BitImage& b) {
    BitDifference d;
    if (a.width != b.width || a.height != b.height) {
        d.pixels = d.wide = d.total = 1;
        return d;
    }
    const int w = a.width, h = a.height;
    std::vector<uint8_t> x(a.dark.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = a.dark[i] != b.dark[i];
    std::vector<uint8_t> wide(x.size(), 0);
    for (int r = 0; r + 1 < h; ++r)
        for (int c = 0; c + 1 < w; ++c) {
            const size_t i = static_cast<size_t>(r) * w + c;
            if (x[i] && x[i + 1] && x[i + w] && x[i + w + 1])
                wide[i] = wide[i + 1] = wide[i + w] = wide[i + w + 1] = 1;
        }
    d.total = static_cast<long long>(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        d.pixels += x[i];
        d.wide += wide[i];
    }
    return d;
}

}  // namespace qm::fab::test
