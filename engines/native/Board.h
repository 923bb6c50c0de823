// The board as the native engine checks it: the features of each layer of a
// job's fabrication data, classified by what they are (a trace, a pad of a
// kind, a plane, a hole, a mask opening, ...), each with its shape, its net,
// component and pin where the data gives them, and where it was read.
//
// Everything is in millimetres in the data's own frame. A feature's shape is
// a GEOS geometry made in the board's geometry context; the engine reads the
// shapes only (never changes one), so checks on several threads may share
// them, each with a FabGeometry of its own for the operations it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fabdata/Geometry.h"

namespace qm::native {

// What a layer is.
enum class eLayerRole : uint8_t {
    kCopper,
    kSoldermask,
    kSilkscreen,
    kPaste,
    kOutline,  // Profile / Edge.Cuts
    kDrill,    // plated or non-plated holes and slots
};

enum class eSide : uint8_t { kNone, kTop, kBottom, kInner };

// What a feature is. Pads by kind follow the rules sheet's words: an SMD
// part pad, a PTH pad (the copper around a plated component hole), an NPTH
// pad (copper around a non-plated hole), a via pad, and a "misc" pad (any
// other flashed copper: fiducials, test points, heat-sink pads without a
// hole). Holes are the drill data's; mask openings, silkscreen, paste and
// outline are the features of those layers.
enum class eFeatureKind : uint8_t {
    kTrace,  // a conductor drawn with an aperture (line or arc)
    kSmdPad,
    kPthPad,
    kNpthPad,
    kViaPad,
    kMiscPad,
    kPlane,        // a region or a large pour; conductor regions too
    kText,         // copper text, where the data says so (.AperFunction "NonConductor" or a text attribute)
    kCopperOther,  // copper of no known kind (plain RS-274X without attributes and no rule to infer one)
    kPlatedHole,
    kNonPlatedHole,
    kViaHole,  // a plated hole that the data names a via (ViaDrill) or that lies in a via pad
    kMaskOpening,
    kSilk,
    kPaste,
    kOutline,
};

const char* FeatureKindName(eFeatureKind kind);  // "trace", "SMD pad", ... for reports

inline bool IsPad(eFeatureKind k) {
    return k == eFeatureKind::kSmdPad || k == eFeatureKind::kPthPad || k == eFeatureKind::kNpthPad ||
           k == eFeatureKind::kViaPad || k == eFeatureKind::kMiscPad;
}
inline bool IsCopper(eFeatureKind k) {
    return k == eFeatureKind::kTrace || IsPad(k) || k == eFeatureKind::kPlane || k == eFeatureKind::kText ||
           k == eFeatureKind::kCopperOther;
}
inline bool IsHole(eFeatureKind k) {
    return k == eFeatureKind::kPlatedHole || k == eFeatureKind::kNonPlatedHole || k == eFeatureKind::kViaHole;
}

struct FabBox {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct Feature {
    eFeatureKind kind = eFeatureKind::kCopperOther;
    int layer = 0;  // index into Board::layers
    // Always true from the loader: a clear object of a layer (LPC) is no
    // feature of its own; it has been taken away from the shapes of the dark
    // features drawn before it, so the union of a layer's features is the
    // layer's image.
    bool dark = true;
    // The shape, as drawn (traces with their aperture swept, pads flashed,
    // holes as discs or swept slots).
    fab::GeosPtr shape;
    FabBox box;
    // Traces and arcs: the centre line and the aperture's width; an arc also
    // its centre and direction. Holes: the centre and the diameter in
    // `width` (a slot: start to end). Pads: the flash point in `start`.
    fab::FabPoint start, end, center;
    double width = 0.0;
    bool arc = false;
    bool ccw = false;
    // Items, as the data names them (X2 .N, .C, .P); empty where it says nothing.
    std::string net;
    std::string component;
    std::string pin;
    // Where it was read: the file (as the job names it) and its line.
    int file = -1;  // index into Board::files
    int line = 0;
};

struct BoardLayer {
    std::string name;  // as the job shows it ("F.Cu", "L2", "Top Soldermask")
    eLayerRole role = eLayerRole::kCopper;
    eSide side = eSide::kNone;
    int copperIndex = 0;        // 1-based position in the copper stack, top to bottom; 0 for other layers
    bool plated = false;        // drill layers: plated holes
    int file = -1;              // index into Board::files
    std::vector<int> features;  // indices into Board::features, in file order
    // What the data says of itself: whether its objects carry X2 aperture
    // functions, and whether its copper carries nets (.N).
    bool hasFunctions = false;
    bool hasNets = false;
};

struct Board {
    std::unique_ptr<fab::FabGeometry> geometry = std::make_unique<fab::FabGeometry>();
    // The contexts other threads of the loader made shapes in; kept for as
    // long as the features (declared first, so destroyed after them).
    std::vector<std::unique_ptr<fab::FabGeometry>> contexts;
    std::string unitsName;           // the job's design units
    std::vector<std::string> files;  // the files read, as the job names them
    std::vector<BoardLayer> layers;  // copper top to bottom, then the others
    std::vector<Feature> features;
    int copperCount = 0;
    // The remarks of the reading: how kinds were inferred where the data
    // had no attributes, what was missing.
    std::vector<std::string> notes;

    // The copper layer at 1-based stack position `index`, or null.
    const BoardLayer* Copper(int index) const;
    // The first layer of `role` on `side`, or null.
    const BoardLayer* Find(eLayerRole role, eSide side) const;
};

}  // namespace qm::native
