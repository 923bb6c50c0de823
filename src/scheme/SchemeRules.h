// The rule blocks of a scheme file, in the order in which a file carries them,
// with the table columns that hold their values: the one description that the
// writer and the reader both follow.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "model/DialogSettings.h"
#include "units/UConvert.h"

#include "model/Catalogue.h"

namespace qm {

enum class eRuleBlockKind : int {
    PerLayer,          // ..LAYER n lines with level-3 values (Signal, Plane, Drill)
    PerSide,           // one block per side, _TOP then _BTM, level-2 values
    TextStrokeWidths,  // Signal page option
    PadThermalSpokes,  // Plane page option
    AllThermalSpokes,  // no values
    MinimumHoleSize,   // Drill page option
};

// One value line of a block: its keyword and the table column that holds it.
struct RuleValueDef {
    const char* keyword;  // "SEVERE", "RATIO", ...
    std::int32_t id;
    int column;      // 0 for page-option values
    bool converted;  // a length: converted from the file's units when read
};

struct SchemeRuleDef {
    eRuleBlockKind kind;
    const char* keyword;  // for a per-side rule the _TOP keyword
    std::int32_t id;      // for a per-side rule the _TOP id
    const char* bottomKeyword;
    std::int32_t bottomId;
    eRulePage page;
    RuleValueDef values[4];
    int valueCount;
    // The first value is a parameter (angle, ratio, clearance) of the triple
    // that follows; a layer or side without it is not written.
    bool hasParameter;
    // SLIVERS_RATIO_BASED: its ratio column must be marked used as well.
    bool parameterMustBeUsed;
    // Silkscreen and Soldermask side pairs are written only when one of their
    // non-parameter columns is marked used; Solderpaste pairs always.
    bool sidesNeedUsedColumn;
    int analysis;
    bool absentUnderTelmo;
    // The YES/NO line of a page option that sits inside the block
    // (IGNORE_TEARDROPS in SLIVERS_PAD_ENTRY), or nullptr.
    const char* optionLine;
    std::int32_t optionLineId;  // its keyword id, 0 for none
};

// Every rule block in file order: the 55 rows of the rule keyword table with
// the page options in their places. Only the order is written here; pages,
// columns, value keywords, units and analyses come from the catalogue.
std::span<const SchemeRuleDef> SchemeRules();

// The rule whose block keyword has `id`; `sideRow` is set to 1 for a _TOP or
// per-layer keyword and to 2 for a _BTM keyword. nullptr for any other id.
const SchemeRuleDef* FindSchemeRule(std::int32_t id, int* sideRow);

// The keyword id of analysis 1 to 24's YES/NO line; 0 outside.
std::int32_t AnalysisKeywordId(int analysis);
// The analysis (1 to 24) whose line has keyword `id`; 0 for any other id.
int AnalysisOfKeywordId(std::int32_t id);

// The words of UNITS (IN, MM, UM, TH) and SCHEME_LOCATION (JOB, PRODUCT,
// USER), in any letter case, as the file's constants.
bool ParseUnitsWord(std::string_view word, eDesignUnits& units);
bool ParseLocationWord(std::string_view word, SchemeLocation& location);
// The same words as a file writes them: "" for units outside the four,
// nullptr for a location outside the three.
const char* SchemeUnitsWord(eDesignUnits units);
const char* SchemeLocationWord(SchemeLocation location);

}  // namespace qm
