// What the copper checks share on one copper layer: its features, which of
// them touch, which belong to one conductor, and the rule by which the
// near pairs of a rule become one hazard per place.
//
// Two items are one conductor when both carry a net (X2 .N) and the nets are
// the same, or, where either carries none (plain RS-274X, or an item the
// data leaves without a net), when they are joined by copper that touches:
// the pieces of the layer's image.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Board.h"
#include "Proximity.h"
#include "Rules.h"

namespace qm::native {

class CopperLayer {
public:
    CopperLayer(const Board& board, int layer, const fab::FabGeometry& geometry);

    const Board& board() const { return board_; }
    int layer() const { return layer_; }
    const BoardLayer& info() const { return board_.layers[static_cast<size_t>(layer_)]; }
    const std::vector<int>& copper() const { return copper_; }  // the copper features, in file order
    // The copper features that touch or overlap `feature` (not itself).
    const std::vector<int>& Touching(int feature) const;
    bool Touch(int a, int b) const;
    bool SameConductor(int a, int b) const;
    // The piece of touching copper a feature is part of.
    int Piece(int feature) const;

private:
    int Root(int i) const;

    const Board& board_;
    int layer_;
    std::vector<int> copper_;
    std::vector<int> slot_;  // feature index -> position in copper_, -1 when none
    std::vector<std::vector<int>> touching_;
    mutable std::vector<int> parent_;
};

// The copper layers a check of `analysis` measures: the selected layers of
// the scheme that the data has. Lists the analysis as not checked, with the
// reason, when there are none.
std::vector<int> SelectedCopperLayers(const Board& board, const RuleSet& rules, int analysis, Findings& out);

// A rule's limits on the copper layer `layer` when any of them is filled.
std::optional<Limits> FilledLimits(const Board& board, const RuleSet& rules, std::string_view keyword,
                                   int layer);

// Marks `analysis` checked when any of `keywords` has limits on one of
// `layers`, and lists the rules that have none as not checked. Returns
// whether anything is left to measure.
bool PlanRules(const Board& board, const RuleSet& rules, int analysis, const std::vector<int>& layers,
               std::initializer_list<const char*> keywords, Findings& out);

// One hazard per place. Findings of one rule whose items are the same or
// touch on both sides (a track beside another drawn in many segments, a
// pad beside a plane's several edges) are one hazard: the one of the
// smallest value (for `largestWorst` the largest), with its place and items.
// Findings of other rules, layers or single items with nothing touching pass
// through unchanged. Order: as the representatives first came.
void MergeByPlace(const CopperLayer& copper, std::vector<Finding>& found, bool largestWorst = false);

// A box around the points `a` and `b`, grown by `margin` on every side.
FabBox BoxAround(fab::FabPoint a, fab::FabPoint b, double margin);

// The hazard of a gap `p` of `limits` graded `grade` on copper layer
// `layer`: its two items, placed midway between their closest points.
Finding GapFinding(int analysis, const char* keyword, eSeverity grade, const Limits& limits, int layer,
                   const NearPair& p);

}  // namespace qm::native
