// The plane analyses (10 to 12) on each selected copper layer: the gaps
// between planes of different conductors, and the thermal reliefs that join
// pads to the plane of their own conductor, by their tie legs (spokes).
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <unordered_map>

#include "Checks.h"
#include "CopperLayer.h"
#include "RunChecks.h"

namespace qm::native {

namespace {

constexpr const char* kPlaneToPlane = "PLANE_TO_PLANE";
constexpr const char* kAllSpokes = "ALL_THERMAL_SPOKES";
constexpr const char* kTieLegs = "PAD_THERMAL_SPOKES";

// The ring just outside a pad where its tie legs are counted: from 10 to 30
// µm off its edge, inside any thermal gap a fabricator can etch, outside the
// pad's own copper.
constexpr double kProbeFrom = 0.01;
constexpr double kProbeTo = 0.03;
// A ring covered this much is a solid connection, not a thermal relief.
constexpr double kSolidCover = 0.9;
// A single leg wider than this share of the ring is a solid joint.
constexpr double kLoneLegCover = 0.5;
// How far a plane of a pad's own net may lie and still be the plane whose
// thermal relief lost every leg.
constexpr double kStarvedReach = 1.0;

void CheckPlaneProximity(const CopperLayer& copper, const Limits& limits, const fab::FabGeometry& geometry,
                         Findings& out) {
    const Board& board = copper.board();
    std::vector<int> planes;
    for (int id : copper.copper())
        if (board.features[static_cast<size_t>(id)].kind == eFeatureKind::kPlane) planes.push_back(id);
    double reach = 0;
    for (double v : {limits.severe, limits.moderate, limits.warning})
        if (IsFilledValue(v)) reach = std::max(reach, v);
    auto keep = [&](int a, int b) { return !copper.SameConductor(a, b); };
    std::vector<Finding> found;
    for (const NearPair& p : NearPairs(board, planes, planes, reach, geometry, true, keep)) {
        const std::optional<eSeverity> grade = GradeMinimum(limits, p.distance);
        if (!grade) continue;
        found.push_back(GapFinding(10, kPlaneToPlane, *grade, limits, copper.layer(), p));
    }
    MergeByPlace(copper, found);
    out.hazards.insert(out.hazards.end(), found.begin(), found.end());
}

// A thermal relief as the data shows it: a pad joined to a plane of its own
// conductor by `legs` tie legs that cross the gap around it, at `angles`
// (radians, about the pad's centre).
struct Thermal {
    int pad = -1;
    int plane = -1;
    int legs = 0;
    std::vector<double> angles;
};

// The legs a thermal was drawn with: four when three or more remain, or two
// that stand at right angles; two otherwise (a lone leg, or two opposite).
int DrawnLegs(const Thermal& t) {
    if (t.legs >= 3) return 4;
    if (t.legs == 2) {
        double d = std::fmod(std::abs(t.angles[0] - t.angles[1]), std::numbers::pi);
        d = std::min(d, std::numbers::pi - d);  // 0: opposite or aligned, pi/2: square
        if (d > std::numbers::pi / 4) return 4;
    }
    return 2;
}

fab::FabPoint CentreOf(const fab::FabGeometry& geometry, const GEOSGeometry* g) {
    fab::FabPoint c;
    if (fab::GeosPtr p = geometry.Own(GEOSGetCentroid_r(geometry.Context(), g))) {
        GEOSGeomGetX_r(geometry.Context(), p.get(), &c.x);
        GEOSGeomGetY_r(geometry.Context(), p.get(), &c.y);
    }
    return c;
}

struct PreparedDeleter {
    GEOSContextHandle_t context = nullptr;
    void operator()(const GEOSPreparedGeometry* p) const {
        if (p) GEOSPreparedGeom_destroy_r(context, p);
    }
};

// The planes' outer boundaries filled in (holes and all), made once per
// plane and prepared: many pads ask the same large pour.
class Shells {
public:
    explicit Shells(const fab::FabGeometry& geometry) : geometry_(geometry) {}

    // Whether `at` lies within the outer boundary of plane `id` (in the
    // plane, or in one of its holes).
    bool Inside(const Board& board, int id, fab::FabPoint at) {
        GEOSContextHandle_t ctx = geometry_.Context();
        Entry& e = entries_[id];
        if (!e.made) {
            e.made = true;
            const GEOSGeometry* shape = board.features[static_cast<size_t>(id)].shape.get();
            const int parts = GEOSGetNumGeometries_r(ctx, shape);
            for (int i = 0; i < parts; ++i) {
                const GEOSGeometry* shell = GEOSGetExteriorRing_r(ctx, GEOSGetGeometryN_r(ctx, shape, i));
                if (!shell) continue;
                Part part;
                part.shape =
                    geometry_.Own(GEOSGeom_createPolygon_r(ctx, GEOSGeom_clone_r(ctx, shell), nullptr, 0));
                if (!part.shape) continue;
                GEOSGeom_getXMin_r(ctx, part.shape.get(), &part.box.minX);
                GEOSGeom_getYMin_r(ctx, part.shape.get(), &part.box.minY);
                GEOSGeom_getXMax_r(ctx, part.shape.get(), &part.box.maxX);
                GEOSGeom_getYMax_r(ctx, part.shape.get(), &part.box.maxY);
                part.prepared = {GEOSPrepare_r(ctx, part.shape.get()), PreparedDeleter{ctx}};
                if (part.prepared) e.parts.push_back(std::move(part));
            }
        }
        fab::GeosPtr point;
        for (const Part& part : e.parts) {
            if (at.x < part.box.minX || at.x > part.box.maxX || at.y < part.box.minY || at.y > part.box.maxY)
                continue;
            if (!point) point = geometry_.Own(GEOSGeom_createPointFromXY_r(ctx, at.x, at.y));
            if (point && GEOSPreparedContains_r(ctx, part.prepared.get(), point.get()) == 1) return true;
        }
        return false;
    }

private:
    struct Part {
        fab::GeosPtr shape;
        FabBox box;
        std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter> prepared;
    };
    struct Entry {
        bool made = false;
        std::vector<Part> parts;  // each polygon's outer boundary, filled
    };
    const fab::FabGeometry& geometry_;
    std::unordered_map<int, Entry> entries_;
};

// The planes cut into tiles of a few thousand vertices each, made once per
// plane: a pad's ring is then cut from the tiles around it, not from the
// whole pour (whose every cut would walk all its vertices).
struct Tile {
    FabBox box;
    fab::GeosPtr shape;
};

class Tiles {
public:
    explicit Tiles(const fab::FabGeometry& geometry) : geometry_(geometry) {}

    const std::vector<Tile>& Of(const Board& board, int id) {
        auto [it, made] = tiles_.try_emplace(id);
        if (made) {
            const Feature& f = board.features[static_cast<size_t>(id)];
            Split(geometry_.Own(GEOSGeom_clone_r(geometry_.Context(), f.shape.get())), f.box, it->second);
        }
        return it->second;
    }

private:
    static constexpr int kTileVertices = 2000;

    void Split(fab::GeosPtr shape, const FabBox& box, std::vector<Tile>& out) {
        GEOSContextHandle_t ctx = geometry_.Context();
        if (!shape || GEOSisEmpty_r(ctx, shape.get()) != 0) return;
        const double w = box.maxX - box.minX, h = box.maxY - box.minY;
        if (GEOSGetNumCoordinates_r(ctx, shape.get()) <= kTileVertices || std::max(w, h) < 0.5) {
            out.push_back({box, std::move(shape)});
            return;
        }
        FabBox halves[2] = {box, box};
        if (w >= h) {
            halves[0].maxX = halves[1].minX = box.minX + w / 2;
        } else {
            halves[0].maxY = halves[1].minY = box.minY + h / 2;
        }
        for (const FabBox& half : halves)
            Split(
                geometry_.Own(GEOSClipByRect_r(ctx, shape.get(), half.minX, half.minY, half.maxX, half.maxY)),
                half, out);
    }

    const fab::FabGeometry& geometry_;
    std::unordered_map<int, std::vector<Tile>> tiles_;
};

// The thermals of the layer: every pad that planes of its own conductor
// reach only through legs across a gap; with nets also the pads whose
// relief lost every leg (a plane of the pad's net around it, none touching).
std::vector<Thermal> FindThermals(const CopperLayer& copper, const fab::FabGeometry& geometry) {
    const Board& board = copper.board();
    GEOSContextHandle_t ctx = geometry.Context();
    std::vector<Thermal> thermals;
    std::vector<int> pads, planes;
    for (int id : copper.copper()) {
        const eFeatureKind k = board.features[static_cast<size_t>(id)].kind;
        if (IsPad(k)) pads.push_back(id);
        if (k == eFeatureKind::kPlane) planes.push_back(id);
    }
    if (pads.empty() || planes.empty()) return thermals;
    Shells shells(geometry);
    Tiles tiles(geometry);
    for (int pad : pads) {
        const Feature& p = board.features[static_cast<size_t>(pad)];
        std::vector<int> joinedIds;
        int plane = -1;
        for (int other : copper.Touching(pad)) {
            const Feature& o = board.features[static_cast<size_t>(other)];
            if (o.kind != eFeatureKind::kPlane || !copper.SameConductor(pad, other)) continue;
            joinedIds.push_back(other);
            if (plane < 0) plane = other;
        }
        if (joinedIds.empty()) continue;
        fab::GeosPtr outer = geometry.Own(GEOSBuffer_r(ctx, p.shape.get(), kProbeTo, 8));
        fab::GeosPtr inner = geometry.Own(GEOSBuffer_r(ctx, p.shape.get(), kProbeFrom, 8));
        if (!outer || !inner) continue;
        fab::GeosPtr ring = geometry.Own(GEOSDifference_r(ctx, outer.get(), inner.get()));
        if (!ring) continue;
        // Each plane by its tiles near the ring: a pour is large, the ring small.
        FabBox near;
        GEOSGeom_getXMin_r(ctx, outer.get(), &near.minX);
        GEOSGeom_getYMin_r(ctx, outer.get(), &near.minY);
        GEOSGeom_getXMax_r(ctx, outer.get(), &near.maxX);
        GEOSGeom_getYMax_r(ctx, outer.get(), &near.maxY);
        std::vector<fab::GeosPtr> parts;
        for (int j : joinedIds)
            for (const Tile& tile : tiles.Of(board, j)) {
                if (tile.box.minX > near.maxX || tile.box.maxX < near.minX || tile.box.minY > near.maxY ||
                    tile.box.maxY < near.minY)
                    continue;
                fab::GeosPtr cut = geometry.Own(
                    GEOSClipByRect_r(ctx, tile.shape.get(), near.minX, near.minY, near.maxX, near.maxY));
                if (cut) cut = geometry.Own(GEOSIntersection_r(ctx, ring.get(), cut.get()));
                if (cut) parts.push_back(std::move(cut));
            }
        fab::GeosPtr legs = geometry.Union(parts);
        const double ringArea = geometry.Area(ring.get());
        if (!legs || ringArea <= 0) continue;
        const double cover = geometry.Area(legs.get()) / ringArea;
        // A relief sits in the plane; a pad half off a plane's edge, joined
        // solidly, is no relief with one leg.
        if (cover >= kSolidCover) continue;
        // The legs may be regions of their own (as some tools draw them): the
        // plane is then the one they join.
        bool inside = false;
        for (int j : joinedIds) {
            inside = inside || shells.Inside(board, j, p.start);
            for (int k : copper.Touching(j))
                if (!inside && k != pad &&
                    board.features[static_cast<size_t>(k)].kind == eFeatureKind::kPlane &&
                    copper.SameConductor(j, k)) {
                    inside = shells.Inside(board, k, p.start);
                    if (inside) plane = k;
                }
        }
        if (!inside) continue;
        Thermal t;
        t.pad = pad;
        t.plane = plane;
        const int n = GEOSGetNumGeometries_r(ctx, legs.get());
        for (int i = 0; i < n; ++i) {
            const GEOSGeometry* leg = GEOSGetGeometryN_r(ctx, legs.get(), i);
            if (geometry.Area(leg) <= 0) continue;
            const fab::FabPoint c = CentreOf(geometry, leg);
            t.angles.push_back(std::atan2(c.y - p.start.y, c.x - p.start.x));
            ++t.legs;
        }
        if (t.legs == 1 && cover >= kLoneLegCover) continue;
        if (t.legs > 0) thermals.push_back(std::move(t));
    }
    // Pads of a net that a plane of the same net surrounds without a leg.
    if (copper.info().hasNets) {
        auto keep = [&](int a, int b) {
            const std::string& na = board.features[static_cast<size_t>(a)].net;
            return !na.empty() && na == board.features[static_cast<size_t>(b)].net;
        };
        std::map<int, int> around;
        for (const NearPair& np : NearPairs(board, pads, planes, kStarvedReach, geometry, false, keep)) {
            if (np.distance <= 0) continue;
            bool touches = false;
            for (int other : copper.Touching(np.a))
                touches =
                    touches || (board.features[static_cast<size_t>(other)].kind == eFeatureKind::kPlane &&
                                copper.SameConductor(np.a, other));
            if (touches || around.count(np.a)) continue;
            // The pad sits in a hole of the plane: inside its outer boundary.
            if (shells.Inside(board, np.b, board.features[static_cast<size_t>(np.a)].start))
                around[np.a] = np.b;
        }
        for (const auto& [pad, plane] : around) thermals.push_back({pad, plane, 0, {}});
    }
    return thermals;
}

Finding ThermalFinding(int analysis, const char* keyword, eSeverity severity, const Thermal& t, int required,
                       const CopperLayer& copper) {
    const Feature& pad = copper.board().features[static_cast<size_t>(t.pad)];
    Finding f;
    f.analysis = analysis;
    f.keyword = keyword;
    f.severity = severity;
    f.measured = t.legs;
    f.limit = required;
    f.unitless = true;
    f.layer = copper.layer();
    f.items[0] = t.pad;
    f.items[1] = t.plane;
    f.at = pad.start;
    f.box = pad.box;
    return f;
}

}  // namespace

void CheckPlane(const Board& board, const RuleSet& rules, const fab::FabGeometry&, Findings& out) {
    const bool proximity = rules.Ticked(10), all = rules.Ticked(11), legs = rules.Ticked(12);
    if (!proximity && !all && !legs) return;
    std::vector<int> layers10, layers11, layers12;
    if (proximity) {
        layers10 = SelectedCopperLayers(board, rules, 10, out);
        if (!PlanRules(board, rules, 10, layers10, {kPlaneToPlane}, out)) layers10.clear();
    }
    if (all) {
        layers11 = SelectedCopperLayers(board, rules, 11, out);
        if (!layers11.empty()) out.Checked(11);
    }
    if (legs) {
        layers12 = SelectedCopperLayers(board, rules, 12, out);
        if (!layers12.empty() && (rules.TwoSpokeLegs() < 1 || rules.FourSpokeLegs() < 1)) {
            out.notChecked.push_back(
                {12, {}, "no tie-leg counts are set: choose them under Thermal tie legs on the Plane page"});
            layers12.clear();
        }
        if (!layers12.empty()) out.Checked(12);
    }
    std::vector<int> every = layers10;
    every.insert(every.end(), layers11.begin(), layers11.end());
    every.insert(every.end(), layers12.begin(), layers12.end());
    std::sort(every.begin(), every.end());
    every.erase(std::unique(every.begin(), every.end()), every.end());
    auto on = [](const std::vector<int>& ls, int l) {
        return std::find(ls.begin(), ls.end(), l) != ls.end();
    };
    // The layers side by side, each thread with a geometry context of its own.
    std::vector<Findings> parts(every.size());
    ParallelFor(every.size(), EngineThreads(), [&](size_t i, const fab::FabGeometry& geo) {
        const int l = every[i];
        Findings& part = parts[i];
        const CopperLayer copper(board, l, geo);
        if (on(layers10, l))
            if (const std::optional<Limits> limits = FilledLimits(board, rules, kPlaneToPlane, l))
                CheckPlaneProximity(copper, *limits, geo, part);
        if (!on(layers11, l) && !on(layers12, l)) return;
        for (const Thermal& t : FindThermals(copper, geo)) {
            const int drawn = DrawnLegs(t);
            if (on(layers11, l) && t.legs < drawn)
                part.hazards.push_back(ThermalFinding(11, kAllSpokes, eSeverity::kWarning, t, drawn, copper));
            const int required = drawn == 4 ? rules.FourSpokeLegs() : rules.TwoSpokeLegs();
            if (on(layers12, l) && t.legs < required)
                part.hazards.push_back(ThermalFinding(12, kTieLegs, eSeverity::kSevere, t, required, copper));
        }
    });
    for (Findings& p : parts) out.hazards.insert(out.hazards.end(), p.hazards.begin(), p.hazards.end());
}

}  // namespace qm::native
