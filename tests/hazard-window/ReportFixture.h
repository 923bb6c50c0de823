// A hazard report of any size for the hazard window's tests and benchmarks:
// hazard i (from 0) is of a severity, analysis, layer, value, net and place
// that follow from i alone, so that a test can compute what to expect.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace qm::test {

struct FixtureHazard {
    int severity;  // 0 severe, 1 moderate, 2 warning
    int analysis;  // 1 trace width on layer 1 or 2; 22 silkscreen on the top side
    int layer;     // 0 for the side
    double measured;
    std::string net;
    double x, y;
};

inline FixtureHazard FixtureAt(int i) {
    FixtureHazard h;
    h.severity = i % 3;
    h.analysis = i % 5 == 0 ? 22 : 1;
    h.layer = h.analysis == 22 ? 0 : 1 + i % 2;
    h.measured = 5 + (i * 7 % 50) / 10.0;
    h.net = std::to_string(i % 13);
    h.net.insert(h.net.begin(), 'N');
    h.x = 10 + (i * 37 % 800) / 10.0;
    h.y = 10 + (i * 53 % 600) / 10.0;
    return h;
}

inline std::string FixtureReport(int n) {
    static const char* const kSeverity[] = {"severe", "moderate", "warning"};
    nlohmann::json hazards = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
        const FixtureHazard f = FixtureAt(i);
        const bool side = f.analysis == 22;
        hazards.push_back(
            {{"analysis", f.analysis},
             {"analysisName", side ? "Silkscreen To Pad" : "Trace Width"},
             {"keyword", side ? "SSP_TOP" : "TW"},
             {"severity", kSeverity[f.severity]},
             {"layer", side ? nlohmann::json() : nlohmann::json(f.layer)},
             {"layerName", side ? nlohmann::json() : nlohmann::json(f.layer == 1 ? "F.Cu" : "B.Cu")},
             {"side", side ? nlohmann::json("top") : nlohmann::json()},
             {"measured", f.measured},
             {"limit", 10},
             {"positionMm", {{"x", f.x}, {"y", f.y}}},
             {"items", {{{"description", "Track"}, {"xMm", f.x}, {"yMm", f.y}, {"net", f.net}}}}});
    }
    return nlohmann::json{
        {"status", n ? "hazards" : "no-hazards"}, {"units", "TH"}, {"hazardCount", n}, {"hazards", hazards}}
        .dump();
}

}  // namespace qm::test
