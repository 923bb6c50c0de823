#include "KicadRules.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "model/RuleTable.h"
#include "res/StringIds.h"
#include "units/NumberText.h"

namespace qm::kicad {

namespace {

#define QM_PAD_TYPE(t) "A.Pad_Type == '" t "' || B.Pad_Type == '" t "'"
// Copper a trace rule covers: tracks (arcs included) and copper graphics;
// and copper a pad rule covers: pads and the copper of vias.
#define QM_TRACE(x) "(" x ".Type == 'Track' || " x ".Type == 'Graphic')"
#define QM_PADLIKE(x) "(" x ".Type == 'Pad' || " x ".Type == 'Via')"

// The mapping. Conditions are evaluated by KiCad for both orders of a pair,
// and the rules of one constraint are written so that no two of them match
// the same pair of items on the same layer.
constexpr KicadCheckDef kChecks[] = {
    // analysis, keyword, page, column, limits, scope, constraint, condition, code, condition in words
    {1, "TRACE_TO_TRACE", kPageSignal, 2, eLimitKind::Triple, eScope::Layer, "clearance",
     QM_TRACE("A") " && " QM_TRACE("B"), "clearance",
     "between two traces (tracks and copper graphics) of different nets on the layer"},
    {1, "TRACE_TO_PAD", kPageSignal, 5, eLimitKind::Triple, eScope::Layer, "clearance",
     QM_TRACE("A") " && " QM_PADLIKE("B"), "clearance",
     "between a trace and a pad or via of another net on the layer"},
    {1, "PAD_TO_PAD", kPageSignal, 8, eLimitKind::Triple, eScope::Layer, "clearance",
     QM_PADLIKE("A") " && " QM_PADLIKE("B"), "clearance",
     "between two pads or vias of different nets on the layer"},
    {2, "TRACE_WIDTHS", kPageSignal, 11, eLimitKind::Pair, eScope::Layer, "track_width", nullptr,
     "track_width", "every track on the layer"},
    {10, "PLANE_TO_PLANE", kPagePlane, 2, eLimitKind::Triple, eScope::Layer, "clearance",
     "A.Type == 'Zone' && B.Type == 'Zone'", "clearance", "between two zones of different nets on the layer"},
    {13, "HOLE_TO_HOLE", kPageDrill, 2, eLimitKind::Triple, eScope::AllLayers, "hole_to_hole", nullptr,
     "hole_to_hole", "between two drilled holes, of any nets"},
    {13, "PTH_TO_CONDUCTIVE", kPageDrill, 5, eLimitKind::Triple, eScope::Layer, "hole_clearance",
     "!(" QM_PAD_TYPE("NPTH, mechanical") ")", "hole_clearance",
     "between a plated hole and copper of another net on the layer"},
    {13, "NPTH_TO_CONDUCTIVE", kPageDrill, 8, eLimitKind::Triple, eScope::Layer, "hole_clearance",
     QM_PAD_TYPE("NPTH, mechanical"), "hole_clearance", "between a non-plated hole and copper on the layer"},
    {14, "PTH_TO_PAD_ANNULAR", kPageDrill, 17, eLimitKind::Triple, eScope::AllLayers, "annular_width",
     "A.Type == 'Pad'", "annular_width", "the ring of every plated pad"},
    {14, "VIA_TO_PAD_ANNULAR", kPageDrill, 23, eLimitKind::Triple, eScope::AllLayers, "annular_width",
     "A.Type == 'Via'", "annular_width", "the ring of every via"},
    {15, "MINIMUM_HOLE_SIZE", kPageDrill, 0, eLimitKind::Triple, eScope::Board, "hole_size", nullptr,
     "drill_out_of_range", "every drilled hole"},
    {22, "SILKSCREEN_TO_CONTOUR", kPageSilkscreen, 2, eLimitKind::Triple, eScope::Side, "silk_clearance",
     "A.Layer == 'Edge.Cuts' || B.Layer == 'Edge.Cuts'", "silk_overlap silk_edge_clearance",
     "between silkscreen and the board outline"},
    {22, "SILKSCREEN_TO_NPTH_PAD", kPageSilkscreen, 14, eLimitKind::Triple, eScope::Side, "silk_clearance",
     QM_PAD_TYPE("NPTH, mechanical"), "silk_overlap", "between silkscreen and a non-plated pad"},
    {22, "SILKSCREEN_TO_PTH_PAD", kPageSilkscreen, 17, eLimitKind::Triple, eScope::Side, "silk_clearance",
     QM_PAD_TYPE("Through-hole"), "silk_overlap", "between silkscreen and a plated through-hole pad"},
    {22, "SILKSCREEN_TO_SMD_PAD", kPageSilkscreen, 20, eLimitKind::Triple, eScope::Side, "silk_clearance",
     QM_PAD_TYPE("SMD"), "silk_overlap", "between silkscreen and a surface-mount pad"},
    {22, "SILKSCREEN_TO_VIA_PAD", kPageSilkscreen, 29, eLimitKind::Triple, eScope::Side, "silk_clearance",
     "A.Type == 'Via' || B.Type == 'Via'", "silk_overlap", "between silkscreen and a via"},
};

#undef QM_PADLIKE
#undef QM_TRACE

constexpr bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// A check reads the columns, analysis and kind of limits that the catalogue
// gives its keyword (a page option, column 0, has none).
constexpr bool MatchesCatalogue(const KicadCheckDef& d) {
    if (d.column == 0) return true;
    for (const RuleGroupDef& g : kRuleGroupsByPage[d.page])
        if (SameText(g.keyword, d.keyword))
            return g.firstColumn == d.column && g.analysis == d.analysis &&
                   (g.kind == kRuleSeverity) == (d.limits == eLimitKind::Triple);
    return false;
}

constexpr bool AllMatchTheCatalogue() {
    for (const KicadCheckDef& d : kChecks)
        if (!MatchesCatalogue(d)) return false;
    return true;
}
static_assert(AllMatchTheCatalogue(),
              "a KiCad check names a column, analysis or kind its keyword does not have");
#undef QM_PAD_TYPE

// The strictest of two minimum limits: the larger value, empty losing.
double Stricter(double a, double b) {
    return IsFilledValue(a) && IsFilledValue(b) ? std::max(a, b) : (IsFilledValue(a) ? a : b);
}

// def.column is the first of two or three neighbouring columns: TRACE_TO_PAD, with column 5, reads
// 5, 6 and 7. The fields of the other kind keep their defaults, which lets AnySet test all five
// without knowing the kind.
Thresholds CellThresholds(const CRuleTable& table, int row, const KicadCheckDef& def) {
    Thresholds t;
    if (def.limits == eLimitKind::Pair) {
        t.minimum = table.Current(row, def.column);
        t.maximum = table.Current(row, def.column + 1);
    } else {
        t.severe = table.Current(row, def.column);
        t.moderate = table.Current(row, def.column + 1);
        t.warning = table.Current(row, def.column + 2);
    }
    return t;
}

bool AnySet(const Thresholds& t) {
    return IsFilledValue(t.severe) || IsFilledValue(t.moderate) || IsFilledValue(t.warning) ||
           IsFilledValue(t.minimum) || IsFilledValue(t.maximum);
}

}  // namespace

namespace {

// The catalogue's rules of `analysis` that no check of the mapping covers.
std::vector<std::string> UnmappedRules(int analysis) {
    std::vector<std::string> rest;
    for (const std::span<const RuleGroupDef>& page : kRuleGroupsByPage)
        for (const RuleGroupDef& g : page) {
            if (g.analysis != analysis) continue;
            const bool mapped =
                std::any_of(std::begin(kChecks), std::end(kChecks),
                            [&g](const KicadCheckDef& d) { return SameText(d.keyword, g.keyword); });
            if (!mapped && std::find(rest.begin(), rest.end(), g.keyword) == rest.end())
                rest.push_back(g.keyword);
        }
    return rest;
}

}  // namespace

const NotChecked* RulePlan::Partly(int analysis) const {
    for (const NotChecked& n : notChecked)
        if (n.analysis == analysis && !n.rules.empty()) return &n;
    return nullptr;
}

bool RaisesCode(const KicadCheckDef& def, std::string_view code) {
    const std::string_view codes = def.codes;
    for (size_t at = codes.find(code); at != std::string_view::npos; at = codes.find(code, at + 1)) {
        const size_t end = at + code.size();
        if ((at == 0 || codes[at - 1] == ' ') && (end == codes.size() || codes[end] == ' ')) return true;
    }
    return false;
}

std::span<const KicadCheckDef> KicadChecks() {
    return kChecks;
}

bool IsCheckable(int analysis) {
    return std::any_of(std::begin(kChecks), std::end(kChecks),
                       [analysis](const KicadCheckDef& d) { return d.analysis == analysis; });
}

// With count 4, positions 1 to 4 give F.Cu, In1.Cu, In2.Cu and B.Cu. The front is tested first, so
// a single layer is F.Cu.
std::string CopperLayerName(int position, int count) {
    if (position <= 1) return "F.Cu";
    if (position >= count) return "B.Cu";
    return "In" + std::to_string(position - 1) + ".Cu";
}

RulePlan PlanRules(const PlanInput& in) {
    RulePlan plan;
    const int layers = in.settings.LayerCount();
    for (int analysis = 1; analysis <= kAnalysisNum; ++analysis) {
        if (!in.settings.IsAnalysisTicked(analysis)) continue;
        if (!IsCheckable(analysis)) {
            plan.notChecked.push_back({analysis, kStrKicadEngineNotMeasurable, {}});
            continue;
        }
        const size_t before = plan.rules.size();
        for (const KicadCheckDef& def : kChecks) {
            if (def.analysis != analysis) continue;
            const CRuleTable* table = TableOf(in.tables, def.page);
            PlannedRule rule;
            rule.def = &def;
            rule.name = std::string("QM_") + def.keyword;
            switch (def.scope) {
                case eScope::Layer:
                    if (!table) break;
                    for (int n = 1; n <= layers; ++n) {
                        if (!in.settings.IsLayerSelected(n)) continue;
                        PlannedRule r = rule;
                        r.layer = n;
                        r.name += "_L" + std::to_string(n);
                        r.kicadLayer = n <= static_cast<int>(in.copperLayers.size())
                                           ? in.copperLayers[n - 1]
                                           : CopperLayerName(n, layers);
                        r.limits = CellThresholds(*table, n, def);
                        if (AnySet(r.limits)) plan.rules.push_back(r);
                    }
                    break;
                case eScope::AllLayers: {
                    if (!table) break;
                    bool any = false;
                    for (int n = 1; n <= layers; ++n) {
                        if (!in.settings.IsLayerSelected(n)) continue;
                        const Thresholds t = CellThresholds(*table, n, def);
                        rule.limits.severe = Stricter(rule.limits.severe, t.severe);
                        rule.limits.moderate = Stricter(rule.limits.moderate, t.moderate);
                        rule.limits.warning = Stricter(rule.limits.warning, t.warning);
                        any = true;
                    }
                    if (any && AnySet(rule.limits)) plan.rules.push_back(rule);
                    break;
                }
                case eScope::Side:
                    if (!table) break;
                    for (int side = 1; side <= 2; ++side) {
                        if (!in.settings.IsLayerSelected(side == 1 ? 1 : layers)) continue;
                        PlannedRule r = rule;
                        r.layer = side;
                        r.name += side == 1 ? "_TOP" : "_BTM";
                        r.kicadLayer = side == 1 ? "F.SilkS" : "B.SilkS";
                        r.limits = CellThresholds(*table, side, def);
                        if (AnySet(r.limits)) plan.rules.push_back(r);
                    }
                    break;
                case eScope::Board:
                    rule.limits.severe = in.pages.drill.holeSevere;
                    rule.limits.moderate = in.pages.drill.holeModerate;
                    rule.limits.warning = in.pages.drill.holeWarning;
                    if (AnySet(rule.limits)) plan.rules.push_back(rule);
                    break;
            }
        }
        if (plan.rules.size() > before) {
            plan.checked.push_back(analysis);
            if (std::vector<std::string> rest = UnmappedRules(analysis); !rest.empty())
                plan.notChecked.push_back({analysis, kStrKicadEngineRulesNotMeasurable, std::move(rest)});
        } else {
            plan.notChecked.push_back({analysis, kStrKicadEngineNoThresholds, {}});
        }
    }
    return plan;
}

double LevelMinimum(const PlannedRule& rule, int level) {
    if (rule.def->limits == eLimitKind::Pair) return kRuleEmpty;
    return level == 0 ? rule.limits.severe : level == 1 ? rule.limits.moderate : rule.limits.warning;
}

bool InLevel(const PlannedRule& rule, int level) {
    return rule.def->limits == eLimitKind::Pair ? level == 0 : IsFilledValue(LevelMinimum(rule, level));
}

bool ValueIsExact(const KicadCheckDef& def) {
    // Between two zones KiCad reports the points of one zone's outline it
    // finds within the limit, not the same points at every limit.
    return std::string_view(def.constraint) != "silk_clearance" &&
           std::string_view(def.keyword) != "PLANE_TO_PLANE";
}

bool NeedsZones(const KicadCheckDef& def) {
    return std::string_view(def.constraint) == "hole_clearance" ||
           std::string_view(def.keyword) == "PLANE_TO_PLANE";
}

bool MeasuredByBoard(const PlannedRule& rule) {
    return std::string_view(rule.def->constraint) == "track_width" && !rule.kicadLayer.empty();
}

int LoosestLevel(const PlannedRule& rule) {
    int loosest = 0;
    for (int level = 1; level < kLevels; ++level)
        if (InLevel(rule, level) &&
            (!InLevel(rule, loosest) || LevelMinimum(rule, level) >= LevelMinimum(rule, loosest)))
            loosest = level;
    return loosest;
}

namespace {

// The value below which KiCad reports a violation at `level`, mm.
double BoundaryMm(const PlannedRule& rule, int level, eDesignUnits units) {
    return ConvertDesignUnits(LevelMinimum(rule, level), units, kDesUnitMM, kBaseUnitNanometer) -
           kKicadToleranceMm;
}

}  // namespace

bool BeyondAtLevel(const PlannedRule& rule, int level, double actualMm, eDesignUnits units) {
    return rule.def->limits == eLimitKind::Triple && InLevel(rule, level) &&
           actualMm < BoundaryMm(rule, level, units);
}

bool UndecidedAtLevel(const PlannedRule& rule, int level, double actualMm, eDesignUnits units) {
    // Half the report's resolution either way, and the rounding of the
    // limit in the rules file (six decimals).
    return rule.def->limits == eLimitKind::Triple && InLevel(rule, level) &&
           std::abs(actualMm - BoundaryMm(rule, level, units)) <= kReportResolutionMm / 2 + 1e-6;
}

std::string FormatKicadRules(std::span<const PlannedRule* const> rules, eDesignUnits units, int level,
                             const Region& region) {
    std::string text = "(version 1)\n";
    // One limit, "(min 0.127000mm)", appended piece by piece.
    auto limit = [&text, units](const char* kind, double v) {
        text += " (";
        text += kind;
        text += FormatC(" %.6fmm)", ConvertDesignUnits(v, units, kDesUnitMM, kBaseUnitNanometer));
    };
    // First, so that every rule after it takes precedence: the board's own
    // limits of each constraint the run uses are silenced, so that its
    // violations (silkscreen that overlaps silkscreen, too) neither mix with
    // the engine's nor count against KiCad's report limit of one type.
    std::vector<std::string> lifted;
    for (const PlannedRule* r : rules) {
        if (std::find(lifted.begin(), lifted.end(), r->def->constraint) != lifted.end()) continue;
        lifted.push_back(r->def->constraint);
        text += "(rule \"QM_BOARD_";
        text += r->def->constraint;
        text += "\" (severity ignore) (constraint ";
        text += r->def->constraint;
        text += " (min 0mm)))\n";
    }
    for (const PlannedRule* r : rules) {
        if (!InLevel(*r, level)) continue;
        text += "(rule \"";
        text += r->name;
        text += '"';
        std::string condition = r->def->condition ? r->def->condition : "";
        if (r->def->scope == eScope::Side) {
            // Silkscreen is checked on the copper it meets: the side goes in the condition.
            const std::string side =
                "(A.Layer == '" + r->kicadLayer + "' || B.Layer == '" + r->kicadLayer + "')";
            condition = condition.empty() ? side : side + " && (" + condition + ")";
        } else if (!r->kicadLayer.empty()) {
            text += " (layer \"";
            text += r->kicadLayer;
            text += "\")";
        }
        if (region.bounded) {
            // A track is placed by its start (its position reads as 0), every
            // other item by its position (a graphic's start reads as 0 for a
            // polygon, which would keep every polygon in one band).
            // A silkscreen rule's band is its silkscreen item's: KiCad tries
            // both orders of a pair, and the other item (the board outline,
            // a large pad) may meet hundreds of silkscreen items, which no
            // band by its place would ever part.
            const std::string band = FormatC(" >= %.6fmm && ", region.lo);
            const std::string end = FormatC(" < %.6fmm", region.hi);
            const std::string part = r->def->scope == eScope::Side
                                         ? "(A.Layer == '" + r->kicadLayer + "' && A.Position_X" + band +
                                               "A.Position_X" + end + ")"
                                         : "((A.Type == 'Track' && A.Start_X" + band + "A.Start_X" + end +
                                               ") || (A.Type != 'Track' && A.Position_X" + band +
                                               "A.Position_X" + end + "))";
            condition = condition.empty() ? part : "(" + condition + ") && " + part;
        }
        if (!condition.empty()) {
            text += " (condition \"";
            text += condition;
            text += "\")";
        }
        text += " (constraint ";
        text += r->def->constraint;
        if (r->def->limits == eLimitKind::Pair) {
            if (IsFilledValue(r->limits.minimum)) limit("min", r->limits.minimum);
            if (IsFilledValue(r->limits.maximum)) limit("max", r->limits.maximum);
        } else {
            limit("min", LevelMinimum(*r, level));
        }
        text += "))\n";
    }
    return text;
}

std::string FormatKicadRules(const RulePlan& plan, eDesignUnits units, int level) {
    std::vector<const PlannedRule*> rules;
    for (const PlannedRule& r : plan.rules) rules.push_back(&r);
    return FormatKicadRules(rules, units, level, Region{});
}

namespace {

// KiCad 9's violation types that carry none of the engine's rules (found by
// experiment: ignoring them leaves every engine hazard as it is on the demo
// boards). The engine's own types are set to "error" after these.
constexpr const char* kOtherViolationTypes[] = {"connection_width",
                                                "copper_edge_clearance",
                                                "copper_sliver",
                                                "courtyards_overlap",
                                                "creepage",
                                                "diff_pair_gap_out_of_range",
                                                "diff_pair_uncoupled_length_too_long",
                                                "duplicate_footprints",
                                                "extra_footprint",
                                                "footprint",
                                                "footprint_filters_mismatch",
                                                "footprint_symbol_mismatch",
                                                "footprint_type_mismatch",
                                                "hole_near_hole",
                                                "holes_co_located",
                                                "invalid_outline",
                                                "isolated_copper",
                                                "item_on_disabled_layer",
                                                "items_not_allowed",
                                                "length_out_of_range",
                                                "lib_footprint_issues",
                                                "lib_footprint_mismatch",
                                                "malformed_courtyard",
                                                "microvia_drill_out_of_range",
                                                "mirrored_text_on_front_layer",
                                                "missing_courtyard",
                                                "missing_footprint",
                                                "net_conflict",
                                                "nonmirrored_text_on_back_layer",
                                                "npth_inside_courtyard",
                                                "overlapping_pads",
                                                "padstack",
                                                "pth_inside_courtyard",
                                                "silk_over_copper",
                                                "skew_out_of_range",
                                                "solder_mask_bridge",
                                                "starved_thermal",
                                                "text_height",
                                                "text_on_edge_cuts",
                                                "text_thickness",
                                                "through_hole_pad_without_hole",
                                                "too_many_vias",
                                                "track_angle",
                                                "track_dangling",
                                                "track_segment_length",
                                                "tracks_crossing",
                                                "unconnected_items",
                                                "unresolved_variable",
                                                "via_dangling",
                                                "zone_has_empty_net",
                                                "zones_intersect"};

// Types that decide which of KiCad's tests reports an overlap: ignoring
// shorting items makes KiCad report copper that overlaps copper of no net
// (a footprint's copper drawing over its own pads) as a clearance violation,
// which KiCad's own check never does. They keep KiCad's default.
constexpr const char* kDecidingViolationTypes[] = {"shorting_items"};

}  // namespace

std::optional<std::string> ProjectForCheck(const std::string& project, const RulePlan& plan) {
    std::optional<nlohmann::ordered_json> parsed = ParseKicadProject(project);
    if (!parsed) return std::nullopt;
    return ProjectJsonForCheck(std::move(*parsed), plan);
}

std::string ProjectJsonForCheck(nlohmann::ordered_json j, const RulePlan& plan) {
    nlohmann::ordered_json& board = j["board"];
    if (!board.is_object()) board = nlohmann::ordered_json::object();
    nlohmann::ordered_json& design = board["design_settings"];
    if (!design.is_object()) design = nlohmann::ordered_json::object();
    nlohmann::ordered_json& severities = design["rule_severities"];
    if (!severities.is_object()) severities = nlohmann::ordered_json::object();
    // A reduced check: KiCad's other tests are set to "ignore", so that it
    // spends its time on the engine's rules only; then the engine's own
    // types are set to "error".
    for (const char* other : kOtherViolationTypes) severities[other] = "ignore";
    for (const char* deciding : kDecidingViolationTypes) severities[deciding] = "error";
    for (const PlannedRule& r : plan.rules)
        for (std::string_view codes = r.def->codes; !codes.empty();) {
            const size_t blank = codes.find(' ');
            severities[std::string(codes.substr(0, blank))] = "error";
            codes.remove_prefix(blank == std::string_view::npos ? codes.size() : blank + 1);
        }
    design["drc_exclusions"] = nlohmann::ordered_json::array();
    return j.dump(2) + "\n";
}

namespace {

// The codes one of KiCad's tests reports together: a check keeps all or none.
std::string_view CodeGroup(std::string_view code) {
    if (code == "clearance" || code == "hole_clearance") return "copper clearance";
    if (code == "silk_overlap" || code == "silk_edge_clearance") return "silkscreen";
    return code;
}

template <class Each>
void ForEachCode(const KicadCheckDef& def, Each each) {
    for (std::string_view codes = def.codes; !codes.empty();) {
        const size_t blank = codes.find(' ');
        each(codes.substr(0, blank));
        codes.remove_prefix(blank == std::string_view::npos ? codes.size() : blank + 1);
    }
}

}  // namespace

std::string ProjectForRules(const std::string& checkProject, std::span<const PlannedRule* const> rules) {
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(checkProject, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return checkProject;
    std::vector<std::string_view> kept;
    for (const PlannedRule* r : rules)
        ForEachCode(*r->def, [&kept](std::string_view code) { kept.push_back(CodeGroup(code)); });
    nlohmann::ordered_json& severities = j["board"]["design_settings"]["rule_severities"];
    for (const KicadCheckDef& def : KicadChecks())
        ForEachCode(def, [&](std::string_view code) {
            if (std::find(kept.begin(), kept.end(), CodeGroup(code)) == kept.end())
                severities[std::string(code)] = "ignore";
        });
    return j.dump(2) + "\n";
}

}  // namespace qm::kicad
