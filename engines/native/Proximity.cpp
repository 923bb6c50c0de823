#include "Proximity.h"

#include <algorithm>
#include <cmath>

namespace qm::native {

namespace {

// A shape with more vertices than this is prepared (its segments indexed)
// before it is measured against several others: a plane or a long outline
// measured against hundreds of pads would otherwise be walked once per pad.
constexpr int kPrepareVertices = 64;

struct Envelope {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool valid = false;
};

Envelope EnvelopeOf(GEOSContextHandle_t ctx, const GEOSGeometry* g) {
    Envelope e;
    if (!g || GEOSisEmpty_r(ctx, g) != 0) return e;
    e.valid = GEOSGeom_getXMin_r(ctx, g, &e.minX) == 1 && GEOSGeom_getYMin_r(ctx, g, &e.minY) == 1 &&
              GEOSGeom_getXMax_r(ctx, g, &e.maxX) == 1 && GEOSGeom_getYMax_r(ctx, g, &e.maxY) == 1;
    return e;
}

// The gap between two boxes (0 when they overlap): a lower bound of the
// distance between the shapes inside them.
double BoxGap(const Envelope& a, const Envelope& b) {
    const double dx = std::max({0.0, b.minX - a.maxX, a.minX - b.maxX});
    const double dy = std::max({0.0, b.minY - a.maxY, a.minY - b.maxY});
    return std::hypot(dx, dy);
}

struct PreparedDeleter {
    GEOSContextHandle_t context = nullptr;
    void operator()(const GEOSPreparedGeometry* p) const {
        if (p) GEOSPreparedGeom_destroy_r(context, p);
    }
};
using PreparedPtr = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

struct GeometryDeleter {
    GEOSContextHandle_t context = nullptr;
    void operator()(GEOSGeometry* g) const {
        if (g) GEOSGeom_destroy_r(context, g);
    }
};
using GeometryPtr = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

struct TreeDeleter {
    GEOSContextHandle_t context = nullptr;
    void operator()(GEOSSTRtree* t) const {
        if (t) GEOSSTRtree_destroy_r(context, t);
    }
};

// One side of the search: its features' shapes, boxes and, made when first
// needed, the prepared form of the large ones and of a large area's outline.
struct Side {
    std::vector<int> ids;
    std::vector<const GEOSGeometry*> shapes;
    std::vector<Envelope> boxes;
    std::vector<int> vertices;
    std::vector<PreparedPtr> prepared;
    std::vector<GeometryPtr> outlines;  // before their prepared forms, which refer to them
    std::vector<PreparedPtr> preparedOutlines;

    Side(const Board& board, std::span<const int> features, GEOSContextHandle_t ctx) {
        for (int id : features)
            if (id >= 0 && id < static_cast<int>(board.features.size()))
                Add(id, board.features[static_cast<size_t>(id)].shape.get(), ctx);
        Done(ctx);
    }
    Side(std::span<const GEOSGeometry* const> shapes, GEOSContextHandle_t ctx) {
        for (size_t i = 0; i < shapes.size(); ++i) Add(static_cast<int>(i), shapes[i], ctx);
        Done(ctx);
    }
    void Add(int id, const GEOSGeometry* g, GEOSContextHandle_t ctx) {
        const Envelope e = EnvelopeOf(ctx, g);
        if (!e.valid) return;
        ids.push_back(id);
        shapes.push_back(g);
        boxes.push_back(e);
        vertices.push_back(GEOSGetNumCoordinates_r(ctx, g));
    }
    void Done(GEOSContextHandle_t ctx) {
        prepared.resize(ids.size());
        for (PreparedPtr& p : prepared) p = PreparedPtr(nullptr, PreparedDeleter{ctx});
        outlines.resize(ids.size());
        for (GeometryPtr& g : outlines) g = GeometryPtr(nullptr, GeometryDeleter{ctx});
        preparedOutlines.resize(ids.size());
        for (PreparedPtr& p : preparedOutlines) p = PreparedPtr(nullptr, PreparedDeleter{ctx});
    }

    const GEOSPreparedGeometry* Prepared(size_t i, GEOSContextHandle_t ctx) {
        if (vertices[i] <= kPrepareVertices) return nullptr;
        if (!prepared[i]) prepared[i] = PreparedPtr(GEOSPrepare_r(ctx, shapes[i]), PreparedDeleter{ctx});
        return prepared[i].get();
    }

    // The prepared outline of a large area (null for other shapes): GEOS
    // finds the closest points of a prepared line through its index, those
    // of a prepared area by walking all of it.
    const GEOSPreparedGeometry* PreparedOutline(size_t i, GEOSContextHandle_t ctx) {
        if (vertices[i] <= kPrepareVertices) return nullptr;
        if (!preparedOutlines[i]) {
            const int type = GEOSGeomTypeId_r(ctx, shapes[i]);
            if (type != GEOS_POLYGON && type != GEOS_MULTIPOLYGON) return nullptr;
            if (!outlines[i]) outlines[i] = GeometryPtr(GEOSBoundary_r(ctx, shapes[i]), GeometryDeleter{ctx});
            if (!outlines[i]) return nullptr;
            preparedOutlines[i] = PreparedPtr(GEOSPrepare_r(ctx, outlines[i].get()), PreparedDeleter{ctx});
        }
        return preparedOutlines[i].get();
    }
};

// The closest points of two shapes no farther apart than `reach`; false
// when they lie farther, or GEOS could not measure them.
bool Closest(GEOSContextHandle_t ctx, Side& first, size_t i, Side& second, size_t j, double reach,
             NearPair& out) {
    // Prepare the larger of the two when it is large: the prepared form
    // answers for the shape it was made of, so the points may come back in
    // the other order. Its indexed distance comes first (a plane's box
    // holds most of the board, and much of what lies in it is out of
    // reach); GEOS finds the closest points of a prepared area by walking
    // all of it, so those of a shape apart from an area are looked for on
    // the area's indexed outline, which holds them.
    GEOSCoordSequence* seq = nullptr;
    bool swapped = false;
    const bool secondLarger = second.vertices[j] > first.vertices[i];
    if (const GEOSPreparedGeometry* p = secondLarger ? second.Prepared(j, ctx) : first.Prepared(i, ctx)) {
        const GEOSGeometry* other = secondLarger ? first.shapes[i] : second.shapes[j];
        double gap = 0;
        if (GEOSPreparedDistance_r(ctx, p, other, &gap) == 1 && gap > reach) return false;
        Side& large = secondLarger ? second : first;
        const size_t k = secondLarger ? j : i;
        if (gap > 0)
            if (const GEOSPreparedGeometry* outline = large.PreparedOutline(k, ctx))
                seq = GEOSPreparedNearestPoints_r(ctx, outline, other);
        if (!seq) seq = GEOSPreparedNearestPoints_r(ctx, p, other);
        swapped = secondLarger;
    }
    if (!seq) {
        swapped = false;
        seq = GEOSNearestPoints_r(ctx, first.shapes[i], second.shapes[j]);
    }
    if (!seq) return false;
    fab::FabPoint p0, p1;
    const bool ok = GEOSCoordSeq_getXY_r(ctx, seq, 0, &p0.x, &p0.y) == 1 &&
                    GEOSCoordSeq_getXY_r(ctx, seq, 1, &p1.x, &p1.y) == 1;
    GEOSCoordSeq_destroy_r(ctx, seq);
    if (!ok) return false;
    if (swapped) std::swap(p0, p1);
    out.pa = p0;
    out.pb = p1;
    out.distance = std::hypot(p1.x - p0.x, p1.y - p0.y);
    return true;
}

// `oneNumbering`: a and b number the same things (features of the board),
// so that one is never paired with itself.
// Whether two shapes touch or overlap, the larger prepared when it is large.
bool Touch(GEOSContextHandle_t ctx, Side& first, size_t i, Side& second, size_t j) {
    const bool secondLarger = second.vertices[j] > first.vertices[i];
    const GEOSPreparedGeometry* p = secondLarger ? second.Prepared(j, ctx) : first.Prepared(i, ctx);
    if (p) return GEOSPreparedIntersects_r(ctx, p, secondLarger ? first.shapes[i] : second.shapes[j]) == 1;
    return GEOSIntersects_r(ctx, first.shapes[i], second.shapes[j]) == 1;
}

std::vector<NearPair> Search(Side& a, Side& b, double reach, const fab::FabGeometry& geometry, bool sameSet,
                             bool oneNumbering, const std::function<bool(int a, int b)>& keep) {
    std::vector<NearPair> pairs;
    const double grow = std::max(reach, 0.0);
    GEOSContextHandle_t ctx = geometry.Context();
    if (a.ids.empty() || b.ids.empty()) return pairs;

    // The tree holds the second set, each entry by its position in `b`.
    std::unique_ptr<GEOSSTRtree, TreeDeleter> tree(GEOSSTRtree_create_r(ctx, 10), TreeDeleter{ctx});
    if (!tree) return pairs;
    std::vector<size_t> slots(b.ids.size());
    for (size_t j = 0; j < b.ids.size(); ++j) {
        slots[j] = j;
        GEOSSTRtree_insert_r(ctx, tree.get(), b.shapes[j], &slots[j]);
    }

    std::vector<size_t> candidates;
    for (size_t i = 0; i < a.ids.size(); ++i) {
        const Envelope& e = a.boxes[i];
        fab::GeosPtr query = geometry.Own(
            GEOSGeom_createRectangle_r(ctx, e.minX - grow, e.minY - grow, e.maxX + grow, e.maxY + grow));
        if (!query) continue;
        candidates.clear();
        GEOSSTRtree_query_r(
            ctx, tree.get(), query.get(),
            [](void* item, void* user) {
                static_cast<std::vector<size_t>*>(user)->push_back(*static_cast<size_t*>(item));
            },
            &candidates);
        std::sort(candidates.begin(), candidates.end());
        for (size_t j : candidates) {
            const int ida = a.ids[i];
            const int idb = b.ids[j];
            if (ida == idb && (oneNumbering || sameSet)) continue;
            if (sameSet && idb < ida) continue;
            // An envelope inside the grown box may still lie farther than the
            // reach at a corner.
            const double gap = BoxGap(e, b.boxes[j]);
            if (reach > 0 ? gap >= reach : gap > 0) continue;
            if (keep && !keep(ida, idb)) continue;
            NearPair pair;
            pair.a = ida;
            pair.b = idb;
            if (reach <= 0) {
                // Touching is a yes or no: no distance to measure.
                if (!Touch(ctx, a, i, b, j)) continue;
                const Envelope& f = b.boxes[j];
                pair.pa = pair.pb = {(std::max(e.minX, f.minX) + std::min(e.maxX, f.maxX)) / 2,
                                     (std::max(e.minY, f.minY) + std::min(e.maxY, f.maxY)) / 2};
                pairs.push_back(pair);
                continue;
            }
            if (!Closest(ctx, a, i, b, j, reach, pair)) continue;
            if (reach > 0 ? pair.distance >= reach : pair.distance > 0) continue;
            pairs.push_back(pair);
        }
    }
    std::sort(pairs.begin(), pairs.end(),
              [](const NearPair& x, const NearPair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    return pairs;
}

}  // namespace

std::vector<NearPair> NearPairs(const Board& board, std::span<const int> first, std::span<const int> second,
                                double reach, const fab::FabGeometry& geometry, bool sameSet,
                                const std::function<bool(int a, int b)>& keep) {
    if (!std::isfinite(reach)) return {};
    GEOSContextHandle_t ctx = geometry.Context();
    Side a(board, first, ctx);
    Side bOwn(board, sameSet ? std::span<const int>() : second, ctx);
    return Search(a, sameSet ? a : bOwn, reach, geometry, sameSet, true, keep);
}

std::vector<NearPair> NearShapePairs(std::span<const GEOSGeometry* const> first,
                                     std::span<const GEOSGeometry* const> second, double reach,
                                     const fab::FabGeometry& geometry, bool sameSet,
                                     const std::function<bool(int a, int b)>& keep) {
    if (!std::isfinite(reach)) return {};
    GEOSContextHandle_t ctx = geometry.Context();
    Side a(first, ctx);
    Side bOwn(sameSet ? std::span<const GEOSGeometry* const>() : second, ctx);
    return Search(a, sameSet ? a : bOwn, reach, geometry, sameSet, false, keep);
}

}  // namespace qm::native
