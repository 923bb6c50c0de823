// What KiCad's design-rule checker can measure of a scheme: the one table
// from scheme rules to KiCad custom rules, the rules planned for a run from
// the scheme's ticked analyses, selected layers and thresholds, and the
// ".kicad_dru" text that carries them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kicad-board/KicadProject.h"
#include "model/Catalogue.h"
#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"
#include "units/UConvert.h"

namespace qm::kicad {

// Where a scheme rule's thresholds apply.
enum class eScope : int {
    Layer,      // one rule per selected conductive layer, on that copper layer
    AllLayers,  // per-layer thresholds of a feature that pierces every layer (holes):
                // one board-wide rule at the strictest of the selected layers
    Side,       // one rule per outer side (Top with layer 1, Bottom with layer N)
    Board,      // a page option that holds for the whole board
};

enum class eLimitKind : int {
    Triple,  // Severe, Moderate, Warning: a minimum in three steps
    Pair,    // Minimum and Maximum
};

struct KicadCheckDef {
    int analysis;         // 1 to 24
    const char* keyword;  // scheme keyword; for a per-side rule without _TOP/_BTM
    eRulePage page;
    int column;  // first column: Severe of a triple, Minimum of a pair; 0 for a page option
    eLimitKind limits;
    eScope scope;
    const char* constraint;  // KiCad constraint
    const char* condition;   // KiCad condition; nullptr for none
    const char* codes;       // the violation codes KiCad raises for it, separated by blanks
    const char* condDoc;     // the condition in words (guide and report)
};

// Whether KiCad raises violation `code` for `def`.
bool RaisesCode(const KicadCheckDef& def, std::string_view code);

// Every scheme rule the engine checks, in the order its rules are written.
std::span<const KicadCheckDef> KicadChecks();

// True when KiCad's checker measures at least one rule of analysis 1 to 24.
bool IsCheckable(int analysis);

// Thresholds in the job's design units; kRuleEmpty is empty.
struct Thresholds {
    double severe = kRuleEmpty;
    double moderate = kRuleEmpty;
    double warning = kRuleEmpty;
    double minimum = kRuleEmpty;
    double maximum = kRuleEmpty;
};

struct PlannedRule {
    const KicadCheckDef* def = nullptr;
    int layer = 0;           // Layer scope: job layer 1 to N; Side: 1 top, 2 bottom; else 0
    std::string name;        // the KiCad rule name, unique in the file
    std::string kicadLayer;  // "F.Cu", "In2.Cu", "B.SilkS", ... ; empty for a board-wide rule
    Thresholds limits;
};

struct NotChecked {
    int analysis;
    unsigned reasonId;               // string id of the reason
    std::vector<std::string> rules;  // of an analysis checked in part, its rules not checked; else empty
};

struct RulePlan {
    std::vector<PlannedRule> rules;
    std::vector<int> checked;            // ticked analyses with at least one rule
    std::vector<NotChecked> notChecked;  // analyses not checked, and the rest of those checked in part
    // The entry of a checked analysis's unchecked rules; null when it is checked in full.
    const NotChecked* Partly(int analysis) const;
};

struct PlanInput {
    const DialogSettings& settings;
    RuleTableSet tables;
    const PageOptions& pages;
    // The board's copper layers top to bottom by their names in rules
    // ("F.Cu", ...), one per job layer; empty: CopperLayerName.
    std::vector<std::string> copperLayers = {};
};

// The rules for the ticked analyses on the selected layers, each with the
// thresholds that the scheme sets there. A ticked analysis that KiCad cannot
// measure, or whose thresholds are all empty where it applies, is listed as
// not checked.
RulePlan PlanRules(const PlanInput& in);

// KiCad's canonical name of conductive layer `position` (1 to `count`, top
// to bottom): F.Cu, In1.Cu, ..., B.Cu.
std::string CopperLayerName(int position, int count);

// The limit levels: 0 Severe, 1 Moderate, 2 Warning. A triple's rule is in
// a level at that level's limit (-1: not in it); a pair's rule is in the
// Severe level only.
inline constexpr int kLevels = 3;
double LevelMinimum(const PlannedRule& rule, int level);
bool InLevel(const PlannedRule& rule, int level);

// KiCad's design-rule tolerance (its DRC epsilon, mm): a value is a
// violation only when it is below a minimum by more than this.
inline constexpr double kKicadToleranceMm = 0.0005;
// KiCad's report gives a measured value in mm to four decimals.
inline constexpr double kReportResolutionMm = 0.0001;

// Whether the value KiCad reports for a violation of `def` is the measure
// of its items themselves, whatever the limit: the least distance of two
// items, a track's width, a hole's size, a ring's narrowest width. Then one
// check at the rule's loosest limit finds every violation of the stricter
// ones too, with the value that decides them. Silkscreen clearances are not
// exact: KiCad reports the first part of a text or drawing it finds within
// the limit, which need not be the nearest; nor are clearances between two
// zones. Those are checked at each level.
bool ValueIsExact(const KicadCheckDef& def);
// Whether KiCad's check of `def` meets the copper of zones, so that it needs
// the zones as they are checked (refilled, by default): the clearances of
// holes and those between zones. The other rules never take in a zone.
bool NeedsZones(const KicadCheckDef& def);
// Whether the engine measures `rule` from the board itself (through KiCad's
// Python module) instead of asking KiCad's check: the track widths, exact
// and never cut short by KiCad's report limit.
bool MeasuredByBoard(const PlannedRule& rule);
// The level whose limit takes in the most: a triple's largest minimum (the
// later level on a tie), a pair's 0.
int LoosestLevel(const PlannedRule& rule);
// Whether KiCad at `level` would report a violation of `rule` that measured
// `actualMm`: below the level's minimum by more than KiCad's tolerance.
bool BeyondAtLevel(const PlannedRule& rule, int level, double actualMm, eDesignUnits units);
// Whether a reported `actualMm`, rounded as KiCad reports it, lies so near
// the boundary of `level` that only KiCad's check at that level can tell.
bool UndecidedAtLevel(const PlannedRule& rule, int level, double actualMm, eDesignUnits units);

// A band of the board, A.Position_X from `lo` to below `hi` (mm), to which a
// run's rules are narrowed when KiCad's report limit would cut a rule short.
struct Region {
    bool bounded = false;
    double lo = 0.0;
    double hi = 0.0;
};

// The ".kicad_dru" text of `rules` for a run at `level`, lengths
// converted from `units` to mm.
std::string FormatKicadRules(std::span<const PlannedRule* const> rules, eDesignUnits units, int level,
                             const Region& region);
// The same for every rule of `plan`, the whole board.
std::string FormatKicadRules(const RulePlan& plan, eDesignUnits units, int level);

// The board's project file (".kicad_pro", JSON) as the private copy gets it:
// every violation code of `plan` at severity "error" and no exclusions, so
// that a project which ignores or excludes a kind of violation cannot hide
// the engine's own hazards. Nothing when `project` is not a JSON object,
// or nests deeper than kMostProjectNesting (ParseKicadProject).
std::optional<std::string> ProjectForCheck(const std::string& project, const RulePlan& plan);
// The same for a project already read (ReadKicadProject).
std::string ProjectJsonForCheck(nlohmann::ordered_json project, const RulePlan& plan);

// The project of one check, from a text that ProjectForCheck gave: the
// engine's violation codes that none of `rules` raises are set to "ignore",
// so that KiCad skips the tests no rule of the check needs. Codes that one
// of KiCad's tests reports together (clearances and hole clearances,
// silkscreen overlaps and clearances to the outline) stay together.
std::string ProjectForRules(const std::string& checkProject, std::span<const PlannedRule* const> rules);

}  // namespace qm::kicad
