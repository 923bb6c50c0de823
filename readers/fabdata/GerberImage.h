// The image of one Gerber file, as read: its graphical objects in file order,
// each with its polarity, attributes and line, and the apertures they use.
//
// Coordinates are millimetres in the file's frame (see FabTypes.h). An object
// is kept in the compact form the file gives (a flash at a point, a line or
// arc drawn with an aperture, a region contour); GerberObjectContours() turns
// one into polygons on demand, so that reading stays fast and small and each
// consumer pays only for what it uses.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fabdata/FabTypes.h"

namespace qm::fab {

// The largest distance between an arc and the chords that stand for it, and
// between a circle and the polygon drawn for it (vertices on the circle).
inline constexpr double kMaxChordErrorMm = 0.0005;

// One ring of a shape. A shape is built in order: a dark ring adds its
// inside to the shape, a clear ring takes its inside away (a hole of an
// aperture, a primitive of a macro with exposure off). A ring's inside is
// the set of points of non-zero winding number, so a region contour with a
// cut-in, whose hole is run the other way round, has the hole left out.
struct GerberContour {
    FabRing ring;
    bool dark = true;
};

enum class eGerberObjectKind : uint8_t {
    kFlash,   // a D03 of a standard or macro aperture at `start`
    kLine,    // a D01 in linear mode from `start` to `end`
    kArc,     // a D01 in circular mode from `start` to `end` around `center`
    kRegion,  // a region contour: points [first, first + count) of the image's pool
};

// The attributes an object carries (X2): its aperture's function and the
// object attributes current when it was made. Empty where the file says nothing.
struct GerberAttributes {
    std::string aperFunction;  // .AperFunction values joined with ",", e.g. "SMDPad,CuDef"
    std::string net;           // .N (several nets joined with ",")
    std::string component;     // .C
    std::string pinComponent;  // .P reference designator
    std::string pinNumber;     // .P pin number
    std::string pinFunction;   // .P pin function, when given

    bool operator==(const GerberAttributes&) const = default;
};

// A 2x2 matrix for the mirroring, rotation and scaling (LM/LR/LS, and those of
// the aperture blocks an object was flashed in) applied to an aperture.
struct GerberTransform {
    double a = 1, b = 0, c = 0, d = 1;  // x' = a x + b y, y' = c x + d y

    FabPoint Apply(FabPoint p) const { return {a * p.x + b * p.y, c * p.x + d * p.y}; }
    bool Mirrors() const { return a * d - b * c < 0; }
    bool operator==(const GerberTransform&) const = default;
};

enum class eApertureKind : uint8_t { kCircle, kRectangle, kObround, kPolygon, kMacro, kBlock };

struct GerberAperture {
    int dcode = 0;
    eApertureKind kind = eApertureKind::kCircle;
    // The shape at the origin in millimetres, before any transformation.
    std::vector<GerberContour> shape;
    // A circle: its diameter (lines and arcs are drawn with it).
    double diameter = 0;
    // True when the shape is one convex dark ring, which can draw a line.
    bool convex = false;
    // Aperture attributes current at its definition.
    std::string aperFunction;
    // A block: its objects, in the file's frame with the block's origin at (0, 0).
    int block = -1;
    int line = 0;
};

struct GerberObject {
    eGerberObjectKind kind = eGerberObjectKind::kFlash;
    bool dark = true;        // LP polarity: dark adds to the image, clear takes away
    bool ccw = false;        // arcs: counterclockwise
    int32_t aperture = -1;   // index into GerberImage::apertures (not for regions)
    int32_t transform = 0;   // index into GerberImage::transforms
    int32_t attributes = 0;  // index into GerberImage::attributes
    int32_t line = 0;        // the line of the file where the object is made
    FabPoint start, end, center;
    uint32_t first = 0, count = 0;  // regions: the contour's points
};

struct GerberImage {
    std::string file;  // as the caller named it
    eFabUnits units = eFabUnits::kMillimetre;
    // File attributes (TF) in file order: name without the dot, and the
    // values joined with ",", e.g. {"FileFunction", "Copper,L1,Top"}.
    std::vector<std::pair<std::string, std::string>> fileAttributes;
    std::vector<GerberObject> objects;
    std::vector<GerberAperture> apertures;
    std::vector<GerberAttributes> attributes{GerberAttributes{}};
    std::vector<GerberTransform> transforms{GerberTransform{}};
    std::vector<FabPoint> points;  // the region contours' points
    // The objects of each aperture block, by GerberAperture::block.
    std::vector<std::vector<GerberObject>> blocks;

    // The value of a file attribute ("FileFunction"), or empty.
    std::string FileAttribute(const std::string& name) const;
};

// The shape of object `index` of the image, as contours in millimetres.
void GerberObjectContours(const GerberImage& image, const GerberObject& object,
                          std::vector<GerberContour>& out);

// The smallest box holding every object of the image (its contours), or false
// when the image has no object.
bool GerberImageBounds(const GerberImage& image, FabPoint& low, FabPoint& high);

}  // namespace qm::fab
