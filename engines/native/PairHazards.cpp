#include "PairHazards.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "fabdata/Aperture.h"

namespace qm::native {

namespace {

bool SamePoint(fab::FabPoint a, fab::FabPoint b) {
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9;
}

fab::GeosPtr LineOf(const fab::FabGeometry& geometry, const std::vector<fab::FabPoint>& points) {
    GEOSContextHandle_t c = geometry.Context();
    if (points.size() == 1) return geometry.Own(GEOSGeom_createPointFromXY_r(c, points[0].x, points[0].y));
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, static_cast<unsigned>(points.size()), 2);
    if (!seq) return nullptr;
    for (unsigned i = 0; i < points.size(); ++i) GEOSCoordSeq_setXY_r(c, seq, i, points[i].x, points[i].y);
    return geometry.Own(GEOSGeom_createLineString_r(c, seq));
}

// The centre line of a drawn line or arc.
fab::GeosPtr CentreLine(const fab::FabGeometry& geometry, const Feature& f) {
    std::vector<fab::FabPoint> points{f.start};
    if (f.arc) {
        fab::FabRing arc;
        fab::AppendArcPoints(f.start, f.end, f.center, f.ccw, arc);
        points.insert(points.end(), arc.begin(), arc.end());
    } else if (!SamePoint(f.start, f.end)) {
        points.push_back(f.end);
    }
    return LineOf(geometry, points);
}

// Union-find over hazard positions.
int Root(std::vector<int>& parent, int i) {
    while (parent[static_cast<size_t>(i)] != i) {
        parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i = parent[static_cast<size_t>(i)];
    }
    return i;
}

FabBox Join(const FabBox& a, const FabBox& b) {
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
            std::max(a.maxY, b.maxY)};
}

}  // namespace

std::vector<OuterSide> SelectedSides(const Board& board, const RuleSet& rules) {
    std::vector<OuterSide> sides;
    if (rules.LayerCount() >= 1 && rules.Selected(1))
        sides.push_back({1, eSide::kTop, "_TOP", board.Copper(1)});
    const int last = rules.LayerCount();
    if (last >= 2 && rules.Selected(last))
        sides.push_back(
            {2, eSide::kBottom, "_BTM", board.copperCount >= 2 ? board.Copper(board.copperCount) : nullptr});
    return sides;
}

std::string NoSideFile(const char* what, eSide side, const char* which) {
    return std::string("the job has no ") + what + " file for the " +
           (side == eSide::kTop ? "Top" : "Bottom") + " side: add " + which + " to the job";
}

bool AnyTicked(const RuleSet& rules, int first, int last) {
    for (int a = first; a <= last; ++a)
        if (rules.Ticked(a)) return true;
    return false;
}

bool HasDrillData(const Board& board) {
    return std::any_of(board.layers.begin(), board.layers.end(),
                       [](const BoardLayer& l) { return l.role == eLayerRole::kDrill; });
}

void Conclude(Findings& out, int analysis, bool measured, const char* where) {
    if (measured) {
        out.Checked(analysis);
        return;
    }
    if (std::none_of(out.notChecked.begin(), out.notChecked.end(),
                     [analysis](const Unchecked& u) { return u.analysis == analysis; }))
        LeaveOut(out, analysis, {}, std::string("no thresholds are set for it on the selected ") + where);
}

std::vector<int> LayerFeatures(const Board& board, const BoardLayer* layer,
                               const std::function<bool(const Feature&)>& keep) {
    std::vector<int> out;
    if (!layer) return out;
    for (int i : layer->features) {
        const Feature& f = board.features[static_cast<size_t>(i)];
        if (f.dark && f.shape && keep(f)) out.push_back(i);
    }
    return out;
}

std::vector<int> RoleFeatures(const Board& board, eLayerRole role,
                              const std::function<bool(const Feature&)>& keep) {
    std::vector<int> out;
    for (const BoardLayer& layer : board.layers) {
        if (layer.role != role) continue;
        std::vector<int> part = LayerFeatures(board, &layer, keep);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

double Reach(const Limits& limits) {
    double reach = kRuleEmpty;
    for (double v : {limits.severe, limits.moderate, limits.warning})
        if (IsFilledValue(v) && (!IsFilledValue(reach) || v > reach)) reach = v;
    return reach;
}

Limits Stricter(const Limits& a, const Limits& b) {
    auto pick = [](double x, double y) {
        return IsFilledValue(x) && IsFilledValue(y) ? std::max(x, y) : (IsFilledValue(x) ? x : y);
    };
    Limits out = a;
    out.severe = pick(a.severe, b.severe);
    out.moderate = pick(a.moderate, b.moderate);
    out.warning = pick(a.warning, b.warning);
    return out;
}

namespace {

// The closest points of `seq` (freed here), the distance 0 when `touch`.
std::optional<Closest> FromSequence(GEOSContextHandle_t c, GEOSCoordSequence* seq, bool touch) {
    if (!seq) return std::nullopt;
    Closest out;
    const bool read = GEOSCoordSeq_getXY_r(c, seq, 0, &out.a.x, &out.a.y) != 0 &&
                      GEOSCoordSeq_getXY_r(c, seq, 1, &out.b.x, &out.b.y) != 0;
    GEOSCoordSeq_destroy_r(c, seq);
    if (!read) return std::nullopt;
    // Inside or across the other shape GEOS gives a point of both.
    out.distance = touch ? 0.0 : std::hypot(out.b.x - out.a.x, out.b.y - out.a.y);
    return out;
}

// A wall from the closest points of a hole's axis and another shape.
std::optional<Closest> Wall(const Feature& hole, std::optional<Closest> c) {
    if (!c) return c;
    const double r = hole.width / 2.0;
    if (c->distance <= r) {
        c->distance = 0.0;
        c->a = c->b;
        return c;
    }
    const double k = r / c->distance;
    c->a = {c->a.x + (c->b.x - c->a.x) * k, c->a.y + (c->b.y - c->a.y) * k};
    c->distance -= r;
    return c;
}

// Shapes with more vertices than this are prepared before they are measured
// again and again, as the proximity search does.
constexpr int kPrepareVertices = 64;

}  // namespace

std::optional<Closest> ClosestPoints(const fab::FabGeometry& geometry, const GEOSGeometry* a,
                                     const GEOSGeometry* b) {
    if (!a || !b) return std::nullopt;
    GEOSContextHandle_t c = geometry.Context();
    return FromSequence(c, GEOSNearestPoints_r(c, a, b), GEOSIntersects_r(c, a, b) == 1);
}

PreparedShapes::~PreparedShapes() {
    for (auto& [shape, entry] : shapes_)
        if (entry.prepared) GEOSPreparedGeom_destroy_r(g_.Context(), entry.prepared);
}

PreparedShapes::Entry& PreparedShapes::Of(const GEOSGeometry* shape) {
    auto [it, made] = shapes_.try_emplace(shape);
    if (made) {
        it->second.vertices = GEOSGetNumCoordinates_r(g_.Context(), shape);
        if (it->second.vertices > kPrepareVertices) it->second.prepared = GEOSPrepare_r(g_.Context(), shape);
    }
    return it->second;
}

bool PreparedShapes::Intersects(const GEOSGeometry* kept, const GEOSGeometry* other) {
    if (!kept || !other) return false;
    GEOSContextHandle_t c = g_.Context();
    if (const GEOSPreparedGeometry* p = Of(kept).prepared) return GEOSPreparedIntersects_r(c, p, other) == 1;
    return GEOSIntersects_r(c, kept, other) == 1;
}

bool PreparedShapes::Covers(const GEOSGeometry* outer, const GEOSGeometry* inner, bool keep) {
    if (!outer || !inner) return false;
    GEOSContextHandle_t c = g_.Context();
    if (keep)
        if (const GEOSPreparedGeometry* p = Of(outer).prepared) return GEOSPreparedCovers_r(c, p, inner) == 1;
    return GEOSCovers_r(c, outer, inner) == 1;
}

bool PreparedShapes::Within(const GEOSGeometry* kept, const GEOSGeometry* other, double reach) {
    if (!kept || !other) return false;
    GEOSContextHandle_t c = g_.Context();
    double d = 0.0;
    const GEOSPreparedGeometry* p = Of(kept).prepared;
    if (!(p ? GEOSPreparedDistance_r(c, p, other, &d) : GEOSDistance_r(c, kept, other, &d))) return true;
    return d < reach;
}

std::optional<Closest> PreparedShapes::ClosestPoints(const GEOSGeometry* other, const GEOSGeometry* kept) {
    if (!other || !kept) return std::nullopt;
    GEOSContextHandle_t c = g_.Context();
    const bool touch = Intersects(kept, other);
    if (const GEOSPreparedGeometry* p = Of(kept).prepared) {
        std::optional<Closest> out = FromSequence(c, GEOSPreparedNearestPoints_r(c, p, other), touch);
        if (out) std::swap(out->a, out->b);  // the prepared shape's point comes first
        return out;
    }
    return FromSequence(c, GEOSNearestPoints_r(c, other, kept), touch);
}

std::optional<Closest> PreparedShapes::WallTo(const Feature& hole, const GEOSGeometry* axis,
                                              const GEOSGeometry* other) {
    return Wall(hole, ClosestPoints(axis, other));
}

fab::GeosPtr HoleAxis(const fab::FabGeometry& geometry, const Feature& hole) {
    if (SamePoint(hole.start, hole.end)) return LineOf(geometry, {hole.start});
    return LineOf(geometry, {hole.start, hole.end});
}

std::optional<Closest> WallTo(const fab::FabGeometry& geometry, const Feature& hole, const GEOSGeometry* axis,
                              const GEOSGeometry* other) {
    return Wall(hole, ClosestPoints(geometry, axis, other));
}

fab::GeosPtr ContourOf(const fab::FabGeometry& geometry, const Feature& outline) {
    if (outline.width > 0.0) return CentreLine(geometry, outline);
    return geometry.Own(GEOSBoundary_r(geometry.Context(), outline.shape.get()));
}

void PlaceBetween(Finding& finding, fab::FabPoint a, fab::FabPoint b) {
    finding.at = {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
    finding.box = {std::min(a.x, b.x) - kBoxMarginMm, std::min(a.y, b.y) - kBoxMarginMm,
                   std::max(a.x, b.x) + kBoxMarginMm, std::max(a.y, b.y) + kBoxMarginMm};
}

void PlaceAt(Finding& finding, fab::FabPoint at, const FabBox& box) {
    finding.at = at;
    finding.box = box;
}

Finding* AddMinimum(Findings& out, int analysis, const std::string& keyword, const Limits& limits,
                    double value, int layer, int a, int b) {
    const std::optional<eSeverity> grade = GradeMinimum(limits, value);
    if (!grade) return nullptr;
    Finding& f = out.hazards.emplace_back();
    f.analysis = analysis;
    f.keyword = keyword;
    f.severity = *grade;
    f.measured = value;
    f.limit = LimitOf(limits, *grade);
    f.layer = layer;
    f.items[0] = a;
    f.items[1] = b;
    return &f;
}

void LeaveOut(Findings& out, int analysis, const std::string& rule, const std::string& reason) {
    for (Unchecked& u : out.notChecked) {
        if (u.analysis != analysis || u.reason != reason) continue;
        if (rule.empty())
            u.rules.clear();  // the whole analysis, for the reason some of its rules had
        else if (!u.rules.empty() && std::find(u.rules.begin(), u.rules.end(), rule) == u.rules.end())
            u.rules.push_back(rule);
        return;
    }
    Unchecked u;
    u.analysis = analysis;
    if (!rule.empty()) u.rules.push_back(rule);
    u.reason = reason;
    out.notChecked.push_back(std::move(u));
}

bool BoxesTouch(const FabBox& a, const FabBox& b, double margin) {
    return a.minX <= b.maxX + margin && b.minX <= a.maxX + margin && a.minY <= b.maxY + margin &&
           b.minY <= a.maxY + margin;
}

void MergePlaces(const Board& board, std::vector<Finding>& hazards, size_t first) {
    if (hazards.size() <= first + 1) return;
    const size_t n = hazards.size() - first;
    auto box = [&board](int item) { return board.features[static_cast<size_t>(item)].box; };
    auto near = [&](int x, int y) { return x == y || BoxesTouch(box(x), box(y), 1e-6); };
    // The candidates of a merge lie in boxes that touch, so a sweep along x over
    // the box of both items finds them without comparing every pair.
    std::vector<FabBox> span(n);
    std::vector<size_t> order;
    for (size_t i = 0; i < n; ++i) {
        const Finding& h = hazards[first + i];
        if (h.items[0] < 0 || h.items[1] < 0) continue;
        span[i] = Join(box(h.items[0]), box(h.items[1]));
        order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const Finding& a = hazards[first + x];
        const Finding& b = hazards[first + y];
        return std::tie(a.keyword, a.layer, span[x].minX) < std::tie(b.keyword, b.layer, span[y].minX);
    });
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    for (size_t p = 0; p < order.size(); ++p) {
        const size_t i = order[p];
        const Finding& a = hazards[first + i];
        for (size_t q = p + 1; q < order.size(); ++q) {
            const size_t j = order[q];
            const Finding& b = hazards[first + j];
            if (b.keyword != a.keyword || b.layer != a.layer || span[j].minX > span[i].maxX + 1e-6) break;
            if (!BoxesTouch(span[i], span[j], 1e-6)) continue;
            const bool same = (near(a.items[0], b.items[0]) && near(a.items[1], b.items[1])) ||
                              (near(a.items[0], b.items[1]) && near(a.items[1], b.items[0]));
            if (same)
                parent[static_cast<size_t>(Root(parent, static_cast<int>(i)))] =
                    Root(parent, static_cast<int>(j));
        }
    }
    // The worst of each place stands for it, where the first of them stood.
    std::vector<int> worst(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const int r = Root(parent, static_cast<int>(i));
        int& w = worst[static_cast<size_t>(r)];
        if (w < 0 || hazards[first + i].measured < hazards[first + static_cast<size_t>(w)].measured)
            w = static_cast<int>(i);
    }
    std::vector<Finding> kept;
    std::vector<bool> done(n, false);
    for (size_t i = 0; i < n; ++i) {
        const int r = Root(parent, static_cast<int>(i));
        if (done[static_cast<size_t>(r)]) continue;
        done[static_cast<size_t>(r)] = true;
        kept.push_back(std::move(hazards[first + static_cast<size_t>(worst[static_cast<size_t>(r)])]));
    }
    hazards.resize(first);
    for (Finding& f : kept) hazards.push_back(std::move(f));
}

}  // namespace qm::native
