// The shapes the signal analyses reason about beyond single features: the
// runs of trace from pad to pad, the middle of a stroke, and the slivers
// (narrow copper or narrow gaps that copper leaves) of analyses 6 to 9.
#pragma once

#include <vector>

#include "CopperLayer.h"

namespace qm::native {

inline constexpr const char* kSliversPadEntry = "SLIVERS_PAD_ENTRY";
inline constexpr const char* kSliversRatio = "SLIVERS_RATIO_BASED";
inline constexpr const char* kSliversAcute = "SLIVERS_ACUTE_ANGLE";
inline constexpr const char* kSliversPadToPad = "SLIVERS_PAD_TO_PAD";
inline constexpr const char* kSliversPadToVia = "SLIVERS_PAD_TO_VIA";
inline constexpr const char* kSliversViaToVia = "SLIVERS_VIA_TO_VIA";

// The length of a trace's centre line (an arc along its curve).
double StrokeLength(const Feature& f);
// The point halfway along a trace's centre line; a flash's own point.
fab::FabPoint StrokeMiddle(const Feature& f);
// The direction (unit vector) in which a trace leaves its end `atEnd`
// (false: its start), along its centre line into the trace.
fab::FabPoint LeavingDirection(const Feature& f, bool atEnd);

// A trace as a designer sees it: trace segments of one conductor joined end
// to end, from a pad, a via, a plane or a branch to the next (or a free end),
// with the sum of their lengths and the narrowest width among them.
struct TraceRun {
    std::vector<int> segments;  // in order along the run
    double length = 0;
    double width = 0;
    fab::FabPoint middle;  // halfway along
    FabBox box;
};
std::vector<TraceRun> TraceRuns(const CopperLayer& copper, const fab::FabGeometry& geometry);

// Which sliver analyses to measure on a layer.
struct SliverPlan {
    bool padEntry = false;  // 6
    bool ratio = false;     // 7
    bool acute = false;     // 8
    bool webs = false;      // 9
    bool Any() const { return padEntry || ratio || acute || webs; }
};
void CheckSlivers(const CopperLayer& copper, const RuleSet& rules, const fab::FabGeometry& geometry,
                  const SliverPlan& plan, Findings& out);

}  // namespace qm::native
