// The scheme state of one job without a dialog: the settings record, the six
// rule tables, the page option values and the remembered analysis ticks, as
// the main dialog holds them. The command-line tool, the tests and the
// benchmarks read and write schemes through it.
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

class SchemeJob : public ISchemeReadTarget {
public:
    // A new job: default settings, every rule table empty, no analysis ticked
    // (bar the held ones under "-TELMO"), no layer selected.
    SchemeJob(int layers, eDesignUnits designUnits, eBaseUnits baseUnits, std::string_view productSwitch);

    DialogSettings settings;
    RuleTables tables;
    PageOptions pages;
    std::array<int, kAnalysisNum + 1> rememberedTick{};
    SchemeDirectories directories;

    SchemeSource Source() const { return {settings, tables.Set(), pages, telmo_}; }
    std::string Text(const std::string& schemeName, SchemeLocation location) const {
        return FormatScheme(Source(), schemeName, location);
    }

    // ISchemeReadTarget
    DialogSettings& Settings() override { return settings; }
    RuleTableSet Tables() override { return tables.Set(); }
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
};

}  // namespace qm
