// Drawing a Gerber image: a raster at a given resolution (written as PNG) or
// an SVG picture, with dark and clear polarity applied and nothing added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fabdata/Excellon.h"
#include "fabdata/FabJob.h"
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

// Draws one more image onto a raster made by DrawGerberRaster (the same
// window and resolution): an outline over a layer, holes punched through it.
void DrawGerberOnto(const GerberImage& image, DrawRaster& raster);

// The holes and slots of a drill file as an image: a flash of a circle of
// the hole's diameter at each hole, each slot drawn with that circle along
// its path; every object dark, or clear (`dark` false) to punch the holes
// through the images drawn before it.
GerberImage DrillImage(const ExcellonFile& drill, bool dark);

// The raster as the bytes of an 8-bit grey PNG: dark pixels black, the rest
// white; empty when the compression fails.
std::string DrawPngBytes(const DrawRaster& raster);

// The images as SVG on `window`, one over the other, millimetres as the user
// unit: dark black on white.
std::string DrawGerberSvg(const std::vector<const GerberImage*>& images, const DrawWindow& window);
inline std::string DrawGerberSvg(const GerberImage& image, const DrawWindow& window) {
    return DrawGerberSvg(std::vector<const GerberImage*>{&image}, window);
}

// The image as SVG paths on the file's own plane (Y up, millimetres), for a
// view that lays layers over each other: dark objects filled with `fill`,
// clear ones with `clearFill`, a shape with holes as one even-odd path (no
// mask, so that a view that knows only plain paths draws it rightly).
std::string GerberSvgPaths(const GerberImage& image, const std::string& fill, const std::string& clearFill);

// Reads the file of a job's layer as an image: a drill file as its holes and
// slots (dark; an X2 Gerber drill file read as Gerber), any other as a
// Gerber file. False with `error` ("file:line: what") when it cannot be read.
bool ReadFabLayerImage(const FabLayerFile& file, GerberImage& image, std::string& error);

}  // namespace qm::fab
