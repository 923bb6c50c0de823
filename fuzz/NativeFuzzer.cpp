// Fuzzes the native engine on small sets of fabrication data: the input is
// up to five files separated by a line "%%%" (top copper, bottom copper, top
// soldermask, top legend, then a drill file, Excellon or Gerber), read into a
// board and checked with every analysis ticked and a new scheme's thresholds
// on both layers; the report is then made as the engine writes it. Beyond
// the sanitizers: a refused set names what is wrong, every hazard refers to
// features and layers of the board, its values are numbers and its severity
// one of the three, every ticked analysis is checked or listed with a
// reason, and the report is valid JSON with the hazards it was given.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "EngineReport.h"
#include "LoadBoard.h"
#include "NativeFuzzInput.h"
#include "RunChecks.h"
#include "kit/HazardReport.h"
#include "model/Catalogue.h"
#include "model/RuleTable.h"
#include "scheme/SchemeJob.h"

namespace {

using namespace qm::native;

bool Finite(double v) {
    return std::isfinite(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<FabText> texts = SplitFuzzInput(input);
    // Small bounds keep each input quick; the bounds themselves are what is tested.
    LoadLimits limits;
    limits.gerber.maxObjects = 5000;
    limits.gerber.maxRegionPoints = 50000;
    limits.gerber.maxVertices = 500000;
    limits.excellon.maxItems = 5000;
    limits.excellon.maxRepeat = 1000;
    Board board;
    const qm::Status st = LoadBoardFromTexts(texts, board, 1, limits);
    if (!st.Ok()) {
        if (st.Text().empty() || !board.features.empty()) std::abort();
        return 0;
    }
    // Every analysis, a new scheme's thresholds, both layers selected.
    static qm::SchemeJob* scheme = [] {
        auto* s = new qm::SchemeJob(2, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
        LoadDefaults(s->tables.Set(), false);
        for (int a = 1; a <= qm::kAnalysisNum; ++a) s->settings.analyses[static_cast<size_t>(a)] = true;
        for (int n = 1; n <= 2; ++n) s->settings.SelectLayer(n, true);
        return s;
    }();
    const RuleSet rules(scheme->settings, scheme->tables.Set(), scheme->pages, kDesUnitMM);
    const Findings found = RunChecks(board, rules, 1);
    for (const Finding& h : found.hazards) {
        if (h.analysis < 1 || h.analysis > qm::kAnalysisNum || h.keyword.empty()) std::abort();
        if (static_cast<int>(h.severity) < 0 || static_cast<int>(h.severity) > 2) std::abort();
        if (!Finite(h.measured) || !Finite(h.limit) || !Finite(h.at.x) || !Finite(h.at.y)) std::abort();
        if (h.layer < -1 || h.layer >= static_cast<int>(board.layers.size())) std::abort();
        for (int i : h.items)
            if (i < -1 || i >= static_cast<int>(board.features.size())) std::abort();
    }
    for (int a = 1; a <= qm::kAnalysisNum; ++a) {
        bool said = false;
        for (int c : found.checked) said = said || c == a;
        for (const Unchecked& u : found.notChecked) said = said || (u.analysis == a && !u.reason.empty());
        if (!said) std::abort();
    }
    RunFacts facts;
    facts.job = "fuzz.fabjob";
    const qm::report::HazardReport report = MakeReport(facts, &board, &found, std::string());
    const nlohmann::json j = nlohmann::json::parse(qm::report::FormatJsonReport(report), nullptr, false);
    if (j.is_discarded() || j["hazards"].size() != found.hazards.size()) std::abort();
    return 0;
}
