// The signal analyses (1 to 9) on each selected copper layer. What each one
// measures, between which features and how its values are graded is set out
// in docs/analyses.md; the comments here say how.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "Checks.h"
#include "CopperLayer.h"
#include "RunChecks.h"
#include "SignalGeometry.h"

namespace qm::native {

namespace {

constexpr const char* kTraceToTrace = "TRACE_TO_TRACE";
constexpr const char* kTraceToPad = "TRACE_TO_PAD";
constexpr const char* kPadToPad = "PAD_TO_PAD";
constexpr const char* kTraceWidths = "TRACE_WIDTHS";
constexpr const char* kTraceLengths = "TRACE_MINIMUM_LENGTHS";
constexpr const char* kLengthToWidth = "TRACE_LENGTH_TO_WIDTH_RATIOS";

// Ratios are exact numbers, but a length over a width in floating point
// may land a hair below a limit it equals (0.6 / 0.2).
constexpr double kRatioTolerance = 1e-9;

// Drawn copper that the proximity rules take as a trace: tracks, copper
// graphics and copper text, and copper the data gives no kind for.
bool TraceLike(eFeatureKind k) {
    return k == eFeatureKind::kTrace || k == eFeatureKind::kText || k == eFeatureKind::kCopperOther;
}

// The largest filled limit of a triple, or of a pair's minimum.
double Reach(const Limits& l) {
    double r = 0;
    for (double v : {l.severe, l.moderate, l.warning, l.minimum})
        if (IsFilledValue(v)) r = std::max(r, v);
    return r;
}

// Analysis 1: the gaps between items of different conductors.
void CheckProximity(const CopperLayer& copper, const RuleSet& rules, const fab::FabGeometry& geometry,
                    Findings& out) {
    const Board& board = copper.board();
    const int layer = copper.layer();
    const std::optional<Limits> tt = FilledLimits(board, rules, kTraceToTrace, layer);
    const std::optional<Limits> tp = FilledLimits(board, rules, kTraceToPad, layer);
    const std::optional<Limits> pp = FilledLimits(board, rules, kPadToPad, layer);
    double reach = 0;
    for (const std::optional<Limits>* l : {&tt, &tp, &pp})
        if (*l) reach = std::max(reach, Reach(**l));
    if (reach <= 0) return;
    std::vector<int> items;
    for (int id : copper.copper()) {
        const eFeatureKind k = board.features[static_cast<size_t>(id)].kind;
        if (TraceLike(k) || IsPad(k)) items.push_back(id);
    }
    // Copper text is no conductor: two strokes of text without nets (the
    // letters of one legend, or two legends) are no gap between nets.
    auto keep = [&](int a, int b) {
        const Feature& fa = board.features[static_cast<size_t>(a)];
        const Feature& fb = board.features[static_cast<size_t>(b)];
        if (fa.kind == eFeatureKind::kText && fb.kind == eFeatureKind::kText && fa.net.empty() &&
            fb.net.empty())
            return false;
        return !copper.SameConductor(a, b);
    };
    std::vector<Finding> found;
    for (NearPair p : NearPairs(board, items, items, reach, geometry, true, keep)) {
        const bool padA = IsPad(board.features[static_cast<size_t>(p.a)].kind);
        const bool padB = IsPad(board.features[static_cast<size_t>(p.b)].kind);
        if (padA && !padB) {  // trace first
            std::swap(p.a, p.b);
            std::swap(p.pa, p.pb);
        }
        const char* keyword = padA && padB ? kPadToPad : (padA || padB) ? kTraceToPad : kTraceToTrace;
        const std::optional<Limits>& limits = padA && padB ? pp : (padA || padB) ? tp : tt;
        if (!limits) continue;
        const std::optional<eSeverity> grade = GradeMinimum(*limits, p.distance);
        if (!grade) continue;
        found.push_back(GapFinding(1, keyword, *grade, *limits, layer, p));
    }
    MergeByPlace(copper, found);
    out.hazards.insert(out.hazards.end(), found.begin(), found.end());
}

// A single item's finding at `at`, boxed by the item.
Finding ItemFinding(int analysis, const char* keyword, int layer, int item, const Board& board,
                    fab::FabPoint at) {
    Finding f;
    f.analysis = analysis;
    f.keyword = keyword;
    f.layer = layer;
    f.items[0] = item;
    f.at = at;
    f.box = board.features[static_cast<size_t>(item)].box;
    return f;
}

// Analysis 2, and 5 on copper text: the aperture width of each drawn stroke
// against a Minimum and Maximum.
void CheckStrokeWidths(const CopperLayer& copper, const Limits& limits, int analysis, const char* keyword,
                       eFeatureKind kind, Findings& out) {
    const Board& board = copper.board();
    std::vector<Finding> found;
    for (int id : copper.copper()) {
        const Feature& f = board.features[static_cast<size_t>(id)];
        if (f.kind != kind || f.width <= 0) continue;
        double limit = 0;
        const std::optional<eSeverity> grade = GradePair(limits, f.width, limit);
        if (!grade) continue;
        Finding h = ItemFinding(analysis, keyword, copper.layer(), id, board, StrokeMiddle(f));
        h.severity = *grade;
        h.measured = f.width;
        h.limit = limit;
        found.push_back(std::move(h));
    }
    MergeByPlace(copper, found);
    out.hazards.insert(out.hazards.end(), found.begin(), found.end());
}

// Analyses 3 and 4: each trace from pad to pad (or end to end) against the
// shortest length and the smallest ratio of its length to its width.
void CheckTraceRuns(const CopperLayer& copper, const RuleSet& rules, const fab::FabGeometry& geometry,
                    bool lengths, bool ratios, Findings& out) {
    const Board& board = copper.board();
    const int layer = copper.layer();
    const std::optional<Limits> len =
        lengths ? FilledLimits(board, rules, kTraceLengths, layer) : std::nullopt;
    const std::optional<Limits> lw =
        ratios ? FilledLimits(board, rules, kLengthToWidth, layer) : std::nullopt;
    if (!len && !lw) return;
    for (const TraceRun& run : TraceRuns(copper, geometry)) {
        const fab::FabPoint at = run.middle;
        if (len) {
            if (const std::optional<eSeverity> g = GradeMinimum(*len, run.length)) {
                Finding f = ItemFinding(3, kTraceLengths, layer, run.segments.front(), board, at);
                if (run.segments.size() > 1) f.items[1] = run.segments.back();
                f.severity = *g;
                f.measured = run.length;
                f.limit = LimitOf(*len, *g);
                f.box = run.box;
                out.hazards.push_back(std::move(f));
            }
        }
        if (lw && run.width > 0) {
            const double ratio = run.length / run.width;
            if (const std::optional<eSeverity> g = GradeMinimum(*lw, ratio, kRatioTolerance)) {
                Finding f = ItemFinding(4, kLengthToWidth, layer, run.segments.front(), board, at);
                if (run.segments.size() > 1) f.items[1] = run.segments.back();
                f.severity = *g;
                f.measured = ratio;
                f.limit = LimitOf(*lw, *g);
                f.unitless = true;
                f.box = run.box;
                out.hazards.push_back(std::move(f));
            }
        }
    }
}

}  // namespace

void CheckSignal(const Board& board, const RuleSet& rules, const fab::FabGeometry&, Findings& out) {
    bool any = false;
    for (int a = 1; a <= 9; ++a) any = any || rules.Ticked(a);
    if (!any) return;

    // What each analysis will measure, and on which layers.
    std::map<int, std::vector<int>> layers;
    for (int a = 1; a <= 9; ++a)
        if (rules.Ticked(a)) layers[a] = SelectedCopperLayers(board, rules, a, out);
    auto plan = [&](int a, std::initializer_list<const char*> keywords) {
        return rules.Ticked(a) && PlanRules(board, rules, a, layers[a], keywords, out);
    };
    const bool proximity = plan(1, {kTraceToTrace, kTraceToPad, kPadToPad});
    const bool widths = plan(2, {kTraceWidths});
    const bool lengths = plan(3, {kTraceLengths});
    const bool ratios = plan(4, {kLengthToWidth});
    bool text = false;
    if (rules.Ticked(5) && !layers[5].empty()) {
        std::vector<std::string> blind;
        for (int l : layers[5])
            if (!board.layers[static_cast<size_t>(l)].hasFunctions)
                blind.push_back(board.layers[static_cast<size_t>(l)].name);
        if (!rules.TextStrokeWidth().Any()) {
            out.notChecked.push_back(
                {5, {}, "no Text Stroke Width is set: set its Minimum and Maximum on the Signal page"});
        } else if (blind.size() == layers[5].size()) {
            out.notChecked.push_back(
                {5,
                 {},
                 "the copper files carry no X2 aperture functions, so copper text cannot "
                 "be told from traces: export Gerber X2"});
        } else {
            text = true;
            out.Checked(5);
            if (!blind.empty()) {
                std::string names;
                for (const std::string& n : blind) names += (names.empty() ? "" : ", ") + n;
                out.notChecked.push_back({5,
                                          {"TEXT_STROKE_WIDTHS"},
                                          "no X2 aperture functions on " + names + ": text not told apart"});
            }
        }
    }
    // A sliver rule with a parameter is measured only where it is given.
    auto parameter = [&](int a, const char* keyword, const char* what) {
        if (!rules.Ticked(a)) return false;
        for (int l : layers[a])
            if (const std::optional<Limits> lim = FilledLimits(board, rules, keyword, l))
                if (IsFilledValue(lim->parameter)) return true;
        if (!layers[a].empty())
            out.notChecked.push_back(
                {a,
                 {},
                 std::string("no ") + what + " is set on the selected layers: fill it in the rules sheet"});
        return false;
    };
    SliverPlan slivers;
    slivers.padEntry =
        parameter(6, kSliversPadEntry, "Pad Entry Sliver Angle") && plan(6, {kSliversPadEntry});
    slivers.ratio = parameter(7, kSliversRatio, "Ratio Based Sliver Ratio") && plan(7, {kSliversRatio});
    slivers.acute = plan(8, {kSliversAcute});
    slivers.webs = plan(9, {kSliversPadToPad, kSliversPadToVia, kSliversViaToVia});

    // Every layer any analysis measures, once, with what it shares.
    std::vector<int> all;
    for (const auto& [a, ls] : layers) all.insert(all.end(), ls.begin(), ls.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    auto on = [&](int a, int l) {
        const std::vector<int>& ls = layers[a];
        return std::find(ls.begin(), ls.end(), l) != ls.end();
    };
    // The layers side by side, each thread with a geometry context of its own.
    std::vector<Findings> parts(all.size());
    ParallelFor(all.size(), EngineThreads(), [&](size_t i, const fab::FabGeometry& geo) {
        const int l = all[i];
        Findings& part = parts[i];
        const CopperLayer copper(board, l, geo);
        if (proximity && on(1, l)) CheckProximity(copper, rules, geo, part);
        if (widths && on(2, l))
            if (const std::optional<Limits> w = FilledLimits(board, rules, kTraceWidths, l))
                CheckStrokeWidths(copper, *w, 2, kTraceWidths, eFeatureKind::kTrace, part);
        if ((lengths && on(3, l)) || (ratios && on(4, l)))
            CheckTraceRuns(copper, rules, geo, lengths && on(3, l), ratios && on(4, l), part);
        if (text && on(5, l) && board.layers[static_cast<size_t>(l)].hasFunctions)
            CheckStrokeWidths(copper, rules.TextStrokeWidth(), 5, "TEXT_STROKE_WIDTHS", eFeatureKind::kText,
                              part);
        SliverPlan here;
        here.padEntry = slivers.padEntry && on(6, l);
        here.ratio = slivers.ratio && on(7, l);
        here.acute = slivers.acute && on(8, l);
        here.webs = slivers.webs && on(9, l);
        if (here.Any()) CheckSlivers(copper, rules, geo, here, part);
    });
    for (Findings& p : parts) out.hazards.insert(out.hazards.end(), p.hazards.begin(), p.hazards.end());
}

}  // namespace qm::native
