// The geometry library behind the fabrication data: GEOS, through its
// thread-safe C API (one context per FabGeometry, so one per thread). Every
// boolean operation and distance is GEOS's; nothing here computes one itself.
#pragma once

#include <geos_c.h>

#include <memory>
#include <string>
#include <vector>

#include "fabdata/GerberImage.h"

namespace qm::fab {

class FabGeometry;

// A GEOS geometry owned with the context it was made in.
struct GeosDeleter {
    GEOSContextHandle_t context = nullptr;
    void operator()(GEOSGeometry* g) const {
        if (g) GEOSGeom_destroy_r(context, g);
    }
};
using GeosPtr = std::unique_ptr<GEOSGeometry, GeosDeleter>;

class FabGeometry {
public:
    FabGeometry();
    ~FabGeometry();
    FabGeometry(const FabGeometry&) = delete;
    FabGeometry& operator=(const FabGeometry&) = delete;

    GEOSContextHandle_t Context() const { return context_; }
    // The last message GEOS gave (an exception or a notice), or empty.
    const std::string& LastMessage() const { return message_; }

    GeosPtr Own(GEOSGeometry* g) const { return GeosPtr(g, GeosDeleter{context_}); }

    // One ring as a valid polygonal geometry: the points of non-zero winding
    // when the ring is simple; a ring that touches or crosses itself (a cut-in)
    // is made valid by GEOS. Null when the ring has no area.
    GeosPtr Ring(const FabRing& ring) const;

    // The shape of one object: its contours combined in order.
    GeosPtr Object(const GerberImage& image, const GerberObject& object) const;

    // The dark part of the whole image: objects added (dark) and taken away
    // (clear) in file order.
    GeosPtr Image(const GerberImage& image) const;

    // The union of the geometries (consumed), or an empty polygon.
    GeosPtr Union(std::vector<GeosPtr>& parts) const;

    double Area(const GEOSGeometry* g) const;
    // The distance between two geometries (0 when they touch or overlap), or -1.
    double Distance(const GEOSGeometry* a, const GEOSGeometry* b) const;

private:
    static void OnMessage(const char* text, void* self);
    GeosPtr Combine(std::vector<std::pair<GeosPtr, bool>>& steps) const;

    GEOSContextHandle_t context_;
    std::string message_;
};

}  // namespace qm::fab
