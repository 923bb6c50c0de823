// The soldermask analyses, on each outer side whose copper layer is
// selected: proximity (17), clearance (18), coverage (19), exposure (20) and
// the ratio-based mask sliver (21).
//
// The dark objects of a soldermask file are its openings. A pad's opening is
// the union of the openings that overlap it: an opening that holds the pad
// clears it (18), one that lies inside the pad covers its rim (19).
#include <algorithm>
#include <cmath>
#include <map>

#include "Checks.h"
#include "PairHazards.h"
#include "Proximity.h"

namespace qm::native {

namespace {

constexpr int kProximity = 17;
constexpr int kClearance = 18;
constexpr int kCoverage = 19;
constexpr int kExposure = 20;
constexpr int kSliver = 21;

// The pad rules of clearance and coverage: the rule, the pad kind it holds.
struct PadRule {
    const char* keyword;
    eFeatureKind kind;
};
constexpr PadRule kClearancePads[] = {
    {"SMD_PAD_TO_MASK_ANNULAR", eFeatureKind::kSmdPad},
    {"MISC_PAD_TO_MASK_ANNULAR", eFeatureKind::kMiscPad},
    {"PTH_PAD_TO_MASK_ANNULAR", eFeatureKind::kPthPad},
    {"NPTH_PAD_TO_MASK_ANNULAR", eFeatureKind::kNpthPad},
};
constexpr PadRule kCoveragePads[] = {
    {"MASK_TO_SMD_PAD_ANNULAR", eFeatureKind::kSmdPad},
    {"MASK_TO_MISC_PAD_ANNULAR", eFeatureKind::kMiscPad},
    {"MASK_TO_PTH_PAD_ANNULAR", eFeatureKind::kPthPad},
};

class MaskCheck {
public:
    MaskCheck(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry, Findings& out)
        : board_(board), rules_(rules), g_(geometry), out_(out) {}

    void Run() {
        if (!AnyTicked(rules_, kProximity, kSliver)) return;
        for (const OuterSide& side : SelectedSides(board_, rules_)) Side(side);
        for (int a = kProximity; a <= kSliver; ++a)
            if (rules_.Ticked(a)) Conclude(out_, a, measured_[a - kProximity], "sides");
    }

private:
    const Feature& F(int id) const { return board_.features[static_cast<size_t>(id)]; }
    int LayerIndex(const BoardLayer* layer) const { return static_cast<int>(layer - board_.layers.data()); }

    // The limits of `rule` on the side, when the analysis is ticked; the
    // analysis counts as measured once one of its rules has limits.
    std::optional<Limits> Rule(int analysis, const char* rule) {
        if (!rules_.Ticked(analysis)) return std::nullopt;
        std::optional<Limits> limits = rules_.For(rule, side_.row);
        if (!limits || !limits->Any()) return std::nullopt;
        if (needCopper_ && !side_.copper) {
            LeaveOut(out_, analysis, std::string(rule) + side_.suffix,
                     NoSideFile("copper", side_.side, "its outer copper layer"));
            return std::nullopt;
        }
        measured_[analysis - kProximity] = true;
        return limits;
    }
    std::string Key(const char* rule) const { return std::string(rule) + side_.suffix; }

    void Side(const OuterSide& side) {
        side_ = side;
        mask_ = board_.Find(eLayerRole::kSoldermask, side.side);
        if (!mask_) {
            for (int a = kProximity; a <= kSliver; ++a)
                if (rules_.Ticked(a))
                    LeaveOut(out_, a, {},
                             NoSideFile("soldermask", side.side, "the side's soldermask Gerber"));
            return;
        }
        layer_ = LayerIndex(mask_);
        openings_ = LayerFeatures(board_, mask_, [](const Feature&) { return true; });
        copper_ = LayerFeatures(board_, side.copper, [](const Feature& f) { return IsCopper(f.kind); });
        coveredBy_.clear();
        fits_.clear();
        for (const NearPair& p : NearPairs(board_, copper_, openings_, 0.0, g_))
            coveredBy_[p.a].push_back(p.b);

        needCopper_ = false;
        MaskToMask();
        Sliver();
        needCopper_ = true;
        MaskToCopper();
        Clearance();
        Coverage();
        Exposure();
    }

    void MaskToMask() {
        const std::optional<Limits> limits = Rule(kProximity, "SOLDERMASK_TO_SOLDERMASK");
        if (!limits) return;
        const size_t first = out_.hazards.size();
        // Openings that touch are one opening: no web lies between them.
        for (const NearPair& p : NearPairs(board_, openings_, openings_, Reach(*limits), g_, true)) {
            if (p.distance <= 0.0) continue;
            if (Finding* f = AddMinimum(out_, kProximity, Key("SOLDERMASK_TO_SOLDERMASK"), *limits,
                                        p.distance, layer_, p.a, p.b))
                PlaceBetween(*f, p.pa, p.pb);
        }
        MergePlaces(board_, out_.hazards, first);
    }

    // The part of copper feature `f` that lies under the mask: what its
    // openings leave of it (null when none is left).
    const GEOSGeometry* UnderMask(int f) {
        auto open = coveredBy_.find(f);
        if (open == coveredBy_.end()) return F(f).shape.get();
        auto done = under_.find(f);
        if (done != under_.end()) return done->second.get();
        GEOSContextHandle_t c = g_.Context();
        fab::GeosPtr rest = g_.Own(GEOSGeom_clone_r(c, F(f).shape.get()));
        for (int o : open->second) {
            if (!rest) break;
            rest = g_.Own(GEOSDifference_r(c, rest.get(), F(o).shape.get()));
        }
        if (rest && GEOSisEmpty_r(c, rest.get()) == 1) rest.reset();
        return (under_[f] = std::move(rest)).get();
    }

    void MaskToCopper() {
        const std::optional<Limits> limits = Rule(kProximity, "SOLDERMASK_TO_CONDUCTIVE");
        if (!limits) return;
        const size_t first = out_.hazards.size();
        for (const NearPair& p : NearPairs(board_, openings_, copper_, Reach(*limits) + kSearchSlackMm, g_)) {
            // Copper that reaches into the opening is bare there: exposure.
            if (p.distance <= 0.0) continue;
            const GEOSGeometry* under = UnderMask(p.b);
            if (!under) continue;
            const std::optional<Closest> c = shapes_.ClosestPoints(F(p.a).shape.get(), under);
            if (!c || c->distance <= 0.0) continue;
            if (Finding* f = AddMinimum(out_, kProximity, Key("SOLDERMASK_TO_CONDUCTIVE"), *limits,
                                        c->distance, layer_, p.a, p.b))
                PlaceBetween(*f, c->a, c->b);
        }
        MergePlaces(board_, out_.hazards, first);
    }

    // The opening of a feature: the one opening over it, or their union.
    struct Opening {
        fab::GeosPtr owned;
        const GEOSGeometry* shape = nullptr;
    };
    Opening OpeningOf(const std::vector<int>& openings) const {
        Opening out;
        if (openings.size() == 1) {
            out.shape = F(openings.front()).shape.get();
            return out;
        }
        std::vector<fab::GeosPtr> parts;
        for (int o : openings) parts.push_back(g_.Own(GEOSGeom_clone_r(g_.Context(), F(o).shape.get())));
        out.owned = g_.Union(parts);
        out.shape = out.owned.get();
        return out;
    }

    // How a pad and its opening lie: the opening the pad's own shape (as
    // KiCad plots a pad without mask expansion), the pad inside its opening,
    // or the opening inside its pad; neither where the mask crosses the edge.
    struct Fit {
        Opening opening;
        bool same = false;
        bool padInside = false;
        bool openingInside = false;
    };
    const Fit* FitOf(int pad) {
        auto done = fits_.find(pad);
        if (done != fits_.end()) return &done->second;
        auto open = coveredBy_.find(pad);
        if (open == coveredBy_.end()) return nullptr;  // tented
        GEOSContextHandle_t c = g_.Context();
        Fit fit;
        fit.opening = OpeningOf(open->second);
        const GEOSGeometry* shape = F(pad).shape.get();
        fit.same = GEOSEqualsExact_r(c, shape, fit.opening.shape, 1e-9) == 1;
        fit.padInside = fit.same || shapes_.Covers(fit.opening.shape, shape, !fit.opening.owned);
        fit.openingInside = fit.same || (!fit.padInside && shapes_.Covers(shape, fit.opening.shape, true));
        return &(fits_[pad] = std::move(fit));
    }

    // Pad edge to opening edge, for the pads of each rule held by an opening.
    void Clearance() {
        GEOSContextHandle_t c = g_.Context();
        for (const PadRule& rule : kClearancePads) {
            const std::optional<Limits> limits = Rule(kClearance, rule.keyword);
            if (!limits) continue;
            for (int pad : copper_) {
                if (F(pad).kind != rule.kind) continue;
                const Fit* fit = FitOf(pad);
                if (!fit) continue;                                   // tented: no opening to clear it
                if (fit->openingInside && !fit->padInside) continue;  // the coverage rule's
                double value = 0.0;
                fab::FabPoint a = F(pad).start, b = F(pad).start;
                if (fit->padInside && !fit->same) {
                    const fab::GeosPtr edge = g_.Own(GEOSBoundary_r(c, fit->opening.shape));
                    const std::optional<Closest> cl = ClosestPoints(g_, F(pad).shape.get(), edge.get());
                    if (!cl) continue;
                    value = cl->distance, a = cl->a, b = cl->b;
                } else if (!fit->same) {
                    // The mask lies on the pad's edge: it clears it by nothing.
                    const fab::GeosPtr bare =
                        g_.Own(GEOSDifference_r(c, F(pad).shape.get(), fit->opening.shape));
                    if (const std::optional<Closest> cl = ClosestPoints(g_, bare.get(), fit->opening.shape))
                        a = b = cl->b;
                }
                Finding* f = AddMinimum(out_, kClearance, Key(rule.keyword), *limits, value, layer_, pad,
                                        coveredBy_[pad].front());
                if (!f) continue;
                // An opening the pad's own size clears it by nothing all round:
                // the pad is the place.
                if (fit->same)
                    PlaceAt(*f, F(pad).start, F(pad).box);
                else
                    PlaceBetween(*f, a, b);
            }
        }
        HoleClearance("PTH_TO_MASK_ANNULAR", true);
        HoleClearance("NPTH_TO_MASK_ANNULAR", false);
    }

    // Hole wall to the edge of the opening the hole lies in.
    void HoleClearance(const char* rule, bool plated) {
        if (!rules_.Ticked(kClearance)) return;
        if (!HasDrillData(board_)) {
            const std::optional<Limits> set = rules_.For(rule, side_.row);
            if (set && set->Any()) LeaveOut(out_, kClearance, Key(rule), kNoDrillFile);
            return;
        }
        const std::optional<Limits> limits = Rule(kClearance, rule);
        if (!limits) return;
        GEOSContextHandle_t c = g_.Context();
        const std::vector<int> holes = RoleFeatures(board_, eLayerRole::kDrill, [plated](const Feature& f) {
            return plated ? f.kind == eFeatureKind::kPlatedHole || f.kind == eFeatureKind::kViaHole
                          : f.kind == eFeatureKind::kNonPlatedHole;
        });
        std::map<int, std::vector<int>> openings;
        for (const NearPair& p : NearPairs(board_, holes, openings_, 0.0, g_)) openings[p.a].push_back(p.b);
        for (const auto& [hole, over] : openings) {
            const fab::GeosPtr axis = HoleAxis(g_, F(hole));
            const Opening opening = OpeningOf(over);
            if (GEOSIntersects_r(c, opening.shape, axis.get()) != 1) continue;  // a tented hole
            const fab::GeosPtr edge = g_.Own(GEOSBoundary_r(c, opening.shape));
            const std::optional<Closest> cl = WallTo(g_, F(hole), axis.get(), edge.get());
            if (!cl) continue;
            if (Finding* f = AddMinimum(out_, kClearance, Key(rule), *limits, cl->distance, layer_, hole,
                                        over.front()))
                PlaceBetween(*f, cl->a, cl->b);
        }
    }

    // Opening edge to pad edge, for openings that lie inside their pad.
    void Coverage() {
        GEOSContextHandle_t c = g_.Context();
        for (const PadRule& rule : kCoveragePads) {
            const std::optional<Limits> limits = Rule(kCoverage, rule.keyword);
            if (!limits) continue;
            for (int pad : copper_) {
                if (F(pad).kind != rule.kind) continue;
                // An opening the size of its pad clears it by nothing: the
                // clearance rule's.
                const Fit* fit = FitOf(pad);
                if (!fit || !fit->openingInside || fit->padInside) continue;
                const fab::GeosPtr edge = g_.Own(GEOSBoundary_r(c, F(pad).shape.get()));
                const std::optional<Closest> cl = ClosestPoints(g_, fit->opening.shape, edge.get());
                if (!cl) continue;
                if (Finding* f = AddMinimum(out_, kCoverage, Key(rule.keyword), *limits, cl->distance, layer_,
                                            pad, coveredBy_[pad].front()))
                    PlaceBetween(*f, cl->a, cl->b);
            }
        }
    }

    // Bare copper to bare copper in one opening.
    void Exposure() {
        const std::optional<Limits> padPad = Rule(kExposure, "EXPOSED_PAD_TO_PAD");
        const std::optional<Limits> padOther = Rule(kExposure, "EXPOSED_PAD_TO_NONPAD");
        const std::optional<Limits> otherOther = Rule(kExposure, "EXPOSED_NONPAD_TO_NONPAD");
        if (!padPad && !padOther && !otherOther) return;
        double reach = 0.0;
        for (const std::optional<Limits>& l : {padPad, padOther, otherOther})
            if (l) reach = std::max(reach, Reach(*l));
        GEOSContextHandle_t c = g_.Context();
        std::map<int, std::vector<int>> bare;  // opening -> the copper in it
        for (const auto& [f, over] : coveredBy_)
            for (int o : over) bare[o].push_back(f);
        const size_t first = out_.hazards.size();
        for (auto& [opening, in] : bare) {
            if (in.size() < 2) continue;
            std::sort(in.begin(), in.end());
            std::map<int, fab::GeosPtr> exposed;
            const int hole = opening;  // a structured binding is not captured by clang's lambdas
            auto part = [&](int f) -> const GEOSGeometry* {
                fab::GeosPtr& e = exposed[f];
                if (!e) e = g_.Own(GEOSIntersection_r(c, F(f).shape.get(), F(hole).shape.get()));
                return e.get();
            };
            // The copper's own shapes lie no farther apart than their bare
            // parts, so the search on them misses no pair.
            for (const NearPair& p : NearPairs(board_, in, in, reach + kSearchSlackMm, g_, true)) {
                if (p.distance <= 0.0) continue;  // copper that touches is one conductor
                const Feature& a = F(p.a);
                const Feature& b = F(p.b);
                if (!a.net.empty() && a.net == b.net) continue;  // a bridge within a net shorts nothing
                const bool pa = IsPad(a.kind), pb = IsPad(b.kind);
                const std::optional<Limits>& limits = pa && pb ? padPad : (pa || pb) ? padOther : otherOther;
                if (!limits) continue;
                const char* rule = pa && pb     ? "EXPOSED_PAD_TO_PAD"
                                   : (pa || pb) ? "EXPOSED_PAD_TO_NONPAD"
                                                : "EXPOSED_NONPAD_TO_NONPAD";
                const std::optional<Closest> cl = ClosestPoints(g_, part(p.a), part(p.b));
                if (!cl || cl->distance <= 0.0) continue;
                // Pad first, so that a pad and a trace read in that order.
                const bool swap = !pa && pb;
                if (Finding* f = AddMinimum(out_, kExposure, Key(rule), *limits, cl->distance, layer_,
                                            swap ? p.b : p.a, swap ? p.a : p.b))
                    PlaceBetween(*f, cl->a, cl->b);
            }
        }
        MergePlaces(board_, out_.hazards, first);
    }

    // The length of the strip between two openings where its width stays
    // within `width`: the part of each opening's edge within `width` of the
    // other, projected on the strip's direction (across the closest approach),
    // where the two edges face each other.
    double StripLength(int a, int b, const NearPair& p, double width) const {
        GEOSContextHandle_t c = g_.Context();
        const double dx = p.pb.x - p.pa.x, dy = p.pb.y - p.pa.y, d = std::hypot(dx, dy);
        if (!(d > 0)) return 0.0;
        const double ux = -dy / d, uy = dx / d;  // along the strip
        auto interval = [&](int from, int to, double& lo, double& hi) {
            const fab::GeosPtr edge = g_.Own(GEOSBoundary_r(c, F(from).shape.get()));
            const fab::GeosPtr near = g_.Own(GEOSBuffer_r(c, F(to).shape.get(), width, 16));
            const fab::GeosPtr piece = g_.Own(GEOSIntersection_r(c, edge.get(), near.get()));
            if (!piece || GEOSisEmpty_r(c, piece.get()) == 1) return false;
            const fab::GeosPtr points = g_.Own(GEOSGeom_extractUniquePoints_r(c, piece.get()));
            lo = 1e300, hi = -1e300;
            const int n = points ? GEOSGetNumGeometries_r(c, points.get()) : 0;
            for (int i = 0; i < n; ++i) {
                double x = 0, y = 0;
                const GEOSGeometry* pt = GEOSGetGeometryN_r(c, points.get(), i);
                if (GEOSGeomGetX_r(c, pt, &x) != 1 || GEOSGeomGetY_r(c, pt, &y) != 1) continue;
                const double t = x * ux + y * uy;
                lo = std::min(lo, t), hi = std::max(hi, t);
            }
            return lo <= hi;
        };
        double alo = 0, ahi = 0, blo = 0, bhi = 0;
        if (!interval(a, b, alo, ahi) || !interval(b, a, blo, bhi)) return 0.0;
        return std::max(0.0, std::min(ahi, bhi) - std::max(alo, blo));
    }

    void Sliver() {
        if (!rules_.Ticked(kSliver)) return;
        const std::optional<Limits> set = rules_.For("SLIVERS_RATIO_BASED_MASK", side_.row);
        if (set && set->Any() && !(IsFilledValue(set->parameter) && set->parameter > 0)) {
            LeaveOut(out_, kSliver, Key("SLIVERS_RATIO_BASED_MASK"),
                     "no Ratio is set for the mask sliver rule: set the length-to-width ratio on the "
                     "Soldermask page");
            return;
        }
        const std::optional<Limits> limits = Rule(kSliver, "SLIVERS_RATIO_BASED_MASK");
        if (!limits) return;
        const size_t first = out_.hazards.size();
        for (const NearPair& p : NearPairs(board_, openings_, openings_, Reach(*limits), g_, true)) {
            if (p.distance <= 0.0) continue;
            // The strictest step whose strip is long enough to be a sliver.
            for (eSeverity s : {eSeverity::kSevere, eSeverity::kModerate, eSeverity::kWarning}) {
                const double limit = LimitOf(*limits, s);
                if (!IsFilledValue(limit) || !(p.distance < limit - kToleranceMm)) continue;
                const double length = StripLength(p.a, p.b, p, limit);
                if (length / p.distance < limits->parameter) continue;
                Finding& f = out_.hazards.emplace_back();
                f.analysis = kSliver;
                f.keyword = Key("SLIVERS_RATIO_BASED_MASK");
                f.severity = s;
                f.measured = p.distance;
                f.limit = limit;
                f.layer = layer_;
                f.items[0] = p.a;
                f.items[1] = p.b;
                PlaceBetween(f, p.pa, p.pb);
                break;
            }
        }
        MergePlaces(board_, out_.hazards, first);
    }

    const Board& board_;
    const RuleSet& rules_;
    const fab::FabGeometry& g_;
    Findings& out_;
    bool measured_[kSliver - kProximity + 1] = {};
    OuterSide side_;
    bool needCopper_ = false;
    const BoardLayer* mask_ = nullptr;
    int layer_ = -1;
    std::vector<int> openings_;
    std::vector<int> copper_;
    std::map<int, std::vector<int>> coveredBy_;  // copper feature -> the openings over it
    std::map<int, fab::GeosPtr> under_;          // copper feature -> its part under the mask
    std::map<int, Fit> fits_;                    // pad -> how it lies in its opening (this side)
    PreparedShapes shapes_{g_};
};

}  // namespace

void CheckSoldermask(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry,
                     Findings& out) {
    MaskCheck(board, rules, geometry, out).Run();
}

}  // namespace qm::native
