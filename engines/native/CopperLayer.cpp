#include "CopperLayer.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

#include "model/Catalogue.h"

namespace qm::native {

namespace {

const std::vector<int> kNone;

// Findings of a feature touched by more than this many others are found
// through the feature itself only: a plane touches every pad it carries, and
// walking all of them for each finding beside it would cost the product.
constexpr size_t kMaxWalk = 64;

}  // namespace

CopperLayer::CopperLayer(const Board& board, int layer, const fab::FabGeometry& geometry)
    : board_(board), layer_(layer), slot_(board.features.size(), -1) {
    for (int id : board.layers[static_cast<size_t>(layer)].features) {
        const Feature& f = board.features[static_cast<size_t>(id)];
        if (!IsCopper(f.kind) || !f.shape) continue;
        slot_[static_cast<size_t>(id)] = static_cast<int>(copper_.size());
        copper_.push_back(id);
    }
    touching_.resize(copper_.size());
    parent_.resize(copper_.size());
    std::iota(parent_.begin(), parent_.end(), 0);
    for (const NearPair& p : NearPairs(board, copper_, copper_, 0.0, geometry, true)) {
        const int sa = slot_[static_cast<size_t>(p.a)], sb = slot_[static_cast<size_t>(p.b)];
        touching_[static_cast<size_t>(sa)].push_back(p.b);
        touching_[static_cast<size_t>(sb)].push_back(p.a);
        const int ra = Root(sa), rb = Root(sb);
        if (ra != rb) parent_[static_cast<size_t>(std::max(ra, rb))] = std::min(ra, rb);
    }
    for (std::vector<int>& t : touching_) std::sort(t.begin(), t.end());
}

int CopperLayer::Root(int i) const {
    while (parent_[static_cast<size_t>(i)] != i) {
        parent_[static_cast<size_t>(i)] = parent_[static_cast<size_t>(parent_[static_cast<size_t>(i)])];
        i = parent_[static_cast<size_t>(i)];
    }
    return i;
}

const std::vector<int>& CopperLayer::Touching(int feature) const {
    if (feature < 0 || feature >= static_cast<int>(slot_.size())) return kNone;
    const int s = slot_[static_cast<size_t>(feature)];
    return s < 0 ? kNone : touching_[static_cast<size_t>(s)];
}

bool CopperLayer::Touch(int a, int b) const {
    const std::vector<int>& t = Touching(a);
    return std::binary_search(t.begin(), t.end(), b);
}

int CopperLayer::Piece(int feature) const {
    if (feature < 0 || feature >= static_cast<int>(slot_.size())) return -1;
    const int s = slot_[static_cast<size_t>(feature)];
    return s < 0 ? -1 : Root(s);
}

bool CopperLayer::SameConductor(int a, int b) const {
    const std::string& na = board_.features[static_cast<size_t>(a)].net;
    const std::string& nb = board_.features[static_cast<size_t>(b)].net;
    if (!na.empty() && !nb.empty()) return na == nb;
    return Piece(a) >= 0 && Piece(a) == Piece(b);
}

std::vector<int> SelectedCopperLayers(const Board& board, const RuleSet& rules, int analysis, Findings& out) {
    std::vector<int> layers;
    for (size_t i = 0; i < board.layers.size(); ++i) {
        const BoardLayer& l = board.layers[i];
        if (l.role == eLayerRole::kCopper && rules.Selected(l.copperIndex))
            layers.push_back(static_cast<int>(i));
    }
    if (layers.empty())
        out.notChecked.push_back({analysis,
                                  {},
                                  "none of the selected conductive layers is in the fabrication data: select "
                                  "layers the job's copper files hold"});
    return layers;
}

std::optional<Limits> FilledLimits(const Board& board, const RuleSet& rules, std::string_view keyword,
                                   int layer) {
    const int row = board.layers[static_cast<size_t>(layer)].copperIndex;
    std::optional<Limits> limits = rules.For(keyword, row);
    if (!limits || !limits->Any()) return std::nullopt;
    return limits;
}

bool PlanRules(const Board& board, const RuleSet& rules, int analysis, const std::vector<int>& layers,
               std::initializer_list<const char*> keywords, Findings& out) {
    if (layers.empty()) return false;
    std::vector<std::string> empty;
    for (const char* k : keywords) {
        bool any = false;
        for (int l : layers) any = any || FilledLimits(board, rules, k, l).has_value();
        if (!any) empty.emplace_back(k);
    }
    if (empty.size() == keywords.size()) {
        out.notChecked.push_back(
            {analysis,
             {},
             "no limits are set for it on the selected layers: fill its values in the rules sheet"});
        return false;
    }
    if (!empty.empty())
        out.notChecked.push_back({analysis, empty, "no limits are set on the selected layers"});
    out.Checked(analysis);
    return true;
}

void MergeByPlace(const CopperLayer& copper, std::vector<Finding>& found, bool largestWorst) {
    const size_t n = found.size();
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), size_t{0});
    auto root = [&](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    auto near = [&](int x, int y) { return x == y || (x >= 0 && y >= 0 && copper.Touch(x, y)); };
    // The findings by the items they name, per rule.
    using Key = std::tuple<int, std::string, int>;
    std::map<Key, std::map<int, std::vector<size_t>>> byItem;
    for (size_t i = 0; i < n; ++i) {
        const Finding& f = found[i];
        auto& items = byItem[{f.analysis, f.keyword, f.layer}];
        items[f.items[0]].push_back(i);
        if (f.items[1] >= 0 && f.items[1] != f.items[0]) items[f.items[1]].push_back(i);
    }
    for (size_t i = 0; i < n; ++i) {
        const Finding& p = found[i];
        auto& items = byItem[{p.analysis, p.keyword, p.layer}];
        std::vector<int> around{p.items[0]};
        const std::vector<int>& t = copper.Touching(p.items[0]);
        if (t.size() <= kMaxWalk) around.insert(around.end(), t.begin(), t.end());
        for (int item : around) {
            auto it = items.find(item);
            if (it == items.end()) continue;
            for (size_t j : it->second) {
                if (j == i) continue;
                const Finding& q = found[j];
                const bool single = p.items[1] < 0 && q.items[1] < 0;
                const bool same = single
                                      ? near(p.items[0], q.items[0])
                                      : (p.items[1] >= 0 && q.items[1] >= 0) &&
                                            ((near(p.items[0], q.items[0]) && near(p.items[1], q.items[1])) ||
                                             (near(p.items[0], q.items[1]) && near(p.items[1], q.items[0])));
                if (!same) continue;
                const size_t ri = root(i), rj = root(j);
                if (ri != rj) parent[std::max(ri, rj)] = std::min(ri, rj);
            }
        }
    }
    // The worst of each group stands for it.
    std::vector<size_t> best(n, SIZE_MAX);
    for (size_t i = 0; i < n; ++i) {
        const size_t r = root(i);
        size_t& b = best[r];
        if (b == SIZE_MAX) {
            b = i;
            continue;
        }
        const double vi = found[i].measured, vb = found[b].measured;
        if (largestWorst ? vi > vb : vi < vb) b = i;
    }
    std::vector<Finding> merged;
    for (size_t i = 0; i < n; ++i)
        if (root(i) == i) merged.push_back(std::move(found[best[i]]));
    found = std::move(merged);
}

FabBox BoxAround(fab::FabPoint a, fab::FabPoint b, double margin) {
    return {std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::max(a.x, b.x) + margin,
            std::max(a.y, b.y) + margin};
}

Finding GapFinding(int analysis, const char* keyword, eSeverity grade, const Limits& limits, int layer,
                   const NearPair& p) {
    Finding f;
    f.analysis = analysis;
    f.keyword = keyword;
    f.severity = grade;
    f.measured = p.distance;
    f.limit = LimitOf(limits, grade);
    f.layer = layer;
    f.items[0] = p.a;
    f.items[1] = p.b;
    f.at = {(p.pa.x + p.pb.x) / 2, (p.pa.y + p.pb.y) / 2};
    f.box = BoxAround(p.pa, p.pb, f.limit / 2);
    return f;
}

}  // namespace qm::native
