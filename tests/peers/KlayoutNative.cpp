#include "peers/KlayoutNative.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "Checks.h"
#include "model/Catalogue.h"
#include "peers/Klayout.h"

namespace qm::peers {
namespace {

constexpr double kSameMm = 0.001;
// The GDS layer of a copper layer's traces: its copper index plus this.
constexpr int kTraceLayers = 1000;

using Key = std::tuple<int, bool, std::string, std::string>;

void SetTriple(SchemeJob& job, const char* keyword, int rows, const double values[3]) {
    const std::optional<RuleKeywordSpan> span = FindRuleKeyword(keyword);
    CRuleTable* table = TableOf(job.TableSet(), span->page);
    for (int row = 1; row <= rows; ++row)
        for (int i = 0; i < 3; ++i) table->Set(values[i], row, span->lastColumn - 2 + i, true);
}

// On a layer with nets, copper without one (text, a graphic) is a conductor
// of its own: the netless features that touch, named by the first of them.
class Conductors {
public:
    explicit Conductors(const native::Board& board) : board_(board) {
        std::vector<int> netless;
        for (const native::BoardLayer& layer : board.layers)
            for (int f : layer.features)
                if (board.features[static_cast<size_t>(f)].net.empty() &&
                    native::IsCopper(board.features[static_cast<size_t>(f)].kind))
                    netless.push_back(f);
        for (int f : netless) parent_[f] = f;
        GEOSContextHandle_t c = board.geometry->Context();
        for (size_t i = 0; i < netless.size(); ++i)
            for (size_t j = i + 1; j < netless.size(); ++j) {
                const native::Feature& a = board.features[static_cast<size_t>(netless[i])];
                const native::Feature& b = board.features[static_cast<size_t>(netless[j])];
                if (a.layer != b.layer || a.box.maxX < b.box.minX || b.box.maxX < a.box.minX ||
                    a.box.maxY < b.box.minY || b.box.maxY < a.box.minY || !a.shape || !b.shape)
                    continue;
                if (GEOSIntersects_r(c, a.shape.get(), b.shape.get()) == 1)
                    parent_[Root(netless[j])] = Root(netless[i]);
            }
    }
    std::string NetOf(int feature) {
        const std::string& net = board_.features[static_cast<size_t>(feature)].net;
        if (!net.empty()) return net;
        std::string own = "~";  // appended: GCC 12 at -O3 warns falsely (-Wrestrict) on "~" + a temporary
        return own.append(std::to_string(Root(feature)));
    }

private:
    int Root(int f) {
        while (parent_[f] != f) f = parent_[f] = parent_[parent_[f]];
        return f;
    }
    const native::Board& board_;
    std::map<int, int> parent_;
};

double LargestLimit(const native::Limits& l) {
    double most = 0.0;
    for (double v : {l.severe, l.moderate, l.warning})
        if (IsFilledValue(v)) most = std::max(most, v);
    return most;
}

// The kinds of copper of `net` on copper layer `copperIndex` within `reach`
// of `at`.
std::vector<native::eFeatureKind> KindsNear(const native::Board& board, int copperIndex,
                                            const std::string& net, fab::FabPoint at, double reach) {
    std::vector<native::eFeatureKind> kinds;
    GEOSContextHandle_t c = board.geometry->Context();
    fab::GeosPtr point = board.geometry->Own(GEOSGeom_createPointFromXY_r(c, at.x, at.y));
    for (const native::BoardLayer& layer : board.layers) {
        if (layer.role != native::eLayerRole::kCopper || layer.copperIndex != copperIndex) continue;
        for (int index : layer.features) {
            const native::Feature& f = board.features[static_cast<size_t>(index)];
            if (!native::IsCopper(f.kind) || !f.shape || (net[0] != '~' && f.net != net)) continue;
            if (f.box.minX > at.x + reach || f.box.maxX < at.x - reach || f.box.minY > at.y + reach ||
                f.box.maxY < at.y - reach)
                continue;
            const double d = board.geometry->Distance(f.shape.get(), point.get());
            if (d >= 0 && d <= reach) kinds.push_back(f.kind);
        }
    }
    return kinds;
}

// What a difference comes from, where the board shows it.
std::string WhyApart(const native::Board& board, const NetFinding& p) {
    if (p.width) {
        if (p.native >= 0 && (p.klayout < 0 || p.klayout > p.native))
            return "the narrow trace lies under wider copper of its net: the engine grades the trace's own "
                   "width, "
                   "KLayout sees the copper";
        return {};
    }
    if (p.native == 0.0 && p.klayout < 0)
        return "the two overlap: KLayout's space check measures gaps, not overlaps";
    if (p.klayout >= 0 && (p.native < 0 || p.native > p.klayout)) {
        const double reach = p.klayout / 2 + 0.002;
        const auto a = KindsNear(board, p.copperIndex, p.netA, p.klayoutAt, reach);
        const auto b = KindsNear(board, p.copperIndex, p.netB, p.klayoutAt, reach);
        auto plane = [](const std::vector<native::eFeatureKind>& k) {
            return !k.empty() && std::all_of(k.begin(), k.end(), [](native::eFeatureKind x) {
                return x == native::eFeatureKind::kPlane;
            });
        };
        auto signal = [](const std::vector<native::eFeatureKind>& k) {
            return std::any_of(k.begin(), k.end(),
                               [](native::eFeatureKind x) { return x != native::eFeatureKind::kPlane; });
        };
        if ((plane(a) && signal(b)) || (plane(b) && signal(a)))
            return "a plane against a trace or pad of another net: no rule of the sheet measures it (Plane "
                   "Proximity is between planes)";
    }
    return {};
}

}  // namespace

void UniformScheme(SchemeJob& job, double severe, double moderate, double warning, double minWidth) {
    const int layers = job.LayerCount();
    for (int analysis : {1, 2, 10}) job.SetAnalysisTick(analysis, true);
    for (int n = 1; n <= layers; ++n) job.settings.SelectLayer(n, true);
    const double triple[3] = {severe, moderate, warning};
    for (const char* keyword : kSpacingRules) SetTriple(job, keyword, layers, triple);
    const std::optional<RuleKeywordSpan> widths = FindRuleKeyword(kWidthRule);
    CRuleTable* table = TableOf(job.TableSet(), widths->page);
    for (int row = 1; row <= layers; ++row) table->Set(minWidth, row, widths->firstColumn, true);
}

bool CompareWithKlayout(const native::Board& board, const native::RuleSet& rules, const std::string& work,
                        KlayoutComparison& out, std::string& error) {
    out = {};
    // The engine's side.
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    Clock::time_point t = Clock::now();
    native::Findings findings;
    CheckSignal(board, rules, *board.geometry, findings);
    CheckPlane(board, rules, *board.geometry, findings);
    out.engineSeconds = since(t);
    Conductors conductors(board);
    std::map<Key, NetFinding> places;
    for (const native::Finding& f : findings.hazards) {
        const bool width = f.keyword == kWidthRule;
        const bool spacing =
            std::find_if(std::begin(kSpacingRules), std::end(kSpacingRules),
                         [&](const char* k) { return f.keyword == k; }) != std::end(kSpacingRules);
        if (!width && !spacing) continue;
        if (width && f.measured > f.limit) continue;  // over the maximum: KLayout measures no maximum
        if (f.layer < 0 || f.items[0] < 0) continue;
        const native::BoardLayer& layer = board.layers[static_cast<size_t>(f.layer)];
        std::string a = conductors.NetOf(f.items[0]);
        std::string b = f.items[1] >= 0 ? conductors.NetOf(f.items[1]) : a;
        if (!layer.hasNets) a = b = "";
        if (b < a) std::swap(a, b);
        NetFinding& p = places[{layer.copperIndex, width, a, b}];
        if (p.native < 0 || f.measured < p.native) {
            p = {layer.copperIndex, width, a, b, -1.0, f.measured, f.keyword, f.at, {}, {}};
        }
    }
    // KLayout's side, on the same shapes.
    // Space on all of the layer's copper; width on its traces only, on a GDS
    // layer of their own, as the engine measures trace widths (a plane's
    // narrow neck or a point where two of its parts touch is not a trace).
    std::vector<GdsLayer> layers;
    std::vector<KlayoutCheck> checks;
    for (const native::BoardLayer& layer : board.layers) {
        if (layer.role != native::eLayerRole::kCopper || !rules.Selected(layer.copperIndex)) continue;
        GdsLayer gds{layer.copperIndex, {}}, traces{layer.copperIndex + kTraceLayers, {}};
        for (int index : layer.features) {
            const native::Feature& f = board.features[static_cast<size_t>(index)];
            if (!f.dark || !native::IsCopper(f.kind) || !f.shape) continue;
            gds.shapes.push_back({f.shape.get(), layer.hasNets ? conductors.NetOf(index) : std::string()});
            if (f.kind == native::eFeatureKind::kTrace) traces.shapes.push_back(gds.shapes.back());
        }
        KlayoutCheck check{layer.copperIndex, 0.0, 0.0, layer.hasNets};
        KlayoutCheck width{traces.number, 0.0, 0.0, layer.hasNets};
        if (rules.Ticked(1) || rules.Ticked(10)) {
            for (const char* keyword : kSpacingRules) {
                if ((std::string(keyword) == "PLANE_TO_PLANE") ? !rules.Ticked(10) : !rules.Ticked(1))
                    continue;
                if (auto limits = rules.For(keyword, layer.copperIndex))
                    check.space = std::max(check.space, LargestLimit(*limits) - native::kToleranceMm);
            }
        }
        if (rules.Ticked(2))
            if (auto limits = rules.For(kWidthRule, layer.copperIndex);
                limits && IsFilledValue(limits->minimum))
                width.width = std::max(0.0, limits->minimum - kSameMm);
        layers.push_back(std::move(gds));
        layers.push_back(std::move(traces));
        checks.push_back(check);
        checks.push_back(width);
    }
    t = Clock::now();
    const std::string gds = work + "/copper.gds";
    if (!WriteGds(gds, *board.geometry, layers, error)) return false;
    std::vector<EdgePair> pairs;
    if (!RunKlayout(gds, checks, work, pairs, error)) return false;
    // Where two traces of a net touch only at a corner, their merged shape
    // pinches to a point: a width of nothing, not a narrow trace.
    std::erase_if(pairs, [](const EdgePair& e) { return e.width && e.distance < kSameMm; });
    out.klayoutEdgePairs = static_cast<int>(pairs.size());
    out.klayoutSeconds = since(t);
    t = Clock::now();
    for (const NetPlace& k : NetLocator(*board.geometry, layers).Places(pairs)) {
        const int copperIndex = k.layer > kTraceLayers ? k.layer - kTraceLayers : k.layer;
        NetFinding& p = places[{copperIndex, k.width, k.netA, k.netB}];
        if (p.native < 0) p = {copperIndex, k.width, k.netA, k.netB, -1.0, -1.0, "", k.at, k.at, {}};
        p.klayout = k.distance;
        p.klayoutAt = k.at;
    }
    out.netsSeconds = since(t);
    for (auto& [key, p] : places) {
        const bool same = p.klayout >= 0 && p.native >= 0 && std::fabs(p.klayout - p.native) <= kSameMm;
        if (!same) p.why = WhyApart(board, p);
        (same ? out.same : out.differences).push_back(p);
    }
    return true;
}

std::string Describe(const NetFinding& f) {
    char text[512];
    auto value = [](double v) { return v < 0 ? std::string("none") : std::to_string(v); };
    const fab::FabPoint at = f.klayout >= 0 && (f.native < 0 || f.klayout < f.native) ? f.klayoutAt : f.at;
    std::snprintf(text, sizeof text, "layer %d %s %s/%s: KLayout %s, engine %s%s%s at (%.4f, %.4f)",
                  f.copperIndex, f.width ? "width" : "space", f.netA.c_str(), f.netB.c_str(),
                  value(f.klayout).c_str(), value(f.native).c_str(), f.keyword.empty() ? "" : " ",
                  f.keyword.c_str(), at.x, at.y);
    return f.why.empty() ? std::string(text) : std::string(text) + ": " + f.why;
}

}  // namespace qm::peers
