// The drill analyses: hole proximity (13), annular rings (14), the minimum
// hole size (15) and hole registration (16).
//
// Every hole of the drill files is taken to pierce every copper layer (the
// drill data of a through-hole board). A hole wall is measured from the
// hole's own axis and radius, not from the chords of its drawn circle, so a
// drilled circle is exact. A hole's own pad on a layer is a pad there that
// covers the hole's axis; its net is the net of its pads.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Checks.h"
#include "PairHazards.h"
#include "Proximity.h"

namespace qm::native {

namespace {

constexpr int kProximity = 13;
constexpr int kAnnular = 14;
constexpr int kHoleSize = 15;
constexpr int kRegistration = 16;

bool IsPlated(eFeatureKind kind) {
    return kind == eFeatureKind::kPlatedHole || kind == eFeatureKind::kViaHole;
}

fab::FabPoint Centre(const Feature& hole) {
    return {(hole.start.x + hole.end.x) / 2.0, (hole.start.y + hole.end.y) / 2.0};
}

std::string NoCopperFile(int copperIndex) {
    return "copper layer " + std::to_string(copperIndex) +
           " is selected, but the job has no copper file for it: add the layer's Gerber file to the job";
}

class DrillCheck {
public:
    DrillCheck(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry, Findings& out)
        : board_(board), rules_(rules), g_(geometry), out_(out) {}

    void Run() {
        if (!AnyTicked(rules_, kProximity, kRegistration)) return;
        if (!HasDrillData(board_)) {
            for (int a = kProximity; a <= kRegistration; ++a)
                if (rules_.Ticked(a)) LeaveOut(out_, a, {}, kNoDrillFile);
            return;
        }
        Prepare();
        if (rules_.Ticked(kProximity)) Proximity();
        if (rules_.Ticked(kAnnular)) AnnularRings();
        if (rules_.Ticked(kHoleSize)) HoleSize();
        if (rules_.Ticked(kRegistration)) Registration();
    }

private:
    const Feature& F(int id) const { return board_.features[static_cast<size_t>(id)]; }
    int LayerIndex(const BoardLayer* layer) const { return static_cast<int>(layer - board_.layers.data()); }

    void Prepare() {
        holes_ = RoleFeatures(board_, eLayerRole::kDrill, [](const Feature& f) { return IsHole(f.kind); });
        for (size_t i = 0; i < holes_.size(); ++i) {
            position_[holes_[i]] = i;
            axes_.push_back(HoleAxis(g_, F(holes_[i])));
        }
        nets_.assign(holes_.size(), {});
        own_.resize(board_.layers.size());
        for (const BoardLayer& layer : board_.layers) {
            if (layer.role != eLayerRole::kCopper) continue;
            std::vector<std::vector<int>>& own = own_[static_cast<size_t>(LayerIndex(&layer))];
            own.resize(holes_.size());
            const std::vector<int> pads =
                LayerFeatures(board_, &layer, [](const Feature& f) { return IsPad(f.kind); });
            for (const NearPair& p : NearPairs(board_, holes_, pads, 0.0, g_)) {
                const size_t h = position_[p.a];
                if (!shapes_.Intersects(F(p.b).shape.get(), axes_[h].get())) continue;
                own[h].push_back(p.b);
                if (nets_[h].empty()) nets_[h] = F(p.b).net;
            }
        }
    }

    // The selected copper layers, each with its rule row; a selected layer
    // the job has no copper file for leaves `rules` of `analysis` out.
    std::vector<const BoardLayer*> SelectedCopper(int analysis, std::initializer_list<const char*> rules) {
        std::vector<const BoardLayer*> layers;
        for (int n = 1; n <= rules_.LayerCount(); ++n) {
            if (!rules_.Selected(n)) continue;
            if (const BoardLayer* layer = board_.Copper(n)) {
                layers.push_back(layer);
                continue;
            }
            for (const char* rule : rules) {
                const std::optional<Limits> limits = rules_.For(rule, n);
                if (limits && limits->Any()) LeaveOut(out_, analysis, rule, NoCopperFile(n));
            }
        }
        return layers;
    }

    // A triple that holds for the whole board: the strictest of the selected layers.
    Limits BoardWide(const char* rule) const {
        Limits limits;
        for (int n = 1; n <= rules_.LayerCount(); ++n)
            if (rules_.Selected(n))
                if (const std::optional<Limits> l = rules_.For(rule, n)) limits = Stricter(limits, *l);
        return limits;
    }

    std::vector<int> HolesWhere(bool (*keep)(eFeatureKind)) const {
        std::vector<int> out;
        for (int h : holes_)
            if (keep(F(h).kind)) out.push_back(h);
        return out;
    }

    const GEOSGeometry* Axis(int hole) const { return axes_[position_.at(hole)].get(); }

    // Whether copper feature `f` on `layer` is the hole's own: one of its pads,
    // copper of its net, or (where a net is not known) copper that touches
    // its pads or lies across the plated hole, joined to it by the plating.
    bool OwnCopper(int hole, int f, int layer) const {
        const size_t h = position_.at(hole);
        const std::vector<int>& pads = own_[static_cast<size_t>(layer)][h];
        if (std::find(pads.begin(), pads.end(), f) != pads.end()) return true;
        const std::string& net = nets_[h];
        const Feature& copper = F(f);
        if (!net.empty() && !copper.net.empty()) return copper.net == net;
        if (shapes_.Intersects(copper.shape.get(), F(hole).shape.get())) return true;
        return std::any_of(pads.begin(), pads.end(), [&](int pad) {
            return BoxesTouch(F(pad).box, copper.box) &&
                   shapes_.Intersects(F(pad).shape.get(), copper.shape.get());
        });
    }

    // Hole walls of `holes` to `others` closer than the limits; `keep` may
    // refuse a pair.
    bool WallPairs(const char* rule, const Limits& limits, int layer, const std::vector<int>& holes,
                   const std::vector<int>& others, const std::function<bool(int, int)>& keep) {
        const double reach = Reach(limits);
        if (!IsFilledValue(reach)) return false;
        const size_t first = out_.hazards.size();
        // Before the search measures a pair's closest points, a large shape
        // (a plane) is asked only whether it lies within reach.
        auto near = [&](int h, int f) {
            return keep(h, f) && shapes_.Within(F(f).shape.get(), F(h).shape.get(), reach + kSearchSlackMm);
        };
        for (const NearPair& p : NearPairs(board_, holes, others, reach + kSearchSlackMm, g_, false, near)) {
            const std::optional<Closest> c = shapes_.WallTo(F(p.a), Axis(p.a), F(p.b).shape.get());
            if (!c) continue;
            if (Finding* f = AddMinimum(out_, kProximity, rule, limits, c->distance, layer, p.a, p.b))
                PlaceBetween(*f, c->a, c->b);
        }
        MergePlaces(board_, out_.hazards, first);
        return true;
    }

    void Proximity() {
        bool measured = false;
        const std::vector<int> plated = HolesWhere(&IsPlated);
        const std::vector<int> bare =
            HolesWhere([](eFeatureKind k) { return k == eFeatureKind::kNonPlatedHole; });

        // Hole to hole: the holes are the same on every layer, so one hazard
        // per pair of holes, graded by the strictest of the selected layers.
        const Limits holeToHole = BoardWide("HOLE_TO_HOLE");
        if (const double reach = Reach(holeToHole); IsFilledValue(reach)) {
            measured = true;
            const size_t first = out_.hazards.size();
            for (const NearPair& p : NearPairs(board_, holes_, holes_, reach + kSearchSlackMm, g_, true)) {
                const std::optional<Closest> c = ClosestPoints(g_, Axis(p.a), Axis(p.b));
                if (!c) continue;
                const double ra = F(p.a).width / 2.0, rb = F(p.b).width / 2.0;
                const double gap = std::max(0.0, c->distance - ra - rb);
                if (Finding* f = AddMinimum(out_, kProximity, "HOLE_TO_HOLE", holeToHole, gap, F(p.a).layer,
                                            p.a, p.b)) {
                    fab::FabPoint wa = c->a, wb = c->b;
                    if (c->distance > 0) {
                        const double ux = (c->b.x - c->a.x) / c->distance,
                                     uy = (c->b.y - c->a.y) / c->distance;
                        wa = {c->a.x + ux * ra, c->a.y + uy * ra};
                        wb = {c->b.x - ux * rb, c->b.y - uy * rb};
                    }
                    PlaceBetween(*f, wa, wb);
                }
            }
            MergePlaces(board_, out_.hazards, first);
        }

        for (const BoardLayer* layer :
             SelectedCopper(kProximity, {"PTH_TO_CONDUCTIVE", "NPTH_TO_CONDUCTIVE", "NPTH_TO_TRACE"})) {
            const int li = LayerIndex(layer);
            const int row = layer->copperIndex;
            const std::vector<int> copper =
                LayerFeatures(board_, layer, [](const Feature& f) { return IsCopper(f.kind); });
            const Limits toTrace = rules_.For("NPTH_TO_TRACE", row).value_or(Limits{});
            std::vector<int> traces, rest;
            for (int f : copper) (F(f).kind == eFeatureKind::kTrace ? traces : rest).push_back(f);
            // A trace is held to the NPTH-Trace rule where it has one; the
            // NPTH-Conductive rule covers it otherwise.
            if (!toTrace.Any()) rest = copper;
            measured |=
                WallPairs("PTH_TO_CONDUCTIVE", rules_.For("PTH_TO_CONDUCTIVE", row).value_or(Limits{}), li,
                          plated, copper, [&](int h, int f) { return !OwnCopper(h, f, li); });
            auto notOwnPad = [&](int h, int f) {
                const std::vector<int>& pads = own_[static_cast<size_t>(li)][position_.at(h)];
                return std::find(pads.begin(), pads.end(), f) == pads.end();
            };
            measured |=
                WallPairs("NPTH_TO_CONDUCTIVE", rules_.For("NPTH_TO_CONDUCTIVE", row).value_or(Limits{}), li,
                          bare, rest, notOwnPad);
            measured |= WallPairs("NPTH_TO_TRACE", toTrace, li, bare, traces, notOwnPad);
        }

        // The contour, like the holes, is the same on every layer.
        const Limits toContour = BoardWide("NPTH_TO_CONTOUR");
        if (const double reach = Reach(toContour); IsFilledValue(reach)) {
            const std::vector<int> outline =
                RoleFeatures(board_, eLayerRole::kOutline, [](const Feature&) { return true; });
            if (outline.empty()) {
                LeaveOut(out_, kProximity, "NPTH_TO_CONTOUR",
                         "the job has no board outline (a Profile or Edge.Cuts file): add it to the job");
            } else {
                measured = true;
                const size_t first = out_.hazards.size();
                for (const NearPair& p : NearPairs(board_, bare, outline, reach + kSearchSlackMm, g_)) {
                    fab::GeosPtr& contour = contours_[p.b];
                    if (!contour) contour = ContourOf(g_, F(p.b));
                    const std::optional<Closest> c = shapes_.WallTo(F(p.a), Axis(p.a), contour.get());
                    if (!c) continue;
                    if (Finding* f = AddMinimum(out_, kProximity, "NPTH_TO_CONTOUR", toContour, c->distance,
                                                F(p.a).layer, p.a, p.b))
                        PlaceBetween(*f, c->a, c->b);
                }
                MergePlaces(board_, out_.hazards, first);
            }
        }
        Conclude(out_, kProximity, measured, "layers");
    }

    // A hole pierces every layer: of its hazards on the layers, the worst
    // (the most severe, then the smallest value, or the largest where
    // `largerIsWorse`) stands for it, on its layer.
    void KeepWorstPerHole(size_t first, bool largerIsWorse) {
        std::unordered_map<int, size_t> worst;  // hole -> index in kept
        std::vector<Finding> kept;
        for (size_t i = first; i < out_.hazards.size(); ++i) {
            Finding& f = out_.hazards[i];
            auto [it, fresh] = worst.try_emplace(f.items[0], kept.size());
            if (fresh) {
                kept.push_back(std::move(f));
                continue;
            }
            Finding& w = kept[it->second];
            const bool worse = f.severity != w.severity
                                   ? f.severity < w.severity
                                   : (largerIsWorse ? f.measured > w.measured : f.measured < w.measured);
            if (worse) w = std::move(f);
        }
        out_.hazards.resize(first);
        for (Finding& f : kept) out_.hazards.push_back(std::move(f));
    }

    void AnnularRings() {
        bool measured = false;
        const size_t first = out_.hazards.size();
        for (const BoardLayer* layer :
             SelectedCopper(kAnnular, {"PTH_TO_PAD_ANNULAR", "NPTH_TO_PAD_ANNULAR", "VIA_TO_PAD_ANNULAR"})) {
            const int li = LayerIndex(layer);
            const int row = layer->copperIndex;
            const Limits pth = rules_.For("PTH_TO_PAD_ANNULAR", row).value_or(Limits{});
            const Limits npth = rules_.For("NPTH_TO_PAD_ANNULAR", row).value_or(Limits{});
            const Limits via = rules_.For("VIA_TO_PAD_ANNULAR", row).value_or(Limits{});
            measured = measured || pth.Any() || npth.Any() || via.Any();
            for (size_t h = 0; h < holes_.size(); ++h) {
                const std::vector<int>& pads = own_[static_cast<size_t>(li)][h];
                if (pads.empty()) continue;  // no pad on this layer: no ring to measure
                const Feature& hole = F(holes_[h]);
                const bool isVia = hole.kind == eFeatureKind::kViaHole;
                const bool isBare = hole.kind == eFeatureKind::kNonPlatedHole;
                const Limits& limits = isVia ? via : isBare ? npth : pth;
                if (!limits.Any()) continue;
                // Pads laid over each other make one ring: the widest counts.
                std::optional<Closest> ring;
                int best = -1;
                for (int pad : pads) {
                    const fab::GeosPtr edge = g_.Own(GEOSBoundary_r(g_.Context(), F(pad).shape.get()));
                    const std::optional<Closest> c = WallTo(g_, hole, axes_[h].get(), edge.get());
                    if (c && (!ring || c->distance > ring->distance)) ring = c, best = pad;
                }
                if (!ring) continue;
                const char* rule = isVia    ? "VIA_TO_PAD_ANNULAR"
                                   : isBare ? "NPTH_TO_PAD_ANNULAR"
                                            : "PTH_TO_PAD_ANNULAR";
                if (Finding* f =
                        AddMinimum(out_, kAnnular, rule, limits, ring->distance, li, holes_[h], best))
                    PlaceBetween(*f, ring->a, ring->b);
            }
        }
        KeepWorstPerHole(first, false);
        Conclude(out_, kAnnular, measured, "layers");
    }

    void HoleSize() {
        const Limits limits = rules_.MinimumHoleSize();
        if (!limits.Any()) {
            LeaveOut(out_, kHoleSize, {}, "no Minimum Hole Size is set on the Drill page");
            return;
        }
        for (int id : holes_) {
            const Feature& hole = F(id);
            if (Finding* f =
                    AddMinimum(out_, kHoleSize, "MINIMUM_HOLE_SIZE", limits, hole.width, hole.layer, id, -1))
                PlaceAt(*f, Centre(hole), hole.box);
        }
        out_.Checked(kHoleSize);
    }

    // Whether a ring lies at one distance from `centre`, within 5 %: its
    // farthest vertex and its nearest point (on an edge, for a polygon).
    static bool IsRound(GEOSContextHandle_t c, const GEOSGeometry* ring, fab::FabPoint centre) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(c, ring);
        unsigned n = 0;
        if (!seq || GEOSCoordSeq_getSize_r(c, seq, &n) != 1 || n < 4) return false;
        double hi = 0;
        for (unsigned i = 0; i < n; ++i) {
            double x = 0, y = 0;
            if (GEOSCoordSeq_getXY_r(c, seq, i, &x, &y) != 1) return false;
            hi = std::max(hi, std::hypot(x - centre.x, y - centre.y));
        }
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(c, centre.x, centre.y);
        double lo = 0;
        const bool measured = point && GEOSDistance_r(c, point, ring, &lo) == 1;
        if (point) GEOSGeom_destroy_r(c, point);
        return measured && hi - lo <= 0.05 * hi;
    }

    // The nominal place of a bare hole without a pad on `layer`: the centre of
    // the copper clearance it lies in (the hole of a plane around it).
    std::optional<fab::FabPoint> ClearanceCentre(int hole, const std::vector<int>& planes) const {
        GEOSContextHandle_t c = g_.Context();
        const fab::FabPoint at = Centre(F(hole));
        const fab::GeosPtr point = g_.Own(GEOSGeom_createPointFromXY_r(c, at.x, at.y));
        for (int id : planes) {
            const Feature& plane = F(id);
            if (at.x < plane.box.minX || at.x > plane.box.maxX || at.y < plane.box.minY ||
                at.y > plane.box.maxY)
                continue;
            const int parts = GEOSGetNumGeometries_r(c, plane.shape.get());
            for (int p = 0; p < parts; ++p) {
                const GEOSGeometry* polygon = GEOSGetGeometryN_r(c, plane.shape.get(), p);
                if (GEOSGeomTypeId_r(c, polygon) != GEOS_POLYGON) continue;
                const int rings = GEOSGetNumInteriorRings_r(c, polygon);
                for (int r = 0; r < rings; ++r) {
                    const GEOSGeometry* ring = GEOSGetInteriorRingN_r(c, polygon, r);
                    fab::GeosPtr shell = g_.Own(GEOSGeom_clone_r(c, ring));
                    fab::GeosPtr area = g_.Own(GEOSGeom_createPolygon_r(c, shell.release(), nullptr, 0));
                    if (!area || GEOSContains_r(c, area.get(), point.get()) != 1) continue;
                    const fab::GeosPtr centroid = g_.Own(GEOSGetCentroid_r(c, area.get()));
                    fab::FabPoint out;
                    if (!centroid || GEOSGeomGetX_r(c, centroid.get(), &out.x) != 1 ||
                        GEOSGeomGetY_r(c, centroid.get(), &out.y) != 1)
                        return std::nullopt;
                    // Only a round clearance has a centre the hole was meant
                    // for; one merged with its neighbours' has none.
                    if (!IsRound(c, ring, out)) return std::nullopt;
                    return out;
                }
            }
        }
        return std::nullopt;
    }

    void Registration() {
        bool measured = false;
        const size_t first = out_.hazards.size();
        for (const BoardLayer* layer :
             SelectedCopper(kRegistration, {"PTH_REGISTRATION", "NPTH_REGISTRATION"})) {
            const int li = LayerIndex(layer);
            const int row = layer->copperIndex;
            const Limits pth = RegistrationLimits("PTH_REGISTRATION", row);
            const Limits npth = RegistrationLimits("NPTH_REGISTRATION", row);
            if (!pth.Any() && !npth.Any()) continue;
            measured = true;
            const std::vector<int> planes = LayerFeatures(board_, layer, [](const Feature& f) {
                return f.kind == eFeatureKind::kPlane || f.kind == eFeatureKind::kCopperOther;
            });
            for (size_t h = 0; h < holes_.size(); ++h) {
                const Feature& hole = F(holes_[h]);
                const bool bare = hole.kind == eFeatureKind::kNonPlatedHole;
                const Limits& limits = bare ? npth : pth;
                if (!limits.Any()) continue;
                const fab::FabPoint at = Centre(hole);
                std::optional<fab::FabPoint> nominal;
                double offset = 0.0;
                for (int pad : own_[static_cast<size_t>(li)][h]) {
                    const fab::FabPoint p = F(pad).start;
                    const double d = std::hypot(at.x - p.x, at.y - p.y);
                    if (!nominal || d < offset) nominal = p, offset = d;
                }
                if (!nominal && bare) {
                    nominal = ClearanceCentre(holes_[h], planes);
                    if (nominal) offset = std::hypot(at.x - nominal->x, at.y - nominal->y);
                }
                if (!nominal) continue;
                const std::optional<eSeverity> grade = GradeMaximum(limits, offset);
                if (!grade) continue;
                Finding& f = out_.hazards.emplace_back();
                f.analysis = kRegistration;
                f.keyword = bare ? "NPTH_REGISTRATION" : "PTH_REGISTRATION";
                f.severity = *grade;
                f.measured = offset;
                f.limit = LimitOf(limits, *grade);
                f.layer = li;
                f.items[0] = holes_[h];
                FabBox box = hole.box;
                box.minX = std::min(box.minX, nominal->x - kBoxMarginMm);
                box.minY = std::min(box.minY, nominal->y - kBoxMarginMm);
                box.maxX = std::max(box.maxX, nominal->x + kBoxMarginMm);
                box.maxY = std::max(box.maxY, nominal->y + kBoxMarginMm);
                PlaceAt(f, at, box);
            }
        }
        KeepWorstPerHole(first, true);
        Conclude(out_, kRegistration, measured, "layers");
    }

    // The registration triple, Minimum < Moderate < Maximum, as the steps of a
    // maximum: an offset beyond Maximum is severe, beyond Moderate moderate,
    // beyond Minimum a warning.
    Limits RegistrationLimits(const char* rule, int row) const {
        const Limits triple = rules_.For(rule, row).value_or(Limits{});
        Limits steps;
        steps.severe = triple.warning;
        steps.moderate = triple.moderate;
        steps.warning = triple.severe;
        return steps;
    }

    const Board& board_;
    const RuleSet& rules_;
    const fab::FabGeometry& g_;
    Findings& out_;
    std::vector<int> holes_;
    std::unordered_map<int, size_t> position_;  // feature index -> place in holes_
    std::vector<fab::GeosPtr> axes_;
    std::vector<std::string> nets_;
    std::vector<std::vector<std::vector<int>>> own_;  // by layer, by hole: its own pads
    std::unordered_map<int, fab::GeosPtr> contours_;  // outline feature -> its contour
    mutable PreparedShapes shapes_{g_};               // last: it refers to the shapes above
};

}  // namespace

void CheckDrill(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry, Findings& out) {
    DrillCheck(board, rules, geometry, out).Run();
}

}  // namespace qm::native
