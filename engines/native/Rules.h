// The scheme's rules as the native checks ask for them: whether an analysis
// is ticked, whether a layer is selected, and the limits of a rule keyword on
// a layer or a side, in millimetres; and the findings a check hands back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Board.h"
#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"
#include "units/UConvert.h"

namespace qm::native {

enum class eSeverity : int { kSevere = 0, kModerate = 1, kWarning = 2 };

// One rule's values where it applies. Lengths are in mm; ratios, angles and
// counts as the scheme gives them. kRuleEmpty marks an empty value.
struct Limits {
    double severe = kRuleEmpty;  // a triple: Severe, Moderate, Warning
    double moderate = kRuleEmpty;
    double warning = kRuleEmpty;
    double minimum = kRuleEmpty;  // a pair: Minimum, Maximum
    double maximum = kRuleEmpty;
    double parameter = kRuleEmpty;  // the angle, ratio or clearance placed before a triple
    bool Any() const;               // any of the triple or the pair filled
};

// Values within this of a limit pass, as KiCad's checker does (0.5 µm).
inline constexpr double kToleranceMm = 0.0005;

// A minimum in three steps: a value under the Severe limit is severe, under
// Moderate moderate, under Warning a warning; a value equal to a limit (within
// the tolerance) passes. Unitless values (ratios, counts) pass `tolerance` 0.
std::optional<eSeverity> GradeMinimum(const Limits& limits, double value, double tolerance = kToleranceMm);
// A maximum in three steps (a value over the Severe limit is severe, ...).
std::optional<eSeverity> GradeMaximum(const Limits& limits, double value, double tolerance = kToleranceMm);
// A pair: under Minimum or over Maximum is severe; the limit that was broken
// comes back in `limit`.
std::optional<eSeverity> GradePair(const Limits& limits, double value, double& limit,
                                   double tolerance = kToleranceMm);
// The limit that a graded value broke.
double LimitOf(const Limits& limits, eSeverity severity);

class RuleSet {
public:
    RuleSet(const DialogSettings& settings, const RuleTableSet& tables, const PageOptions& pages,
            eDesignUnits units);

    bool Ticked(int analysis) const;
    // Copper layer 1 to N (top to bottom) selected in the scheme.
    bool Selected(int copperIndex) const;
    int LayerCount() const;
    eDesignUnits Units() const { return units_; }

    // The limits of the rule `keyword` (the catalogue's keyword, without
    // _TOP/_BTM on side pages) on `row`: the copper index on the Signal,
    // Plane and Drill pages, 1 (Top) or 2 (Bottom) on the others. Nothing
    // for an unknown keyword or row, or a table the job does not have.
    std::optional<Limits> For(std::string_view keyword, int row) const;
    // The page options, lengths in mm: Text Stroke Width (a pair), Minimum
    // Hole Size (a triple), "Ignore teardrops", the tie-leg counts.
    Limits TextStrokeWidth() const;
    Limits MinimumHoleSize() const;
    bool IgnoreTeardrops() const;
    int TwoSpokeLegs() const;   // of a two-spoke thermal, the tie legs required
    int FourSpokeLegs() const;  // of a four-spoke thermal
    // Millimetres of a value in the job's units, and back.
    double ToMm(double value) const;
    double FromMm(double mm) const;

private:
    const DialogSettings& settings_;
    RuleTableSet tables_;
    const PageOptions& pages_;
    eDesignUnits units_;
};

// One hazard as a check finds it. `keyword` is the scheme's rule keyword as
// the file spells it (side rules with _TOP or _BTM); `measured` and `limit`
// in mm for lengths, plain for ratios, angles and counts (`unitless`).
struct Finding {
    int analysis = 0;
    std::string keyword;
    eSeverity severity = eSeverity::kWarning;
    double measured = 0.0;
    double limit = 0.0;
    bool unitless = false;
    int layer = -1;           // index into Board::layers
    int items[2] = {-1, -1};  // indices into Board::features (the second -1 for a single item)
    fab::FabPoint at;         // the place of the fault: the closest approach, or the item's own fault
    FabBox box;               // a small box around the fault
};

// An analysis, or some rules of one, that a run could not check, and why.
struct Unchecked {
    int analysis = 0;
    std::vector<std::string> rules;  // empty: the whole analysis
    std::string reason;
};

// The analysis that governs the rule `keyword` as a hazard names it: a rule
// group's keyword (a side rule with _TOP or _BTM), a page option's, or
// ALL_THERMAL_SPOKES; 0 for a keyword the catalogue does not know. A
// hazard's analysis is this, whatever the check that found it set.
int AnalysisOfRule(std::string_view keyword);

struct Findings {
    std::vector<Finding> hazards;
    std::vector<Unchecked> notChecked;
    std::vector<int> checked;  // analyses with at least one rule measured
    void Checked(int analysis);
};

}  // namespace qm::native
