// quillmark-cli export: the rules of a scheme as a table, for spreadsheets
// and scripts.
//
//   export FILE --format csv|json [--units in|mm|um|th] [--layers N] [-o OUT]
//
// The file is read as the dialog reads it, into a job of the given units (the
// file's own when --units is absent) and layer count (the highest layer the
// file names when absent). One row per page, rule, role and layer or side, in
// the order in which a scheme file carries the rule blocks; the page options
// (text stroke widths, ignore teardrops, tie legs, minimum hole size) have
// their rows in their blocks' places, without layer or side. An empty value
// is an empty field (null in JSON). Numbers are written as a scheme file
// writes them, with 6 significant digits and a decimal point whatever the
// locale; CSV follows RFC 4180 (CR LF line ends, fields quoted when needed).
//
// A file that names a layer beyond the most a job holds (qm::kMaxJobLayers)
// is refused without --layers, and nothing is written.
//
// Exit status: 0 written; 1 the file had errors (the table is still written
// when the reading went to the end of the file); 2 usage or I/O error, or a
// file with more layers than a job holds.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "CsvWriter.h"
#include "SchemeCommands.h"
#include "SchemeLoad.h"
#include "SchemeReview.h"
#include "model/RuleTable.h"
#include "scheme/SchemeRules.h"

namespace qmcli {
namespace {

struct ExportOptions {
    std::string file;
    std::string format;
    std::string units;
    int layers = -1;
    std::string output;
};

std::string Csv(const std::vector<ReviewEntry>& entries, eDesignUnits units) {
    std::string out;
    AppendCsvRecord(out, {"page", "rule", "role", "layer", "side", "keyword", "value", "units"});
    for (const ReviewEntry& e : entries) {
        const std::string layer = e.layer ? std::to_string(e.layer) : std::string();
        const std::string side = e.side ? WhereText(e) : std::string();
        AppendCsvRecord(out, {e.page, e.name, e.role, layer, side, e.keyword, NumberText(e.value),
                              e.length ? UnitsWord(units) : ""});
    }
    return out;
}

std::string Json(const std::vector<ReviewEntry>& entries, const std::string& file, eDesignUnits units,
                 int layers) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const ReviewEntry& e : entries) {
        nlohmann::ordered_json row;
        row["page"] = e.page;
        row["rule"] = e.name;
        row["role"] = e.role;
        row["layer"] = e.layer ? nlohmann::ordered_json(e.layer) : nlohmann::ordered_json();
        row["side"] = e.side ? nlohmann::ordered_json(WhereText(e)) : nlohmann::ordered_json();
        row["keyword"] = e.keyword;
        row["value"] = ValueJson(e.value);
        row["units"] = e.length ? nlohmann::ordered_json(UnitsWord(units)) : nlohmann::ordered_json();
        rows.push_back(std::move(row));
    }
    nlohmann::ordered_json table;
    table["file"] = file;
    table["units"] = UnitsWord(units);
    table["layers"] = layers;
    table["rules"] = std::move(rows);
    // The path need not be UTF-8; JSON must be.
    return table.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

int RunExport(const ExportOptions& o) {
    eDesignUnits units = kDesUnitTh;
    if (!o.units.empty() && !ParseUnitsOption(o.units, units)) return kExitUsage;
    SchemeFile file;
    if (!file.Parse(o.file)) return kExitUsage;
    if (o.units.empty()) units = file.Identity().units;
    int layers = 0;
    if (!file.JobLayers(o.layers, layers)) return kExitUsage;

    ReadOnlySchemeJob job(layers, units, kBaseUnitNanometer, "");
    const qm::eSchemeReadResult result = file.ReadInto(job);
    if (!ReadToTheEnd(result)) return ReadExitStatus(result);

    const std::vector<ReviewEntry> entries = RuleEntries(job);
    const std::string text = o.format == "json" ? Json(entries, o.file, units, layers) : Csv(entries, units);
    if (!WriteSchemeOutput(o.output, text)) return kExitUsage;
    return ReadExitStatus(result);
}

void AddExportCommand(CLI::App& app, int& status) {
    auto o = std::make_shared<ExportOptions>();
    CLI::App* c = app.add_subcommand("export", qm::LoadString(kStrReviewExportHelp));
    c->add_option("FILE", o->file, qm::LoadString(kStrReviewExportFileHelp))->required();
    c->add_option("--format", o->format, qm::LoadString(kStrReviewExportFormatHelp))
        ->required()
        ->check(CLI::IsMember({"csv", "json"}));
    c->add_option("--units", o->units, qm::LoadString(kStrReviewExportUnitsHelp));
    c->add_option("--layers", o->layers, qm::LoadString(kStrReviewExportLayersHelp))
        ->check(CLI::Range(0, qm::kMaxJobLayers));
    c->add_option("-o,--output", o->output, qm::LoadString(kStrCliOutputHelp));
    c->footer(qm::LoadString(kStrReviewExportExitCodes));
    c->callback([o, &status] { status = RunExport(*o); });
}

}  // namespace

QMCLI_COMMAND(AddExportCommand);

}  // namespace qmcli
