// The hazards of a run: KiCad's violations of the engine's own rules,
// classified against the scheme's thresholds, and the reports the engine
// leaves in the job's LogFiles folder.
#pragma once

#include <string>
#include <vector>

#include "DrcReport.h"
#include "KicadRules.h"

namespace qm::kicad {

enum class eSeverity : int { Severe, Moderate, Warning };
const char* SeverityWord(eSeverity s);  // "severe", "moderate", "warning"

struct Verdict {
    bool hazard = false;
    eSeverity severity = eSeverity::Warning;
    double limit = -1.0;  // the limit the value broke
};

// The class of a measured `value` against `limits` (both in one unit). A
// value equal to a limit passes it. For a triple (minimums): below Severe
// severe, below Moderate moderate, below Warning a warning. For a pair:
// below Minimum or above Maximum, severe. Values are compared at KiCad's
// report resolution of 0.1 micrometre, so `resolution` is one such step in
// the unit of the values.
Verdict Classify(const Thresholds& limits, eLimitKind kind, double value, double resolution);

struct Hazard {
    const PlannedRule* rule = nullptr;
    eSeverity severity = eSeverity::Warning;
    double measured = 0.0;   // job units
    double limit = 0.0;      // job units
    DrcViolation violation;  // positions in mm
};

// The hazards among `violations`: those raised by a rule of `plan` (by name
// and code) whose measured value breaks one of the rule's thresholds.
// Violations of the board's own rules are not the engine's and are left out.
// The hazards come in the order of the plan's rules (`plan.rules` must not
// change while they are used).
std::vector<Hazard> CollectHazards(const RulePlan& plan, const std::vector<DrcViolation>& violations,
                                   eDesignUnits units);

struct RunFacts {
    std::string job;
    std::string board;
    std::string settingsFile;
    eDesignUnits units = kDesUnitMM;
    std::string kicadVersion;
    std::vector<std::string> layerNames;  // the job's conductive layers, top to bottom
    double engineSeconds = 0.0;           // the whole run
    double kicadSeconds = 0.0;            // the KiCad process: Python, pcbnew, load and check
    double kicadLoadSeconds = 0.0;        // inside it: LoadBoard
    double kicadCheckSeconds = 0.0;       // inside it: the check itself
};

// The JSON report (docs/kicad-report.schema.json) and the readable one.
// `failure` is empty for a completed check.
std::string FormatJsonReport(const RunFacts& facts, const RulePlan* plan, const std::vector<Hazard>& hazards,
                             const std::string& failure);
std::string FormatTextReport(const RunFacts& facts, const RulePlan* plan, const std::vector<Hazard>& hazards,
                             const std::string& failure);

}  // namespace qm::kicad
