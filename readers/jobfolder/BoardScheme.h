// The Local scheme "From the board": the thresholds a board's own design
// rules give (the KiCad project's board setup and net classes, or the
// Gerber job file's DesignRules), written by the job import into the job's
// "Config". The board's minimum is the Severe limit, Moderate and Warning
// stand kBoardModerateStepMm and kBoardWarningStepMm above it; a minimum and
// maximum pair takes the minimum and no maximum. Every analysis the job's
// engine checks is ticked and every layer selected; a rule the board does
// not state keeps the default of a new scheme.
//
// The import never replaces a scheme of that name that the user changed: it
// keeps in "Layout/Worvel.boardscheme" a fingerprint of the text it wrote,
// and replaces only a scheme that still has it. A scheme of that name that
// the import did not write, or that was changed since, is kept as it is.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace qm {

inline constexpr const char* kBoardSchemeName = "From the board";
inline constexpr double kBoardModerateStepMm = 0.025;
inline constexpr double kBoardWarningStepMm = 0.05;

enum class eBoardLayers { All, Outer, Inner };

// One minimum the board states. `keyword` is a scheme rule keyword
// ("TRACE_TO_TRACE", "TRACE_WIDTHS", ...) or kMinimumHoleSize.
inline constexpr const char* kMinimumHoleSize = "MINIMUM_HOLE_SIZE";
struct BoardMinimum {
    std::string keyword;
    double mm = 0.0;
    eBoardLayers layers = eBoardLayers::All;
    std::string from;  // where the board states it, as the import tells the user
};

struct BoardRules {
    std::vector<BoardMinimum> minimums;
};

enum class eBoardScheme {
    Written,    // there was no such scheme
    Replaced,   // the import's earlier scheme, unchanged since, now holds new rules
    Unchanged,  // the import's earlier scheme already holds these rules
    Kept,       // a scheme of that name that the import did not write, or that was changed: left as it is
    NoRules,    // the board states nothing a scheme holds: no scheme
    Failed,     // the scheme could not be written (`message` says why)
};

struct BoardSchemeRequest {
    std::string configDir;          // the job's "Config": its Local schemes
    std::string layoutDir;          // the job's "Layout": the fingerprint's place
    int layers = 0;                 // conductive layers
    int units = 1;                  // the job's design units (eDesignUnits)
    std::span<const int> analyses;  // the analyses the job's engine checks
    BoardRules rules;
};

struct BoardSchemeResult {
    eBoardScheme outcome = eBoardScheme::NoRules;
    std::string path;                  // the scheme file
    std::string message;               // one line for the import's output
    std::vector<std::string> details;  // the rules taken, one line each (Written, Replaced)
};

// Every analysis 1 to 24 (the native engine checks them all).
std::span<const int> AllAnalyses();

// Writes, replaces or keeps the scheme as the header says. Call it with the
// job's lock held.
BoardSchemeResult WriteBoardScheme(const BoardSchemeRequest& request);

}  // namespace qm
