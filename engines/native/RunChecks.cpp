#include "RunChecks.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <thread>
#include <tuple>

#include "Checks.h"
#include "model/Catalogue.h"
#include "res/Strings.h"

namespace qm::native {

namespace {

// Items this close count as touching (the reader's chord tolerance).
constexpr double kTouchMm = 0.0005;

bool BoxesMeet(const FabBox& a, const FabBox& b, double reach) {
    return a.minX <= b.maxX + reach && b.minX <= a.maxX + reach && a.minY <= b.maxY + reach &&
           b.minY <= a.maxY + reach;
}

FabBox Joined(const FabBox& a, const FabBox& b) {
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
            std::max(a.maxY, b.maxY)};
}

// Whether items `a` and `b` (feature indices, -1 for none) are one item here.
bool SameOrTouching(const Board& board, const fab::FabGeometry& geo, int a, int b) {
    if (a == b) return true;
    if (a < 0 || b < 0 || static_cast<size_t>(a) >= board.features.size() ||
        static_cast<size_t>(b) >= board.features.size())
        return false;
    const Feature& fa = board.features[static_cast<size_t>(a)];
    const Feature& fb = board.features[static_cast<size_t>(b)];
    if (fa.layer != fb.layer || !BoxesMeet(fa.box, fb.box, kTouchMm)) return false;
    const double d = geo.Distance(fa.shape.get(), fb.shape.get());
    return d >= 0 && d <= kTouchMm;
}

bool OnePlace(const Board& board, const fab::FabGeometry& geo, const Finding& x, const Finding& y) {
    const bool sameItems = (x.items[0] == y.items[0] && x.items[1] == y.items[1]) ||
                           (x.items[0] == y.items[1] && x.items[1] == y.items[0]);
    if (sameItems) return BoxesMeet(x.box, y.box, kTouchMm);
    return (SameOrTouching(board, geo, x.items[0], y.items[0]) &&
            SameOrTouching(board, geo, x.items[1], y.items[1])) ||
           (SameOrTouching(board, geo, x.items[0], y.items[1]) &&
            SameOrTouching(board, geo, x.items[1], y.items[0]));
}

// The worse of two hazards of one place: the higher severity, then the
// value farther beyond its limit.
bool Worse(const Finding& x, const Finding& y) {
    if (x.severity != y.severity) return x.severity < y.severity;
    return std::fabs(x.measured - x.limit) > std::fabs(y.measured - y.limit);
}

// Where a hazard's neighbours of one place may be found: its own box and
// that of its smaller item (a segment of a run), unless that item is a large
// one (a pour) whose box would make every hazard along it a neighbour.
constexpr double kLargestNeighbourItemMm = 10.0;

FabBox NeighbourBox(const Board& board, const Finding& h) {
    const Feature* smallest = nullptr;
    double smallestSide = 0;
    for (int i : h.items) {
        if (i < 0 || static_cast<size_t>(i) >= board.features.size()) continue;
        const Feature& f = board.features[static_cast<size_t>(i)];
        const double side = std::max(f.box.maxX - f.box.minX, f.box.maxY - f.box.minY);
        if (!smallest || side < smallestSide) smallest = &f, smallestSide = side;
    }
    return smallest && smallestSide <= kLargestNeighbourItemMm ? Joined(h.box, smallest->box) : h.box;
}

size_t Root(std::vector<size_t>& parent, size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// The merged hazards of one analysis, keyword and layer.
void MergeGroup(const Board& board, const fab::FabGeometry& geo, std::vector<Finding>& group,
                std::vector<Finding>& out) {
    const size_t n = group.size();
    std::vector<FabBox> boxes(n);
    for (size_t i = 0; i < n; ++i) boxes[i] = NeighbourBox(board, group[i]);
    // Candidates by a sweep over the boxes' left edges.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].minX < boxes[b].minX; });
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    for (size_t k = 0; k < n; ++k) {
        const size_t i = order[k];
        for (size_t m = k + 1; m < n && boxes[order[m]].minX <= boxes[i].maxX + kTouchMm; ++m) {
            const size_t j = order[m];
            if (!BoxesMeet(boxes[i], boxes[j], kTouchMm) || Root(parent, i) == Root(parent, j)) continue;
            if (OnePlace(board, geo, group[i], group[j])) parent[Root(parent, j)] = Root(parent, i);
        }
    }
    std::map<size_t, Finding> merged;
    for (size_t i = 0; i < n; ++i) {
        const size_t r = Root(parent, i);
        auto [it, added] = merged.try_emplace(r, group[i]);
        if (added) continue;
        const FabBox box = Joined(it->second.box, group[i].box);
        if (Worse(group[i], it->second)) it->second = group[i];
        it->second.box = box;
    }
    for (auto& [root, h] : merged) out.push_back(std::move(h));
}

using GroupCheck = void (*)(const Board&, const RuleSet&, const fab::FabGeometry&, Findings&);
constexpr GroupCheck kGroups[] = {CheckSignal,     CheckPlane,      CheckDrill,
                                  CheckSoldermask, CheckSilkscreen, CheckSolderpaste};

}  // namespace

int EngineThreads() {
    if (const char* v = std::getenv("QM_NATIVE_JOBS"); v && *v) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (end && *end == '\0' && n > 0 && n <= 1024) return static_cast<int>(n);
    }
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

void ParallelFor(size_t count, int threads,
                 const std::function<void(size_t, const fab::FabGeometry&)>& work) {
    const size_t workers = std::min(count, static_cast<size_t>(std::max(1, threads)));
    std::atomic<size_t> next{0};
    const auto run = [&] {
        const fab::FabGeometry geometry;
        for (size_t i = next++; i < count; i = next++) work(i, geometry);
    };
    if (workers <= 1) {
        run();
        return;
    }
    std::vector<std::thread> pool;
    for (size_t w = 0; w < workers; ++w) pool.emplace_back(run);
    for (std::thread& t : pool) t.join();
}

Findings RunChecks(const Board& board, const RuleSet& rules, int threads, const std::atomic<bool>* stop) {
    constexpr size_t kCount = std::size(kGroups);
    std::vector<Findings> parts(kCount);
    ParallelFor(kCount, threads, [&](size_t i, const fab::FabGeometry& geometry) {
        if (stop && stop->load()) return;
        kGroups[i](board, rules, geometry, parts[i]);
    });
    Findings found = MergeFindings(board, parts, *board.geometry);
    // A ticked analysis that no check spoke of is listed as not checked, never passed in silence.
    for (int a = 1; a <= kAnalysisNum; ++a) {
        if (!rules.Ticked(a) ||
            std::find(found.checked.begin(), found.checked.end(), a) != found.checked.end())
            continue;
        if (std::none_of(found.notChecked.begin(), found.notChecked.end(),
                         [a](const Unchecked& u) { return u.analysis == a; }))
            found.notChecked.push_back({a, {}, LoadString(kStrNativeNoCheckSaid)});
    }
    std::stable_sort(found.notChecked.begin(), found.notChecked.end(),
                     [](const Unchecked& x, const Unchecked& y) { return x.analysis < y.analysis; });
    return found;
}

Findings MergeFindings(const Board& board, std::vector<Findings>& parts, const fab::FabGeometry& geometry) {
    Findings out;
    std::map<std::tuple<int, std::string, int>, std::vector<Finding>> groups;
    for (Findings& p : parts) {
        for (Finding& h : p.hazards) {
            // The catalogue says which analysis a rule belongs to.
            if (const int analysis = AnalysisOfRule(h.keyword)) h.analysis = analysis;
            const auto key = std::make_tuple(h.analysis, h.keyword, h.layer);
            groups[key].push_back(std::move(h));
        }
        for (int a : p.checked) out.Checked(a);
        for (Unchecked& u : p.notChecked) {
            const bool again =
                std::any_of(out.notChecked.begin(), out.notChecked.end(), [&](const Unchecked& o) {
                    return o.analysis == u.analysis && o.rules == u.rules && o.reason == u.reason;
                });
            if (!again) out.notChecked.push_back(std::move(u));
        }
        p = Findings{};
    }
    for (auto& [key, group] : groups) MergeGroup(board, geometry, group, out.hazards);
    std::sort(out.checked.begin(), out.checked.end());
    std::stable_sort(out.notChecked.begin(), out.notChecked.end(),
                     [](const Unchecked& a, const Unchecked& b) { return a.analysis < b.analysis; });
    std::stable_sort(out.hazards.begin(), out.hazards.end(), [](const Finding& a, const Finding& b) {
        return std::tie(a.analysis, a.keyword, a.layer, a.severity, a.at.x, a.at.y) <
               std::tie(b.analysis, b.keyword, b.layer, b.severity, b.at.x, b.at.y);
    });
    return out;
}

}  // namespace qm::native
