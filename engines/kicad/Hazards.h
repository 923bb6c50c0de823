// The hazards of a run: KiCad's violations of the engine's own rules,
// classified against the scheme's thresholds, and the reports the engine
// leaves in the job's LogFiles folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DrcReport.h"
#include "KicadRules.h"
#include "kit/HazardReport.h"

namespace qm::kicad {

enum class eSeverity : int { Severe, Moderate, Warning };
const char* SeverityWord(eSeverity s);  // "severe", "moderate", "warning"

struct Hazard {
    const PlannedRule* rule = nullptr;
    eSeverity severity = eSeverity::Warning;
    double measured = 0.0;   // job units
    double limit = 0.0;      // job units
    DrcViolation violation;  // positions in mm
    // The place of the fault (mm): the closest approach of the two items;
    // unset, the first item's place as KiCad gives it.
    bool placed = false;
    double x = 0.0;
    double y = 0.0;
};

// What one of KiCad's checks found for its rules at one limit level.
struct CheckResult {
    int level = 0;
    std::vector<DrcViolation> violations;
    std::vector<const PlannedRule*> rules;  // the rules it checked; empty: every rule of the plan
};

// The rule of `plan` that raised `v`: the one KiCad names, with the code
// of its constraint; where KiCad names no rule (it names a track width or
// via hole minimum "board setup constraints"), the one rule of that code
// that covers the violation's single item (by its layer, or its kind).
// `layers` maps the names KiCad shows for the copper layers to their
// canonical names. Null for the board's own rules.
const PlannedRule* RuleOf(const RulePlan& plan, const DrcViolation& v,
                          const std::map<std::string, std::string>& layers);

// The hazards among the checks' violations: each violation of a rule of
// `plan` is graded by the strictest level at which KiCad reports it (the
// same items, rule and code), so that KiCad's own tolerance decides at
// every limit. At a level where no check took a rule whose value is exact
// (ValueIsExact), a violation found at another level is reported there when
// its value is beyond that level's limit by more than KiCad's tolerance. A violation found by more than one
// check of a level (the bands of a rule split by position) counts once. The hazards come in the order of the
// plan's rules (`plan.rules` must not change while they are used).
std::vector<Hazard> CollectHazards(const RulePlan& plan, const std::vector<CheckResult>& results,
                                   eDesignUnits units, const std::map<std::string, std::string>& layers);

struct RunFacts {
    std::string job;
    std::string board;
    std::string settingsFile;
    eDesignUnits units = kDesUnitMM;
    std::string kicadVersion;
    std::vector<std::string> layerNames;  // the job's conductive layers, top to bottom
    double engineSeconds = 0.0;           // the whole run
    double kicadSeconds = 0.0;            // KiCad's checks, from the first start to the last end
    double kicadCheckSeconds = 0.0;       // the seconds of every check added up
    int checks = 0;                       // how many checks KiCad ran
    std::vector<std::string> notes;       // what the run left out, in words
    bool zonesRefilled = false;           // zones refilled before the check, else checked as saved
};

// The run's hazard report (the engine kit's, written as
// LogFiles/DrcDffReport.json and .txt). `failure` is empty for a completed
// check; `plan` is null when the run failed before it had one.
report::HazardReport MakeReport(const RunFacts& facts, const RulePlan* plan,
                                const std::vector<Hazard>& hazards, const std::string& failure);
// The text report's lines of KiCad's own: its version and how the zones were checked.
std::vector<std::string> KicadFactLines(const RunFacts& facts);

}  // namespace qm::kicad
