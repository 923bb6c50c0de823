// The scheme reader: loads a ".dfm" file into the settings, the analysis
// ticks, the layer selection, the rule tables and the page option values of
// a job, converting lengths from the file's units to the job's design units.
//
// It reads against ISchemeReadTarget, which the main dialog implements with
// its controls; every problem goes to the error log, which is deleted again
// when the file had no error.
#pragma once

#include <string>
#include <vector>

#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"

struct QxtNode;

namespace qm {

// The scheme directory of each location, as the dialog holds them.
struct SchemeDirectories {
    std::string local;
    std::string system;
    std::string user;

    // The directory of `location`; the empty text for a value outside the three.
    const std::string& For(SchemeLocation location) const;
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
    // An error message box.
    virtual void ShowErrorBox(const std::string& text);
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
// file was read without any error, else 0:
//  - no file at the path: message, the rule tables get their defaults and
//    the scheme file is written anew from them through the target;
//  - the parser cannot open the file: message, nothing changed;
//  - VERSION other than "01.00", or UNITS without a unit: message pointing to
//    the log, reading stops, the controls are not refreshed;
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
    // after a failure, Failure() is the message the reader would show.
    eSchemeReadResult Parse(const std::string& path);
    const std::string& Failure() const { return failure_; }

    // The top-level constructs in file order.
    const std::vector<QxtNode*>& Constructs() const { return constructs_; }
    int ErrorCount() const { return errors_; }

private:
    std::vector<QxtNode*> constructs_;
    int errors_ = 0;
    std::string failure_;
};

// Reads the constructs of a parsed file into `target` as ReadSchemeFileDetailed
// reads a file that the parser opened, without an error log: Read,
// ParseErrors or Stopped.
eSchemeReadResult ReadParsedScheme(const ParsedScheme& scheme, ISchemeReadTarget& target);

}  // namespace qm
