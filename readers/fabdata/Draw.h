// Drawing a Gerber image: a raster at a given resolution (written as PNG) or
// an SVG picture, with dark and clear polarity applied and nothing added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fabdata/GerberImage.h"

namespace qm::fab {

// The part of the file's plane that is drawn, in millimetres.
struct DrawWindow {
    FabPoint low, high;
};

// The raster's largest side in pixels; a drawing larger than this is refused.
inline constexpr int kMaxDrawPixels = 60000;
// The largest number of pixels of one raster (about 1.6 GB at one byte each).
inline constexpr double kMaxDrawArea = 1.6e9;

// One byte per pixel, row 0 at the top: 1 where the image is dark.
struct DrawRaster {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    // The window drawn and the size of a pixel (millimetres).
    DrawWindow window;
    double pixelMm = 0;
};

// The window of the whole image (its bounds), or false when it has no object.
bool DrawImageWindow(const GerberImage& image, DrawWindow& window);

// Draws the image on `window` at `dpi` dots per inch: a pixel is dark when its
// center is. Returns an empty string, or why it cannot be drawn.
std::string DrawGerberRaster(const GerberImage& image, const DrawWindow& window, double dpi, DrawRaster& out);

// The raster as the bytes of an 8-bit grey PNG: dark pixels black, the rest
// white; empty when the compression fails.
std::string DrawPngBytes(const DrawRaster& raster);

// The image as SVG on `window`, millimetres as the user unit: dark black on white.
std::string DrawGerberSvg(const GerberImage& image, const DrawWindow& window);

}  // namespace qm::fab
