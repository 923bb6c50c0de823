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
// it went in.
//
// Exit status: 0 converted; 1 the file had errors (the output is still written
// when the reading went to the end of the file); 2 usage or I/O error.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "Commands.h"
#include "SchemeCommands.h"
#include "keyword/Qxt.h"
#include "scheme/SchemeJob.h"
#include "scheme/SchemeRules.h"
#include "scheme/SchemeTables.h"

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

// What the tool takes from the file before reading it into the job.
struct SchemeIdentity {
    std::string name;
    int location = -1;  // none: the written file then has no SCHEME_LOCATION either
    int highestLayer = 0;
};

void NoteLayers(const QxtNode* node, int& highest) {
    for (; node; node = node->next) {
        if (node->id == qm::kKw_LAYER && node->count > 0)
            highest = std::max(highest, static_cast<const int32_t*>(node->values)[0]);
        NoteLayers(node->child, highest);
    }
}

// Reads SCHEME_NAME and SCHEME_LOCATION the way the run-parameters file is
// read (aliases applied; the first value of each), and the highest layer
// number. Its diagnostics are dropped: the reading proper reports them.
bool ReadIdentity(const std::string& path, SchemeIdentity& id) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    QxtParser parser;
    bool ok = QxtOpen(&parser, path.c_str(), sink, kSchemeKeywordTable, kSchemeConstTable) == QXT_OK;
    while (ok) {
        QxtNode* node = QxtParseNext(&parser, nullptr);
        if (!node) break;
        if (node->id == qm::kKw_ALIAS) {
            QxtApplyAlias(&parser, node);
        } else if (node->id == qm::kKw_SCHEME_NAME && node->count > 0) {
            id.name = static_cast<char* const*>(node->values)[0];
        } else if (node->id == qm::kKw_SCHEME_LOCATION && node->count > 0) {
            id.location = static_cast<const int32_t*>(node->values)[0];
        }
        NoteLayers(node->child, id.highestLayer);
        QxtFreeNode(&parser, node);
    }
    QxtClose(&parser);
    if (sink) std::fclose(sink);
    return ok;
}

int RunConvert(const ConvertOptions& o) {
    eDesignUnits units = kDesUnitTh;
    if (!qm::ParseUnitsWord(o.units, units)) {
        PrintError(qm::FormatString(kStrCliBadUnits, {o.units}));
        return kExitUsage;
    }
    std::FILE* probe = std::fopen(o.file.c_str(), "rb");
    if (!probe) {
        PrintError(qm::FormatString(kStrSchemeReadOpenFailed, {o.file}));
        return kExitUsage;
    }
    std::fclose(probe);

    SchemeIdentity id;
    if (!ReadIdentity(o.file, id)) {
        PrintError(qm::FormatString(kStrSchemeParserOpenFailed, {o.file}));
        return kExitUsage;
    }
    if (!qm::IsWritableSchemeName(id.name)) {
        PrintError(qm::FormatString(kStrCliBadSchemeName, {id.name}));
        return kExitProblems;
    }
    const int layers = o.layers >= 0 ? o.layers : std::min(id.highestLayer, kMaxCliLayers);

    qm::SchemeJob job(layers, units, static_cast<eBaseUnits>(o.baseUnits), o.product);
    job.settings.schemeName = id.name;
    job.settings.schemeLocation = static_cast<SchemeLocation>(id.location);

    // The file is named by its path: the User location takes an existing path
    // as it is. No error log: the problems go to the standard error stream.
    const qm::eSchemeReadResult result =
        qm::ReadSchemeFileDetailed(o.file, SchemeLocation::User, qm::SchemeDirectories{}, "", job);
    switch (result) {
        case qm::eSchemeReadResult::Read:
        case qm::eSchemeReadResult::ParseErrors:
            break;
        case qm::eSchemeReadResult::Stopped:
            return kExitProblems;
        case qm::eSchemeReadResult::Missing:
        case qm::eSchemeReadResult::ParserOpenFailed:
            return kExitUsage;
    }

    const std::string text = job.Text(id.name, static_cast<SchemeLocation>(id.location));
    if (!WriteSchemeOutput(o.output, text)) return kExitUsage;
    return result == qm::eSchemeReadResult::Read ? kExitOk : kExitProblems;
}

void AddConvertCommand(CLI::App& app, int& status) {
    auto o = std::make_shared<ConvertOptions>();
    CLI::App* c = app.add_subcommand("convert", qm::LoadString(kStrCliConvertHelp));
    c->add_option("FILE", o->file, qm::LoadString(kStrCliConvertFileHelp))->required();
    c->add_option("--units", o->units, qm::LoadString(kStrCliConvertUnitsHelp))->required();
    c->add_option("--layers", o->layers, qm::LoadString(kStrCliConvertLayersHelp))
        ->check(CLI::Range(0, kMaxCliLayers));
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
