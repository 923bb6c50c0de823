// The settings of one job: the settings record (analysis ticks and their
// groups, layer selection, hazard limits, proximity area, the current scheme's
// name and location, the changed mark), the six rule tables, the page option
// values, the remembered analysis ticks and the scheme directories. The main
// dialog shows this model and edits it through its controls; the
// command-line tool, the engines, the tests and the benchmarks read and write
// schemes through it without a dialog.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/Catalogue.h"
#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"
#include "scheme/SchemeReader.h"
#include "scheme/SchemeWriter.h"

namespace qm {

// The most conductive layers a job of the tools holds; far above any board.
// A file that names a higher layer is refused with a message, never cut.
inline constexpr int kMaxJobLayers = 4096;

inline constexpr const char* kSchemeExtension = ".dfm";
// The settings of the last run, in the job's Local scheme directory.
inline constexpr const char* kRunParametersFile = "DrcDffParameters.dat";

class SchemeJob : public ISchemeReadTarget {
public:
    // A new job: default settings, every rule table empty, no analysis ticked
    // (bar the held ones under "-TELMO"), no layer selected.
    SchemeJob(int layers, eDesignUnits designUnits, eBaseUnits baseUnits, std::string_view productSwitch);
    // A job whose layers are not known yet: no rule tables until SetLayers.
    SchemeJob(eBaseUnits baseUnits, std::string_view productSwitch);

    // Makes the rule tables anew, empty, for `layers` conductive layers in
    // the settings' design and base units, and sizes the layer selection.
    void SetLayers(int layers);
    // Drops the rule tables; Tables() is empty until SetLayers.
    void ReleaseTables() { hasTables_ = false; }
    bool HasTables() const { return hasTables_; }

    // The file of scheme `name` of `location`: a User scheme named by a full
    // path is that file; the other names become "<directory>/<name>.dfm".
    std::string SchemeFileOf(const std::string& name, SchemeLocation location) const;
    // The current scheme's name as the reader and writer take it (a User
    // scheme may be named by full path), and its full path.
    std::string SchemeFileName() const;
    std::string SchemeFilePath() const;
    std::string RunParametersPath() const { return SchemePath(directories.local, kRunParametersFile); }

    DialogSettings settings;
    RuleTables tables;  // empty (no rows) while !HasTables()
    PageOptions pages;
    std::array<int, kAnalysisNum + 1> rememberedTick{};
    SchemeDirectories directories;

    SchemeSource Source() const { return {settings, TableSet(), pages, telmo_}; }
    RuleTableSet TableSet() const { return hasTables_ ? tables.Set() : RuleTableSet{}; }
    std::string Text(const std::string& schemeName, SchemeLocation location) const {
        return FormatScheme(Source(), schemeName, location);
    }

    // ISchemeReadTarget
    DialogSettings& Settings() override { return settings; }
    RuleTableSet Tables() override { return TableSet(); }
    PageOptions& Pages() override { return pages; }
    bool IsTelmo() const override { return telmo_; }
    int LayerCount() const override { return settings.LayerCount(); }
    void SetIncludeRuleAreas(bool ticked) override { settings.includeRuleAreas = ticked; }
    void SetAnalysisTick(int analysis, bool ticked) override;
    void DeselectAllLayers() override { settings.DeselectAllLayers(); }
    void SelectLayer(int item) override { settings.SelectLayer(item + 1, true); }
    void ShowSettings() override {}
    void CollectGroups() override;
    int WriteScheme(const std::string& fileName, const std::string& schemeName,
                    SchemeLocation location) override;
    // Keeps what a reading or a write had to report, in order.
    void Report(const Status& status) override { reports.push_back(status); }
    std::vector<Status> reports;

private:
    bool telmo_;
    bool hasTables_ = true;
};

}  // namespace qm
