// The KiCad engine's own logic without KiCad: the rules it plans from a
// scheme, the grading of violations by the limit levels that find them,
// and the reading of KiCad's JSON report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DrcReport.h"
#include "Hazards.h"
#include "KicadEngine.h"
#include "KicadRules.h"
#include "scheme/SchemeJob.h"
#include "units/NumberText.h"

namespace qm::kicad {
namespace {

TEST(KicadReport, ReadsViolationsRulesValuesAndItems) {
    const char* report = R"json({"$schema": "https://schemas.kicad.org/drc.v1.json", "coordinate_units": "mm",
      "kicad_version": "9.0.8", "source": "b.kicad_pcb", "unconnected_items": [], "schematic_parity": [],
      "violations": [
        {"type": "clearance", "severity": "error",
         "description": "Clearance violation (rule 'QM_TRACE_TO_TRACE_L2' clearance 1.2000 mm; actual 1.1050 mm)",
         "items": [{"description": "Track [Net-(C2-Pad1)] on bottom_cu, length 2.3284 mm",
                    "pos": {"x": 132.08, "y": 114.4224}, "uuid": "u1"},
                   {"description": "Via [GND] on F.Cu - B.Cu", "pos": {"x": -3.5, "y": 0}, "uuid": "u2"}]},
        {"type": "silk_overlap", "severity": "warning",
         "description": "Silkscreen overlap (QM_X clearance 0.5000 mm; actual 0.3174 mm)",
         "items": [{"description": "Segment of C1 on F.Silkscreen", "pos": {"x": 1, "y": 2}, "uuid": "u3"},
                   {"description": "PTH pad 2 [GND] of C1", "pos": {"x": 1, "y": 2}, "uuid": "u4"}]},
        {"type": "track_width", "severity": "error",
         "description": "Track width (board setup constraints min width 0.5000 mm; actual 0.3500 mm)",
         "items": [{"description": "Track [/VCC] on bottom_layer, length 4.5300 mm", "pos": {"x": 0, "y": 0}}]},
        {"type": "lib_footprint_issues", "severity": "warning",
         "description": "The current configuration does not include the footprint library 'x'.",
         "items": [{"description": "Footprint C1", "pos": {"x": 0, "y": 0}, "uuid": "u5"}]}
      ]})json";
    DrcReport r;
    ASSERT_TRUE(ParseDrcReport(report, r));
    EXPECT_EQ(r.kicadVersion, "9.0.8");
    ASSERT_EQ(r.violations.size(), 4u);
    const std::vector<DrcViolation>& v = r.violations;
    EXPECT_EQ(v[0].code, "clearance");
    EXPECT_EQ(v[0].rule, "QM_TRACE_TO_TRACE_L2");
    ASSERT_TRUE(v[0].hasActual);
    EXPECT_DOUBLE_EQ(v[0].actual, 1.105);
    ASSERT_EQ(v[0].items.size(), 2u);
    EXPECT_DOUBLE_EQ(v[0].items[1].x, -3.5);
    EXPECT_EQ(v[0].items[1].uuid, "u2");
    EXPECT_EQ(v[1].rule, "QM_X");
    EXPECT_DOUBLE_EQ(v[1].actual, 0.3174);
    EXPECT_EQ(v[2].rule, "");  // KiCad names none of the engine's rules
    EXPECT_DOUBLE_EQ(v[2].actual, 0.35);
    EXPECT_FALSE(v[3].hasActual);
    EXPECT_EQ(r.perCode.at("clearance"), 1);

    DrcReport none;
    for (const char* bad : {"Traceback (most recent call last):\n", "{\"violations\": [", "[1, 2]",
                            R"({"coordinate_units": "in", "violations": []})",
                            R"({"violations": [{"type": 5}]})", R"({"violations": [7]})"})
        EXPECT_FALSE(ParseDrcReport(bad, none)) << bad;
    EXPECT_TRUE(ParseDrcReport(R"({"coordinate_units": "mm", "violations": []})", none));
}

// What each item's description says of it, in the forms KiCad 9 writes.
TEST(KicadReport, ItemDescriptionsNameNetFootprintPadAndLayer) {
    struct Case {
        const char* description;
        const char *kind, *net, *footprint, *pad, *layer;
    } cases[] = {
        {"PTH pad 1 [/pic_sockets/VCC_PIC] of U6", "pad", "/pic_sockets/VCC_PIC", "U6", "1", ""},
        {"PTH pad [<no net>] of P3", "pad", "", "P3", "", ""},
        {"NPTH pad of P102", "pad", "", "P102", "", ""},
        {"SMD pad A3 [GND] of U1 on F.Cu", "pad", "GND", "U1", "A3", "F.Cu"},
        {"Track [/PC-DATA-IN] on bottom_layer, length 8.8900 mm", "track", "/PC-DATA-IN", "", "",
         "bottom_layer"},
        {"Via [/CLOCK-RB6] on top_layer - bottom_layer", "via", "/CLOCK-RB6", "", "", "top_layer"},
        {"Blind/Buried Via [GND] on In1.Cu - B.Cu", "via", "GND", "", "", "In1.Cu"},
        {"Zone [GND] on bottom_layer, priority 0", "zone", "GND", "", "", "bottom_layer"},
        {"Segment of P3 on F.Silkscreen", "graphic", "", "P3", "", "F.Silkscreen"},
        {"Segment on Edge.Cuts", "graphic", "", "", "", "Edge.Cuts"},
        {"Segment [Net-(P3-P1)] on bottom_cu", "graphic", "Net-(P3-P1)", "", "", "bottom_cu"},
        {"PCB text 'XYZ' on bottom_cu", "text", "", "", "", "bottom_cu"},
        {"Reference field of U6", "text", "", "U6", "", ""},
        {"Footprint C1", "footprint", "", "C1", "", ""},
    };
    for (const Case& c : cases) {
        DrcItem i;
        i.description = c.description;
        ReadItemDescription(i);
        EXPECT_EQ(i.kind, c.kind) << c.description;
        EXPECT_EQ(i.net, c.net) << c.description;
        EXPECT_EQ(i.footprint, c.footprint) << c.description;
        EXPECT_EQ(i.pad, c.pad) << c.description;
        EXPECT_EQ(i.layer, c.layer) << c.description;
    }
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

TEST(KicadPlan, RulesFollowTicksLayersAndThresholds) {
    PlannedJob p;
    for (int a : {1, 2, 3, 13, 22, 24}) p.job.settings.analyses[a] = true;
    for (int n : {1, 3, 4}) p.job.settings.SelectLayer(n, true);
    const RulePlan plan = PlanRules({p.job.settings, p.job.tables.Set(), p.job.pages});

    std::vector<std::string> names;
    for (const PlannedRule& r : plan.rules) names.push_back(r.name + "@" + r.kicadLayer);
    EXPECT_EQ(names, (std::vector<std::string>{"QM_TRACE_TO_TRACE_L1@F.Cu", "QM_TRACE_TO_TRACE_L3@In2.Cu",
                                               "QM_TRACE_TO_TRACE_L4@B.Cu", "QM_TRACE_WIDTHS_L1@F.Cu",
                                               "QM_TRACE_WIDTHS_L3@In2.Cu", "QM_TRACE_WIDTHS_L4@B.Cu",
                                               "QM_HOLE_TO_HOLE@", "QM_SILKSCREEN_TO_CONTOUR_BTM@B.SilkS"}));
    EXPECT_EQ(plan.checked, (std::vector<int>{1, 2, 13, 22}));
    // Not checked at all: 3 and 24; in part: 13 and 22, with the rules KiCad cannot measure.
    std::vector<std::string> notChecked;
    for (const NotChecked& n : plan.notChecked) {
        std::string rules;
        for (const std::string& r : n.rules) rules += " " + r;
        notChecked.push_back(std::to_string(n.analysis) + rules);
    }
    EXPECT_EQ(notChecked,
              (std::vector<std::string>{"3", "13 NPTH_TO_TRACE NPTH_TO_CONTOUR",
                                        "22 SILKSCREEN_TO_NPTH SILKSCREEN_TO_PTH SILKSCREEN_TO_MISC_PAD "
                                        "SILKSCREEN_TO_SOLDERMASK SILKSCREEN_TO_VIA_HOLE",
                                        "24"}));
    EXPECT_TRUE(plan.Partly(13));
    EXPECT_FALSE(plan.Partly(1));
    // Holes pierce every layer: the strictest selected layer's threshold.
    EXPECT_EQ(plan.rules[6].limits.severe, 12);

    // One run per limit level: each rule at that level's limit, after the
    // rules that lift the board's own limits of the same constraints.
    const std::string severe = FormatKicadRules(plan, kDesUnitTh, 0);
    const std::string moderate = FormatKicadRules(plan, kDesUnitTh, 1);
    const std::string warning = FormatKicadRules(plan, kDesUnitTh, 2);
    const char* trace =
        "(condition \"(A.Type == 'Track' || A.Type == 'Graphic') && (B.Type == 'Track' || "
        "B.Type == 'Graphic')\") (constraint clearance";
    EXPECT_NE(severe.find(std::string("(rule \"QM_TRACE_TO_TRACE_L1\" (layer \"F.Cu\") ") + trace +
                          " (min 0.076200mm)))"),
              std::string::npos)
        << severe;
    EXPECT_NE(moderate.find(std::string("\"QM_TRACE_TO_TRACE_L3\" (layer \"In2.Cu\") ") + trace +
                            " (min 0.101600mm))"),
              std::string::npos);
    EXPECT_NE(warning.find("\"QM_TRACE_TO_TRACE_L4\""), std::string::npos);
    EXPECT_EQ(warning.find("\"QM_TRACE_TO_TRACE_L3\""), std::string::npos);  // no Warning there
    // A pair is checked once, in the Severe run.
    EXPECT_NE(severe.find("(constraint track_width (min 0.254000mm) (max 0.635000mm))"), std::string::npos);
    EXPECT_EQ(moderate.find("track_width (min 0.254"), std::string::npos);
    EXPECT_NE(severe.find("(rule \"QM_HOLE_TO_HOLE\" (constraint hole_to_hole (min 0.304800mm)))"),
              std::string::npos);
    // Silkscreen is checked on the copper it meets: its side is a condition.
    EXPECT_NE(warning.find("(rule \"QM_SILKSCREEN_TO_CONTOUR_BTM\" (condition \"(A.Layer == 'B.SilkS' || "
                           "B.Layer == 'B.SilkS') && (A.Layer == 'Edge.Cuts' || B.Layer == 'Edge.Cuts')\")"),
              std::string::npos)
        << warning;
    EXPECT_EQ(
        severe.rfind(
            "(version 1)\n(rule \"QM_BOARD_clearance\" (severity ignore) (constraint clearance (min 0mm)))\n",
            0),
        0u)
        << severe;
    EXPECT_LT(severe.find("QM_BOARD_track_width"), severe.find("QM_TRACE_TO_TRACE_L1"));

    // A band of the board narrows every rule of a run.
    std::vector<const PlannedRule*> one = {&plan.rules[6]};
    EXPECT_EQ(FormatKicadRules(one, kDesUnitTh, 0, Region{true, -5, 12.5}),
              "(version 1)\n(rule \"QM_BOARD_hole_to_hole\" (severity ignore) (constraint hole_to_hole (min "
              "0mm)))\n"
              "(rule \"QM_HOLE_TO_HOLE\" (condition \"((A.Type == 'Track' && "
              "A.Start_X >= -5.000000mm && A.Start_X < 12.500000mm) || (A.Type != 'Track' && "
              "A.Position_X >= -5.000000mm && A.Position_X < 12.500000mm))\") (constraint "
              "hole_to_hole (min 0.304800mm)))\n");
}

// KiCad 9 reports silkscreen at the outline under two codes, and no other
// code that merely contains one.
TEST(KicadPlan, EachCheckKnowsTheCodesKicadRaisesForIt) {
    auto check = [](const char* keyword) {
        for (const KicadCheckDef& d : KicadChecks())
            if (std::string(d.keyword) == keyword) return d;
        ADD_FAILURE() << keyword;
        return KicadChecks()[0];
    };
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"SILKSCREEN_TO_CONTOUR", "silk_overlap", true},
        {"SILKSCREEN_TO_CONTOUR", "silk_edge_clearance", true},
        {"SILKSCREEN_TO_CONTOUR", "silk_edge", false},
        {"SILKSCREEN_TO_PTH_PAD", "silk_edge_clearance", false},
        {"TRACE_TO_TRACE", "clearance", true},
        {"PTH_TO_CONDUCTIVE", "clearance", false},
        {"MINIMUM_HOLE_SIZE", "drill_out_of_range", true},
        {"HOLE_TO_HOLE", "hole_to_hole", true},
    };
    for (const auto& [keyword, code, raises] : cases)
        EXPECT_EQ(RaisesCode(check(keyword), code), raises) << keyword << " " << code;
}

// A job import ticks, in its scheme "From the board", the analyses this
// engine measures: the list it takes them from is this engine's.
TEST(KicadPlan, TheImportTicksTheAnalysesTheEngineChecks) {
    std::vector<int> checkable;
    for (int a = 1; a <= kAnalysisNum; ++a)
        if (IsCheckable(a)) checkable.push_back(a);
    EXPECT_EQ(std::vector<int>(std::begin(kKicadCheckedAnalyses), std::end(kKicadCheckedAnalyses)),
              checkable);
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

// A hazard's severity is the strictest level whose run finds it: the same
// items, rule and code; the board's own rules and other codes are not the
// engine's; a violation found twice in one level (two bands) counts once.
TEST(KicadHazards, GradedByTheStrictestLevelThatFindsThem) {
    PlannedJob p;
    p.job.settings.analyses[1] = true;
    p.job.settings.analyses[2] = true;
    p.job.settings.SelectLayer(2, true);
    const RulePlan plan = PlanRules({p.job.settings, p.job.tables.Set(), p.job.pages});
    auto violation = [](const char* code, const char* rule, double actual, std::vector<std::string> uuids,
                        const char* layer = "In1.Cu") {
        DrcViolation v;
        v.code = code;
        v.rule = rule;
        v.hasActual = true;
        v.actual = actual;
        for (const std::string& u : uuids) {
            DrcItem i;
            i.uuid = u;
            i.layer = layer;
            v.items.push_back(i);
        }
        return v;
    };
    const char* tt = "QM_TRACE_TO_TRACE_L2";
    std::vector<CheckResult> results = {
        // m-n at the Severe level is within its limit: a stricter limit of the board's found it.
        {0, {violation("clearance", tt, 0.05, {"a", "b"}), violation("clearance", tt, 0.09, {"m", "n"})}, {}},
        {1,
         {violation("clearance", tt, 0.05, {"b", "a"}), violation("clearance", tt, 0.1, {"c", "d"}),
          violation("clearance", "netclass 'Default'", 0.01, {"e", "f"}),
          violation("hole_clearance", tt, 0.01, {"g", "h"}), violation("clearance", tt, 0.09, {"n", "m"})},
         {}},
        // The Warning level in two bands that both see the pair c-d.
        {2, {violation("clearance", tt, 0.05, {"a", "b"}), violation("clearance", tt, 0.1, {"c", "d"})}, {}},
        {2, {violation("clearance", tt, 0.1, {"d", "c"}), violation("clearance", tt, 0.12, {"i", "j"})}, {}},
        // KiCad names a track width minimum after no rule of the engine's: the layer tells.
        {0,
         {violation("track_width", "", 0.2, {"k"}, "inner one"),
          violation("track_width", "", 0.2, {"l"}, "B.Cu")},
         {}},
    };
    const std::vector<Hazard> hazards = CollectHazards(plan, results, kDesUnitTh, {{"inner one", "In1.Cu"}});
    std::vector<std::string> seen;
    for (const Hazard& h : hazards)
        seen.push_back(h.rule->name + " " + SeverityWord(h.severity) + " " + h.violation.items[0].uuid + " " +
                       FormatG(h.limit));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "QM_TRACE_TO_TRACE_L2 severe a 3", "QM_TRACE_TO_TRACE_L2 moderate c 4",
                        "QM_TRACE_TO_TRACE_L2 moderate n 4", "QM_TRACE_TO_TRACE_L2 warning i 5",
                        "QM_TRACE_WIDTHS_L2 severe k 10"}));
    EXPECT_NEAR(hazards[0].measured, 0.05 / 0.0254, 1e-9);
}

// A rule whose value is exact, checked at its loosest limit only, is graded
// at the stricter limits by its value as KiCad would judge it there: below
// the limit by more than 0.5 um. A silkscreen clearance is not exact: its
// value decides nothing at a level no check took.
TEST(KicadHazards, AnExactRuleCheckedOnceIsGradedByItsValue) {
    PlannedJob p;
    p.job.settings.analyses[1] = true;
    p.job.settings.analyses[22] = true;
    p.job.settings.SelectLayer(1, true);
    p.job.settings.SelectLayer(4, true);
    p.job.tables.Silkscreen().Set(2, 2, 2, true);  // SILKSCREEN_TO_CONTOUR_BTM severe, beside its warning
    const RulePlan plan = PlanRules({p.job.settings, p.job.tables.Set(), p.job.pages});
    const PlannedRule* tt = nullptr;
    const PlannedRule* silk = nullptr;
    for (const PlannedRule& r : plan.rules) {
        if (r.name == "QM_TRACE_TO_TRACE_L1") tt = &r;
        if (r.name == "QM_SILKSCREEN_TO_CONTOUR_BTM") silk = &r;
    }
    ASSERT_TRUE(tt && silk);
    // The default limits: 3, 4 and 5 th, that is 0.0762, 0.1016 and 0.127 mm.
    ASSERT_EQ(LoosestLevel(*tt), 2);
    ASSERT_TRUE(ValueIsExact(*tt->def));
    ASSERT_FALSE(ValueIsExact(*silk->def));
    struct Case {
        double actual;  // mm
        const char* severity;
    } cases[] = {
        {0.0, "severe"},      {0.0756, "severe"},  {0.0757, "moderate"},  // 0.0762 - 0.0005 is not below
        {0.1010, "moderate"}, {0.1011, "warning"}, {0.1264, "warning"},
    };
    CheckResult warning{2, {}, {tt, silk}};
    for (const Case& c : cases) {
        DrcViolation v;
        v.code = "clearance";
        v.rule = tt->name;
        v.hasActual = true;
        v.actual = c.actual;
        DrcItem a, b;
        a.uuid = "a" + FormatG(c.actual);
        b.uuid = "b";
        v.items = {a, b};
        warning.violations.push_back(v);
    }
    DrcViolation overlap;
    overlap.code = "silk_edge_clearance";
    overlap.rule = silk->name;
    overlap.hasActual = true;
    overlap.items = {DrcItem{}, DrcItem{}};
    overlap.items[0].uuid = "s";
    overlap.items[1].uuid = "p";
    warning.violations.push_back(overlap);
    std::vector<std::string> seen;
    for (const Hazard& h : CollectHazards(plan, {warning}, kDesUnitTh, {}))
        seen.push_back(h.violation.items[0].uuid + " " + SeverityWord(h.severity));
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back("a" + FormatG(c.actual) + " " + c.severity);
    expected.push_back("s warning");
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);

    // Where the four decimals of the report cannot tell, KiCad must: within
    // 0.05 um of the limit less the tolerance.
    EXPECT_TRUE(UndecidedAtLevel(*tt, 0, 0.0757, kDesUnitTh));
    EXPECT_TRUE(UndecidedAtLevel(*tt, 1, 0.1011, kDesUnitTh));
    EXPECT_FALSE(UndecidedAtLevel(*tt, 0, 0.0756, kDesUnitTh));
    EXPECT_FALSE(UndecidedAtLevel(*tt, 0, 0.0758, kDesUnitTh));
}

TEST(KicadProject, TheCopysSeveritiesCannotHideTheEnginesViolations) {
    PlannedJob p;
    p.job.settings.analyses[1] = true;
    p.job.settings.SelectLayer(1, true);
    const RulePlan plan = PlanRules({p.job.settings, p.job.tables.Set(), p.job.pages});
    const std::string project =
        R"({"board": {"design_settings": {"rule_severities": {"clearance": "ignore", "courtyards_overlap": "ignore",)"
        R"( "shorting_items": "ignore"},)"
        R"( "drc_exclusions": ["clearance|1|2|a|b"], "rules": {"min_clearance": 0.2}}}, "meta": {"version": 1}})";
    const std::optional<std::string> copy = ProjectForCheck(project, plan);
    ASSERT_TRUE(copy);
    const nlohmann::json j = nlohmann::json::parse(*copy);
    const nlohmann::json& d = j["board"]["design_settings"];
    EXPECT_EQ(d["rule_severities"]["clearance"], "error");
    EXPECT_EQ(d["rule_severities"]["courtyards_overlap"], "ignore");  // not the engine's
    // Ignored, KiCad would report overlapping copper of no net as clearances.
    EXPECT_EQ(d["rule_severities"]["shorting_items"], "error");
    EXPECT_TRUE(d["drc_exclusions"].empty());
    EXPECT_EQ(d["rules"]["min_clearance"], 0.2);
    EXPECT_EQ(j["meta"]["version"], 1);
    // A project without those sections gets them; one that is not JSON is left out.
    EXPECT_EQ(nlohmann::json::parse(
                  *ProjectForCheck("{}", plan))["board"]["design_settings"]["rule_severities"]["clearance"],
              "error");
    EXPECT_FALSE(ProjectForCheck("not json", plan));
    // Nested beyond any project KiCad writes: left out, not parsed (a
    // string may hold brackets).
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(ProjectForCheck("{\"a\": " + deep + "}", plan));
    EXPECT_TRUE(ProjectForCheck("{\"a\": \"" + std::string(200, '[') + "\"}", plan));
    EXPECT_FALSE(ProjectForCheck("[1, 2]", plan));
}

// A check's project keeps the tests of its own rules only: the codes of a
// silkscreen check's rules, and beside a hole clearance rule the clearances
// KiCad tests with it.
TEST(KicadProject, ACheckRunsTheTestsOfItsOwnRulesOnly) {
    PlannedJob p;
    for (int a : {1, 2, 13, 22}) p.job.settings.analyses[a] = true;
    p.job.settings.SelectLayer(1, true);
    p.job.settings.SelectLayer(4, true);
    p.job.tables.Drill().Set(6, 1, 5, true);  // PTH_TO_CONDUCTIVE severe on layer 1
    const RulePlan plan = PlanRules({p.job.settings, p.job.tables.Set(), p.job.pages});
    const std::string project = *ProjectForCheck("{}", plan);
    auto severities = [&](const char* keyword) {
        std::vector<const PlannedRule*> rules;
        for (const PlannedRule& r : plan.rules)
            if (std::string(r.def->keyword) == keyword) rules.push_back(&r);
        EXPECT_FALSE(rules.empty()) << keyword;
        return nlohmann::json::parse(
            ProjectForRules(project, rules))["board"]["design_settings"]["rule_severities"];
    };
    const nlohmann::json silk = severities("SILKSCREEN_TO_CONTOUR");
    EXPECT_EQ(silk["silk_edge_clearance"], "error");
    EXPECT_EQ(silk["silk_overlap"], "error");
    for (const char* code : {"clearance", "hole_clearance", "hole_to_hole", "track_width", "annular_width"})
        EXPECT_EQ(silk[code], "ignore") << code;
    EXPECT_EQ(silk["shorting_items"], "error");
    const nlohmann::json holes = severities("HOLE_TO_HOLE");
    EXPECT_EQ(holes["hole_to_hole"], "error");
    EXPECT_EQ(holes["clearance"], "ignore");
    const nlohmann::json near = severities("PTH_TO_CONDUCTIVE");
    EXPECT_EQ(near["hole_clearance"], "error");
    EXPECT_EQ(near["clearance"], "error");
    EXPECT_EQ(near["silk_overlap"], "ignore");
}

}  // namespace
}  // namespace qm::kicad
