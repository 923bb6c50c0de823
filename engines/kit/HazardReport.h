// The hazard report an engine leaves in a job's LogFiles folder: one type,
// written by every engine as LogFiles/DrcDffReport.json
// (docs/hazard-report.schema.json) and LogFiles/DrcDffReport.txt, and read
// for the views that show it: the desktop's hazard window and the HTML report.
//
// Read, every field is optional: a report of an older or newer engine, or
// one cut short, still shows what it has. Only a text that is not JSON, or
// whose top is not an object, is refused. An entry of a list that is not an
// object is skipped and counted, so that a view never calls an incomplete
// list whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::report {

enum class eSeverity : int { Severe = 0, Moderate = 1, Warning = 2, Other = 3 };
inline constexpr int kSeverityCount = 4;

// "severe", "moderate", "warning"; "other" for a word this reader does not know.
const char* SeverityWord(eSeverity s);
// "Severe", "Moderate", "Warning", "Other": for headings.
const char* SeverityTitle(eSeverity s);

struct PointMm {
    double x = 0.0;
    double y = 0.0;
};

struct BoxMm {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    double Width() const { return maxX - minX; }
    double Height() const { return maxY - minY; }
    void Add(const PointMm& p);
    void Add(const BoxMm& b);
};

// One item of a hazard: a track, via, pad, zone or text, as the engine
// describes it, with what the report gives of its net, footprint and pad, or
// of the fabrication file and line it comes from.
struct HazardItem {
    std::string description;
    std::optional<PointMm> position;
    std::string net;
    std::string footprint;  // the component's reference
    std::string pad;
    std::string kind;   // track, via, zone, text, pad, ...
    std::string layer;  // the layer the checker names for the item
    std::string uuid;
    std::string file;  // a fabrication file
    int line = 0;      // its line; 0 when none
};

struct Hazard {
    int analysis = 0;
    std::string analysisName;
    std::string keyword;  // the scheme rule that was broken
    eSeverity severity = eSeverity::Other;
    int layer = 0;  // the job's conductive layer 1..N; 0 when the rule has none
    std::string layerName;
    std::string side;                // "top" or "bottom" for a side rule; empty otherwise
    std::optional<double> measured;  // in the job's units, or plain when `unitless`
    std::optional<double> limit;
    bool unitless = false;  // a ratio, angle or count
    // Where the fault is, board mm. An engine that has no place of its own
    // leaves it unset: the JSON report then gives the first item's place,
    // and the text report no "fault at" line.
    std::optional<PointMm> position;
    std::optional<BoxMm> box;  // a small box around it, where the engine gives one
    std::string code;          // the checker's own code (KiCad's violation code)
    std::string rule;          // the checker's rule name
    std::string text;          // the checker's words
    std::vector<HazardItem> items;

    // The place a view marks: the position, else the box's centre, else the
    // first item with a position.
    std::optional<PointMm> Place() const;
    // "3 In2.Cu", "top", "bottom" or "all layers".
    std::string Where() const;
    // The items' nets, components and pads, as "net GND; R12 pad 2", and
    // the items' descriptions where the report has nothing finer.
    std::string ItemsText() const;
};

struct AnalysisNote {
    int analysis = 0;
    std::string name;
    bool inPart = false;             // of the checked list: some of its rules were not checked
    std::string reason;              // why it was not checked (for the not-checked list)
    std::vector<std::string> rules;  // of an analysis checked in part, the rules that were not
};

// The engine's own count of an analysis's hazards by severity.
struct AnalysisCount {
    int analysis = 0;
    std::string name;
    long long n[3] = {};  // severe, moderate, warning
};

// What the KiCad engine tells of KiCad's own checks; other engines have none.
struct KicadFacts {
    std::string version;        // KiCad's version; empty when not known
    std::string zones;          // "refilled" or "as-saved"
    double seconds = 0.0;       // KiCad's checks, from the first start to the last end
    double checkSeconds = 0.0;  // the seconds of every check added up
    int checks = 0;             // how many checks KiCad ran
};

// What the native engine tells of the fabrication data it checked and of
// its steps; other engines have none.
struct NativeFacts {
    std::string source;        // "fabrication-data" (the job's files) or "kicad-export" (a KiCad board's)
    std::string kicadVersion;  // the KiCad that exported a board's data; empty otherwise
    // The frame of the report's places: "board" (the KiCad board's own, Y
    // down) or "gerber" (the fabrication files' own, Y up); empty when the
    // report does not say, which older reports of the board's data meant as
    // "gerber".
    std::string frame;
    int files = 0;           // the files read
    long long features = 0;  // the features made of them
    double exportSeconds = 0.0;
    double loadSeconds = 0.0;
    double checkSeconds = 0.0;
    int threads = 1;
};

inline constexpr int kHazardReportVersion = 1;

struct HazardReport {
    std::string engine;
    int reportVersion = kHazardReportVersion;
    std::string status;  // no-hazards, hazards, failed
    std::string reason;  // why the run failed
    std::string job;
    std::string board;
    std::string settingsFile;
    std::string units;  // IN, MM, UM, TH; empty when the report has none
    std::optional<KicadFacts> kicad;
    std::optional<NativeFacts> native;
    std::string finished;  // when the run ended, as the report gives it; empty when none
    std::optional<long long> hazardCount;
    std::optional<double> engineSeconds;  // the whole run
    std::vector<AnalysisNote> checked;
    std::vector<AnalysisNote> notChecked;
    std::vector<std::string> notes;     // what the run left out and why, in the engine's words
    std::vector<AnalysisCount> counts;  // empty when the engine gives none
    std::vector<Hazard> hazards;
    int skippedEntries = 0;  // list entries that were no objects

    // The suffix of the units for a value ("mm", "th", "in", "um"); empty
    // when the report names no units.
    std::string UnitSuffix() const;
    // The count the engine gives, else the hazards listed.
    long long TotalHazards() const;
    // True when the list holds fewer hazards than the engine counted, or
    // entries were skipped.
    bool Incomplete() const;
    // What a view says of an incomplete report ("The report lists 1 of
    // 8010 hazards; 2 entries of it could not be read."); empty when it is
    // complete.
    std::string IncompleteText() const;
};

// --- Writing (the engines) ---

// The hazards of each checked analysis by severity, in the order of
// `checked`, with the analyses' names from the catalogue.
std::vector<AnalysisCount> CountByAnalysis(const std::vector<AnalysisNote>& checked,
                                           const std::vector<Hazard>& hazards);
// The name of analysis 1 to 24 as the dialog shows it; empty for another number.
std::string AnalysisName(int analysis);

// A finished report: `status` from `failure` (empty for a completed run)
// and the hazards, `reason`, `hazardCount` (the hazards listed) and
// `counts` (CountByAnalysis).
void CompleteReport(HazardReport& report, const std::string& failure);

// The report as JSON. Fields an engine has no value for are null; fields
// of another engine's kind (the KiCad facts, a hazard's box, an item's
// file and line) are left out when it has none.
std::string FormatJsonReport(const HazardReport& report);

// The report for reading. `title` is its first line; `facts` the engine's
// own lines after the board and the settings file (its checker's version, ...).
std::string FormatTextReport(const HazardReport& report, const std::string& title,
                             const std::vector<std::string>& facts);

// Writes both reports into the folder `logFiles` (DrcDffReport.json and
// DrcDffReport.txt), each whole or not at all. False when either failed.
bool WriteHazardReports(const std::string& logFiles, const HazardReport& report, const std::string& title,
                        const std::vector<std::string>& facts);

// --- Reading (the views) ---

// Reads the report text. False with `error` when it is not a JSON object.
bool ParseHazardReport(std::string_view text, HazardReport& report, std::string& error);
// Reads the file `path`; `error` names the file.
bool ReadHazardReportFile(const std::string& path, HazardReport& report, std::string& error);

inline constexpr const char* kHazardReportJson = "DrcDffReport.json";
inline constexpr const char* kHazardReportText = "DrcDffReport.txt";

// The report of the job whose design file is `jobPath`:
// JOBFOLDER/LogFiles/DrcDffReport.json.
std::string JobReportPath(const std::string& jobPath);

// A measured value or limit as a view shows it (six significant digits:
// "0.1524", "6", "-0.5"); empty for none.
std::string ValueText(const std::optional<double>& v);

// Counts of hazards by severity.
struct SeverityCounts {
    long long n[kSeverityCount] = {};
    long long operator[](eSeverity s) const { return n[static_cast<int>(s)]; }
};
SeverityCounts CountBySeverity(const std::vector<Hazard>& hazards);

// The extent of every hazard's place and box; empty when none has one.
std::optional<BoxMm> HazardExtent(const std::vector<Hazard>& hazards);

// The hazards of one rule, as views group them: the analysis and the rule
// keyword; in the order of their first hazard.
struct RuleGroup {
    int analysis = 0;
    std::string analysisName;
    std::string keyword;
    std::vector<int> hazards;  // indexes, in the report's order
};
std::vector<RuleGroup> GroupByRule(const std::vector<Hazard>& hazards);

}  // namespace qm::report
