#include "scheme/SchemeRules.h"

#include <iterator>

#include "scheme/SchemeTables.h"

namespace qm {
namespace {

using K = eRuleBlockKind;

constexpr RuleValueDef Sev(int col, bool converted = true) {
    return {"SEVERE", kKw_SEVERE, col, converted};
}
constexpr RuleValueDef Mod(int col, bool converted = true) {
    return {"MODERATE", kKw_MODERATE, col, converted};
}
constexpr RuleValueDef War(int col, bool converted = true) {
    return {"WARNING", kKw_WARNING, col, converted};
}
constexpr RuleValueDef Min(int col) {
    return {"MINIMUM", kKw_MINIMUM, col, true};
}
constexpr RuleValueDef Max(int col) {
    return {"MAXIMUM", kKw_MAXIMUM, col, true};
}

// A per-layer severity triple starting at column c.
constexpr SchemeRuleDef Layer(const char* kw, std::int32_t id, eRulePage page, int c, int analysis,
                              bool telmoAbsent = false, bool converted = true) {
    return {K::PerLayer,
            kw,
            id,
            nullptr,
            0,
            page,
            {Sev(c, converted), Mod(c + 1, converted), War(c + 2, converted), {}},
            3,
            false,
            false,
            false,
            analysis,
            telmoAbsent};
}

// A per-layer triple with a parameter column p before it.
constexpr SchemeRuleDef LayerWithParameter(const char* kw, std::int32_t id, RuleValueDef parameter,
                                           bool severitiesConverted, bool parameterMustBeUsed, int analysis) {
    const int c = parameter.column + 1;
    return {K::PerLayer,
            kw,
            id,
            nullptr,
            0,
            kPageSignal,
            {parameter, Sev(c, severitiesConverted), Mod(c + 1, severitiesConverted),
             War(c + 2, severitiesConverted)},
            4,
            true,
            parameterMustBeUsed,
            false,
            analysis,
            false};
}

// A per-side severity triple starting at column c.
constexpr SchemeRuleDef Side(const char* top, std::int32_t topId, const char* btm, std::int32_t btmId,
                             eRulePage page, int c, int analysis) {
    return {K::PerSide,
            top,
            topId,
            btm,
            btmId,
            page,
            {Sev(c), Mod(c + 1), War(c + 2), {}},
            3,
            false,
            false,
            page != kPageSolderpaste,
            analysis,
            false};
}

#define SIDE(stem, page, col, analysis) \
    Side(#stem "_TOP", kKw_##stem##_TOP, #stem "_BTM", kKw_##stem##_BTM, page, col, analysis)
#define LAYER(kw, page, col, analysis, ...) Layer(#kw, kKw_##kw, page, col, analysis, ##__VA_ARGS__)

// clang-format off
constexpr SchemeRuleDef kRules[] = {
    LAYER(TRACE_TO_TRACE, kPageSignal, 2, 1),
    LAYER(TRACE_TO_PAD, kPageSignal, 5, 1),
    LAYER(PAD_TO_PAD, kPageSignal, 8, 1),
    {K::PerLayer, "TRACE_WIDTHS", kKw_TRACE_WIDTHS, nullptr, 0, kPageSignal, {Min(11), Max(12), {}, {}}, 2, false, false, false, 2, false},
    LAYER(TRACE_MINIMUM_LENGTHS, kPageSignal, 13, 3),
    LAYER(TRACE_LENGTH_TO_WIDTH_RATIOS, kPageSignal, 16, 4, false, /*converted=*/false),
    {K::TextStrokeWidths, "TEXT_STROKE_WIDTHS", kKw_TEXT_STROKE_WIDTHS, nullptr, 0, kPageSignal, {Min(0), Max(0), {}, {}}, 2, false, false, false, 5, true},
    LayerWithParameter("SLIVERS_PAD_ENTRY", kKw_SLIVERS_PAD_ENTRY, {"ANGLE", kKw_ANGLE, 19, false}, true, false, 6),
    LayerWithParameter("SLIVERS_RATIO_BASED", kKw_SLIVERS_RATIO_BASED, {"RATIO", kKw_RATIO, 23, false}, true, true, 7),
    LayerWithParameter("SLIVERS_ACUTE_ANGLE", kKw_SLIVERS_ACUTE_ANGLE, {"CLEARANCE", kKw_CLEARANCE, 27, true}, false, false, 8),
    LAYER(SLIVERS_PAD_TO_PAD, kPageSignal, 31, 9),
    LAYER(SLIVERS_PAD_TO_VIA, kPageSignal, 34, 9),
    LAYER(SLIVERS_VIA_TO_VIA, kPageSignal, 37, 9),
    SIDE(SILKSCREEN_TO_SMD_PAD, kPageSilkscreen, 20, 22),
    SIDE(SILKSCREEN_TO_MISC_PAD, kPageSilkscreen, 11, 22),
    SIDE(SILKSCREEN_TO_PTH_PAD, kPageSilkscreen, 17, 22),
    SIDE(SILKSCREEN_TO_NPTH_PAD, kPageSilkscreen, 14, 22),
    SIDE(SILKSCREEN_TO_PTH, kPageSilkscreen, 8, 22),
    SIDE(SILKSCREEN_TO_NPTH, kPageSilkscreen, 5, 22),
    SIDE(SILKSCREEN_TO_VIA_PAD, kPageSilkscreen, 29, 22),
    SIDE(SILKSCREEN_TO_VIA_HOLE, kPageSilkscreen, 26, 22),
    SIDE(SILKSCREEN_TO_CONTOUR, kPageSilkscreen, 2, 22),
    SIDE(SILKSCREEN_TO_SOLDERMASK, kPageSilkscreen, 23, 22),
    {K::PerSide, "SILKSCREEN_LINE_WIDTHS_TOP", kKw_SILKSCREEN_LINE_WIDTHS_TOP, "SILKSCREEN_LINE_WIDTHS_BTM", kKw_SILKSCREEN_LINE_WIDTHS_BTM, kPageSilkscreen, {Min(32), Max(33), {}, {}}, 2, false, false, true, 23, false},
    LAYER(PLANE_TO_PLANE, kPagePlane, 2, 10, /*telmoAbsent=*/true),
    {K::PadThermalSpokes, "PAD_THERMAL_SPOKES", kKw_PAD_THERMAL_SPOKES, nullptr, 0, kPagePlane, {{"2_SPOKE", kKw_2_SPOKE, 0, false}, {"4_SPOKE", kKw_4_SPOKE, 0, false}, {}, {}}, 2, false, false, false, 12, true},
    {K::AllThermalSpokes, "ALL_THERMAL_SPOKES", kKw_ALL_THERMAL_SPOKES, nullptr, 0, kPagePlane, {}, 0, false, false, false, 11, false},
    {K::MinimumHoleSize, "MINIMUM_HOLE_SIZE", kKw_MINIMUM_HOLE_SIZE, nullptr, 0, kPageDrill, {Sev(0), Mod(0), War(0), {}}, 3, false, false, false, 15, false},
    LAYER(HOLE_TO_HOLE, kPageDrill, 2, 13),
    LAYER(PTH_TO_CONDUCTIVE, kPageDrill, 5, 13),
    LAYER(NPTH_TO_CONDUCTIVE, kPageDrill, 8, 13),
    LAYER(NPTH_TO_TRACE, kPageDrill, 11, 13),
    LAYER(NPTH_TO_CONTOUR, kPageDrill, 14, 13),
    LAYER(NPTH_TO_PAD_ANNULAR, kPageDrill, 20, 14),
    LAYER(PTH_TO_PAD_ANNULAR, kPageDrill, 17, 14),
    LAYER(VIA_TO_PAD_ANNULAR, kPageDrill, 23, 14),
    LAYER(PTH_REGISTRATION, kPageDrill, 26, 16, /*telmoAbsent=*/true),
    LAYER(NPTH_REGISTRATION, kPageDrill, 29, 16, /*telmoAbsent=*/true),
    SIDE(SOLDERMASK_TO_SOLDERMASK, kPageSoldermask, 2, 17),
    SIDE(SOLDERMASK_TO_CONDUCTIVE, kPageSoldermask, 5, 17),
    SIDE(SMD_PAD_TO_MASK_ANNULAR, kPageSoldermask, 8, 18),
    SIDE(MISC_PAD_TO_MASK_ANNULAR, kPageSoldermask, 11, 18),
    SIDE(PTH_PAD_TO_MASK_ANNULAR, kPageSoldermask, 14, 18),
    SIDE(NPTH_PAD_TO_MASK_ANNULAR, kPageSoldermask, 17, 18),
    SIDE(PTH_TO_MASK_ANNULAR, kPageSoldermask, 20, 18),
    SIDE(NPTH_TO_MASK_ANNULAR, kPageSoldermask, 23, 18),
    SIDE(MASK_TO_SMD_PAD_ANNULAR, kPageSoldermask, 26, 19),
    SIDE(MASK_TO_MISC_PAD_ANNULAR, kPageSoldermask, 29, 19),
    SIDE(MASK_TO_PTH_PAD_ANNULAR, kPageSoldermask, 32, 19),
    SIDE(EXPOSED_PAD_TO_PAD, kPageSoldermask, 35, 20),
    SIDE(EXPOSED_PAD_TO_NONPAD, kPageSoldermask, 38, 20),
    SIDE(EXPOSED_NONPAD_TO_NONPAD, kPageSoldermask, 41, 20),
    {K::PerSide, "SLIVERS_RATIO_BASED_MASK_TOP", kKw_SLIVERS_RATIO_BASED_MASK_TOP, "SLIVERS_RATIO_BASED_MASK_BTM", kKw_SLIVERS_RATIO_BASED_MASK_BTM, kPageSoldermask, {{"RATIO", kKw_RATIO, 44, false}, Sev(45), Mod(46), War(47)}, 4, true, false, true, 21, false},
    SIDE(PASTE_TO_EXPOSED_CU_PAD, kPageSolderpaste, 2, 24),
    SIDE(PASTE_PAD_TO_PASTE_PAD, kPageSolderpaste, 5, 24),
};
// clang-format on

#undef SIDE
#undef LAYER

constexpr std::int32_t kAnalysisIds[kAnalysisNum + 1] = {
    0,
    kKw_SIGNAL_PROXIMITY,
    kKw_SIGNAL_TRACE_WIDTHS,
    kKw_SIGNAL_TRACE_LENGTHS,
    kKw_SIGNAL_LENGTH_TO_WIDTH_RATIO,
    kKw_SIGNAL_TEXT_STROKE_WIDTH,
    kKw_SIGNAL_PAD_ENTRY_SLVR,
    kKw_SIGNAL_PLANE_RATIO_BASED_SLVR,
    kKw_SIGNAL_PLANE_ACUTE_ANGLE_SLVR,
    kKw_SIGNAL_PLANE_PAD_TO_PAD_SLVR,
    kKw_PLANE_PROXIMITY,
    kKw_PLANE_THERMALS_ALL,
    kKw_PLANE_THERMALS_TIE_LEGS,
    kKw_DRILL_PROXIMITY,
    kKw_DRILL_ANNULAR_RING,
    kKw_DRILL_MINIMUM_HOLE_SIZE,
    kKw_DRILL_HOLE_REGISTRATION,
    kKw_SOLDERMASK_PROXIMITY,
    kKw_SOLDERMASK_CLEARANCE,
    kKw_SOLDERMASK_COVERAGE,
    kKw_SOLDERMASK_EXPOSURE,
    kKw_SOLDERMASK_RATIO_BASED_SLVR,
    kKw_SILKSCREEN_PROXIMITY,
    kKw_SILKSCREEN_SIZES,
    kKw_SOLDERPASTE_PROXIMITY,
};

}  // namespace

namespace {

// Indexed by eDesignUnits and SchemeLocation.
constexpr const char* kUnitsWords[] = {"IN", "MM", "UM", "TH"};
constexpr const char* kLocationWords[] = {"JOB", "PRODUCT", "USER"};
constexpr int kUnitsWordCount = static_cast<int>(std::size(kUnitsWords));
constexpr int kLocationWordCount = static_cast<int>(std::size(kLocationWords));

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

bool ParseUnitsWord(std::string_view word, eDesignUnits& units) {
    for (int i = 0; i < kUnitsWordCount; ++i) {
        if (EqualsUpper(word, kUnitsWords[i])) {
            units = static_cast<eDesignUnits>(i);
            return true;
        }
    }
    return false;
}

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
    const int i = static_cast<int>(units);
    return i >= 0 && i < kUnitsWordCount ? kUnitsWords[i] : "";
}

const char* SchemeLocationWord(SchemeLocation location) {
    const int i = static_cast<int>(location);
    return i >= 0 && i < kLocationWordCount ? kLocationWords[i] : nullptr;
}

std::span<const SchemeRuleDef> SchemeRules() {
    return kRules;
}

const SchemeRuleDef* FindSchemeRule(std::int32_t id, int* sideRow) {
    for (const SchemeRuleDef& rule : kRules) {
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
    for (int i = 1; i <= kAnalysisNum; ++i)
        if (kAnalysisIds[i] == id) return i;
    return 0;
}

}  // namespace qm
