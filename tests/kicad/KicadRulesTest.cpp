// The KiCad engine's own logic without KiCad: the rules it plans from a
// scheme, the classification of measured values, the reading of KiCad's
// text report and the exit status of a hazard count.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DrcReport.h"
#include "Hazards.h"
#include "KicadEngine.h"
#include "KicadRules.h"
#include "scheme/SchemeJob.h"

namespace qm::kicad {
namespace {

// Triple limits are graded by strict comparison, tightest first: a value gets the first severity
// whose limit it lies below. With 3, 4 and 5 set, 2.9 is Severe, while 3.0 is no longer below 3
// but is below 4, so it becomes Moderate with limit 4. At 5.0 no limit is left to break.
TEST(KicadClassify, MinimumTripleAndPairAtTheirLimits) {
    // The fields run severe, moderate, warning, then minimum and maximum of a pair; -1 marks a
    // limit that is not set.
    const Thresholds triple{3, 4, 5, -1, -1};
    struct Case {
        double value;
        bool hazard;
        eSeverity severity;
        double limit;
    } cases[] = {
        {2.9, true, eSeverity::Severe, 3},    {3.0, true, eSeverity::Moderate, 4},
        {3.99, true, eSeverity::Moderate, 4}, {4.0, true, eSeverity::Warning, 5},
        {5.0, false, eSeverity::Warning, -1}, {7.0, false, eSeverity::Warning, -1},
    };
    for (const Case& c : cases) {
        const Verdict v = Classify(triple, eLimitKind::Triple, c.value, 0.0001);
        EXPECT_EQ(v.hazard, c.hazard) << c.value;
        // Severity and limit are compared for hazards alone, so Warning and -1 in the passing rows
        // are only fillers.
        if (c.hazard) {
            EXPECT_EQ(v.severity, c.severity) << c.value;
            EXPECT_EQ(v.limit, c.limit) << c.value;
        }
    }
    // Only Severe set: it is the one limit; empty steps are skipped.
    EXPECT_TRUE(Classify({3, -1, -1, -1, -1}, eLimitKind::Triple, 2, 0.0001).hazard);
    // The two unset steps must not be read as limits of -1: the value 1 is graded against 5, the
    // only limit there is.
    EXPECT_EQ(Classify({-1, -1, 5, -1, -1}, eLimitKind::Triple, 1, 0.0001).severity, eSeverity::Warning);
    // A value equal to a limit at the report's resolution passes it.
    EXPECT_FALSE(Classify({0.127, -1, -1, -1, -1}, eLimitKind::Triple, 0.12700004, 0.0001).hazard);

    // KiCad is asked at the loosest limit, even of a hand-written triple out of order.
    EXPECT_EQ(LoosestMinimum(triple), 5);
    // The result is the largest limit that is set, wherever it stands in the triple. Asking KiCad
    // at a smaller one would lose violations that Classify could still grade.
    EXPECT_EQ(LoosestMinimum({3, 4, -1, -1, -1}), 4);
    EXPECT_EQ(LoosestMinimum({6, -1, 5, -1, -1}), 6);
    // With nothing set the answer stays -1, the same mark a single unset limit carries.
    EXPECT_EQ(LoosestMinimum({-1, -1, -1, -1, -1}), -1);

    // A pair is a closed range: 10 and 25 themselves pass, 9 breaks the minimum and 26 the
    // maximum, and the verdict names the bound that was broken.
    const Thresholds pair{-1, -1, -1, 10, 25};
    EXPECT_TRUE(Classify(pair, eLimitKind::Pair, 9, 0.0001).hazard);
    EXPECT_EQ(Classify(pair, eLimitKind::Pair, 9, 0.0001).limit, 10);
    EXPECT_FALSE(Classify(pair, eLimitKind::Pair, 10, 0.0001).hazard);
    EXPECT_FALSE(Classify(pair, eLimitKind::Pair, 25, 0.0001).hazard);
    EXPECT_EQ(Classify(pair, eLimitKind::Pair, 26, 0.0001).limit, 25);
    // Without a minimum there is no lower bound, so even 1 passes against a maximum of 25.
    EXPECT_FALSE(Classify({-1, -1, -1, -1, 25}, eLimitKind::Pair, 1, 0.0001).hazard);
}

// The cases follow the low eight bits of the negated count: 1 gives 256 - 1 = 255 and 5 gives 251.
// The count stops at 128, because without a cap 256 hazards would wrap round to status 0 and look
// like a clean run.
TEST(KicadStatus, HazardCountsAsTheProcessLeavesThem) {
    const std::pair<long long, int> cases[] = {{0, 0},     {1, 255},   {5, 251},
                                               {127, 129}, {128, 128}, {100000, 128}};
    for (auto [hazards, status] : cases) EXPECT_EQ(StatusForHazards(hazards), status) << hazards;
}

// One report exercises both sections, a carriage return before a line feed, a violation without a
// measured value, a rule name with spaces and an entry that names no rule.
TEST(KicadReport, ReadsViolationsRulesValuesAndItems) {
    const char* report =
        "** Drc report for /tmp/x/board.kicad_pcb **\n"
        "** Created on 2026-12-18 20:23:07 **\n"
        "\n"
        "** Found 3 DRC violations **\n"
        "[clearance]: Clearance violation (rule QM_TRACE_TO_TRACE_L2 clearance 1.2000 mm; actual 1.1050 "
        "mm)\r\n"
        "    Rule: QM_TRACE_TO_TRACE_L2; Severity: error\n"
        "    @(132.0800 mm, 114.4224 mm): Track [Net-(C2-Pad1)] on bottom_cu, length 2.3284 mm\n"
        "    @(-3.5 mm, 0.0000 mm): Track [Net-(R1-Pad1)] on bottom_cu, length 6.9850 mm\n"
        "[silk_over_copper]: Silkscreen clipped by solder mask\n"
        "    Rule: board setup constraints silk; Severity: warning\n"
        "    @(121.2850 mm, 136.5250 mm): Line on Edge.Cuts\n"
        "[silk_overlap]: Silkscreen overlap (QM_X clearance 0.5000 mm; actual 0.3174 mm)\n"
        "    Rule: QM_X; Severity: error\n"
        "\n"
        "** Found 1 unconnected pads **\n"
        "[unconnected_items]: Missing connection between items\n"
        "    Local override; Severity: error\n"
        "    @(1.0000 mm, 2.0000 mm): Pad 1 of U1\n"
        "** End of Report **\n";
    std::vector<DrcViolation> v;
    ASSERT_TRUE(ParseDrcReport(report, v));
    // Three violations from the DRC section and one from the unconnected pads land in the same
    // list, in report order. The assertion stops the test before the indexing below could run past
    // the end.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].code, "clearance");
    EXPECT_EQ(v[0].rule, "QM_TRACE_TO_TRACE_L2");
    ASSERT_TRUE(v[0].hasActual);
    // The value comes from the text after "actual", not from the 1.2000 mm the rule demanded.
    EXPECT_DOUBLE_EQ(v[0].actual, 1.105);
    ASSERT_EQ(v[0].items.size(), 2u);
    EXPECT_DOUBLE_EQ(v[0].items[1].x, -3.5);
    // The description is the whole rest of the line after the position, including its own commas
    // and parentheses.
    EXPECT_EQ(v[0].items[1].description, "Track [Net-(R1-Pad1)] on bottom_cu, length 6.9850 mm");
    // Where the heading gives no actual value, hasActual stays false, so a reader must test it
    // before using the number.
    EXPECT_FALSE(v[1].hasActual);
    // The rule name ends at the semicolon, not at the first blank.
    EXPECT_EQ(v[1].rule, "board setup constraints silk");
    EXPECT_EQ(v[2].rule, "QM_X");
    EXPECT_DOUBLE_EQ(v[2].actual, 0.3174);
    // "Local override" stands where "Rule:" would be, so the name is left empty and the violation
    // is still kept with its item.
    EXPECT_EQ(v[3].rule, "");
    EXPECT_EQ(v[3].items.size(), 1u);

    std::vector<DrcViolation> none;
    // Text without the report heading is refused, so an error trace cannot pass for a board
    // without violations.
    EXPECT_FALSE(ParseDrcReport("Traceback (most recent call last):\n", none));
    // A cut report, or one with fewer violations than KiCad counted, is not read as complete.
    EXPECT_FALSE(ParseDrcReport("** Drc report for x **\n[cut", none));
    EXPECT_FALSE(ParseDrcReport("** Drc report for x **\n** Found 2 DRC violations **\n[a]: b\n", none));
    EXPECT_TRUE(
        ParseDrcReport("** Drc report for x **\n** Found 0 DRC violations **\n** End of Report **\n", none));
}

// A four-layer job in thousandths of an inch with a few rules set.
struct PlannedJob {
    SchemeJob job{4, kDesUnitTh, kBaseUnitNanometer, "-KORLAN"};
    PlannedJob() {
        CRuleTable& s = job.tables.Signal();
        for (int n = 1; n <= 4; ++n) {
            // The arguments are value, row and column: 3, 4 and 5 th go into columns 2 to 4, the
            // Severe, Moderate and Warning places of TRACE_TO_TRACE.
            s.Set(3, n, 2, true);
            s.Set(4, n, 3, true);
            s.Set(5, n, 4, true);  // TRACE_TO_TRACE
            // Columns 11 and 12 are a pair, so widths from 10 to 25 th are allowed.
            s.Set(10, n, 11, true);
            s.Set(25, n, 12, true);  // TRACE_WIDTHS
        }
        s.Set(-1, 3, 4, true);  // layer 3: no Warning, Moderate is the loosest
        CRuleTable& d = job.tables.Drill();
        d.Set(8, 1, 2, true);
        d.Set(12, 4, 2, true);                       // HOLE_TO_HOLE severe: 8 on layer 1, 12 on layer 4
        job.tables.Silkscreen().Set(6, 2, 4, true);  // SILKSCREEN_TO_CONTOUR_BTM warning
    }
};

// A rule is planned when its analysis is ticked, its layer is selected and a limit is set. Layer 2
// has the same values as layer 1 but is not selected, so no L2 rule appears.
TEST(KicadPlan, RulesFollowTicksLayersAndThresholds) {
    PlannedJob p;
    // Analyses 3 and 24 are ticked although the fixture gives them no values; they must turn up in
    // notChecked.
    for (int a : {1, 2, 3, 13, 22, 24}) p.job.settings.analyses[a] = true;
    for (int n : {1, 3, 4}) p.job.settings.SelectLayer(n, true);
    const RulePlan plan = PlanRules({p.job.settings, p.job.tables.Set(), p.job.pages});

    std::vector<std::string> names;
    for (const PlannedRule& r : plan.rules) names.push_back(r.name + "@" + r.kicadLayer);
    // Rules come in analysis order and then by layer. On this four-layer job layer 1 is F.Cu,
    // layer 3 is In2.Cu and layer 4 is B.Cu; selecting layer 4 also brings in the bottom
    // silkscreen.
    EXPECT_EQ(names, (std::vector<std::string>{"QM_TRACE_TO_TRACE_L1@F.Cu", "QM_TRACE_TO_TRACE_L3@In2.Cu",
                                               "QM_TRACE_TO_TRACE_L4@B.Cu", "QM_TRACE_WIDTHS_L1@F.Cu",
                                               "QM_TRACE_WIDTHS_L3@In2.Cu", "QM_TRACE_WIDTHS_L4@B.Cu",
                                               "QM_HOLE_TO_HOLE@", "QM_SILKSCREEN_TO_CONTOUR_BTM@B.SilkS"}));
    EXPECT_EQ(plan.checked, (std::vector<int>{1, 2, 13, 22}));
    ASSERT_EQ(plan.notChecked.size(), 2u);
    EXPECT_EQ(plan.notChecked[0].analysis, 3);
    EXPECT_EQ(plan.notChecked[1].analysis, 24);
    // Holes pierce every layer: the strictest selected layer's threshold.
    EXPECT_EQ(plan.rules[6].limits.severe, 12);

    // Formatting converts job units to millimetres. L1 is written at its loosest limit, 5 th x
    // 0.0254 = 0.127 mm, while L3 has no Warning and is written at 4 th = 0.1016 mm.
    const std::string dru = FormatKicadRules(plan, kDesUnitTh);
    EXPECT_NE(dru.find("(rule \"QM_TRACE_TO_TRACE_L1\" (layer \"F.Cu\") (condition \"A.Type == 'Track' && "
                       "B.Type == 'Track'\") (constraint clearance (min 0.127000mm)))"),
              std::string::npos)
        << dru;
    EXPECT_NE(dru.find("\"QM_TRACE_TO_TRACE_L3\" (layer \"In2.Cu\") (condition \"A.Type == 'Track' && "
                       "B.Type == 'Track'\") (constraint clearance (min 0.101600mm))"),
              std::string::npos);
    // Both ends of a pair go into one constraint: 10 th = 0.254 mm and 25 th = 0.635 mm.
    EXPECT_NE(dru.find("(constraint track_width (min 0.254000mm) (max 0.635000mm))"), std::string::npos);
    // A hole rule carries no layer clause, and its 12 th becomes 0.3048 mm.
    EXPECT_NE(dru.find("(rule \"QM_HOLE_TO_HOLE\" (constraint hole_to_hole (min 0.304800mm)))"),
              std::string::npos);
    // rfind with position 0 can match only at the very start, so this demands that the version
    // line comes first.
    EXPECT_EQ(dru.rfind("(version 1)\n", 0), 0u);
}

TEST(KicadPlan, TickedButUnmeasurableOrEmptyIsNotChecked) {
    PlannedJob p;
    p.job.settings.analyses[15] = true;  // minimum hole size: page option left empty
    p.job.settings.analyses[22] = true;  // silkscreen: only the bottom side has a value
    p.job.settings.analyses[6] = true;   // a sliver: KiCad has no measure for it
    // Layer 1 alone brings in the top side only, so the value in the bottom silkscreen row plays
    // no part.
    p.job.settings.SelectLayer(1, true);
    const RulePlan plan = PlanRules({p.job.settings, p.job.tables.Set(), p.job.pages});
    EXPECT_TRUE(plan.rules.empty());
    EXPECT_TRUE(plan.checked.empty());
    // Each ticked analysis that yields no rule is reported back instead of being dropped silently.
    ASSERT_EQ(plan.notChecked.size(), 3u);
}

// A violation counts only if both its rule name and its code belong to a planned rule. Its
// millimetre value is then converted to job units and graded against that rule's limits.
TEST(KicadHazards, OnlyTheEnginesOwnRulesAndCodesCount) {
    PlannedJob p;
    p.job.settings.analyses[1] = true;
    p.job.settings.SelectLayer(2, true);
    const RulePlan plan = PlanRules({p.job.settings, p.job.tables.Set(), p.job.pages});
    auto violation = [](const char* code, const char* rule, double actual) {
        DrcViolation v;
        v.code = code;
        v.rule = rule;
        v.hasActual = true;
        v.actual = actual;
        return v;
    };
    // mm: 3 th = 0.0762, 4 th = 0.1016, 5 th = 0.127
    const std::vector<DrcViolation> found = {
        violation("clearance", "QM_TRACE_TO_TRACE_L2", 0.05),       // severe
        violation("clearance", "QM_TRACE_TO_TRACE_L2", 0.1),        // moderate
        violation("clearance", "QM_TRACE_TO_TRACE_L2", 0.127),      // equal to Warning: passes
        violation("clearance", "netclass 'Default'", 0.01),         // the board's own rule
        violation("hole_clearance", "QM_TRACE_TO_TRACE_L2", 0.01),  // another code
    };
    const std::vector<Hazard> hazards = CollectHazards(plan, found, kDesUnitTh);
    ASSERT_EQ(hazards.size(), 2u);
    EXPECT_EQ(hazards[0].severity, eSeverity::Severe);
    // 0.05 mm is about 1.97 th, below 3. The next one, 0.1 mm, is about 3.94 th, which lies
    // between 3 and 4 and is therefore Moderate.
    EXPECT_NEAR(hazards[0].measured, 0.05 / 0.0254, 1e-9);
    EXPECT_EQ(hazards[0].limit, 3);
    EXPECT_EQ(hazards[1].severity, eSeverity::Moderate);
}

// KiCad leaves out violations whose severity is "ignore" or that are listed as exclusions, so the
// project copy must undo both for the codes the plan uses and leave other settings as they were.
TEST(KicadProject, TheCopysSeveritiesCannotHideTheEnginesViolations) {
    PlannedJob p;
    p.job.settings.analyses[1] = true;
    p.job.settings.SelectLayer(1, true);
    const RulePlan plan = PlanRules({p.job.settings, p.job.tables.Set(), p.job.pages});
    const std::string project =
        R"({"board": {"design_settings": {"rule_severities": {"clearance": "ignore", "silk_overlap": "ignore"},)"
        R"( "drc_exclusions": ["clearance|1|2|a|b"], "rules": {"min_clearance": 0.2}}}, "meta": {"version": 1}})";
    const std::optional<std::string> copy = ProjectForCheck(project, plan);
    // An empty optional must stop the test here, since the next line dereferences it.
    ASSERT_TRUE(copy);
    const nlohmann::json j = nlohmann::json::parse(*copy);
    // On a const value, operator[] needs the key to exist, so the lookups below rely on the copy
    // having kept or created these sections.
    const nlohmann::json& d = j["board"]["design_settings"];
    EXPECT_EQ(d["rule_severities"]["clearance"], "error");
    EXPECT_EQ(d["rule_severities"]["silk_overlap"], "ignore");  // not the engine's
    EXPECT_TRUE(d["drc_exclusions"].empty());
    EXPECT_EQ(d["rules"]["min_clearance"], 0.2);
    EXPECT_EQ(j["meta"]["version"], 1);
    // A project without those sections gets them; one that is not JSON is left out.
    EXPECT_EQ(nlohmann::json::parse(
                  *ProjectForCheck("{}", plan))["board"]["design_settings"]["rule_severities"]["clearance"],
              "error");
    EXPECT_FALSE(ProjectForCheck("not json", plan));
    // Valid JSON is not enough: the top level has to be an object, and an array is refused as
    // well.
    EXPECT_FALSE(ProjectForCheck("[1, 2]", plan));
}

}  // namespace
}  // namespace qm::kicad
