// The native engine's width and copper spacing findings beside KLayout's
// width and space checks on the same copper: both read per copper layer and
// pair of nets (a width fault: its net twice), the least value of each.
#pragma once

#include <string>
#include <vector>

#include "Board.h"
#include "Rules.h"
#include "scheme/SchemeJob.h"

namespace qm::peers {

// The spacing rules KLayout's space check stands beside (Signal Proximity
// and Plane Proximity), and the width rule beside its width check.
inline constexpr const char* kSpacingRules[] = {"TRACE_TO_TRACE", "TRACE_TO_PAD", "PAD_TO_PAD",
                                                "PLANE_TO_PLANE"};
inline constexpr const char* kWidthRule = "TRACE_WIDTHS";

// `job` (a job in mm) with every layer selected, analyses 1, 2 and 10 ticked, the
// same Severe/Moderate/Warning spacing on every spacing rule and layer, and
// `minWidth` as the trace widths' minimum (no maximum).
void UniformScheme(SchemeJob& job, double severe, double moderate, double warning, double minWidth);

struct NetFinding {
    int copperIndex = 0;
    bool width = false;
    std::string netA, netB;   // netA <= netB
    double klayout = -1.0;    // -1: KLayout found none
    double native = -1.0;     // -1: the engine found none
    std::string keyword;      // the engine's rule, where it found one
    fab::FabPoint at;         // where (the engine's place when it found one)
    fab::FabPoint klayoutAt;  // KLayout's place, where it found one
    std::string why;          // for a difference, what it comes from where that is known
};

struct KlayoutComparison {
    std::vector<NetFinding> same;         // found by both, values within a micrometre
    std::vector<NetFinding> differences;  // found by one only, or values apart
    int klayoutEdgePairs = 0;
    // Wall seconds of the engine's checks, of writing the GDS file and
    // KLayout's run, and of naming the nets of KLayout's edges.
    double engineSeconds = 0, klayoutSeconds = 0, netsSeconds = 0;
};

// Runs the engine's copper checks (CheckSignal, CheckPlane) with `rules` and
// KLayout on the copper of the selected layers of `board`: space under the
// largest spacing limit of each layer less the engine's tolerance (a value
// within 0.5 µm of a limit passes; polygons of different nets, copper
// without a net each a conductor of its own, or on a layer without nets all
// copper that does not touch), width of the traces under the trace widths'
// minimum less a micrometre (round ends are drawn with chords within 0.5 µm
// of their circle).
bool CompareWithKlayout(const native::Board& board, const native::RuleSet& rules, const std::string& work,
                        KlayoutComparison& out, std::string& error);

// "layer 2 space A/B: KLayout 0.15, engine none at (x, y): why".
std::string Describe(const NetFinding& f);

}  // namespace qm::peers
