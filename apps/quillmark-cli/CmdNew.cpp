// quillmark-cli new: the scheme the dialog writes for a new job (default rule
// values, no analysis ticked, no layer selected), for scripting.
//
//   new [--layers N] [--units in|mm|um|th] [--base-units 0|1] [--product SWITCH]
//       [--name NAME] [--location job|product|user] [--analyses all|LIST]
//       [--select all|LIST] [-o FILE]
//
// LIST is comma-separated: analysis numbers 1 to 24 or their scheme keywords
// (SIGNAL_PROXIMITY, ...), layer positions 1 to N.
//
// Exit status: 0 written; 2 usage or I/O error.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CliText.h"
#include "Commands.h"
#include "SchemeCommands.h"
#include "model/Catalogue.h"
#include "model/RuleTable.h"
#include "scheme/SchemeJob.h"
#include "scheme/SchemeRules.h"
#include "units/NumberText.h"

namespace qmcli {
namespace {

// Turns the parsed options into a qm::SchemeJob and writes its text to the chosen output.
// AddNewCommand binds each option to a field here, and its callback hands the filled struct to
// RunNew. RunNew checks the words first, then builds the job, loads defaults, applies the two
// lists and writes last, so a refused option leaves no output behind.
struct NewOptions {
    int layers = 2;
    std::string units = "th";
    int baseUnits = 0;
    std::string product;
    std::string name = qm::kDefaultSchemeName;
    std::string location = "job";
    std::string analyses;
    std::string select;
    std::string output;
};

// An empty list is a success that ticks nothing. On a bad list the error is printed here, so the
// caller only has to return its exit status.
bool TickAnalyses(const std::string& list, qm::SchemeJob& job) {
    if (list.empty()) return true;
    // One slot more than there are analyses, so an analysis number is its own index; slot 0 is
    // never read.
    std::array<bool, qm::kAnalysisNum + 1> wanted{};
    std::string bad;
    if (!ParseAnalysisList(list, wanted, bad)) {
        PrintError(qm::FormatString(kStrCliBadAnalysis, {bad}));
        return false;
    }
    for (int a = 1; a <= qm::kAnalysisNum; ++a)
        if (wanted[static_cast<size_t>(a)]) job.SetAnalysisTick(a, true);
    return true;
}

bool SelectLayers(const std::string& list, qm::SchemeJob& job) {
    if (list.empty()) return true;
    // The job's own count is the upper limit for positions, so the job must be built before the
    // list is parsed.
    const int layers = job.LayerCount();
    std::vector<int> positions;
    bool all = false;
    std::string bad;
    if (!ParsePositionList(list, layers, positions, all, bad)) {
        PrintError(qm::FormatString(kStrCliBadLayerPosition, {bad, layers}));
        return false;
    }
    // "all" is expanded here: 3 layers give 1, 2, 3, and a job with 0 layers selects nothing
    // without an error.
    if (all)
        for (int n = 1; n <= layers; ++n) positions.push_back(n);
    for (int position : positions) job.settings.SelectLayer(position, true);
    return true;
}

int RunNew(const NewOptions& o) {
    eDesignUnits units = kDesUnitTh;
    if (!ParseUnitsOption(o.units, units)) return kExitUsage;
    SchemeLocation location = SchemeLocation::Local;
    if (!qm::ParseLocationWord(o.location, location)) {
        PrintError(qm::FormatString(kStrCliBadLocation, {o.location}));
        return kExitUsage;
    }
    if (!qm::IsWritableSchemeName(o.name)) {
        PrintError(qm::FormatString(kStrCliBadSchemeName, {o.name}));
        return kExitUsage;
    }

    qm::SchemeJob job(o.layers, units, static_cast<eBaseUnits>(o.baseUnits), o.product);
    job.settings.schemeName = o.name;
    job.settings.schemeLocation = location;
    LoadDefaults(job.Tables(), job.IsTelmo());
    // The || stops at the first bad list, so one error is printed even when both are wrong.
    if (!TickAnalyses(o.analyses, job) || !SelectLayers(o.select, job)) return kExitUsage;
    job.CollectGroups();

    // A failed write shares its exit status with usage errors.
    return WriteSchemeOutput(o.output, job.Text(o.name, location)) ? kExitOk : kExitUsage;
}

void AddNewCommand(CLI::App& app, int& status) {
    // CLI11 fills these fields after this function has returned; the callback's copy of the
    // pointer keeps them alive until then.
    auto o = std::make_shared<NewOptions>();
    CLI::App* c = app.add_subcommand("new", qm::LoadString(kStrCliNewHelp));
    c->add_option("--layers", o->layers, qm::LoadString(kStrCliLayersHelp))
        ->check(CLI::Range(0, qm::kMaxJobLayers))
        ->capture_default_str();
    c->add_option("--units", o->units, qm::LoadString(kStrCliUnitsHelp))->capture_default_str();
    // The check limits the value to 0 or 1, which RunNew relies on when it casts to eBaseUnits.
    c->add_option("--base-units", o->baseUnits, qm::LoadString(kStrCliBaseUnitsHelp))
        ->check(CLI::IsMember({0, 1}))
        ->capture_default_str();
    c->add_option("--product", o->product, qm::LoadString(kStrCliProductHelp));
    c->add_option("--name", o->name, qm::LoadString(kStrCliNameHelp))->capture_default_str();
    c->add_option("--location", o->location, qm::LoadString(kStrCliLocationHelp))->capture_default_str();
    c->add_option("--analyses", o->analyses, qm::LoadString(kStrCliAnalysesHelp));
    c->add_option("--select", o->select, qm::LoadString(kStrCliSelectHelp));
    c->add_option("-o,--output", o->output, qm::LoadString(kStrCliOutputHelp));
    // status is held by reference, so the caller's variable must outlive parsing.
    c->callback([o, &status] { status = RunNew(*o); });
}

}  // namespace

QMCLI_COMMAND(AddNewCommand);

}  // namespace qmcli
