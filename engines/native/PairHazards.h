// What the drill, soldermask, silkscreen and solder paste checks share: the
// outer sides a side page checks, the features of a layer by kind, the
// distances they measure (hole walls from the hole's own axis, so that a
// drilled circle is exact), the hazards they make of a measured value, and
// the merging of a fault drawn in many pieces into one hazard per place.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Board.h"
#include "Rules.h"

namespace qm::native {

// Half the side of the box drawn around a point fault, and the margin around
// the two closest points of a pair.
inline constexpr double kBoxMarginMm = 0.05;

// The search finds pairs by their drawn shapes, whose chords lie up to
// kMaxChordErrorMm inside a true circle (a drilled hole); it looks this much
// further, so that nothing closer than a limit is missed, and the exact
// measure decides.
inline constexpr double kSearchSlackMm = 0.002;

// Why a rule that needs holes is not checked.
inline constexpr const char* kNoDrillFile =
    "the job has no drill file: add the drill (Excellon) files of the board to the job";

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

// Why a side's rule is not checked: "the job has no `what` file for the Top
// side: add `which` to the job".
std::string NoSideFile(const char* what, eSide side, const char* which);

// Whether any analysis from `first` to `last` is ticked.
bool AnyTicked(const RuleSet& rules, int first, int last);

// Whether the job has a drill file.
bool HasDrillData(const Board& board);

// The end of an analysis: checked when a rule was measured; otherwise, unless
// a reason is already given, not checked for want of thresholds on the
// selected `where` ("layers", "sides").
void Conclude(Findings& out, int analysis, bool measured, const char* where);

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

// Shapes measured many times (a plane beside hundreds of holes, openings,
// legend lines): their prepared forms, made the first time a large one is
// asked for, so that each later test walks an index instead of every vertex.
// Only the shape named `kept` is remembered: it must outlive the cache (a
// board's shape, or one the check holds longer than the cache); the other may
// be a passing one.
class PreparedShapes {
public:
    explicit PreparedShapes(const fab::FabGeometry& geometry) : g_(geometry) {}
    ~PreparedShapes();
    PreparedShapes(const PreparedShapes&) = delete;
    PreparedShapes& operator=(const PreparedShapes&) = delete;

    bool Intersects(const GEOSGeometry* kept, const GEOSGeometry* other);
    // Whether `outer` covers `inner`; `outer` is remembered only when `keep`.
    bool Covers(const GEOSGeometry* outer, const GEOSGeometry* inner, bool keep);
    // Whether the shapes lie closer than `reach`: a distance only, which an
    // index answers fast where the closest points of a large shape are not.
    bool Within(const GEOSGeometry* kept, const GEOSGeometry* other, double reach);
    // As the functions above.
    std::optional<Closest> ClosestPoints(const GEOSGeometry* other, const GEOSGeometry* kept);
    std::optional<Closest> WallTo(const Feature& hole, const GEOSGeometry* axis, const GEOSGeometry* kept);

private:
    struct Entry {
        int vertices = 0;
        const GEOSPreparedGeometry* prepared = nullptr;
    };
    Entry& Of(const GEOSGeometry* shape);
    const fab::FabGeometry& g_;
    std::unordered_map<const GEOSGeometry*, Entry> shapes_;
};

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
