// One job and its settings: the job's path, product and layer stack; the
// settings record (analysis ticks and their groups, layer selection, hazard
// limits, proximity area, the current scheme's name and location, the
// changed mark), the six rule tables, the page option values, the remembered
// analysis ticks and the scheme directories; and the rules by which its
// scheme files are written and read. The main dialog shows this model and
// pushes its controls into it; the command-line tool, the engines, the tests
// and the benchmarks read and write schemes through it without a dialog.
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/Catalogue.h"
#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/ProductSwitch.h"
#include "model/RuleTable.h"
#include "platform/jobdb/JobStack.h"
#include "scheme/SchemeReader.h"
#include "scheme/SchemeWriter.h"

namespace qm {

// The most conductive layers a job of the tools holds; far above any board.
// A file that names a higher layer is refused with a message, never cut.
inline constexpr int kMaxJobLayers = 4096;

inline constexpr const char* kSchemeExtension = ".dfm";
// The settings of the last run, in the job's Local scheme directory.
inline constexpr const char* kRunParametersFile = "DrcDffParameters.dat";

// How a write of a scheme file with the job's rules ended.
struct SchemeWrite {
    enum class eOutcome {
        Written,
        AskFirst,  // the file's last reading failed: `status` is the question, nothing written
        Refused,   // the file links out of the job folder
        Failed,    // the writer could not write it
    };
    eOutcome outcome = eOutcome::Written;
    Status status;       // AskFirst: the question; Refused, Failed: the message to show
    std::string reason;  // Refused, Failed: the reason alone, for a line of the status area
    bool Written() const { return outcome == eOutcome::Written; }
};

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

    // --- the job the settings belong to ---
    // The job's design file; the job folder is its folder.
    std::string jobPath;
    // The product whose engine a run looks up. What the product holds (the
    // "-TELMO" analyses) stays that of the switch the model was made with.
    ProductSwitch product;
    // The job's layers in stack order, user layers included, as last read.
    std::vector<JobStackLayer> jobLayers;
    // The layers were read from the work copy of the job database.
    bool fromWorkCopy = false;

    // Takes the design units, the layers and their source from a stack read
    // without a fault; the rule tables stay as they are until SetLayers.
    void TakeStack(const JobStack& stack);
    int ConductiveLayerCount() const;
    // The design units as the rules sheet names them: "in", "mm", "um", "th".
    std::string UnitsName() const;

    // Whether scheme `name` of `location` is named by the full path of its
    // file: a User scheme whose name starts with a separator. The one test of
    // it: every file name and path below follows it.
    static bool NamesFilePath(const std::string& name, SchemeLocation location);
    // The file of scheme `name` of `location`: a User scheme named by a full
    // path is that file; the other names become "<directory>/<name>.dfm".
    std::string SchemeFileOf(const std::string& name, SchemeLocation location) const;
    // The current scheme's name as the reader and writer take it (a User
    // scheme may be named by full path), and its full path.
    std::string SchemeFileName() const;
    std::string SchemeFilePath() const;
    std::string RunParametersPath() const { return SchemePath(directories.local, kRunParametersFile); }

    // --- scheme files with the job's rules ---
    // Writes `fileName` into the directory of `location` (a User file named
    // by full path where it names) from the model. A file inside the job
    // folder (every Local file) that links out of it is refused: a write
    // would replace someone else's file through it. A file whose last reading
    // failed may hold what no setting shows: it is replaced only with
    // `replaceUnreadable`, else the result asks first.
    SchemeWrite WriteSchemeChecked(const std::string& fileName, const std::string& schemeName,
                                   SchemeLocation location, bool replaceUnreadable = false);
    // The same for the file `path` in any directory, with the given name and
    // location written into it.
    SchemeWrite WriteSchemeTo(const std::string& path, const std::string& schemeName, SchemeLocation location,
                              bool replaceUnreadable = false);
    // Reads `fileName` of `location` into the model, the problems in the
    // job's error log and, in order, in `reports`. A file that could not be
    // read (not opened, of another encoding, stopped on VERSION or UNITS) is
    // remembered as unreadable until it is read or written.
    eSchemeReadResult ReadScheme(const std::string& fileName, SchemeLocation location);
    // Reads scheme `name` of `location` (a User name may be a full path); a
    // User scheme whose file has gone is said so and written anew from the
    // default rules at the path it is known by, as the reader does for a
    // file of the other locations.
    eSchemeReadResult ReadNamedScheme(const std::string& name, SchemeLocation location);
    // Takes the scheme name and location and the run settings the
    // run-parameters file at `path` gives; false when it is missing or could
    // not be read whole (what was read is taken).
    bool ReadRunParameters(const std::string& path);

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
    // Files (native paths) whose last reading failed.
    std::set<std::string> unreadableFiles_;
};

}  // namespace qm
