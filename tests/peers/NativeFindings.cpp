// The native engine's checks run in this process on a job of fabrication
// data, their findings written as the hazards of a report (the fields
// bench/compare-reports.py reads), to set them beside another engine's
// report on the same scheme.
//   native-findings JOB.fabjob SCHEME.dfm OUT.json
// Every group of checks runs with the scheme's ticks, layers and limits; the
// job is taken in mm. Status 0 when written, 2 when the job, its data or the
// scheme could not be read.
//   native-findings --scheme LAYERS OUT.dfm
// writes the scheme the comparison with KiCad uses: analyses 1, 2, 10, 13,
// 14, 15 and 22 (those both engines measure) on every layer and side, with
// ordinary fabrication limits in mm.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "Checks.h"
#include "LoadBoard.h"
#include "fabdata/FabJob.h"
#include "model/Catalogue.h"
#include "scheme/SchemeJob.h"

namespace {

using nlohmann::json;
using namespace qm::native;

class ReadOnlyScheme : public qm::SchemeJob {
public:
    using qm::SchemeJob::SchemeJob;
    int WriteScheme(const std::string&, const std::string&, SchemeLocation) override { return 0; }
};

void Triple(qm::SchemeJob& job, const char* keyword, double severe, double moderate, double warning) {
    const auto span = qm::FindRuleKeyword(keyword);
    CRuleTable* table = qm::TableOf(job.TableSet(), span->page);
    for (int row = 1; row <= table->Rows(); ++row) {
        table->Set(severe, row, span->lastColumn - 2, true);
        table->Set(moderate, row, span->lastColumn - 1, true);
        table->Set(warning, row, span->lastColumn, true);
    }
}

int WriteComparisonScheme(int layers, const std::string& path) {
    qm::SchemeJob job(layers, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
    for (int a : {1, 2, 10, 13, 14, 15, 22}) job.SetAnalysisTick(a, true);
    for (int n = 1; n <= layers; ++n) job.settings.SelectLayer(n, true);
    for (const char* k : {"TRACE_TO_TRACE", "TRACE_TO_PAD", "PAD_TO_PAD"}) Triple(job, k, 0.1, 0.15, 0.2);
    Triple(job, "PLANE_TO_PLANE", 0.2, 0.25, 0.3);
    Triple(job, "HOLE_TO_HOLE", 0.25, 0.3, 0.35);
    Triple(job, "PTH_TO_CONDUCTIVE", 0.15, 0.2, 0.25);
    Triple(job, "NPTH_TO_CONDUCTIVE", 0.15, 0.2, 0.25);
    Triple(job, "PTH_TO_PAD_ANNULAR", 0.1, 0.125, 0.15);
    Triple(job, "VIA_TO_PAD_ANNULAR", 0.05, 0.075, 0.1);
    Triple(job, "SILKSCREEN_TO_CONTOUR", 0.1, 0.2, 0.25);
    for (const char* k : {"SILKSCREEN_TO_NPTH_PAD", "SILKSCREEN_TO_PTH_PAD", "SILKSCREEN_TO_SMD_PAD",
                          "SILKSCREEN_TO_VIA_PAD"})
        Triple(job, k, 0.0, 0.05, 0.1);
    const auto widths = qm::FindRuleKeyword("TRACE_WIDTHS");
    CRuleTable* table = qm::TableOf(job.TableSet(), widths->page);
    for (int row = 1; row <= layers; ++row) table->Set(0.15, row, widths->firstColumn, true);
    const double holes[] = {0.2, 0.25, 0.3};
    for (int i = 0; i < 3; ++i)
        if (!job.pages.drill
                 .SetHoleValue(static_cast<eHoleValue>(i), holes[i], kDesUnitMM, kBaseUnitNanometer)
                 .Ok())
            return 2;
    job.CollectGroups();
    std::ofstream(path, std::ios::binary) << job.Text("Against KiCad", SchemeLocation::User);
    return 0;
}

const char* SeverityName(eSeverity s) {
    return s == eSeverity::kSevere ? "severe" : s == eSeverity::kModerate ? "moderate" : "warning";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--scheme")
        return WriteComparisonScheme(std::atoi(argv[2]), argv[3]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s JOB.fabjob SCHEME.dfm OUT.json | --scheme LAYERS OUT.dfm\n", argv[0]);
        return 2;
    }
    qm::fab::FabJob job;
    Board board;
    if (!qm::fab::LoadFabJob(argv[1], job).Ok() || !LoadBoard(job, board).Ok()) {
        std::fprintf(stderr, "%s: cannot read the job or its fabrication data\n", argv[1]);
        return 2;
    }
    ReadOnlyScheme scheme(board.copperCount, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
    scheme.settings.schemeLocation = SchemeLocation::User;
    const std::string log = std::string(argv[3]) + ".scheme.log";
    if (qm::ReadSchemeFileDetailed(argv[2], SchemeLocation::User, qm::SchemeDirectories{}, log, scheme) !=
        qm::eSchemeReadResult::Read) {
        std::fprintf(stderr, "%s: cannot read the scheme (see %s)\n", argv[2], log.c_str());
        return 2;
    }
    std::remove(log.c_str());
    const RuleSet rules(scheme.settings, scheme.TableSet(), scheme.pages, kDesUnitMM);
    Findings findings;
    for (auto check :
         {CheckSignal, CheckPlane, CheckDrill, CheckSoldermask, CheckSilkscreen, CheckSolderpaste})
        check(board, rules, *board.geometry, findings);
    json hazards = json::array();
    for (const Finding& f : findings.hazards) {
        const BoardLayer* layer = f.layer >= 0 ? &board.layers[static_cast<size_t>(f.layer)] : nullptr;
        json items = json::array();
        for (int i : f.items) {
            if (i < 0) continue;
            const Feature& item = board.features[static_cast<size_t>(i)];
            items.push_back({{"kind", FeatureKindName(item.kind)},
                             {"net", item.net},
                             {"component", item.component},
                             {"pin", item.pin},
                             {"layer", board.layers[static_cast<size_t>(item.layer)].name}});
        }
        hazards.push_back(
            {{"analysis", f.analysis},
             {"keyword", f.keyword},
             {"severity", SeverityName(f.severity)},
             {"layer", layer && layer->role == eLayerRole::kCopper ? json(layer->copperIndex) : json()},
             {"layerName", layer ? layer->name : ""},
             {"measured", f.measured},
             {"limit", f.limit},
             {"positionMm", {{"x", f.at.x}, {"y", f.at.y}}},
             {"items", items}});
    }
    json notChecked = json::array();
    for (const Unchecked& u : findings.notChecked)
        notChecked.push_back({{"analysis", u.analysis}, {"rules", u.rules}, {"reason", u.reason}});
    const json report = {{"engine", "native checks"},
                         {"units", "MM"},
                         {"hazardCount", findings.hazards.size()},
                         {"checked", findings.checked},
                         {"notChecked", notChecked},
                         {"hazards", hazards}};
    std::ofstream out(argv[3], std::ios::binary);
    out << report.dump(1) << "\n";
    return out ? 0 : 2;
}
