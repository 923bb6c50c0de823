// KLayout as a second opinion on width and space: the polygons of copper
// layers written as a GDS II file (one GDS layer per copper layer, each
// polygon carrying its net as a property), KLayout's own width and space
// checks run on it in batch mode, and the edge pairs it reports read back.
//
// Coordinates go to GDS in nanometres (a database unit of 1 nm, a user unit
// of 1 µm), so a distance KLayout reports is within a nanometre of the
// polygons written.
#pragma once

#include <string>
#include <vector>

#include "fabdata/Geometry.h"

namespace qm::peers {

struct GdsShape {
    const GEOSGeometry* shape = nullptr;  // a polygon or a multipolygon (anything else is skipped)
    std::string net;                      // empty: no net
};

struct GdsLayer {
    int number = 1;  // the GDS layer number (datatype 0)
    std::vector<GdsShape> shapes;
};

// Writes `layers` to `path`. A polygon with holes is one boundary whose
// holes are joined to its outline by lines run there and back (GDS has no
// holes); a boundary of many points takes several XY records, as KLayout
// reads them. False with `error` when the file could not be written.
bool WriteGds(const std::string& path, const fab::FabGeometry& geometry, const std::vector<GdsLayer>& layers,
              std::string& error);

// One check KLayout runs on a GDS layer: widths under `width` mm and spaces
// between different polygons under `space` mm (0: not run). With `byNet`,
// space is measured only between polygons of different nets, and polygons
// merge only with those of their own net; without, all of the layer merges
// (copper that touches is one).
struct KlayoutCheck {
    int layer = 1;
    double width = 0.0;
    double space = 0.0;
    bool byNet = true;
};

// One edge pair KLayout reported, in mm: the two edges and their distance
// (the least distance between the two segments, computed here).
struct EdgePair {
    int layer = 0;
    bool width = false;  // a width fault; otherwise a space fault
    fab::FabPoint a1, a2, b1, b2;
    double distance = 0.0;
};

bool HaveKlayout();

// Runs `klayout -b -r` with the checks on `gdsPath`, in the folder `work`.
// False with `error` (KLayout's own words) when it could not run.
bool RunKlayout(const std::string& gdsPath, const std::vector<KlayoutCheck>& checks, const std::string& work,
                std::vector<EdgePair>& pairs, std::string& error);

// The least distance between segments p1-p2 and q1-q2 (0 when they cross),
// and the middle of the shortest line between them in `middle`.
double SegmentDistance(fab::FabPoint p1, fab::FabPoint p2, fab::FabPoint q1, fab::FabPoint q2,
                       fab::FabPoint* middle = nullptr);

// The faults KLayout found, one per layer, kind and pair of nets (a width
// fault: the net twice): the least distance of their edge pairs and where.
struct NetPlace {
    int layer = 0;
    bool width = false;
    std::string netA, netB;  // netA <= netB
    double distance = 0.0;
    fab::FabPoint at;
    int edgePairs = 0;
};

// Names the nets of KLayout's edges from the shapes that were written: an
// edge belongs to the net whose copper lies within a micrometre of its
// middle. Edges no net claims are named "?".
class NetLocator {
public:
    NetLocator(const fab::FabGeometry& geometry, const std::vector<GdsLayer>& layers);
    ~NetLocator();
    NetLocator(const NetLocator&) = delete;
    NetLocator& operator=(const NetLocator&) = delete;

    std::string NetAt(int layer, fab::FabPoint p) const;
    std::vector<NetPlace> Places(const std::vector<EdgePair>& pairs) const;

private:
    struct Net {
        int layer;
        std::string name;
        fab::GeosPtr shape;
        const GEOSPreparedGeometry* prepared;
    };
    const fab::FabGeometry& geometry_;
    std::vector<Net> nets_;
    std::vector<fab::GeosPtr> envelopes_;
    GEOSSTRtree* tree_ = nullptr;
};

}  // namespace qm::peers
