// KiCad's DRC report in JSON (kicad-cli pcb drc --format json --units mm),
// read into its violations, and what each item's description says of it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qm::kicad {

struct DrcItem {
    double x = 0.0;  // mm
    double y = 0.0;
    std::string description;  // KiCad's words: "PTH pad 1 [GND] of U6"
    std::string uuid;
    // Read from the description; empty where it says nothing of it.
    std::string kind;       // pad, via, track, zone, text, graphic, footprint, other
    std::string net;        // "GND", "/pic_sockets/VCC_PIC"
    std::string footprint;  // reference: "U6"
    std::string pad;        // pad number: "1"
    std::string layer;      // the layer KiCad names (its shown name): "B.Cu", "bottom_layer"
};

struct DrcViolation {
    std::string code;  // "clearance", "track_width", ...
    std::string text;  // KiCad's description
    std::string rule;  // the rule that raised it; empty when KiCad names none of its own
    bool hasActual = false;
    double actual = 0.0;  // mm
    std::vector<DrcItem> items;
};

struct DrcReport {
    std::string kicadVersion;
    std::vector<DrcViolation> violations;
    std::map<std::string, int> perCode;  // how many violations of each code
};

// The fields of one item description.
void ReadItemDescription(DrcItem& item);

// The rule name and measured value from a violation's description.
void ReadViolationDescription(DrcViolation& v);

// The violations of a JSON report. False when the text is not KiCad's
// JSON DRC report in millimetres.
bool ParseDrcReport(std::string_view json, DrcReport& report);

}  // namespace qm::kicad
