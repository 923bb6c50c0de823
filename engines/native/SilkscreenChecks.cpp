// The silkscreen analyses, on each outer side whose copper layer is
// selected: proximity of the legend to what it must keep off (22) and the
// widths of its lines (23).
//
// Silkscreen is measured by its drawn shape; holes by their walls (axis and
// radius), pads by their copper, mask openings by their edge and the board
// contour by the centre line of its drawing. Legend over a feature measures 0.
#include <algorithm>
#include <cmath>
#include <map>

#include "Checks.h"
#include "PairHazards.h"
#include "Proximity.h"

namespace qm::native {

namespace {

constexpr int kProximity = 22;
constexpr int kSizes = 23;

// Strokes of one width this close, one after the other in the file, draw one
// line or one text: the gaps between the letters of a legend text are less.
constexpr double kStrokeRunGapMm = 1.0;

// What each proximity rule keeps the legend from.
enum class eTarget { kContour, kBareNpth, kPth, kViaHole, kPad, kMask };
struct SilkRule {
    const char* keyword;
    eTarget target;
    eFeatureKind pad;  // for eTarget::kPad
};
constexpr SilkRule kSilkRules[] = {
    {"SILKSCREEN_TO_CONTOUR", eTarget::kContour, eFeatureKind::kOutline},
    {"SILKSCREEN_TO_NPTH", eTarget::kBareNpth, eFeatureKind::kNonPlatedHole},
    {"SILKSCREEN_TO_PTH", eTarget::kPth, eFeatureKind::kPlatedHole},
    {"SILKSCREEN_TO_MISC_PAD", eTarget::kPad, eFeatureKind::kMiscPad},
    {"SILKSCREEN_TO_NPTH_PAD", eTarget::kPad, eFeatureKind::kNpthPad},
    {"SILKSCREEN_TO_PTH_PAD", eTarget::kPad, eFeatureKind::kPthPad},
    {"SILKSCREEN_TO_SMD_PAD", eTarget::kPad, eFeatureKind::kSmdPad},
    {"SILKSCREEN_TO_SOLDERMASK", eTarget::kMask, eFeatureKind::kMaskOpening},
    {"SILKSCREEN_TO_VIA_HOLE", eTarget::kViaHole, eFeatureKind::kViaHole},
    {"SILKSCREEN_TO_VIA_PAD", eTarget::kPad, eFeatureKind::kViaPad},
};

class SilkCheck {
public:
    SilkCheck(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry, Findings& out)
        : board_(board), rules_(rules), g_(geometry), out_(out) {}

    void Run() {
        if (!rules_.Ticked(kProximity) && !rules_.Ticked(kSizes)) return;
        for (const OuterSide& side : SelectedSides(board_, rules_)) Side(side);
        for (int a : {kProximity, kSizes}) {
            if (!rules_.Ticked(a)) continue;
            Conclude(out_, a, measured_[a - kProximity], "sides");
        }
    }

private:
    const Feature& F(int id) const { return board_.features[static_cast<size_t>(id)]; }
    std::string Key(const char* rule) const { return std::string(rule) + side_.suffix; }

    void Side(const OuterSide& side) {
        side_ = side;
        const BoardLayer* silk = board_.Find(eLayerRole::kSilkscreen, side.side);
        if (!silk) {
            for (int a : {kProximity, kSizes})
                if (rules_.Ticked(a))
                    LeaveOut(out_, a, {}, NoSideFile("silkscreen", side.side, "the side's legend Gerber"));
            return;
        }
        layer_ = static_cast<int>(silk - board_.layers.data());
        silk_ = LayerFeatures(board_, silk, [](const Feature&) { return true; });
        if (rules_.Ticked(kProximity))
            for (const SilkRule& rule : kSilkRules) Proximity(rule);
        if (rules_.Ticked(kSizes)) LineWidths();
    }

    // The features a rule measures the legend to, or a reason they are missing.
    std::vector<int> Targets(const SilkRule& rule, std::string& missing) const {
        auto holes = [&](auto keep) {
            std::vector<int> out = RoleFeatures(board_, eLayerRole::kDrill, keep);
            if (!HasDrillData(board_)) missing = kNoDrillFile;
            return out;
        };
        switch (rule.target) {
            case eTarget::kContour: {
                std::vector<int> out =
                    RoleFeatures(board_, eLayerRole::kOutline, [](const Feature&) { return true; });
                if (out.empty())
                    missing = "the job has no board outline (a Profile or Edge.Cuts file): add it to the job";
                return out;
            }
            case eTarget::kPth:
            case eTarget::kViaHole:
                return holes([&rule](const Feature& f) { return f.kind == rule.pad; });
            case eTarget::kBareNpth: {
                std::vector<int> bare =
                    holes([](const Feature& f) { return f.kind == eFeatureKind::kNonPlatedHole; });
                // An NPTH with a pad on the side is held to the NPTH-pad rule.
                const std::vector<int> pads =
                    LayerFeatures(board_, side_.copper, [](const Feature& f) { return IsPad(f.kind); });
                std::vector<int> padded;
                for (const NearPair& p : NearPairs(board_, bare, pads, 0.0, g_)) {
                    const fab::GeosPtr axis = HoleAxis(g_, F(p.a));
                    if (GEOSIntersects_r(g_.Context(), F(p.b).shape.get(), axis.get()) == 1)
                        padded.push_back(p.a);
                }
                std::erase_if(bare, [&padded](int h) {
                    return std::find(padded.begin(), padded.end(), h) != padded.end();
                });
                return bare;
            }
            case eTarget::kPad:
                if (!side_.copper) missing = NoSideFile("copper", side_.side, "its outer copper layer");
                return LayerFeatures(board_, side_.copper,
                                     [&rule](const Feature& f) { return f.kind == rule.pad; });
            case eTarget::kMask: {
                const BoardLayer* mask = board_.Find(eLayerRole::kSoldermask, side_.side);
                if (!mask) missing = NoSideFile("soldermask", side_.side, "the side's soldermask Gerber");
                return LayerFeatures(board_, mask, [](const Feature&) { return true; });
            }
        }
        return {};
    }

    void Proximity(const SilkRule& rule) {
        const std::optional<Limits> limits = rules_.For(rule.keyword, side_.row);
        if (!limits || !limits->Any()) return;
        std::string missing;
        const std::vector<int> targets = Targets(rule, missing);
        if (!missing.empty()) {
            LeaveOut(out_, kProximity, Key(rule.keyword), missing);
            return;
        }
        measured_[0] = true;
        const bool hole = rule.target == eTarget::kBareNpth || rule.target == eTarget::kPth ||
                          rule.target == eTarget::kViaHole;
        const size_t first = out_.hazards.size();
        for (const NearPair& p : NearPairs(board_, silk_, targets, Reach(*limits) + kSearchSlackMm, g_)) {
            std::optional<Closest> c;
            if (hole) {
                const fab::GeosPtr axis = HoleAxis(g_, F(p.b));
                c = shapes_.WallTo(F(p.b), axis.get(), F(p.a).shape.get());
                if (c) std::swap(c->a, c->b);  // silkscreen first
            } else if (rule.target == eTarget::kContour) {
                fab::GeosPtr& contour = contours_[p.b];
                if (!contour) contour = ContourOf(g_, F(p.b));
                c = shapes_.ClosestPoints(F(p.a).shape.get(), contour.get());
            } else {
                c = Closest{p.distance, p.pa, p.pb};
            }
            if (!c) continue;
            if (Finding* f =
                    AddMinimum(out_, kProximity, Key(rule.keyword), *limits, c->distance, layer_, p.a, p.b))
                PlaceBetween(*f, c->a, c->b);
        }
        MergePlaces(board_, out_.hazards, first);
    }

    // Line widths: a line drawn in many strokes of one width (an outline, a
    // text) is one hazard: strokes of one width, one after the other in the
    // file, each within kStrokeRunGapMm of the one before.
    void LineWidths() {
        const std::optional<Limits> limits = rules_.For("SILKSCREEN_LINE_WIDTHS", side_.row);
        if (!limits || !limits->Any()) return;
        measured_[1] = true;
        int run = -1;  // the first stroke of the run that broke a limit
        int last = -1;
        for (int id : silk_) {
            const Feature& f = F(id);
            if (!(f.width > 0.0)) {  // a region has no line width
                last = -1;
                continue;
            }
            const bool joins = last >= 0 && std::abs(F(last).width - f.width) < 1e-9 &&
                               BoxesTouch(F(last).box, f.box, kStrokeRunGapMm);
            last = id;
            if (joins && run >= 0) continue;
            run = -1;
            double limit = 0.0;
            const std::optional<eSeverity> grade = GradePair(*limits, f.width, limit);
            if (!grade) continue;
            run = id;
            Finding& h = out_.hazards.emplace_back();
            h.analysis = kSizes;
            h.keyword = Key("SILKSCREEN_LINE_WIDTHS");
            h.severity = *grade;
            h.measured = f.width;
            h.limit = limit;
            h.layer = layer_;
            h.items[0] = id;
            PlaceAt(h, {(f.start.x + f.end.x) / 2.0, (f.start.y + f.end.y) / 2.0}, f.box);
        }
    }

    const Board& board_;
    const RuleSet& rules_;
    const fab::FabGeometry& g_;
    Findings& out_;
    bool measured_[2] = {};
    OuterSide side_;
    int layer_ = -1;
    std::vector<int> silk_;
    std::map<int, fab::GeosPtr> contours_;  // outline feature -> its contour
    PreparedShapes shapes_{g_};
};

}  // namespace

void CheckSilkscreen(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry,
                     Findings& out) {
    SilkCheck(board, rules, geometry, out).Run();
}

}  // namespace qm::native
