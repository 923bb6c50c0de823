/*
 * Builds the table of rule blocks while the program compiles, by joining the block order in
 * kRuleOrder with the pages, columns and analyses of the catalogue and the ids of the keyword
 * list. DeriveRule turns one order entry into a block, DeriveRules collects the blocks in kRules,
 * and a similar step fills kAnalysisIds. Static assertions then tie order, catalogue and keyword
 * list together, so a rule added to only one of them stops the build. At run time the functions at
 * the end search or index these constant tables and two short word lists, and change no shared
 * state.
 */
#include "scheme/SchemeRules.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "scheme/SchemeTables.h"

namespace qm {
namespace {

using K = eRuleBlockKind;

// The rule blocks in the order a file carries them. The order and which
// block needs its ratio column marked used are the scheme format's own;
// everything else about a block is the catalogue's.
struct RuleOrderEntry {
    // Spelled as in the catalogue, without _TOP or _BTM: DeriveRule compares the whole word, and
    // SetBlockKeyword adds the side suffixes later.
    std::string_view keyword;  // a rule group keyword, a page option block or ALL_THERMAL_SPOKES
    // The ratio column must be marked used as well for the block to be written.
    bool parameterMustBeUsed = false;
};

// clang-format off
constexpr RuleOrderEntry kRuleOrder[] = {
    {"TRACE_TO_TRACE"},
    {"TRACE_TO_PAD"},
    {"PAD_TO_PAD"},
    {"TRACE_WIDTHS"},
    {"TRACE_MINIMUM_LENGTHS"},
    {"TRACE_LENGTH_TO_WIDTH_RATIOS"},
    {"TEXT_STROKE_WIDTHS"},
    {"SLIVERS_PAD_ENTRY"},
    {"SLIVERS_RATIO_BASED", /*parameterMustBeUsed=*/true},
    {"SLIVERS_ACUTE_ANGLE"},
    {"SLIVERS_PAD_TO_PAD"},
    {"SLIVERS_PAD_TO_VIA"},
    {"SLIVERS_VIA_TO_VIA"},
    {"SILKSCREEN_TO_SMD_PAD"},
    {"SILKSCREEN_TO_MISC_PAD"},
    {"SILKSCREEN_TO_PTH_PAD"},
    {"SILKSCREEN_TO_NPTH_PAD"},
    {"SILKSCREEN_TO_PTH"},
    {"SILKSCREEN_TO_NPTH"},
    {"SILKSCREEN_TO_VIA_PAD"},
    {"SILKSCREEN_TO_VIA_HOLE"},
    {"SILKSCREEN_TO_CONTOUR"},
    {"SILKSCREEN_TO_SOLDERMASK"},
    {"SILKSCREEN_LINE_WIDTHS"},
    {"PLANE_TO_PLANE"},
    {"PAD_THERMAL_SPOKES"},
    {"ALL_THERMAL_SPOKES"},
    {"MINIMUM_HOLE_SIZE"},
    {"HOLE_TO_HOLE"},
    {"PTH_TO_CONDUCTIVE"},
    {"NPTH_TO_CONDUCTIVE"},
    {"NPTH_TO_TRACE"},
    {"NPTH_TO_CONTOUR"},
    {"NPTH_TO_PAD_ANNULAR"},
    {"PTH_TO_PAD_ANNULAR"},
    {"VIA_TO_PAD_ANNULAR"},
    {"PTH_REGISTRATION"},
    {"NPTH_REGISTRATION"},
    {"SOLDERMASK_TO_SOLDERMASK"},
    {"SOLDERMASK_TO_CONDUCTIVE"},
    {"SMD_PAD_TO_MASK_ANNULAR"},
    {"MISC_PAD_TO_MASK_ANNULAR"},
    {"PTH_PAD_TO_MASK_ANNULAR"},
    {"NPTH_PAD_TO_MASK_ANNULAR"},
    {"PTH_TO_MASK_ANNULAR"},
    {"NPTH_TO_MASK_ANNULAR"},
    {"MASK_TO_SMD_PAD_ANNULAR"},
    {"MASK_TO_MISC_PAD_ANNULAR"},
    {"MASK_TO_PTH_PAD_ANNULAR"},
    {"EXPOSED_PAD_TO_PAD"},
    {"EXPOSED_PAD_TO_NONPAD"},
    {"EXPOSED_NONPAD_TO_NONPAD"},
    {"SLIVERS_RATIO_BASED_MASK"},
    {"PASTE_TO_EXPOSED_CU_PAD"},
    {"PASTE_PAD_TO_PASTE_PAD"},
};
// clang-format on

constexpr std::size_t kRuleBlockCount = std::size(kRuleOrder);

// A keyword as the file writes it, taken from the keyword list so that a name
// that is no scheme keyword gives nullptr (and fails the checks below).
constexpr const char* Keyword(std::string_view stem, std::string_view suffix = {}) {
    return SchemeKeywordName(SchemeKeywordId(stem, suffix));
}

constexpr RuleValueDef Value(const char* keyword, int column, bool converted) {
    // A null keyword must not reach a string_view, so it becomes a value with a null name and id
    // 0, which EveryBlockResolves refuses.
    return {keyword ? Keyword(keyword) : nullptr, keyword ? SchemeKeywordId(keyword) : 0, column, converted};
}

constexpr void SetBlockKeyword(SchemeRuleDef& rule, std::string_view stem) {
    // Depends on rule.kind, so the kind must be set before the call. For kinds other than PerSide
    // the bottom fields keep null and 0, which FindSchemeRule relies on.
    if (rule.kind == K::PerSide) {
        rule.keyword = Keyword(stem, "_TOP");
        rule.id = SchemeKeywordId(stem, "_TOP");
        rule.bottomKeyword = Keyword(stem, "_BTM");
        rule.bottomId = SchemeKeywordId(stem, "_BTM");
    } else {
        rule.keyword = Keyword(stem);
        rule.id = SchemeKeywordId(stem);
    }
}

constexpr K OptionBlockKind(ePageOption option) {
    switch (option) {
        case kOptionTextStrokeWidth:
            return K::TextStrokeWidths;
        case kOptionThermalTieLegs:
            return K::PadThermalSpokes;
        case kOptionMinimumHoleSize:
            return K::MinimumHoleSize;
        case kOptionIgnoreTeardrops:
            break;  // a line inside SLIVERS_PAD_ENTRY, no block
    }
    // A block with values of this kind is refused by the checks below.
    return K::AllThermalSpokes;
}

// The block of one order entry; a keyword the catalogue does not know gives a
// block without values, which the checks below refuse.
constexpr SchemeRuleDef DeriveRule(const RuleOrderEntry& entry) {
    // Zeroing makes the kind PerLayer with no values until a branch below says otherwise. A
    // keyword found nowhere keeps that state, and the value count check in EveryBlockResolves
    // catches it.
    SchemeRuleDef rule{};
    rule.parameterMustBeUsed = entry.parameterMustBeUsed;

    // Handled first because this block has no values to collect from the catalogue;
    // absentUnderTelmo stays false.
    if (entry.keyword == kAllThermalSpokesKeyword) {
        rule.kind = K::AllThermalSpokes;
        rule.analysis = kAllThermalSpokesAnalysis;
        rule.page = PageOfAnalysis(rule.analysis);
        SetBlockKeyword(rule, entry.keyword);
        return rule;
    }

    // Options with a parent keyword are passed over here: they are a line inside another block and
    // are attached to it at the end.
    for (const PageOptionDef& option : kPageOptions) {
        if (option.parentKeyword || entry.keyword != option.keyword) continue;
        rule.kind = OptionBlockKind(option.option);
        rule.page = option.page;
        rule.analysis = option.analysis;
        // Analyses are numbered from 1 but their array starts at 0, hence the subtraction.
        rule.absentUnderTelmo = kAnalyses[option.analysis - 1].hiddenUnderTelmo;
        // Empty keyword slots are skipped, so the values lie packed from index 0. Page options
        // have no table column, so each gets column 0, and one flag decides the conversion for the
        // whole option.
        for (const char* value : option.valueKeywords)
            if (value) rule.values[rule.valueCount++] = Value(value, 0, option.lengths);
        SetBlockKeyword(rule, entry.keyword);
        return rule;
    }

    // Several groups of one page may share a keyword; their columns are joined into one block in
    // group order.
    for (int p = 0; p < kRulePageNum; ++p) {
        for (const RuleGroupDef& group : kRuleGroupsByPage[p]) {
            if (entry.keyword != group.keyword) continue;
            const eRulePage page = static_cast<eRulePage>(p);
            // Only the first matching group sets the block's own properties. hasParameter
            // therefore describes the group whose first column becomes values[0]; later groups add
            // columns only.
            if (rule.valueCount == 0) {
                // The page decides between layers and sides: a page whose rows are sides gives a
                // _TOP and _BTM pair.
                rule.kind = kRulePages[p].rows == kRowsSides ? K::PerSide : K::PerLayer;
                rule.page = page;
                rule.analysis = group.analysis;
                rule.hasParameter = IsParameterKind(group.kind);
                rule.sidesNeedUsedColumn = rule.kind == K::PerSide && page != kPageSolderpaste;
                rule.absentUnderTelmo = kAnalyses[group.analysis - 1].hiddenUnderTelmo;
            }
            // The role counts from the start of the group, the column from the start of the table:
            // in a group over columns 2 to 4, column 4 has role 2. The limit of four is the size
            // of rule.values.
            for (int c = group.firstColumn; c <= group.lastColumn && rule.valueCount < 4; ++c)
                rule.values[rule.valueCount++] =
                    Value(RoleKeyword(group.kind, c - group.firstColumn), c, !IsUnitlessColumn(page, c));
        }
        // A block belongs to one page, so the search ends with the first page that gave it values.
        if (rule.valueCount > 0) break;
    }
    // Attaches a nested option to the block that contains it. A block has room for one such line.
    for (const PageOptionDef& option : kPageOptions)
        if (option.parentKeyword && entry.keyword == option.parentKeyword) {
            rule.optionLine = Keyword(option.keyword);
            rule.optionLineId = SchemeKeywordId(option.keyword);
        }
    SetBlockKeyword(rule, entry.keyword);
    return rule;
}

constexpr std::array<SchemeRuleDef, kRuleBlockCount> DeriveRules() {
    std::array<SchemeRuleDef, kRuleBlockCount> rules{};
    for (std::size_t i = 0; i < kRuleBlockCount; ++i) rules[i] = DeriveRule(kRuleOrder[i]);
    return rules;
}

// Being a constant, the table can be checked by the assertions below and handed out by SchemeRules
// without any initialisation order to mind.
constexpr std::array<SchemeRuleDef, kRuleBlockCount> kRules = DeriveRules();

// Every block resolves to scheme keywords and every value to a column or a
// page option of its kind.
constexpr bool EveryBlockResolves() {
    for (const SchemeRuleDef& rule : kRules) {
        if (rule.id == 0 || !rule.keyword) return false;
        if (rule.kind == K::PerSide && (rule.bottomId == 0 || !rule.bottomKeyword)) return false;
        // Both directions are tested: ALL_THERMAL_SPOKES must have no values and any other kind
        // must have some. An unknown keyword (PerLayer, 0 values) fails here, as does an option
        // with values that OptionBlockKind could not place.
        if ((rule.kind == K::AllThermalSpokes) != (rule.valueCount == 0)) return false;
        // A ratio column can only be required where the block's first value is a parameter.
        if (rule.parameterMustBeUsed && !rule.hasParameter) return false;
        for (int i = 0; i < rule.valueCount; ++i)
            if (rule.values[i].id == 0 || !rule.values[i].keyword) return false;
    }
    // Nested options have no entry in kRuleOrder, so their keywords are checked straight from the
    // catalogue.
    for (const PageOptionDef& option : kPageOptions)
        if (option.parentKeyword && SchemeKeywordId(option.keyword) == 0) return false;
    return true;
}

constexpr int TimesInOrder(std::string_view keyword) {
    int times = 0;
    for (const RuleOrderEntry& entry : kRuleOrder) times += entry.keyword == keyword ? 1 : 0;
    return times;
}

// Every rule group keyword, every page option block and ALL_THERMAL_SPOKES is
// in the file order exactly once.
constexpr bool OrderCoversTheCatalogue() {
    // Occurrences are counted in the order, not in the catalogue, so groups sharing one keyword
    // still need a single entry. A count of 0 is a forgotten rule, 2 a block that would be listed
    // twice.
    for (const std::span<const RuleGroupDef> groups : kRuleGroupsByPage)
        for (const RuleGroupDef& group : groups)
            if (TimesInOrder(group.keyword) != 1) return false;
    for (const PageOptionDef& option : kPageOptions)
        if (!option.parentKeyword && TimesInOrder(option.keyword) != 1) return false;
    return TimesInOrder(kAllThermalSpokesKeyword) == 1;
}

static_assert(EveryBlockResolves(),
              "a rule block names a keyword that neither the catalogue nor the scheme keyword list holds");
static_assert(OrderCoversTheCatalogue(), "the rule block order must hold every catalogue rule exactly once");

// The YES/NO line of each analysis, by row; entry 0 is no analysis.
constexpr std::array<std::int32_t, kAnalysisNum + 1> DeriveAnalysisIds() {
    // A row that no analysis claims keeps id 0, which EveryAnalysisHasItsLine refuses.
    std::array<std::int32_t, kAnalysisNum + 1> ids{};
    for (const AnalysisDef& analysis : kAnalyses)
        ids[static_cast<std::size_t>(analysis.row)] = SchemeKeywordId(analysis.keyword);
    return ids;
}

constexpr std::array<std::int32_t, kAnalysisNum + 1> kAnalysisIds = DeriveAnalysisIds();

constexpr bool EveryAnalysisHasItsLine() {
    for (int i = 1; i <= kAnalysisNum; ++i)
        if (kAnalysisIds[static_cast<std::size_t>(i)] == 0) return false;
    // This keyword is checked by name, in addition to the ids in the array.
    return SchemeKeywordId(kSolderPasteCoverageKeyword) != 0;
}

static_assert(EveryAnalysisHasItsLine(), "an analysis keyword of the catalogue is no scheme keyword");

}  // namespace

namespace {

// Indexed by eDesignUnits and SchemeLocation.
constexpr const char* kUnitsWords[] = {"IN", "MM", "UM", "TH"};
// The position is the enum value, so "PRODUCT" at index 1 stands for SchemeLocation 1; reordering
// the words changes what files mean.
constexpr const char* kLocationWords[] = {"JOB", "PRODUCT", "USER"};
constexpr int kUnitsWordCount = static_cast<int>(std::size(kUnitsWords));
constexpr int kLocationWordCount = static_cast<int>(std::size(kLocationWords));

// `upper` must already be in capitals, since only `word` is folded. The folding covers a to z
// alone and does not depend on the locale.
bool EqualsUpper(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

}  // namespace

// "mm" matches index 1 and gives the unit with value 1. For an unknown or empty word the result is
// false and `units` keeps its old value.
bool ParseUnitsWord(std::string_view word, eDesignUnits& units) {
    for (int i = 0; i < kUnitsWordCount; ++i) {
        if (EqualsUpper(word, kUnitsWords[i])) {
            units = static_cast<eDesignUnits>(i);
            return true;
        }
    }
    return false;
}

// As with the units, `location` is written only on a match, so a caller's default survives an
// unknown word.
bool ParseLocationWord(std::string_view word, SchemeLocation& location) {
    for (int i = 0; i < kLocationWordCount; ++i) {
        if (EqualsUpper(word, kLocationWords[i])) {
            location = static_cast<SchemeLocation>(i);
            return true;
        }
    }
    return false;
}

const char* SchemeUnitsWord(eDesignUnits units) {
    // The range is tested on the plain number, because an enum variable can hold a value outside
    // its enumerators, even a negative one.
    const int i = static_cast<int>(units);
    return i >= 0 && i < kUnitsWordCount ? kUnitsWords[i] : "";
}

const char* SchemeLocationWord(SchemeLocation location) {
    const int i = static_cast<int>(location);
    return i >= 0 && i < kLocationWordCount ? kLocationWords[i] : nullptr;
}

// The span refers to static data and stays valid for the whole run.
std::span<const SchemeRuleDef> SchemeRules() {
    return kRules;
}

const SchemeRuleDef* FindSchemeRule(std::int32_t id, int* sideRow) {
    for (const SchemeRuleDef& rule : kRules) {
        // Without the test for 0, id 0 would match the first block that has no bottom keyword.
        // `sideRow` may be null, and is left untouched when nothing is found.
        if (rule.id == id || (rule.bottomId != 0 && rule.bottomId == id)) {
            if (sideRow) *sideRow = rule.id == id ? 1 : 2;
            return &rule;
        }
    }
    return nullptr;
}

std::int32_t AnalysisKeywordId(int analysis) {
    return analysis >= 1 && analysis <= kAnalysisNum ? kAnalysisIds[analysis] : 0;
}

int AnalysisOfKeywordId(std::int32_t id) {
    // Starts at 1 because entry 0 holds id 0; the assertion above keeps the other ids nonzero, so
    // id 0 finds no analysis.
    for (int i = 1; i <= kAnalysisNum; ++i)
        if (kAnalysisIds[i] == id) return i;
    return 0;
}

}  // namespace qm
