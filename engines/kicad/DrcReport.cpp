#include "DrcReport.h"

#include <nlohmann/json.hpp>

#include "units/NumberText.h"

namespace qm::kicad {

namespace {

bool StartsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// The text after `marker` up to the first of `stops` (or the end).
std::string After(std::string_view s, std::string_view marker, const char* stops) {
    const size_t at = s.find(marker);
    if (at == std::string_view::npos) return std::string();
    s.remove_prefix(at + marker.size());
    return std::string(s.substr(0, s.find_first_of(stops)));
}

std::string KindOf(std::string_view d) {
    if (StartsWith(d, "Track") || StartsWith(d, "Arc [")) return "track";
    if (d.find("Via") != std::string_view::npos && d.find(" of ") == std::string_view::npos) return "via";
    if (d.find(" pad") != std::string_view::npos || StartsWith(d, "Pad")) return "pad";
    if (StartsWith(d, "Zone") || StartsWith(d, "Teardrop") || StartsWith(d, "Rule area")) return "zone";
    if (d.find(" text") != std::string_view::npos || d.find("ext '") != std::string_view::npos ||
        d.find(" field") != std::string_view::npos || StartsWith(d, "Text"))
        return "text";
    if (StartsWith(d, "Footprint")) return "footprint";
    for (const char* shape : {"Segment", "Rectangle", "Circle", "Arc", "Polygon", "Bezier", "Line"})
        if (StartsWith(d, shape)) return "graphic";
    return "other";
}

}  // namespace

void ReadItemDescription(DrcItem& item) {
    const std::string_view d = item.description;
    item.kind = KindOf(d);
    const size_t open = d.find(" [");
    if (open != std::string_view::npos) {
        const size_t close = d.find("] ", open);
        const std::string_view net =
            d.substr(open + 2, (close == std::string_view::npos ? d.size() - 1 : close) - open - 2);
        if (net != "<no net>") item.net = std::string(net);
    }
    // "... of U6" or "Segment of P3 on F.Silkscreen"; "Footprint C1".
    item.footprint = After(d, " of ", " ,");
    if (item.kind == "footprint") item.footprint = After(d, "Footprint ", " ,");
    if (item.kind == "pad") {
        std::string number = After(d, "pad ", " ");
        if (number != "of" && number.find('[') == std::string::npos) item.pad = number;
    }
    // "on B.Cu, length ...", a via "on F.Cu - B.Cu": its first layer.
    item.layer = After(d, " on ", ",");
    item.layer = item.layer.substr(0, item.layer.find(" - "));
}

void ReadViolationDescription(DrcViolation& v) {
    // "Clearance violation (rule 'NAME' clearance 0.6000 mm; actual 0.5885 mm)",
    // "Silkscreen overlap (NAME clearance 0.5000 mm; actual 0.2776 mm)".
    const std::string_view text = v.text;
    const size_t actual = text.rfind("; actual ");
    const size_t open = text.rfind('(', actual);
    if (actual == std::string_view::npos || open == std::string_view::npos) return;
    std::string_view inside = text.substr(open + 1, actual - open - 1);
    if (StartsWith(inside, "rule '")) {
        inside.remove_prefix(6);
        v.rule = std::string(inside.substr(0, inside.find('\'')));
    } else if (!StartsWith(inside, "board setup") && !StartsWith(inside, "netclass")) {
        v.rule = std::string(inside.substr(0, inside.find(' ')));
    }
    std::string_view value = text.substr(actual + 9);
    value = value.substr(0, value.find_first_of(" )"));
    v.hasActual = ParseDecimalReal(value, v.actual);
}

bool ParseDrcReport(std::string_view text, DrcReport& report) try {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("violations") || !j["violations"].is_array())
        return false;
    if (j.value("coordinate_units", std::string("mm")) != "mm") return false;
    report.kicadVersion = j.value("kicad_version", std::string());
    for (const nlohmann::json& e : j["violations"]) {
        if (!e.is_object()) return false;
        DrcViolation v;
        v.code = e.value("type", std::string());
        v.text = e.value("description", std::string());
        ReadViolationDescription(v);
        if (e.contains("items") && e["items"].is_array())
            for (const nlohmann::json& i : e["items"]) {
                if (!i.is_object()) continue;
                DrcItem item;
                item.description = i.value("description", std::string());
                item.uuid = i.value("uuid", std::string());
                if (i.contains("pos") && i["pos"].is_object()) {
                    item.x = i["pos"].value("x", 0.0);
                    item.y = i["pos"].value("y", 0.0);
                }
                ReadItemDescription(item);
                v.items.push_back(std::move(item));
            }
        ++report.perCode[v.code];
        report.violations.push_back(std::move(v));
    }
    return true;
} catch (const nlohmann::json::exception&) {
    return false;  // a field of another type than KiCad writes
}

}  // namespace qm::kicad
