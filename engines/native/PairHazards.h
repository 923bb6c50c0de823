// What the drill, soldermask, silkscreen and solder paste checks share: the
// outer sides a side page checks, the features of a layer by kind, the
// distances they measure (hole walls from the hole's own axis, so that a
// drilled circle is exact), the hazards they make of a measured value, and
// the merging of a fault drawn in many pieces into one hazard per place.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Board.h"
#include "Rules.h"

namespace qm::native {

// Half the side of the box drawn around a point fault, and the margin around
// the two closest points of a pair.
inline constexpr double kBoxMarginMm = 0.05;

// An outer side as the side pages check it: row 1 Top (copper layer 1), row 2
// Bottom (the last copper layer).
struct OuterSide {
    int row = 1;
    eSide side = eSide::kTop;
    const char* suffix = "_TOP";         // of the scheme keyword
    const BoardLayer* copper = nullptr;  // the side's outer copper layer, when the job has it
};

// The sides whose outer copper layer is selected.
std::vector<OuterSide> SelectedSides(const Board& board, const RuleSet& rules);

// The dark features of `layer` (none for a null layer) that `keep` accepts.
std::vector<int> LayerFeatures(const Board& board, const BoardLayer* layer,
                               const std::function<bool(const Feature&)>& keep);
// The dark features of every layer of `role` that `keep` accepts.
std::vector<int> RoleFeatures(const Board& board, eLayerRole role,
                              const std::function<bool(const Feature&)>& keep);

// The largest filled value of a triple: how far a minimum rule looks. Empty
// (kRuleEmpty) when none is filled.
double Reach(const Limits& limits);
// Step by step the stricter (larger) of two minimum triples, empty losing.
Limits Stricter(const Limits& a, const Limits& b);

// The closest points of two geometries and their distance.
struct Closest {
    double distance = 0.0;
    fab::FabPoint a, b;  // on the first and on the second geometry
};
std::optional<Closest> ClosestPoints(const fab::FabGeometry& geometry, const GEOSGeometry* a,
                                     const GEOSGeometry* b);

// A hole's axis: its centre, or the line from start to end of a slot.
fab::GeosPtr HoleAxis(const fab::FabGeometry& geometry, const Feature& hole);
// The wall of a hole (its `axis`, radius half its width) to a geometry: the
// distance, 0 where they touch or overlap, with the point on the wall and the
// point on the geometry.
std::optional<Closest> WallTo(const fab::FabGeometry& geometry, const Feature& hole, const GEOSGeometry* axis,
                              const GEOSGeometry* other);

// The board contour of an outline feature: the centre line of a drawn
// outline (a line or an arc with a width), or the boundary of a region.
fab::GeosPtr ContourOf(const fab::FabGeometry& geometry, const Feature& outline);

// Where a pair's fault is: between the two closest points, in a small box
// around them; and the fault of one item, at a point within a box.
void PlaceBetween(Finding& finding, fab::FabPoint a, fab::FabPoint b);
void PlaceAt(Finding& finding, fab::FabPoint at, const FabBox& box);

// A hazard of a minimum rule when `value` breaks one of `limits`' steps:
// appended to `out` and returned; null when the value passes.
Finding* AddMinimum(Findings& out, int analysis, const std::string& keyword, const Limits& limits,
                    double value, int layer, int a, int b);

// A rule of `analysis` left out, or the whole analysis when `rule` is empty,
// with the reason; one entry per analysis and reason, the rules gathered.
void LeaveOut(Findings& out, int analysis, const std::string& rule, const std::string& reason);

// One hazard per place: from `first` on, hazards of one keyword on one layer
// whose items are the same or lie against each other (their boxes touch) on
// both sides of the pair, as the pieces of one drawn line do, become the one
// with the smallest measured value (the worst). Hazards of one item are never
// merged.
void MergePlaces(const Board& board, std::vector<Finding>& hazards, size_t first);

// True when the boxes of two features overlap or touch (within `margin`).
bool BoxesTouch(const FabBox& a, const FabBox& b, double margin = 0.0);

}  // namespace qm::native
