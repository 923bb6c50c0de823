// A hazard's analysis is its rule's, as the catalogue has it: a check that
// names the wrong analysis cannot move a hazard to another analysis's count.
#include <gtest/gtest.h>

#include "RunChecks.h"

namespace qm::native {
namespace {

TEST(AnalysisOfRule, EveryKindOfKeyword) {
    // The analyses as the rules sheet shows them (analysis grid and pages).
    const std::pair<const char*, int> cases[] = {
        {"TRACE_TO_TRACE", 1},
        {"TRACE_WIDTHS", 2},
        {"SLIVERS_VIA_TO_VIA", 9},
        {"PLANE_TO_PLANE", 10},
        {"ALL_THERMAL_SPOKES", 11},
        {"PAD_THERMAL_SPOKES", 12},
        {"TEXT_STROKE_WIDTHS", 5},
        {"HOLE_TO_HOLE", 13},
        {"VIA_TO_PAD_ANNULAR", 14},
        {"MINIMUM_HOLE_SIZE", 15},
        {"NPTH_REGISTRATION", 16},
        {"SOLDERMASK_TO_CONDUCTIVE_TOP", 17},
        {"SLIVERS_RATIO_BASED_MASK_BTM", 21},
        {"SILKSCREEN_TO_VIA_PAD_BTM", 22},
        {"SILKSCREEN_LINE_WIDTHS_TOP", 23},
        {"PASTE_PAD_TO_PASTE_PAD_TOP", 24},
        // Side rules need their side, layer rules have none.
        {"SILKSCREEN_TO_VIA_PAD", 0},
        {"TRACE_TO_TRACE_TOP", 0},
        {"NO_SUCH_RULE", 0},
        {"", 0},
    };
    for (auto [keyword, analysis] : cases) EXPECT_EQ(AnalysisOfRule(keyword), analysis) << keyword;
}

TEST(MergeFindings, AHazardTakesItsRulesAnalysis) {
    Board board;
    Findings part;
    Finding f;
    f.analysis = 13;  // a check's slip: registration is analysis 16
    f.keyword = "PTH_REGISTRATION";
    f.severity = eSeverity::kSevere;
    f.at = {1, 2};
    f.box = {0.5, 1.5, 1.5, 2.5};
    part.hazards.push_back(f);
    std::vector<Findings> parts{part};
    const Findings merged = MergeFindings(board, parts, *board.geometry);
    ASSERT_EQ(merged.hazards.size(), 1u);
    EXPECT_EQ(merged.hazards[0].analysis, 16);
}

}  // namespace
}  // namespace qm::native
