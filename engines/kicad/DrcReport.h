// KiCad's text DRC report (written in millimetres by WriteDRCReport), read
// into its violations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::kicad {

struct DrcItem {
    double x = 0.0;  // mm
    double y = 0.0;
    std::string description;
};

struct DrcViolation {
    std::string code;  // "clearance", "track_width", ...
    std::string text;  // KiCad's words after the code
    std::string rule;  // the rule that raised it; empty when KiCad names none
    bool hasActual = false;
    double actual = 0.0;  // mm
    std::vector<DrcItem> items;
};

// Every violation of every section of `report`. Lines it does not know are
// skipped. False when the text is not a KiCad DRC report, or when the number
// of violations read differs from the count KiCad gives for the DRC
// violations section (a report this reader does not fully understand).
bool ParseDrcReport(std::string_view report, std::vector<DrcViolation>& violations);

}  // namespace qm::kicad
