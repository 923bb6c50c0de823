// Boards built by hand for the checks' tests: copper layers with discs,
// swept traces, rectangles and regions placed at exact coordinates, so that a
// test knows every distance and width before it asks a check.
#pragma once

#include <geos_c.h>

#include <string>
#include <vector>

#include "Board.h"

namespace qm::native::test {

inline FabBox BoxOf(const fab::FabGeometry& g, const GEOSGeometry* shape) {
    FabBox b;
    GEOSGeom_getXMin_r(g.Context(), shape, &b.minX);
    GEOSGeom_getYMin_r(g.Context(), shape, &b.minY);
    GEOSGeom_getXMax_r(g.Context(), shape, &b.maxX);
    GEOSGeom_getYMax_r(g.Context(), shape, &b.maxY);
    return b;
}

// Adds a copper layer (1-based stack position `index`) and returns its layer index.
inline int AddCopperLayer(Board& board, int index, std::string name, bool nets = true) {
    BoardLayer layer;
    layer.name = std::move(name);
    layer.role = eLayerRole::kCopper;
    layer.copperIndex = index;
    layer.hasFunctions = true;
    layer.hasNets = nets;
    board.layers.push_back(layer);
    board.copperCount = std::max(board.copperCount, index);
    return static_cast<int>(board.layers.size()) - 1;
}

inline int AddFeature(Board& board, int layer, eFeatureKind kind, GEOSGeometry* shape, std::string net) {
    Feature f;
    f.kind = kind;
    f.layer = layer;
    f.shape = board.geometry->Own(shape);
    f.box = BoxOf(*board.geometry, f.shape.get());
    f.net = std::move(net);
    f.line = static_cast<int>(board.features.size()) + 1;
    board.features.push_back(std::move(f));
    const int id = static_cast<int>(board.features.size()) - 1;
    board.layers[static_cast<size_t>(layer)].features.push_back(id);
    return id;
}

// A round flash of diameter `d` at (x, y); `quadrantSegments` chords per
// quarter circle.
inline int AddDisc(Board& board, int layer, eFeatureKind kind, double x, double y, double d,
                   std::string net = {}, int quadrantSegments = 64) {
    GEOSContextHandle_t c = board.geometry->Context();
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(c, x, y);
    GEOSGeometry* disc = GEOSBuffer_r(c, point, d / 2, quadrantSegments);
    GEOSGeom_destroy_r(c, point);
    const int id = AddFeature(board, layer, kind, disc, std::move(net));
    Feature& f = board.features[static_cast<size_t>(id)];
    f.start = f.end = f.center = {x, y};
    f.width = d;
    return id;
}

// An axis-parallel rectangle centred on (x, y).
inline int AddRect(Board& board, int layer, eFeatureKind kind, double x, double y, double w, double h,
                   std::string net = {}) {
    GEOSContextHandle_t c = board.geometry->Context();
    const int id =
        AddFeature(board, layer, kind,
                   GEOSGeom_createRectangle_r(c, x - w / 2, y - h / 2, x + w / 2, y + h / 2), std::move(net));
    Feature& f = board.features[static_cast<size_t>(id)];
    f.start = f.end = f.center = {x, y};
    f.width = std::min(w, h);
    return id;
}

// A straight trace drawn with a round aperture of `width`.
inline int AddTrace(Board& board, int layer, double x1, double y1, double x2, double y2, double width,
                    std::string net = {}, eFeatureKind kind = eFeatureKind::kTrace,
                    int quadrantSegments = 64) {
    GEOSContextHandle_t c = board.geometry->Context();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, 2, 2);
    GEOSCoordSeq_setXY_r(c, seq, 0, x1, y1);
    GEOSCoordSeq_setXY_r(c, seq, 1, x2, y2);
    GEOSGeometry* line = GEOSGeom_createLineString_r(c, seq);
    GEOSGeometry* swept = GEOSBuffer_r(c, line, width / 2, quadrantSegments);
    GEOSGeom_destroy_r(c, line);
    const int id = AddFeature(board, layer, kind, swept, std::move(net));
    Feature& f = board.features[static_cast<size_t>(id)];
    f.start = {x1, y1};
    f.end = {x2, y2};
    f.width = width;
    return id;
}

// A filled region (a plane, a conductor region) of one outer ring.
inline int AddRegion(Board& board, int layer, const std::vector<fab::FabPoint>& ring, std::string net = {},
                     eFeatureKind kind = eFeatureKind::kPlane) {
    const int id = AddFeature(board, layer, kind, board.geometry->Ring(ring).release(), std::move(net));
    return id;
}

}  // namespace qm::native::test
