#include "fabdata/Geometry.h"

#include <utility>

namespace qm::fab {

FabGeometry::FabGeometry() : context_(GEOS_init_r()) {
    GEOSContext_setErrorMessageHandler_r(context_, &FabGeometry::OnMessage, this);
    GEOSContext_setNoticeMessageHandler_r(context_, &FabGeometry::OnMessage, this);
}

FabGeometry::~FabGeometry() {
    GEOS_finish_r(context_);
}

void FabGeometry::OnMessage(const char* text, void* self) {
    static_cast<FabGeometry*>(self)->message_ = text ? text : "";
}

GeosPtr FabGeometry::Ring(const FabRing& ring) const {
    if (ring.size() < 3) return nullptr;
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(context_, static_cast<unsigned>(ring.size() + 1), 2);
    if (!seq) return nullptr;
    for (unsigned i = 0; i <= ring.size(); ++i) {
        const FabPoint& p = ring[i % ring.size()];
        GEOSCoordSeq_setXY_r(context_, seq, i, p.x, p.y);
    }
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context_, seq);
    if (!shell) return nullptr;
    GeosPtr polygon = Own(GEOSGeom_createPolygon_r(context_, shell, nullptr, 0));
    if (!polygon) return nullptr;
    if (GEOSisValid_r(context_, polygon.get()) != 1) {
        // Noded and rebuilt from its linework: the parts a cut-in joins to
        // the outline, run both ways, cancel, as they do in the drawing.
        polygon = Own(GEOSMakeValid_r(context_, polygon.get()));
        if (!polygon) return nullptr;
        // Only the areas: a cut-in's doubled line may come back as a line.
        GeosPtr areas = Own(GEOSBuffer_r(context_, polygon.get(), 0, 8));
        if (areas) polygon = std::move(areas);
    }
    if (GEOSisEmpty_r(context_, polygon.get()) == 1) return nullptr;
    return polygon;
}

GeosPtr FabGeometry::Union(std::vector<GeosPtr>& parts) const {
    std::vector<GEOSGeometry*> raw;
    raw.reserve(parts.size());
    for (GeosPtr& p : parts)
        if (p) raw.push_back(p.release());
    parts.clear();
    GeosPtr collection = Own(GEOSGeom_createCollection_r(context_, GEOS_GEOMETRYCOLLECTION, raw.data(),
                                                         static_cast<unsigned>(raw.size())));
    if (!collection) {
        for (GEOSGeometry* g : raw) GEOSGeom_destroy_r(context_, g);
        return Own(GEOSGeom_createEmptyPolygon_r(context_));
    }
    GeosPtr merged = Own(GEOSUnaryUnion_r(context_, collection.get()));
    return merged ? std::move(merged) : Own(GEOSGeom_createEmptyPolygon_r(context_));
}

// Runs of dark steps are united at once (GEOS's cascaded union is far faster
// than one union per step); each run of clear steps is united, then taken away.
GeosPtr FabGeometry::Combine(std::vector<std::pair<GeosPtr, bool>>& steps) const {
    GeosPtr result;
    size_t i = 0;
    while (i < steps.size()) {
        const bool dark = steps[i].second;
        std::vector<GeosPtr> run;
        while (i < steps.size() && steps[i].second == dark) run.push_back(std::move(steps[i++].first));
        GeosPtr part = Union(run);
        if (dark) {
            if (result) {
                std::vector<GeosPtr> both;
                both.push_back(std::move(result));
                both.push_back(std::move(part));
                result = Union(both);
            } else {
                result = std::move(part);
            }
        } else if (result) {
            GeosPtr left = Own(GEOSDifference_r(context_, result.get(), part.get()));
            if (left) result = std::move(left);
        }
    }
    return result ? std::move(result) : Own(GEOSGeom_createEmptyPolygon_r(context_));
}

GeosPtr FabGeometry::Object(const GerberImage& image, const GerberObject& object) const {
    std::vector<GerberContour> contours;
    GerberObjectContours(image, object, contours);
    if (contours.size() == 1 && contours[0].dark) {
        GeosPtr g = Ring(contours[0].ring);
        return g ? std::move(g) : Own(GEOSGeom_createEmptyPolygon_r(context_));
    }
    std::vector<std::pair<GeosPtr, bool>> steps;
    for (const GerberContour& c : contours)
        if (GeosPtr g = Ring(c.ring)) steps.emplace_back(std::move(g), c.dark);
    return Combine(steps);
}

GeosPtr FabGeometry::Image(const GerberImage& image) const {
    std::vector<std::pair<GeosPtr, bool>> steps;
    steps.reserve(image.objects.size());
    for (const GerberObject& o : image.objects) steps.emplace_back(Object(image, o), o.dark);
    return Combine(steps);
}

double FabGeometry::Area(const GEOSGeometry* g) const {
    double area = 0;
    if (!g || GEOSArea_r(context_, g, &area) != 1) return 0;
    return area;
}

double FabGeometry::Distance(const GEOSGeometry* a, const GEOSGeometry* b) const {
    double d = -1;
    if (!a || !b || GEOSDistance_r(context_, a, b, &d) != 1) return -1;
    return d;
}

}  // namespace qm::fab
