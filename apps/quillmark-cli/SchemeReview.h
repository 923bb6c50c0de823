// A scheme as a flat list of named values, for the review subcommands: diff
// compares two such lists entry by entry, export writes one as a table.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scheme/SchemeJob.h"
#include "units/UConvert.h"

namespace qmcli {

enum class eReviewKind {
    Setting,   // a dialog setting (scheme name, hazard limits, ...)
    Analysis,  // the tick of analysis 1 to 24
    Layer,     // the selection of layer position 1 to N
    Option,    // a value held by a rule page's controls
    Rule,      // a rule table cell
};

// The value of a setting, an analysis tick or a layer selection.
struct SettingValue {
    enum class Type { Text, Int, Flag, None } type = Type::None;
    std::string text;
    long long number = 0;
    bool flag = false;

    bool operator==(const SettingValue&) const = default;
};

struct ReviewEntry {
    eReviewKind kind = eReviewKind::Rule;
    // The file's keyword: the block (with _TOP/_BTM) of a rule or option,
    // the analysis line, or the setting's line.
    std::string keyword;
    std::string page;  // tab title of a rule or option
    std::string name;  // rule (long heading without its role line), option, setting or analysis
    std::string role;  // Severe, Moderate, Warning, Minimum, Maximum, Angle, ...; may be empty
    int layer = 0;     // layer of a per-layer rule, or layer position; 0 for none
    int side = 0;      // 1 Top, 2 Bottom; 0 for none
    int analysis = 0;  // analysis 1 to 24; 0 for none
    // Rules and options: a number, kRuleEmpty for none.
    double value = -1.0;
    // A length, converted between units when read (ratios, angles and
    // counts are taken as written).
    bool length = false;
    SettingValue setting;  // settings, analyses, layers
};

// The option values and rule cells of `job`, in the order in which a scheme
// file carries their blocks; per-layer rules layer by layer.
std::vector<ReviewEntry> RuleEntries(qm::SchemeJob& job);

// The settings (with the scheme name and location the file names), the 24
// analysis ticks and the selection of every layer position of `job`.
std::vector<ReviewEntry> SettingEntries(qm::SchemeJob& job, const std::string& schemeName,
                                        int schemeLocation);

// Where a value sits: "Top" or "Bottom" for a side, "layer n" for a layer;
// empty for neither.
std::string WhereText(const ReviewEntry& e);

// The word of a unit as the tools take it: in, mm, um, th.
const char* UnitsWord(eDesignUnits units);

// A rule or option value as a file writes it (6 significant digits); the
// empty text for the empty mark.
std::string NumberText(double value);

// The fields that name an entry, as JSON: kind, keyword and those of page,
// rule (or name), role, layer, side and analysis that apply.
nlohmann::ordered_json EntryJson(const ReviewEntry& e);

// A rule or option value as JSON: the number at the 6 significant digits a
// file carries, null for the empty mark.
nlohmann::ordered_json ValueJson(double value);

}  // namespace qmcli
