// quillmark-cli convert: moves a scheme between jobs of different units or
// layer counts. The file is read into a job of the given units and layers
// exactly as the dialog reads it (unit conversion, version check, the same
// messages), then written again under the scheme name and location the file
// names.
//
//   convert FILE --units in|mm|um|th [--layers N] [--base-units 0|1]
//           [--product SWITCH] -o OUT
//
// Without --layers the job has as many layers as the highest layer number in
// the file, so a file converted to its own units and layer count comes out as
// it went in; a file that names a layer beyond the most a job holds
// (qm::kMaxJobLayers) is refused then, and nothing is written. With --layers
// N the layers above N are left out, as the dialog leaves out the layers a
// job does not have.
//
// Exit status: 0 converted; 1 the file had errors (the output is still written
// when the reading went to the end of the file); 2 usage or I/O error, or a
// file with more layers than a job holds.
#include <cstdio>
#include <memory>
#include <string>

#include "Commands.h"
#include "SchemeCommands.h"
#include "SchemeLoad.h"
#include "scheme/SchemeJob.h"
#include "scheme/SchemeRules.h"

namespace qmcli {
namespace {

struct ConvertOptions {
    std::string file;
    std::string units;
    int layers = -1;
    int baseUnits = 0;
    std::string product;
    std::string output;
};

int RunConvert(const ConvertOptions& o) {
    eDesignUnits units = kDesUnitTh;
    if (!ParseUnitsOption(o.units, units)) return kExitUsage;
    SchemeFile file;
    if (!file.Parse(o.file)) return kExitUsage;
    const SchemeIdentity& id = file.Identity();
    if (!qm::IsWritableSchemeName(id.name)) {
        PrintError(qm::FormatString(kStrCliBadSchemeName, {id.name}));
        return kExitProblems;
    }
    int layers = 0;
    if (!file.JobLayers(o.layers, layers)) return kExitUsage;

    ReadOnlySchemeJob job(layers, units, static_cast<eBaseUnits>(o.baseUnits), o.product);
    job.settings.schemeName = id.name;
    job.settings.schemeLocation = static_cast<SchemeLocation>(id.location);

    const qm::eSchemeReadResult result = file.ReadInto(job);
    if (!ReadToTheEnd(result)) return ReadExitStatus(result);

    const std::string text = job.Text(id.name, static_cast<SchemeLocation>(id.location));
    if (!WriteSchemeOutput(o.output, text)) return kExitUsage;
    return ReadExitStatus(result);
}

void AddConvertCommand(CLI::App& app, int& status) {
    auto o = std::make_shared<ConvertOptions>();
    CLI::App* c = app.add_subcommand("convert", qm::LoadString(kStrCliConvertHelp));
    c->add_option("FILE", o->file, qm::LoadString(kStrCliConvertFileHelp))->required();
    c->add_option("--units", o->units, qm::LoadString(kStrCliConvertUnitsHelp))->required();
    c->add_option("--layers", o->layers, qm::LoadString(kStrCliConvertLayersHelp))
        ->check(CLI::Range(0, qm::kMaxJobLayers));
    c->add_option("--base-units", o->baseUnits, qm::LoadString(kStrCliBaseUnitsHelp))
        ->check(CLI::IsMember({0, 1}))
        ->capture_default_str();
    c->add_option("--product", o->product, qm::LoadString(kStrCliProductHelp));
    c->add_option("-o,--output", o->output, qm::LoadString(kStrCliOutputHelp))->required();
    c->callback([o, &status] { status = RunConvert(*o); });
}

}  // namespace

QMCLI_COMMAND(AddConvertCommand);

}  // namespace qmcli
