// The scheme reader: loads a ".dfm" file into the settings, the analysis
// ticks, the layer selection, the rule tables and the page option values of
// a job, converting lengths from the file's units to the job's design units.
//
// It reads against ISchemeReadTarget, which the job's model (SchemeJob)
// implements, and the engines' own models; every problem goes to the error
// log, which is deleted again
// when the file had no error. It shows nothing: what the user is to be told
// is handed to the target as a status, in the order the reading meets it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"
#include "res/Status.h"

struct QxtNode;

namespace qm {

// The scheme directory of each location, as the dialog holds them.
struct SchemeDirectories {
    std::string local;
    std::string system;
    std::string user;

    // The directory of `location`; the empty text for a value outside the three.
    const std::string& For(SchemeLocation location) const;
    // The directory of `location` to set; the Local one for a value outside the three.
    std::string& Slot(SchemeLocation location);
};

// What the reader sets, and the few things it asks of its host.
class ISchemeReadTarget {
public:
    virtual ~ISchemeReadTarget() = default;

    // The record: proximity area, hazard limits and texts; its schemeName and
    // schemeLocation name the scheme asked for; designUnits and baseUnits are
    // the job's.
    virtual DialogSettings& Settings() = 0;
    // The six rule tables (no plane table under "-TELMO").
    virtual RuleTableSet Tables() = 0;
    // The option values of the Signal, Plane and Drill pages.
    virtual PageOptions& Pages() = 0;
    virtual bool IsTelmo() const = 0;
    // Number of items of the layer list (the conductive layers).
    virtual int LayerCount() const = 0;

    // Check box 1058 "Include Rule Areas".
    virtual void SetIncludeRuleAreas(bool ticked) = 0;
    // The tick in the analyses grid and the remembered tick of analysis 1 to 24.
    virtual void SetAnalysisTick(int analysis, bool ticked) = 0;
    virtual void DeselectAllLayers() = 0;
    // Selects item `item` (0 to LayerCount() - 1) of the layer list.
    virtual void SelectLayer(int item) = 0;
    // Shows the record in the controls (proximity radios, hazard limit texts).
    virtual void ShowSettings() = 0;
    // Brings the group grid in line with the analysis ticks.
    virtual void CollectGroups() = 0;
    // Writes the scheme from the current settings (used to recreate a
    // missing scheme file); returns 1 on success.
    virtual int WriteScheme(const std::string& fileName, const std::string& schemeName,
                            SchemeLocation location) = 0;
    // A problem to tell the user, each as the reading meets it (the job's
    // model keeps them for the dialog's error boxes); every one carries the scheme file's path and,
    // where it applies to one construct, its line.
    virtual void Report(const Status& status) = 0;
};

// The path the reader opens: `fileName` itself for the User location when a
// file exists there, else the location's directory, a separator and
// `fileName`.
std::string SchemeReadPath(const std::string& fileName, SchemeLocation location,
                           const SchemeDirectories& dirs);

// The error log of a job: "LogFiles/Quillmark.txt" in the folder of the job
// path.
std::string SchemeLogPath(const std::string& jobPath);

// Reads the scheme `fileName` of `location`. `logPath` is the error log
// (created or emptied at the start; empty for none, and then the parser's
// diagnostics go to the standard error stream). Returns 1 when the whole
// file was read without any error, else 0; each message below is reported
// to the target:
//  - no file at the path: message, the rule tables get their defaults and
//    the scheme file is written anew from them through the target;
//  - the parser cannot open the file: message, nothing changed;
//  - VERSION other than "01.00", or UNITS without a unit: message pointing to
//    the log (at the construct's line), reading stops, the controls are not
//    refreshed;
//  - any parser error: everything else is read; message pointing to the log.
// Every rule value the file does not give is empty afterwards.
int ReadSchemeFile(const std::string& fileName, SchemeLocation location, const SchemeDirectories& dirs,
                   const std::string& logPath, ISchemeReadTarget& target);

// ReadSchemeFile with the case that ended the reading told apart, for callers
// that act on it (the command-line tool writes nothing after a stop).
enum class eSchemeReadResult : int {
    Read,              // the whole file without an error (ReadSchemeFile 1)
    Missing,           // no file at the path; defaults loaded and written
    ParserOpenFailed,  // the parser could not open the file
    Stopped,           // VERSION or UNITS failure: reading ended there
    ParseErrors,       // read to the end, with errors in the log
};
eSchemeReadResult ReadSchemeFileDetailed(const std::string& fileName, SchemeLocation location,
                                         const SchemeDirectories& dirs, const std::string& logPath,
                                         ISchemeReadTarget& target);

// A scheme file parsed once, whole, as the reader parses it (the parser's
// diagnostics go to the standard error stream), for a tool that must see what
// the file holds (its highest layer, its name) before it makes the job to
// read it into. The constructs stay in memory until the object goes.
class ParsedScheme {
public:
    ParsedScheme() = default;
    ~ParsedScheme();
    ParsedScheme(const ParsedScheme&) = delete;
    ParsedScheme& operator=(const ParsedScheme&) = delete;

    // Read (errors or not), Missing or ParserOpenFailed; nothing is shown:
    // after a failure, Failure() is the message the reader would report.
    eSchemeReadResult Parse(const std::string& path);
    const Status& Failure() const { return failure_; }
    const std::string& Path() const { return path_; }

    // The top-level constructs in file order.
    const std::vector<QxtNode*>& Constructs() const { return constructs_; }
    int ErrorCount() const { return errors_; }

private:
    std::vector<QxtNode*> constructs_;
    int errors_ = 0;
    Status failure_;
    std::string path_;
};

// Reads the constructs of a parsed file into `target` as ReadSchemeFileDetailed
// reads a file that the parser opened, without an error log: Read,
// ParseErrors or Stopped.
eSchemeReadResult ReadParsedScheme(const ParsedScheme& scheme, ISchemeReadTarget& target);

// What the run-parameters file ("DrcDffParameters.dat") says about the last
// run: the scheme it used and the run settings the dialog starts with. A
// setting the file does not give is absent.
struct RunParameters {
    std::string schemeName;
    SchemeLocation schemeLocation = SchemeLocation::Local;
    std::string version;  // as written; not checked
    std::optional<bool> includeRuleAreas;
    std::optional<ProximityArea> proximityArea;
    // Truncated toward zero, unchecked: the range is enforced before a run.
    std::optional<int> e2eHazardLimit;
    std::optional<int> sameNetHazardLimit;
};

// Reads the run-parameters file at `path` into `parameters` (emptied first),
// applying its ALIAS constructs as they come; every other keyword is passed
// over. The parser's diagnostics go to the standard error stream: the job's
// error log belongs to the scheme that is read next. True when the file was
// read without a parser error; false when it is missing, is no regular file,
// cannot be opened or had errors (what was read stays in `parameters`).
bool ReadRunParametersFile(const std::string& path, RunParameters& parameters);

}  // namespace qm
