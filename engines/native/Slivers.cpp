// The sliver analyses (6 to 9): narrow gaps that copper of one conductor
// leaves where a trace enters a pad or two traces meet at a sharp angle, and
// narrow copper in planes (strips off a pour, webs between clearances).
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "SignalGeometry.h"

namespace qm::native {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kAngleTolerance = 1e-9;

fab::FabPoint Sub(fab::FabPoint a, fab::FabPoint b) {
    return {a.x - b.x, a.y - b.y};
}
double Dot(fab::FabPoint a, fab::FabPoint b) {
    return a.x * b.x + a.y * b.y;
}
double Cross(fab::FabPoint a, fab::FabPoint b) {
    return a.x * b.y - a.y * b.x;
}
fab::FabPoint Unit(fab::FabPoint a) {
    const double n = std::hypot(a.x, a.y);
    return n > 0 ? fab::FabPoint{a.x / n, a.y / n} : fab::FabPoint{};
}

fab::GeosPtr Point(const fab::FabGeometry& geometry, fab::FabPoint p) {
    return geometry.Own(GEOSGeom_createPointFromXY_r(geometry.Context(), p.x, p.y));
}

bool Covers(const fab::FabGeometry& geometry, const Feature& f, fab::FabPoint p) {
    if (p.x < f.box.minX || p.x > f.box.maxX || p.y < f.box.minY || p.y > f.box.maxY) return false;
    fab::GeosPtr pt = Point(geometry, p);
    return pt && GEOSIntersects_r(geometry.Context(), f.shape.get(), pt.get()) == 1;
}

Finding SliverFinding(int analysis, const char* keyword, const Limits& limits, eSeverity severity,
                      double measured, int layer, int a, int b, fab::FabPoint at, FabBox box) {
    Finding f;
    f.analysis = analysis;
    f.keyword = keyword;
    f.severity = severity;
    f.measured = measured;
    f.limit = LimitOf(limits, severity);
    f.layer = layer;
    f.items[0] = a;
    f.items[1] = b;
    f.at = at;
    f.box = box;
    return f;
}

// The point where the centre line from `inside` to `outside` leaves the
// pad, and the direction of the pad's outline there; false when it does not.
bool Crossing(const fab::FabGeometry& geometry, const Feature& pad, fab::FabPoint inside,
              fab::FabPoint outside, fab::FabPoint& at, fab::FabPoint& tangent) {
    GEOSContextHandle_t ctx = geometry.Context();
    // Bisect along the centre line to the outline (to 1 nm).
    fab::FabPoint in = inside, out = outside;
    for (int i = 0; i < 60 && std::hypot(out.x - in.x, out.y - in.y) > 1e-6; ++i) {
        const fab::FabPoint mid{(in.x + out.x) / 2, (in.y + out.y) / 2};
        (Covers(geometry, pad, mid) ? in : out) = mid;
    }
    at = in;
    // The outline's edge nearest the crossing.
    double best = INFINITY;
    const int parts = GEOSGetNumGeometries_r(ctx, pad.shape.get());
    for (int p = 0; p < parts; ++p) {
        const GEOSGeometry* ring = GEOSGetExteriorRing_r(ctx, GEOSGetGeometryN_r(ctx, pad.shape.get(), p));
        if (!ring) continue;
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, ring);
        unsigned int n = 0;
        if (!seq || !GEOSCoordSeq_getSize_r(ctx, seq, &n) || n < 2) continue;
        fab::FabPoint prev;
        GEOSCoordSeq_getXY_r(ctx, seq, 0, &prev.x, &prev.y);
        for (unsigned int i = 1; i < n; ++i) {
            fab::FabPoint cur;
            GEOSCoordSeq_getXY_r(ctx, seq, i, &cur.x, &cur.y);
            const fab::FabPoint d = Sub(cur, prev);
            const double len2 = Dot(d, d);
            if (len2 > 0) {
                const double t = std::clamp(Dot(Sub(at, prev), d) / len2, 0.0, 1.0);
                const double dist = std::hypot(prev.x + t * d.x - at.x, prev.y + t * d.y - at.y);
                if (dist < best) {
                    best = dist;
                    tangent = Unit(d);
                }
            }
            prev = cur;
        }
    }
    return std::isfinite(best);
}

// Analysis 6: where a trace segment leaves a pad of its own conductor, the
// wedge between its edge and the pad's outline on the side of the sharper
// angle. The wedge is open up to the segment's outer end, where the trace
// turns away or ends; its width is the gap there, from the trace's edge to
// the pad (or a teardrop's copper, unless teardrops are ignored).
void CheckPadEntry(const CopperLayer& copper, const Limits& limits, bool ignoreTeardrops,
                   const fab::FabGeometry& geometry, std::vector<Finding>& found) {
    const Board& board = copper.board();
    GEOSContextHandle_t ctx = geometry.Context();
    // The straight trace ends at each point, to follow a trace drawn in
    // several segments in one line past their joints.
    std::map<std::pair<long long, long long>, std::vector<int>> ends;
    auto key = [](fab::FabPoint p) {
        return std::pair<long long, long long>{std::llround(p.x * 1e5), std::llround(p.y * 1e5)};
    };
    for (int id : copper.copper()) {
        const Feature& f = board.features[static_cast<size_t>(id)];
        if (f.kind != eFeatureKind::kTrace || f.arc) continue;
        ends[key(f.start)].push_back(id);
        ends[key(f.end)].push_back(id);
    }
    for (int id : copper.copper()) {
        const Feature& seg = board.features[static_cast<size_t>(id)];
        if (seg.kind != eFeatureKind::kTrace || seg.arc || seg.width <= 0) continue;
        for (int other : copper.Touching(id)) {
            const Feature& pad = board.features[static_cast<size_t>(other)];
            if (!IsPad(pad.kind) || !copper.SameConductor(id, other)) continue;
            const bool startIn = Covers(geometry, pad, seg.start), endIn = Covers(geometry, pad, seg.end);
            if (startIn == endIn) continue;  // no entry: passes by, or lies inside
            const fab::FabPoint inside = startIn ? seg.start : seg.end;
            fab::FabPoint outside = startIn ? seg.end : seg.start;
            fab::FabPoint at, tangent;
            if (!Crossing(geometry, pad, inside, outside, at, tangent)) continue;
            fab::FabPoint d = Unit(Sub(outside, inside));
            if (Dot(d, tangent) < 0) tangent = {-tangent.x, -tangent.y};
            const double angle = std::acos(std::clamp(Dot(d, tangent), -1.0, 1.0)) * kDegrees;
            // A square or obtuse side opens at once: only a sharp side is a wedge.
            if (!(angle < std::min(limits.parameter, 90.0) - kAngleTolerance)) continue;
            // The teardrops of this entry: planes of the conductor that touch both.
            std::vector<int> teardrops;
            for (int t : copper.Touching(id))
                if (board.features[static_cast<size_t>(t)].kind == eFeatureKind::kPlane &&
                    copper.Touch(t, other) && copper.SameConductor(t, id))
                    teardrops.push_back(t);
            if (ignoreTeardrops && !teardrops.empty()) continue;
            // The wedge's side of the trace.
            const double side = Cross(d, tangent) >= 0 ? 1 : -1;
            auto normalOf = [side](fab::FabPoint dir) { return fab::FabPoint{-dir.y * side, dir.x * side}; };
            // The wedge stays open while the trace goes on in one line or
            // turns away from it; it closes at a bend towards it, or where
            // the trace ends, branches or changes width.
            int last = id;
            for (size_t steps = 0; steps < ends.size(); ++steps) {
                const auto it = ends.find(key(outside));
                if (it == ends.end() || it->second.size() != 2) break;
                const int next = it->second[0] == last ? it->second[1] : it->second[0];
                if (next == last) break;
                const Feature& n = board.features[static_cast<size_t>(next)];
                const fab::FabPoint far = key(n.start) == key(outside) ? n.end : n.start;
                const fab::FabPoint on = Unit(Sub(far, outside));
                if (Dot(on, normalOf(d)) > std::sin(1.0 / kDegrees) ||
                    std::abs(n.width - seg.width) > kToleranceMm)
                    break;
                outside = far;
                d = on;
                last = next;
            }
            // The trace's edge there, on the wedge's side.
            const fab::FabPoint normal = normalOf(d);
            const fab::FabPoint mouth{outside.x + normal.x * seg.width / 2,
                                      outside.y + normal.y * seg.width / 2};
            fab::GeosPtr pt = Point(geometry, mouth);
            if (!pt) continue;
            double width = INFINITY;
            std::vector<const GEOSGeometry*> walls{pad.shape.get()};
            for (int t : teardrops) walls.push_back(board.features[static_cast<size_t>(t)].shape.get());
            for (const GEOSGeometry* w : walls) {
                double dist = 0;
                if (GEOSDistance_r(ctx, w, pt.get(), &dist) == 1) width = std::min(width, dist);
            }
            if (!(width > 0) || !std::isfinite(width)) continue;  // copper fills the mouth: no wedge
            const std::optional<eSeverity> grade = GradeMinimum(limits, width);
            if (!grade) continue;
            found.push_back(SliverFinding(6, kSliversPadEntry, limits, *grade, width, copper.layer(), id,
                                          other, {(at.x + mouth.x) / 2, (at.y + mouth.y) / 2},
                                          BoxAround(at, mouth, 0)));
        }
    }
}

// Analysis 8: where trace ends of one conductor meet, the wedge between two
// neighbouring traces by its angle; the wedge is open (a sliver) when its
// place of `clearance` width lies outside all copper.
void CheckAcuteAngles(const CopperLayer& copper, const Limits& limits, const fab::FabGeometry& geometry,
                      std::vector<Finding>& found) {
    const Board& board = copper.board();
    const double clearance = IsFilledValue(limits.parameter) ? limits.parameter : 0.0;
    struct End {
        int segment;
        fab::FabPoint dir;
        double length;  // of the trace from the point on
    };
    std::map<std::pair<long long, long long>, std::vector<End>> nodes;
    std::map<std::pair<long long, long long>, fab::FabPoint> where;
    for (int id : copper.copper()) {
        const Feature& f = board.features[static_cast<size_t>(id)];
        if (f.kind != eFeatureKind::kTrace || StrokeLength(f) <= 0) continue;
        for (bool atEnd : {false, true}) {
            const fab::FabPoint p = atEnd ? f.end : f.start;
            const std::pair<long long, long long> key{std::llround(p.x * 1e5), std::llround(p.y * 1e5)};
            nodes[key].push_back({id, LeavingDirection(f, atEnd), StrokeLength(f)});
            where[key] = p;
        }
    }
    // A trace that ends on the middle of a straight one of its conductor (a
    // tee) meets both halves of it there.
    for (auto& [key, ends] : nodes) {
        const fab::FabPoint p = where[key];
        std::vector<End> tees;
        for (const End& e : ends)
            for (int t : copper.Touching(e.segment)) {
                const Feature& b = board.features[static_cast<size_t>(t)];
                if (b.kind != eFeatureKind::kTrace || b.arc || !copper.SameConductor(e.segment, t)) continue;
                const double toStart = std::hypot(p.x - b.start.x, p.y - b.start.y);
                const double toEnd = std::hypot(p.x - b.end.x, p.y - b.end.y);
                const double length = StrokeLength(b);
                if (toStart < 1e-5 || toEnd < 1e-5 || std::abs(toStart + toEnd - length) > 1e-6) continue;
                if (std::any_of(tees.begin(), tees.end(), [t](const End& x) { return x.segment == t; }))
                    continue;
                tees.push_back({t, Unit(Sub(b.start, p)), toStart});
                tees.push_back({t, Unit(Sub(b.end, p)), toEnd});
            }
        ends.insert(ends.end(), tees.begin(), tees.end());
    }
    for (auto& [key, ends] : nodes) {
        if (ends.size() < 2) continue;
        std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
            return std::atan2(a.dir.y, a.dir.x) < std::atan2(b.dir.y, b.dir.x);
        });
        const fab::FabPoint node = where[key];
        for (size_t i = 0; i < ends.size(); ++i) {
            const End& a = ends[i];
            const End& b = ends[(i + 1) % ends.size()];
            if (a.segment == b.segment || !copper.SameConductor(a.segment, b.segment)) continue;
            double theta =
                std::atan2(Cross(a.dir, b.dir), Dot(a.dir, b.dir));  // from a to b, counterclockwise
            if (theta < 0) theta += 2 * std::numbers::pi;
            if (ends.size() == 2 && i == 1) continue;  // two ends: one wedge and its reflex side
            if (ends.size() == 2) theta = std::min(theta, 2 * std::numbers::pi - theta);
            const double degrees = theta * kDegrees;
            if (degrees >= 180 || degrees <= 0) continue;
            const std::optional<eSeverity> grade = GradeMinimum(limits, degrees, kAngleTolerance);
            if (!grade) continue;
            // The wedge's place of `clearance` width along its bisector.
            const fab::FabPoint bis = Unit({a.dir.x + b.dir.x, a.dir.y + b.dir.y});
            const double w = std::max(board.features[static_cast<size_t>(a.segment)].width,
                                      board.features[static_cast<size_t>(b.segment)].width);
            // Traces that do not part that far within their length are looked
            // at where the shorter ends: overlapping there, they make no wedge.
            const double reach = std::min(a.length, b.length) * std::cos(theta / 2);
            const double s = std::min((clearance + w) / (2 * std::sin(theta / 2)), reach);
            const fab::FabPoint at{node.x + bis.x * s, node.y + bis.y * s};
            bool covered = false;
            for (int seg : {a.segment, b.segment}) {
                covered = covered || Covers(geometry, board.features[static_cast<size_t>(seg)], at);
                for (int t : copper.Touching(seg))
                    covered = covered || Covers(geometry, board.features[static_cast<size_t>(t)], at);
            }
            if (covered) continue;
            Finding f = SliverFinding(8, kSliversAcute, limits, *grade, degrees, copper.layer(), a.segment,
                                      b.segment, at, BoxAround(node, at, w / 2));
            f.unitless = true;
            found.push_back(std::move(f));
        }
    }
}

// The copper of `shape` narrower than 2 `r`: what an opening (erosion by
// `r`, then growth by `r`) takes away. A large pour is cut into tiles first,
// each opened with a margin of its neighbours' copper so that the cuts make
// no narrow copper of their own; each tile keeps what lies in its own box.
// Few chords per quarter circle and mitred corners: the narrow copper's own
// edges are kept exactly; only the corners where a strip meets the plane are
// coarse.
constexpr int kTileVertices = 4000;

void NarrowParts(const fab::FabGeometry& geometry, const GEOSGeometry* shape, const FabBox& box, double r,
                 double crumb, std::vector<fab::GeosPtr>& out) {
    GEOSContextHandle_t ctx = geometry.Context();
    const double w = box.maxX - box.minX, h = box.maxY - box.minY;
    if (GEOSGetNumCoordinates_r(ctx, shape) > kTileVertices && std::max(w, h) > 16 * r) {
        FabBox halves[2] = {box, box};
        if (w >= h) {
            halves[0].maxX = halves[1].minX = box.minX + w / 2;
        } else {
            halves[0].maxY = halves[1].minY = box.minY + h / 2;
        }
        for (const FabBox& half : halves) {
            const double m = 4 * r;
            fab::GeosPtr part = geometry.Own(
                GEOSClipByRect_r(ctx, shape, half.minX - m, half.minY - m, half.maxX + m, half.maxY + m));
            if (!part || GEOSisEmpty_r(ctx, part.get()) != 0) continue;
            std::vector<fab::GeosPtr> inner;
            NarrowParts(geometry, part.get(), half, r, crumb, inner);
            for (fab::GeosPtr& g : inner) {
                fab::GeosPtr kept =
                    geometry.Own(GEOSClipByRect_r(ctx, g.get(), half.minX, half.minY, half.maxX, half.maxY));
                if (kept && GEOSisEmpty_r(ctx, kept.get()) == 0) out.push_back(std::move(kept));
            }
        }
        return;
    }
    fab::GeosPtr eroded =
        geometry.Own(GEOSBufferWithStyle_r(ctx, shape, -r, 2, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_MITRE, 2.0));
    if (!eroded) return;
    fab::GeosPtr opened = geometry.Own(
        GEOSBufferWithStyle_r(ctx, eroded.get(), r, 2, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_MITRE, 2.0));
    if (!opened) return;
    fab::GeosPtr narrow = geometry.Own(GEOSDifference_r(ctx, shape, opened.get()));
    if (!narrow) return;
    // The chords of round edges leave crumbs at their corners: only pieces
    // larger than `crumb` (mm²) are kept.
    const int n = GEOSGetNumGeometries_r(ctx, narrow.get());
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* piece = GEOSGetGeometryN_r(ctx, narrow.get(), i);
        if (geometry.Area(piece) > crumb) out.push_back(geometry.Own(GEOSGeom_clone_r(ctx, piece)));
    }
}

// The widest circle inside a narrow piece of copper, its radius found to
// within `tolerance`. GEOS's search refines its cells along the piece's whole
// middle line down to the tolerance (and lays its first grid by the shorter
// side of the box), so its work grows with the piece's length over the
// tolerance: a long strip is first searched to a tolerance its length
// allows within kCircleCells cells, then again finely in a window (four
// times the opening's radius `r`, which no circle inside the piece reaches)
// around the circle found. The radius is then exact where the first search
// found the strip widest, and at most the coarse tolerance short of its
// widest elsewhere. A piece whose first grid alone would pass that bound
// is not measured: false, with `tooLong` set.
constexpr double kCircleCells = 200000;

struct Circle {
    fab::FabPoint centre;
    double radius = 0;
};

bool WidestCircle(GEOSContextHandle_t ctx, const fab::FabGeometry& geometry, const GEOSGeometry* piece,
                  double r, double tolerance, Circle& out, bool& tooLong) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0, perimeter = 0;
    if (GEOSGeom_getXMin_r(ctx, piece, &minX) != 1 || GEOSGeom_getYMin_r(ctx, piece, &minY) != 1 ||
        GEOSGeom_getXMax_r(ctx, piece, &maxX) != 1 || GEOSGeom_getYMax_r(ctx, piece, &maxY) != 1 ||
        GEOSLength_r(ctx, piece, &perimeter) != 1)
        return false;
    const double w = maxX - minX, h = maxY - minY;
    if (std::min(w, h) <= 0) return false;
    if (std::max(w, h) / std::min(w, h) > kCircleCells) {
        tooLong = true;
        return false;
    }
    auto search = [&](const GEOSGeometry* g, double tol, Circle& c) {
        fab::GeosPtr found = geometry.Own(GEOSMaximumInscribedCircle_r(ctx, g, tol));
        if (!found) return false;
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, found.get());
        fab::FabPoint e;
        if (!seq || !GEOSCoordSeq_getXY_r(ctx, seq, 0, &c.centre.x, &c.centre.y) ||
            !GEOSCoordSeq_getXY_r(ctx, seq, 1, &e.x, &e.y))
            return false;
        c.radius = std::hypot(e.x - c.centre.x, e.y - c.centre.y);
        return true;
    };
    const double coarse = std::max(tolerance, perimeter / 2 / kCircleCells);
    if (!search(piece, coarse, out)) return false;
    if (coarse <= tolerance) return true;
    const double m = 4 * r;
    fab::GeosPtr window = geometry.Own(
        GEOSClipByRect_r(ctx, piece, out.centre.x - m, out.centre.y - m, out.centre.x + m, out.centre.y + m));
    Circle fine;
    if (window && GEOSisEmpty_r(ctx, window.get()) == 0 && search(window.get(), tolerance, fine) &&
        fine.radius > out.radius)
        out = fine;
    return true;
}

// Analysis 7: in each plane, the copper narrower than the widest limit
// (what an opening by half that width takes away); each such piece whose
// length is at least `ratio` times its width is a sliver, graded by its
// width (twice the radius of the largest circle inside it).
void CheckRatioSlivers(const CopperLayer& copper, const Limits& limits, const fab::FabGeometry& geometry,
                       Findings& out) {
    const Board& board = copper.board();
    GEOSContextHandle_t ctx = geometry.Context();
    double widest = 0;
    for (double v : {limits.severe, limits.moderate, limits.warning})
        if (IsFilledValue(v)) widest = std::max(widest, v);
    if (widest <= 0 || !IsFilledValue(limits.parameter)) return;
    const double r = widest / 2 + kToleranceMm;
    int tooLong = 0;
    for (int id : copper.copper()) {
        const Feature& plane = board.features[static_cast<size_t>(id)];
        if (plane.kind != eFeatureKind::kPlane) continue;
        std::vector<fab::GeosPtr> tiles;
        NarrowParts(geometry, plane.shape.get(), plane.box, r, widest * widest / 100, tiles);
        if (tiles.empty()) continue;
        fab::GeosPtr narrow = tiles.size() == 1 ? std::move(tiles.front()) : geometry.Union(tiles);
        if (!narrow) continue;
        const int n = GEOSGetNumGeometries_r(ctx, narrow.get());
        for (int i = 0; i < n; ++i) {
            const GEOSGeometry* piece = GEOSGetGeometryN_r(ctx, narrow.get(), i);
            const double area = geometry.Area(piece);
            if (area <= widest * widest / 100) continue;  // a crumb of an opening's round corner
            Circle circle;
            bool longer = false;
            if (!WidestCircle(ctx, geometry, piece, r, widest / 1000, circle, longer)) {
                tooLong += longer ? 1 : 0;
                continue;
            }
            const fab::FabPoint c = circle.centre;
            const double width = 2 * circle.radius;
            if (width <= 0) continue;
            const double length = area / width;
            // A corner the opening rounds off leaves a crumb a little longer
            // than it is wide but no longer than the opening is wide: no strip.
            if (length < 2 * r || length / width < limits.parameter - kAngleTolerance) continue;
            const std::optional<eSeverity> grade = GradeMinimum(limits, width);
            if (!grade) continue;
            FabBox box;
            GEOSGeom_getXMin_r(ctx, piece, &box.minX);
            GEOSGeom_getYMin_r(ctx, piece, &box.minY);
            GEOSGeom_getXMax_r(ctx, piece, &box.maxX);
            GEOSGeom_getYMax_r(ctx, piece, &box.maxY);
            out.hazards.push_back(
                SliverFinding(7, kSliversRatio, limits, *grade, width, copper.layer(), id, -1, c, box));
        }
    }
    if (tooLong > 0)
        out.notChecked.push_back(
            {7,
             {kSliversRatio},
             std::to_string(tooLong) + " narrow piece(s) of plane copper on " +
                 board.layers[static_cast<size_t>(copper.layer())].name + " are over " +
                 std::to_string(static_cast<long>(kCircleCells)) +
                 " times longer than wide and were not measured; check the plane's outline in the data"});
}

// Analysis 9: in each plane, the web of copper between the clearance holes
// of two pads (or vias): the distance from one hole's edge to the other's.
void CheckWebs(const CopperLayer& copper, const RuleSet& rules, const fab::FabGeometry& geometry,
               std::vector<Finding>& found) {
    const Board& board = copper.board();
    GEOSContextHandle_t ctx = geometry.Context();
    const int layer = copper.layer();
    const std::optional<Limits> pp = FilledLimits(board, rules, kSliversPadToPad, layer);
    const std::optional<Limits> pv = FilledLimits(board, rules, kSliversPadToVia, layer);
    const std::optional<Limits> vv = FilledLimits(board, rules, kSliversViaToVia, layer);
    double reach = 0;
    for (const std::optional<Limits>* l : {&pp, &pv, &vv})
        if (*l)
            for (double v : {(*l)->severe, (*l)->moderate, (*l)->warning})
                if (IsFilledValue(v)) reach = std::max(reach, v);
    if (reach <= 0) return;
    std::vector<int> pads;
    for (int id : copper.copper())
        if (IsPad(board.features[static_cast<size_t>(id)].kind)) pads.push_back(id);
    if (pads.empty()) return;

    for (int id : copper.copper()) {
        const Feature& plane = board.features[static_cast<size_t>(id)];
        if (plane.kind != eFeatureKind::kPlane) continue;
        // The plane's holes, each as an area, and what pads lie in each.
        std::vector<fab::GeosPtr> holes;
        std::vector<int> owner;  // the polygon of the plane the hole is in
        const int parts = GEOSGetNumGeometries_r(ctx, plane.shape.get());
        for (int p = 0; p < parts; ++p) {
            const GEOSGeometry* poly = GEOSGetGeometryN_r(ctx, plane.shape.get(), p);
            const int inner = GEOSGetNumInteriorRings_r(ctx, poly);
            for (int i = 0; i < inner; ++i) {
                const GEOSGeometry* ring = GEOSGetInteriorRingN_r(ctx, poly, i);
                fab::GeosPtr area =
                    geometry.Own(GEOSGeom_createPolygon_r(ctx, GEOSGeom_clone_r(ctx, ring), nullptr, 0));
                if (!area) continue;
                holes.push_back(std::move(area));
                owner.push_back(p);
            }
        }
        if (holes.size() < 2) continue;
        std::vector<const GEOSGeometry*> holeShapes;
        for (const fab::GeosPtr& h : holes) holeShapes.push_back(h.get());
        std::vector<const GEOSGeometry*> padShapes;
        for (int pad : pads) padShapes.push_back(board.features[static_cast<size_t>(pad)].shape.get());
        // A hole's pads: those whose flash point it holds.
        std::vector<std::vector<int>> inHole(holes.size());
        for (const NearPair& np : NearShapePairs(holeShapes, padShapes, 0.0, geometry)) {
            const Feature& pad = board.features[static_cast<size_t>(pads[static_cast<size_t>(np.b)])];
            fab::GeosPtr pt = Point(geometry, pad.start);
            if (pt && GEOSContains_r(ctx, holeShapes[static_cast<size_t>(np.a)], pt.get()) == 1)
                inHole[static_cast<size_t>(np.a)].push_back(pads[static_cast<size_t>(np.b)]);
        }
        auto keep = [&](int a, int b) {
            return owner[static_cast<size_t>(a)] == owner[static_cast<size_t>(b)] &&
                   !inHole[static_cast<size_t>(a)].empty() && !inHole[static_cast<size_t>(b)].empty();
        };
        std::vector<Finding> webs;
        for (const NearPair& np : NearShapePairs(holeShapes, holeShapes, reach, geometry, true, keep)) {
            if (np.distance <= 0) continue;
            auto allVias = [&](int hole) {
                for (int pad : inHole[static_cast<size_t>(hole)])
                    if (board.features[static_cast<size_t>(pad)].kind != eFeatureKind::kViaPad) return false;
                return true;
            };
            const bool viaA = allVias(np.a), viaB = allVias(np.b);
            const char* keyword = viaA && viaB     ? kSliversViaToVia
                                  : (viaA || viaB) ? kSliversPadToVia
                                                   : kSliversPadToPad;
            const std::optional<Limits>& limits = viaA && viaB ? vv : (viaA || viaB) ? pv : pp;
            if (!limits) continue;
            const std::optional<eSeverity> grade = GradeMinimum(*limits, np.distance);
            if (!grade) continue;
            const int padA = inHole[static_cast<size_t>(np.a)].front();
            const int padB = inHole[static_cast<size_t>(np.b)].front();
            Finding f = SliverFinding(9, keyword, *limits, *grade, np.distance, layer, padA, padB,
                                      {(np.pa.x + np.pb.x) / 2, (np.pa.y + np.pb.y) / 2},
                                      BoxAround(np.pa, np.pb, np.distance / 2));
            found.push_back(std::move(f));
        }
    }
}

}  // namespace

void CheckSlivers(const CopperLayer& copper, const RuleSet& rules, const fab::FabGeometry& geometry,
                  const SliverPlan& plan, Findings& out) {
    const Board& board = copper.board();
    const int layer = copper.layer();
    std::vector<Finding> found;
    if (plan.padEntry)
        if (const std::optional<Limits> l = FilledLimits(board, rules, kSliversPadEntry, layer))
            if (IsFilledValue(l->parameter))
                CheckPadEntry(copper, *l, rules.IgnoreTeardrops(), geometry, found);
    // Each narrow piece of a plane is a place of its own: not merged.
    if (plan.ratio)
        if (const std::optional<Limits> l = FilledLimits(board, rules, kSliversRatio, layer))
            CheckRatioSlivers(copper, *l, geometry, out);
    if (plan.acute)
        if (const std::optional<Limits> l = FilledLimits(board, rules, kSliversAcute, layer))
            CheckAcuteAngles(copper, *l, geometry, found);
    if (plan.webs) CheckWebs(copper, rules, geometry, found);
    MergeByPlace(copper, found);
    out.hazards.insert(out.hazards.end(), found.begin(), found.end());
}

}  // namespace qm::native
