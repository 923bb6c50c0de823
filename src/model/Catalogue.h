// The analysis catalogue: the fixed vocabulary of the DFF check.
//
// Six analysis groups, twenty-four analyses, six rule pages and, per page, the
// ordered rule columns with their short and long headings, plus the rule values
// that live in page controls. Everything that deals with analyses or rules
// indexes these tables: the analysis grids by analysis and group row, the rule
// tables and rule pages by page and column, the scheme files by keyword.
//
// The tables are written one row per line in the order of the design's own
// tables. Texts are string-table texts (res/strings/catalogue.inc); they are
// repeated here beside their ids so the tables can be read and checked whole,
// and a test holds both copies together.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "res/StringIds.h"

namespace qm {

inline constexpr int kAnalysisGroupNum = 6;  // group rows 1 to 6
inline constexpr int kAnalysisNum = 24;      // analysis rows 1 to 24
inline constexpr int kRulePageNum = 6;
inline constexpr int kFirstRuleColumn = 2;  // column 1 holds the row labels
inline constexpr int kSideRowNum = 2;       // Top and Bottom

// ---------------------------------------------------------------------------
// Analysis groups (group grid, heading kStrGroupAnalysesHeading)

struct AnalysisGroupDef {
    int row;
    unsigned stringId;
    const char* text;
    int firstAnalysis;  // member analysis rows, inclusive
    int lastAnalysis;
    bool hiddenUnderTelmo;
};

// clang-format off
inline constexpr AnalysisGroupDef kAnalysisGroups[kAnalysisGroupNum] = {
    // row id   text               members   hidden under -TELMO
    {1,    175, "All signal",      1,  9,    false},
    {2,    176, "All plane",       10, 12,   true},
    {3,    177, "All drill",       13, 16,   false},
    {4,    178, "All soldermask",  17, 21,   false},
    {5,    179, "All silkscreen",  22, 23,   false},
    {6,    180, "All solderpaste", 24, 24,   false},
};
// clang-format on

// ---------------------------------------------------------------------------
// Individual analyses (analyses grid, heading kStrIndividualAnalysesHeading).
// The keyword is the analysis's YES/NO line in the scheme file. The rule groups
// an analysis governs are the rule groups and page options below that name its
// row, and for row 11 the value-less rule ALL_THERMAL_SPOKES.

struct AnalysisDef {
    int row;
    unsigned stringId;
    const char* text;
    const char* keyword;
    bool hiddenUnderTelmo;
};

// clang-format off
inline constexpr AnalysisDef kAnalyses[kAnalysisNum] = {
    // row id   text                               scheme keyword                   hidden under -TELMO
    {1,    181, "Signal Proximity",                "SIGNAL_PROXIMITY",              false},
    {2,    182, "Signal Trace Widths",             "SIGNAL_TRACE_WIDTHS",           false},
    {3,    183, "Signal Trace Lengths",            "SIGNAL_TRACE_LENGTHS",          false},
    {4,    184, "Signal Length To Width Ratio",    "SIGNAL_LENGTH_TO_WIDTH_RATIO",  false},
    {5,    185, "Signal Text Stroke Width",        "SIGNAL_TEXT_STROKE_WIDTH",      true},
    {6,    186, "Signal Pad Entry Sliver",         "SIGNAL_PAD_ENTRY_SLVR",         false},
    {7,    187, "Signal/Plane Ratio Based Sliver", "SIGNAL_PLANE_RATIO_BASED_SLVR", false},
    {8,    188, "Signal/Plane Acute Angle Sliver", "SIGNAL_PLANE_ACUTE_ANGLE_SLVR", false},
    {9,    189, "Signal/Plane Pad To Pad Sliver",  "SIGNAL_PLANE_PAD_TO_PAD_SLVR",  false},
    {10,   190, "Plane Proximity",                 "PLANE_PROXIMITY",               true},
    {11,   191, "Plane Thermals - All",            "PLANE_THERMALS_ALL",            true},
    {12,   192, "Plane Thermals - Tie Legs",       "PLANE_THERMALS_TIE_LEGS",       true},
    {13,   193, "Drill Proximity",                 "DRILL_PROXIMITY",               false},
    {14,   194, "Drill Annular Rings",             "DRILL_ANNULAR_RING",            false},
    {15,   195, "Drill Minimum Hole Size",         "DRILL_MINIMUM_HOLE_SIZE",       false},
    {16,   196, "Drill Hole Registration",         "DRILL_HOLE_REGISTRATION",       true},
    {17,   197, "Soldermask Proximity",            "SOLDERMASK_PROXIMITY",          false},
    {18,   198, "Soldermask Clearance",            "SOLDERMASK_CLEARANCE",          false},
    {19,   199, "Soldermask Coverage",             "SOLDERMASK_COVERAGE",           false},
    {20,   200, "Soldermask Exposure",             "SOLDERMASK_EXPOSURE",           false},
    {21,   201, "Soldermask Ratio Based Sliver",   "SOLDERMASK_RATIO_BASED_SLVR",   false},
    {22,   202, "Silkscreen Proximity",            "SILKSCREEN_PROXIMITY",          false},
    {23,   203, "Silkscreen Sizes",                "SILKSCREEN_SIZES",              false},
    {24,   204, "Solder Paste Proximity",          "SOLDERPASTE_PROXIMITY",         false},
};
// clang-format on

// A text and a keyword without an analysis row: the grid has exactly 24 rows.
inline constexpr unsigned kSolderPasteCoverageId = 205;  // "Solder Paste Coverage"
inline constexpr std::string_view kSolderPasteCoverageKeyword = "SOLDERPASTE_COVERAGE";

// Analysis 11 governs a rule that carries no values.
inline constexpr std::string_view kAllThermalSpokesKeyword = "ALL_THERMAL_SPOKES";
inline constexpr int kAllThermalSpokesAnalysis = 11;

// The run reports same-net and element-to-element hazards separately; every
// analysis is exactly one of the two.
inline constexpr int kSameNetAnalyses[] = {6, 7, 8, 9, 21};

// Soldermask, silkscreen and solder paste look at the outer layers only, so the
// layer selection must then hold the first or the last position.
inline constexpr int kOuterLayerAnalyses[] = {17, 18, 19, 20, 21, 22, 23, 24};

// ---------------------------------------------------------------------------
// Rule pages, in tab order.

enum eRulePage : int {
    kPageSignal = 0,
    kPagePlane,
    kPageDrill,
    kPageSoldermask,
    kPageSilkscreen,
    kPageSolderpaste,
};

enum eRuleRows : int {
    kRowsLayers,  // one row per conductive layer, labelled with the layer name
    kRowsSides,   // row 1 "Top", row 2 "Bottom"; scheme keywords end in _TOP/_BTM
};

struct RulePageDef {
    eRulePage page;
    const char* title;  // tab title and tab name in messages; shown through titleId
    unsigned titleId;
    int dialogId;
    int gridId;
    eRuleRows rows;
    int lastColumn;
    bool shownUnderTelmo;  // the Drill page also hides its registration columns
};

// clang-format off
inline constexpr RulePageDef kRulePages[kRulePageNum] = {
    // page            tab title      title id            dialog grid  rows         last  shown under -TELMO
    {kPageSignal,      "Signal",      kStrTabSignal,      144,   1028, kRowsLayers, 39,   true},
    {kPagePlane,       "Plane",       kStrTabPlane,       146,   1032, kRowsLayers, 4,    false},
    {kPageDrill,       "Drill",       kStrTabDrill,       145,   1031, kRowsLayers, 31,   true},
    {kPageSoldermask,  "Soldermask",  kStrTabSoldermask,  148,   1034, kRowsSides,  47,   true},
    {kPageSilkscreen,  "Silkscreen",  kStrTabSilkscreen,  147,   1033, kRowsSides,  33,   true},
    {kPageSolderpaste, "Solderpaste", kStrTabSolderpaste, 149,   1035, kRowsSides,  7,    true},
};
// clang-format on

inline constexpr unsigned kTopRowLabelId = 2207;     // "Top"
inline constexpr unsigned kBottomRowLabelId = 2208;  // "Bottom"

// Column 1 heading, formatted with the name of the design units.
inline constexpr unsigned kRowLabelHeadingId =
    211;  // "Lengths in \"%s\";\nratios, angles and\ncounts have no unit"

// Minimum hole size strings: kept in the table, but the minimum hole size is a
// Drill page option and these are no grid headings.
inline constexpr unsigned kMinHoleSizeHeadingIds[] = {2366, 2367, 2368};

// ---------------------------------------------------------------------------
// Rule groups: adjacent columns of one kind. A heading is two stem lines and a
// line naming the value's role (RoleLines); the Silkscreen sizes pair has a
// one-line stem and so two-line headings.

enum eRuleKind : int {
    kRuleSeverity,      // 3 columns: Severe, Moderate, Warning
    kRuleRegistration,  // 3 columns: Minimum, Moderate, Maximum (Drill only)
    kRuleMinMax,        // 2 columns: Minimum, Maximum
    kRuleAngle,         // parameter, placed before the triple it qualifies
    kRuleRatio,         // parameter
    kRuleClearance,     // parameter
};

struct RuleGroupDef {
    int firstColumn;
    int lastColumn;
    const char* shortStem;
    const char* longStem;
    eRuleKind kind;
    const char* keyword;  // scheme rule keyword, without _TOP/_BTM on side pages
    int analysis;         // row of the analysis that governs the group
};

// clang-format off
inline constexpr RuleGroupDef kSignalGroups[] = {
    // cols   short stem         long stem                         kind            keyword                          analysis
    {2, 4,   "Prox\nTr-Tr",  "Proximity\nTrace-Trace",        kRuleSeverity,  "TRACE_TO_TRACE",               1},
    {5, 7,   "Prox\nTr-Pd",  "Proximity\nTrace-Pad",          kRuleSeverity,  "TRACE_TO_PAD",                 1},
    {8, 10,  "Prox\nPd-Pd",  "Proximity\nPad-Pad",            kRuleSeverity,  "PAD_TO_PAD",                   1},
    {11, 12, "Tr\nWids",     "Trace\nWidths",                 kRuleMinMax,    "TRACE_WIDTHS",                 2},
    {13, 15, "Tr\nLens",     "Trace\nLengths",                kRuleSeverity,  "TRACE_MINIMUM_LENGTHS",        3},
    {16, 18, "Tr\nL-W",      "Trace\nLength-Width Ratio",     kRuleSeverity,  "TRACE_LENGTH_TO_WIDTH_RATIOS", 4},
    {19, 19, "Pd En\nSlvr",  "Pad Entry\nSliver",             kRuleAngle,     "SLIVERS_PAD_ENTRY",            6},
    {20, 22, "Pd En\nSlvr",  "Pad Entry\nSliver",             kRuleSeverity,  "SLIVERS_PAD_ENTRY",            6},
    {23, 23, "R-Bas\nSlvr",  "Ratio Based\nSliver",           kRuleRatio,     "SLIVERS_RATIO_BASED",          7},
    {24, 26, "R-Bas\nSlvr",  "Ratio Based\nSliver",           kRuleSeverity,  "SLIVERS_RATIO_BASED",          7},
    {27, 27, "A Ang\nSlvr",  "Acute Angle\nSliver",           kRuleClearance, "SLIVERS_ACUTE_ANGLE",          8},
    {28, 30, "A Ang\nSlvr",  "Acute Angle\nSliver",           kRuleSeverity,  "SLIVERS_ACUTE_ANGLE",          8},
    {31, 33, "Slvrs\nPd-Pd", "Slivers\nPad-Pad",              kRuleSeverity,  "SLIVERS_PAD_TO_PAD",           9},
    {34, 36, "Slvrs\nPd-Vi", "Slivers\nPad-Via",              kRuleSeverity,  "SLIVERS_PAD_TO_VIA",           9},
    {37, 39, "Slvrs\nVi-Vi", "Slivers\nVia-Via",              kRuleSeverity,  "SLIVERS_VIA_TO_VIA",           9},
};

inline constexpr RuleGroupDef kPlaneGroups[] = {
    {2, 4,   "Prox\nPl-Pl",  "Proximity\nPlane-Plane",        kRuleSeverity,  "PLANE_TO_PLANE",               10},
};

inline constexpr RuleGroupDef kDrillGroups[] = {
    {2, 4,   "Prox\nHl-Hl",  "Proximity\nHole-Hole",          kRuleSeverity,     "HOLE_TO_HOLE",        13},
    {5, 7,   "Prox\nPh-Co",  "Proximity\nPTH-Conductive",     kRuleSeverity,     "PTH_TO_CONDUCTIVE",   13},
    {8, 10,  "Prox\nNh-Co",  "Proximity\nNPTH-Conductive",    kRuleSeverity,     "NPTH_TO_CONDUCTIVE",  13},
    {11, 13, "Prox\nNh-Tr",  "Proximity\nNPTH-Trace",         kRuleSeverity,     "NPTH_TO_TRACE",       13},
    {14, 16, "Prox\nNh-Ct",  "Proximity\nNPTH-Contour",       kRuleSeverity,     "NPTH_TO_CONTOUR",     13},
    {17, 19, "ARing\nPh-Par", "Annular Ring\nPTH-Pad",        kRuleSeverity,     "PTH_TO_PAD_ANNULAR",  14},
    {20, 22, "ARing\nNh-Par", "Annular Ring\nNPTH-Pad",       kRuleSeverity,     "NPTH_TO_PAD_ANNULAR", 14},
    {23, 25, "ARing\nVh-Par", "Annular Ring\nVia-Pad",        kRuleSeverity,     "VIA_TO_PAD_ANNULAR",  14},
    {26, 28, "Reg\nPTH",     "Registration\nPTH",             kRuleRegistration, "PTH_REGISTRATION",    16},
    {29, 31, "Reg\nNPTH",    "Registration\nNPTH",            kRuleRegistration, "NPTH_REGISTRATION",   16},
};

inline constexpr RuleGroupDef kSoldermaskGroups[] = {
    {2, 4,   "Prox\nSm-Sm",   "Proximity\nSoldermask-Soldermask",     kRuleSeverity, "SOLDERMASK_TO_SOLDERMASK", 17},
    {5, 7,   "Prox\nSm-Co",   "Proximity\nSoldermask-Conductive",     kRuleSeverity, "SOLDERMASK_TO_CONDUCTIVE", 17},
    {8, 10,  "Clear\nSm-Sx",  "Clearance\nMask-SMD Part Pad Annular", kRuleSeverity, "SMD_PAD_TO_MASK_ANNULAR",  18},
    {11, 13, "Clear\nSm-Mx",  "Clearance\nMask-Misc Pad Annular",     kRuleSeverity, "MISC_PAD_TO_MASK_ANNULAR", 18},
    {14, 16, "Clear\nSm-Pps", "Clearance\nMask-PTH Pad Annular",      kRuleSeverity, "PTH_PAD_TO_MASK_ANNULAR",  18},
    {17, 19, "Clear\nSm-Nps", "Clearance\nMask-NPTH Pad Annular",     kRuleSeverity, "NPTH_PAD_TO_MASK_ANNULAR", 18},
    {20, 22, "Clear\nSm-Phs", "Clearance\nMask-PTH Annular",          kRuleSeverity, "PTH_TO_MASK_ANNULAR",      18},
    {23, 25, "Clear\nSm-Nhs", "Clearance\nMask-NPTH Annular",         kRuleSeverity, "NPTH_TO_MASK_ANNULAR",     18},
    {26, 28, "Cover\nSm-Sx",  "Coverage\nMask-SMD Pad Annular",       kRuleSeverity, "MASK_TO_SMD_PAD_ANNULAR",  19},
    {29, 31, "Cover\nSm-Mx",  "Coverage\nMask-Misc Pad Annular",      kRuleSeverity, "MASK_TO_MISC_PAD_ANNULAR", 19},
    {32, 34, "Cover\nSm-Pps", "Coverage\nSoldermask-PTH Pad Annular", kRuleSeverity, "MASK_TO_PTH_PAD_ANNULAR",  19},
    {35, 37, "Expos\nSxp-Pd", "Exposure\nPad-Pad",                    kRuleSeverity, "EXPOSED_PAD_TO_PAD",       20},
    {38, 40, "Expos\nSxp-Np", "Exposure\nPad-Non Pad",                kRuleSeverity, "EXPOSED_PAD_TO_NONPAD",    20},
    {41, 43, "Expos\nSxn-Np", "Exposure\nNon Pad-Non Pad",            kRuleSeverity, "EXPOSED_NONPAD_TO_NONPAD", 20},
    {44, 44, "Slvr\nRBM",     "Sliver\nRatio Based Mask",             kRuleRatio,    "SLIVERS_RATIO_BASED_MASK", 21},
    {45, 47, "Slvr\nRBM",     "Sliver\nRatio Based Mask",             kRuleSeverity, "SLIVERS_RATIO_BASED_MASK", 21},
};

inline constexpr RuleGroupDef kSilkscreenGroups[] = {
    {2, 4,   "Prox\nSs-Cts", "Proximity\nSilkscreen-Contour",        kRuleSeverity, "SILKSCREEN_TO_CONTOUR",    22},
    {5, 7,   "Prox\nSs-Nhs", "Proximity\nSilkscreen-NPTH",           kRuleSeverity, "SILKSCREEN_TO_NPTH",       22},
    {8, 10,  "Prox\nSs-Phs", "Proximity\nSilkscreen-PTH",            kRuleSeverity, "SILKSCREEN_TO_PTH",        22},
    {11, 13, "Prox\nSs-Mx",  "Proximity\nSilkscreen-Misc Pad",       kRuleSeverity, "SILKSCREEN_TO_MISC_PAD",   22},
    // The long Warning heading of this group spells "pad" (column 16).
    {14, 16, "Prox\nSs-Nps", "Proximity\nSilkscreen-NPTH Pad",       kRuleSeverity, "SILKSCREEN_TO_NPTH_PAD",   22},
    {17, 19, "Prox\nSs-Pps", "Proximity\nSilkscreen-PTH Pad",        kRuleSeverity, "SILKSCREEN_TO_PTH_PAD",    22},
    {20, 22, "Prox\nSs-Sx",  "Proximity\nSilkscreen-SMD Part Pads",  kRuleSeverity, "SILKSCREEN_TO_SMD_PAD",    22},
    {23, 25, "Prox\nSs-Sm",  "Proximity\nSilkscreen-Soldermask",     kRuleSeverity, "SILKSCREEN_TO_SOLDERMASK", 22},
    {26, 28, "Prox\nSs-Vhs", "Proximity\nSilkscreen-Via Hole",       kRuleSeverity, "SILKSCREEN_TO_VIA_HOLE",   22},
    {29, 31, "Prox\nSs-Vps", "Proximity\nSilkscreen-Via Pad",        kRuleSeverity, "SILKSCREEN_TO_VIA_PAD",    22},
    {32, 33, "Sizes",        "Sizes",                                kRuleMinMax,   "SILKSCREEN_LINE_WIDTHS",   23},
};

inline constexpr RuleGroupDef kSolderpasteGroups[] = {
    {2, 4,   "Prox\nSp-Pd",  "Proximity\nSolderpaste-Pad",           kRuleSeverity, "PASTE_TO_EXPOSED_CU_PAD", 24},
    {5, 7,   "Prox\nSp-Sp",  "Proximity\nSolderpaste-Solderpaste",   kRuleSeverity, "PASTE_PAD_TO_PASTE_PAD",  24},
};
// clang-format on

// ---------------------------------------------------------------------------
// Rule columns: one row per column 2 to the page's last column, with the
// string ids and texts of the short heading (shown by default) and the long
// heading (shown when the column is widened).

struct RuleColumnDef {
    int column;
    unsigned shortId;
    const char* shortText;
    unsigned longId;
    const char* longText;
};

// clang-format off
inline constexpr RuleColumnDef kSignalColumns[] = {
    {2, 212, "Prox\nTr-Tr\nSev", 5212, "Proximity\nTrace-Trace\nSevere"},
    {3, 213, "Prox\nTr-Tr\nMod", 5214, "Proximity\nTrace-Trace\nModerate"},
    {4, 214, "Prox\nTr-Tr\nWar", 5213, "Proximity\nTrace-Trace\nWarning"},
    {5, 215, "Prox\nTr-Pd\nSev", 5215, "Proximity\nTrace-Pad\nSevere"},
    {6, 216, "Prox\nTr-Pd\nMod", 5216, "Proximity\nTrace-Pad\nModerate"},
    {7, 217, "Prox\nTr-Pd\nWar", 5217, "Proximity\nTrace-Pad\nWarning"},
    {8, 218, "Prox\nPd-Pd\nSev", 5218, "Proximity\nPad-Pad\nSevere"},
    {9, 219, "Prox\nPd-Pd\nMod", 5219, "Proximity\nPad-Pad\nModerate"},
    {10, 220, "Prox\nPd-Pd\nWar", 5220, "Proximity\nPad-Pad\nWarning"},
    {11, 221, "Tr\nWids\nMin", 5221, "Trace\nWidths\nMinimum"},
    {12, 222, "Tr\nWids\nMax", 5222, "Trace\nWidths\nMaximum"},
    {13, 223, "Tr\nLens\nSev", 5223, "Trace\nLengths\nSevere"},
    {14, 224, "Tr\nLens\nMod", 6223, "Trace\nLengths\nModerate"},
    {15, 248, "Tr\nLens\nWar", 5224, "Trace\nLengths\nWarning"},
    {16, 225, "Tr\nL-W\nSev", 5225, "Trace\nLength-Width Ratio\nSevere"},
    {17, 226, "Tr\nL-W\nMod", 5226, "Trace\nLength-Width Ratio\nModerate"},
    {18, 227, "Tr\nL-W\nWar", 5227, "Trace\nLength-Width Ratio\nWarning"},
    {19, 250, "Pd En\nSlvr\nAngle", 5250, "Pad Entry\nSliver\nAngle"},
    {20, 230, "Pd En\nSlvr\nSev", 5230, "Pad Entry\nSliver\nSevere"},
    {21, 231, "Pd En\nSlvr\nMod", 5231, "Pad Entry\nSliver\nModerate"},
    {22, 232, "Pd En\nSlvr\nWar", 5232, "Pad Entry\nSliver\nWarning"},
    {23, 251, "R-Bas\nSlvr\nRatio", 6235, "Ratio Based\nSliver\nRatio"},
    {24, 233, "R-Bas\nSlvr\nSev", 5233, "Ratio Based\nSliver\nSevere"},
    {25, 234, "R-Bas\nSlvr\nMod", 5234, "Ratio Based\nSliver\nModerate"},
    {26, 235, "R-Bas\nSlvr\nWar", 5235, "Ratio Based\nSliver\nWarning"},
    {27, 252, "A Ang\nSlvr\nClr", 6238, "Acute Angle\nSliver\nClearance"},
    {28, 236, "A Ang\nSlvr\nSev", 5236, "Acute Angle\nSliver\nSevere"},
    {29, 237, "A Ang\nSlvr\nMod", 5237, "Acute Angle\nSliver\nModerate"},
    {30, 238, "A Ang\nSlvr\nWar", 5238, "Acute Angle\nSliver\nWarning"},
    {31, 239, "Slvrs\nPd-Pd\nSev", 5239, "Slivers\nPad-Pad\nSevere"},
    {32, 240, "Slvrs\nPd-Pd\nMod", 5240, "Slivers\nPad-Pad\nModerate"},
    {33, 241, "Slvrs\nPd-Pd\nWar", 5241, "Slivers\nPad-Pad\nWarning"},
    {34, 242, "Slvrs\nPd-Vi\nSev", 5242, "Slivers\nPad-Via\nSevere"},
    {35, 243, "Slvrs\nPd-Vi\nMod", 5243, "Slivers\nPad-Via\nModerate"},
    {36, 244, "Slvrs\nPd-Vi\nWar", 5244, "Slivers\nPad-Via\nWarning"},
    {37, 245, "Slvrs\nVi-Vi\nSev", 5245, "Slivers\nVia-Via\nSevere"},
    {38, 246, "Slvrs\nVi-Vi\nMod", 5246, "Slivers\nVia-Via\nModerate"},
    {39, 247, "Slvrs\nVi-Vi\nWar", 5247, "Slivers\nVia-Via\nWarning"},
};

inline constexpr RuleColumnDef kPlaneColumns[] = {
    {2, 2209, "Prox\nPl-Pl\nSev", 5209, "Proximity\nPlane-Plane\nSevere"},
    {3, 2210, "Prox\nPl-Pl\nMod", 5210, "Proximity\nPlane-Plane\nModerate"},
    {4, 2211, "Prox\nPl-Pl\nWar", 5211, "Proximity\nPlane-Plane\nWarning"},
};

inline constexpr RuleColumnDef kDrillColumns[] = {
    {2, 2342, "Prox\nHl-Hl\nSev", 5342, "Proximity\nHole-Hole\nSevere"},
    {3, 2343, "Prox\nHl-Hl\nMod", 5343, "Proximity\nHole-Hole\nModerate"},
    {4, 2344, "Prox\nHl-Hl\nWar", 5344, "Proximity\nHole-Hole\nWarning"},
    {5, 2345, "Prox\nPh-Co\nSev", 5345, "Proximity\nPTH-Conductive\nSevere"},
    {6, 2346, "Prox\nPh-Co\nMod", 5346, "Proximity\nPTH-Conductive\nModerate"},
    {7, 2347, "Prox\nPh-Co\nWar", 5347, "Proximity\nPTH-Conductive\nWarning"},
    {8, 2348, "Prox\nNh-Co\nSev", 5348, "Proximity\nNPTH-Conductive\nSevere"},
    {9, 2349, "Prox\nNh-Co\nMod", 5349, "Proximity\nNPTH-Conductive\nModerate"},
    {10, 2350, "Prox\nNh-Co\nWar", 5350, "Proximity\nNPTH-Conductive\nWarning"},
    {11, 2351, "Prox\nNh-Tr\nSev", 5351, "Proximity\nNPTH-Trace\nSevere"},
    {12, 2352, "Prox\nNh-Tr\nMod", 5352, "Proximity\nNPTH-Trace\nModerate"},
    {13, 2353, "Prox\nNh-Tr\nWar", 5353, "Proximity\nNPTH-Trace\nWarning"},
    {14, 2354, "Prox\nNh-Ct\nSev", 5354, "Proximity\nNPTH-Contour\nSevere"},
    {15, 2355, "Prox\nNh-Ct\nMod", 5355, "Proximity\nNPTH-Contour\nModerate"},
    {16, 2356, "Prox\nNh-Ct\nWar", 5356, "Proximity\nNPTH-Contour\nWarning"},
    {17, 2357, "ARing\nPh-Par\nSev", 5357, "Annular Ring\nPTH-Pad\nSevere"},
    {18, 2358, "ARing\nPh-Par\nMod", 5358, "Annular Ring\nPTH-Pad\nModerate"},
    {19, 2359, "ARing\nPh-Par\nWar", 5359, "Annular Ring\nPTH-Pad\nWarning"},
    {20, 2360, "ARing\nNh-Par\nSev", 5360, "Annular Ring\nNPTH-Pad\nSevere"},
    {21, 2361, "ARing\nNh-Par\nMod", 5361, "Annular Ring\nNPTH-Pad\nModerate"},
    {22, 2362, "ARing\nNh-Par\nWar", 5362, "Annular Ring\nNPTH-Pad\nWarning"},
    {23, 2363, "ARing\nVh-Par\nSev", 5363, "Annular Ring\nVia-Pad\nSevere"},
    {24, 2364, "ARing\nVh-Par\nMod", 5364, "Annular Ring\nVia-Pad\nModerate"},
    {25, 2365, "ARing\nVh-Par\nWar", 5365, "Annular Ring\nVia-Pad\nWarning"},
    {26, 2369, "Reg\nPTH\nMin", 5369, "Registration\nPTH\nMinimum"},
    {27, 2370, "Reg\nPTH\nMod", 5370, "Registration\nPTH\nModerate"},
    {28, 2371, "Reg\nPTH\nMax", 5371, "Registration\nPTH\nMaximum"},
    {29, 2372, "Reg\nNPTH\nMin", 5372, "Registration\nNPTH\nMinimum"},
    {30, 2373, "Reg\nNPTH\nMod", 5373, "Registration\nNPTH\nModerate"},
    {31, 2374, "Reg\nNPTH\nMax", 5374, "Registration\nNPTH\nMaximum"},
};

inline constexpr RuleColumnDef kSoldermaskColumns[] = {
    {2, 2300, "Prox\nSm-Sm\nSev", 5300, "Proximity\nSoldermask-Soldermask\nSevere"},
    {3, 2301, "Prox\nSm-Sm\nMod", 5301, "Proximity\nSoldermask-Soldermask\nModerate"},
    {4, 2302, "Prox\nSm-Sm\nWar", 5302, "Proximity\nSoldermask-Soldermask\nWarning"},
    {5, 2303, "Prox\nSm-Co\nSev", 5303, "Proximity\nSoldermask-Conductive\nSevere"},
    {6, 2304, "Prox\nSm-Co\nMod", 5304, "Proximity\nSoldermask-Conductive\nModerate"},
    {7, 2305, "Prox\nSm-Co\nWar", 5305, "Proximity\nSoldermask-Conductive\nWarning"},
    {8, 2306, "Clear\nSm-Sx\nSev", 5306, "Clearance\nMask-SMD Part Pad Annular\nSevere"},
    {9, 2307, "Clear\nSm-Sx\nMod", 5307, "Clearance\nMask-SMD Part Pad Annular\nModerate"},
    {10, 2308, "Clear\nSm-Sx\nWar", 5308, "Clearance\nMask-SMD Part Pad Annular\nWarning"},
    {11, 2309, "Clear\nSm-Mx\nSev", 5309, "Clearance\nMask-Misc Pad Annular\nSevere"},
    {12, 2310, "Clear\nSm-Mx\nMod", 5310, "Clearance\nMask-Misc Pad Annular\nModerate"},
    {13, 2311, "Clear\nSm-Mx\nWar", 5311, "Clearance\nMask-Misc Pad Annular\nWarning"},
    {14, 2312, "Clear\nSm-Pps\nSev", 5312, "Clearance\nMask-PTH Pad Annular\nSevere"},
    {15, 2313, "Clear\nSm-Pps\nMod", 5313, "Clearance\nMask-PTH Pad Annular\nModerate"},
    {16, 2314, "Clear\nSm-Pps\nWar", 5314, "Clearance\nMask-PTH Pad Annular\nWarning"},
    {17, 2315, "Clear\nSm-Nps\nSev", 5315, "Clearance\nMask-NPTH Pad Annular\nSevere"},
    {18, 2316, "Clear\nSm-Nps\nMod", 5316, "Clearance\nMask-NPTH Pad Annular\nModerate"},
    {19, 2317, "Clear\nSm-Nps\nWar", 5317, "Clearance\nMask-NPTH Pad Annular\nWarning"},
    {20, 2375, "Clear\nSm-Phs\nSev", 5375, "Clearance\nMask-PTH Annular\nSevere"},
    {21, 2376, "Clear\nSm-Phs\nMod", 5376, "Clearance\nMask-PTH Annular\nModerate"},
    {22, 2377, "Clear\nSm-Phs\nWar", 5377, "Clearance\nMask-PTH Annular\nWarning"},
    {23, 2318, "Clear\nSm-Nhs\nSev", 5318, "Clearance\nMask-NPTH Annular\nSevere"},
    {24, 2319, "Clear\nSm-Nhs\nMod", 5319, "Clearance\nMask-NPTH Annular\nModerate"},
    {25, 2320, "Clear\nSm-Nhs\nWar", 5320, "Clearance\nMask-NPTH Annular\nWarning"},
    {26, 2321, "Cover\nSm-Sx\nSev", 5321, "Coverage\nMask-SMD Pad Annular\nSevere"},
    {27, 2322, "Cover\nSm-Sx\nMod", 5322, "Coverage\nMask-SMD Pad Annular\nModerate"},
    {28, 2323, "Cover\nSm-Sx\nWar", 5323, "Coverage\nMask-SMD Pad Annular\nWarning"},
    {29, 2324, "Cover\nSm-Mx\nSev", 5324, "Coverage\nMask-Misc Pad Annular\nSevere"},
    {30, 2325, "Cover\nSm-Mx\nMod", 5325, "Coverage\nMask-Misc Pad Annular\nModerate"},
    {31, 2326, "Cover\nSm-Mx\nWar", 5326, "Coverage\nMask-Misc Pad Annular\nWarning"},
    {32, 2327, "Cover\nSm-Pps\nSev", 5327, "Coverage\nSoldermask-PTH Pad Annular\nSevere"},
    {33, 2328, "Cover\nSm-Pps\nMod", 5328, "Coverage\nSoldermask-PTH Pad Annular\nModerate"},
    {34, 2329, "Cover\nSm-Pps\nWar", 5329, "Coverage\nSoldermask-PTH Pad Annular\nWarning"},
    {35, 2330, "Expos\nSxp-Pd\nSev", 5330, "Exposure\nPad-Pad\nSevere"},
    {36, 2331, "Expos\nSxp-Pd\nMod", 5331, "Exposure\nPad-Pad\nModerate"},
    {37, 2332, "Expos\nSxp-Pd\nWar", 5332, "Exposure\nPad-Pad\nWarning"},
    {38, 2333, "Expos\nSxp-Np\nSev", 5333, "Exposure\nPad-Non Pad\nSevere"},
    {39, 2334, "Expos\nSxp-Np\nMod", 5334, "Exposure\nPad-Non Pad\nModerate"},
    {40, 2335, "Expos\nSxp-Np\nWar", 5335, "Exposure\nPad-Non Pad\nWarning"},
    {41, 2336, "Expos\nSxn-Np\nSev", 5336, "Exposure\nNon Pad-Non Pad\nSevere"},
    {42, 2337, "Expos\nSxn-Np\nMod", 5337, "Exposure\nNon Pad-Non Pad\nModerate"},
    {43, 2338, "Expos\nSxn-Np\nWar", 5338, "Exposure\nNon Pad-Non Pad\nWarning"},
    {44, 2378, "Slvr\nRBM\nRatio", 5378, "Sliver\nRatio Based Mask\nRatio"},
    {45, 2339, "Slvr\nRBM\nSev", 5339, "Sliver\nRatio Based Mask\nSevere"},
    {46, 2340, "Slvr\nRBM\nMod", 5340, "Sliver\nRatio Based Mask\nModerate"},
    {47, 2341, "Slvr\nRBM\nWar", 5341, "Sliver\nRatio Based Mask\nWarning"},
};

inline constexpr RuleColumnDef kSilkscreenColumns[] = {
    {2, 2175, "Prox\nSs-Cts\nSev", 5175, "Proximity\nSilkscreen-Contour\nSevere"},
    {3, 2176, "Prox\nSs-Cts\nMod", 5176, "Proximity\nSilkscreen-Contour\nModerate"},
    {4, 2177, "Prox\nSs-Cts\nWar", 5177, "Proximity\nSilkscreen-Contour\nWarning"},
    {5, 2178, "Prox\nSs-Nhs\nSev", 5178, "Proximity\nSilkscreen-NPTH\nSevere"},
    {6, 2179, "Prox\nSs-Nhs\nMod", 5179, "Proximity\nSilkscreen-NPTH\nModerate"},
    {7, 2180, "Prox\nSs-Nhs\nWar", 5180, "Proximity\nSilkscreen-NPTH\nWarning"},
    {8, 2181, "Prox\nSs-Phs\nSev", 5181, "Proximity\nSilkscreen-PTH\nSevere"},
    {9, 2182, "Prox\nSs-Phs\nMod", 5182, "Proximity\nSilkscreen-PTH\nModerate"},
    {10, 2183, "Prox\nSs-Phs\nWar", 5183, "Proximity\nSilkscreen-PTH\nWarning"},
    {11, 2184, "Prox\nSs-Mx\nSev", 5184, "Proximity\nSilkscreen-Misc Pad\nSevere"},
    {12, 2185, "Prox\nSs-Mx\nMod", 5185, "Proximity\nSilkscreen-Misc Pad\nModerate"},
    {13, 2186, "Prox\nSs-Mx\nWar", 5186, "Proximity\nSilkscreen-Misc Pad\nWarning"},
    {14, 2187, "Prox\nSs-Nps\nSev", 5187, "Proximity\nSilkscreen-NPTH Pad\nSevere"},
    {15, 2188, "Prox\nSs-Nps\nMod", 5188, "Proximity\nSilkscreen-NPTH Pad\nModerate"},
    {16, 2189, "Prox\nSs-Nps\nWar", 5189, "Proximity\nSilkscreen-NPTH pad\nWarning"},
    {17, 2190, "Prox\nSs-Pps\nSev", 5190, "Proximity\nSilkscreen-PTH Pad\nSevere"},
    {18, 2191, "Prox\nSs-Pps\nMod", 5191, "Proximity\nSilkscreen-PTH Pad\nModerate"},
    {19, 2192, "Prox\nSs-Pps\nWar", 5192, "Proximity\nSilkscreen-PTH Pad\nWarning"},
    {20, 2193, "Prox\nSs-Sx\nSev", 5193, "Proximity\nSilkscreen-SMD Part Pads\nSevere"},
    {21, 2194, "Prox\nSs-Sx\nMod", 5194, "Proximity\nSilkscreen-SMD Part Pads\nModerate"},
    {22, 2195, "Prox\nSs-Sx\nWar", 5195, "Proximity\nSilkscreen-SMD Part Pads\nWarning"},
    {23, 2196, "Prox\nSs-Sm\nSev", 5196, "Proximity\nSilkscreen-Soldermask\nSevere"},
    {24, 2197, "Prox\nSs-Sm\nMod", 5197, "Proximity\nSilkscreen-Soldermask\nModerate"},
    {25, 2198, "Prox\nSs-Sm\nWar", 5198, "Proximity\nSilkscreen-Soldermask\nWarning"},
    {26, 2199, "Prox\nSs-Vhs\nSev", 5199, "Proximity\nSilkscreen-Via Hole\nSevere"},
    {27, 2200, "Prox\nSs-Vhs\nMod", 5200, "Proximity\nSilkscreen-Via Hole\nModerate"},
    {28, 2201, "Prox\nSs-Vhs\nWar", 5201, "Proximity\nSilkscreen-Via Hole\nWarning"},
    {29, 2202, "Prox\nSs-Vps\nSev", 5202, "Proximity\nSilkscreen-Via Pad\nSevere"},
    {30, 2203, "Prox\nSs-Vps\nMod", 5203, "Proximity\nSilkscreen-Via Pad\nModerate"},
    {31, 2204, "Prox\nSs-Vps\nWar", 5204, "Proximity\nSilkscreen-Via Pad\nWarning"},
    {32, 2205, "Sizes\nMin", 5205, "Sizes\nMinimum"},
    {33, 2206, "Sizes\nMax", 5206, "Sizes\nMaximum"},
};

inline constexpr RuleColumnDef kSolderpasteColumns[] = {
    {2, 254, "Prox\nSp-Pd\nSev", 5254, "Proximity\nSolderpaste-Pad\nSevere"},
    {3, 255, "Prox\nSp-Pd\nMod", 5255, "Proximity\nSolderpaste-Pad\nModerate"},
    {4, 256, "Prox\nSp-Pd\nWar", 5256, "Proximity\nSolderpaste-Pad\nWarning"},
    {5, 257, "Prox\nSp-Sp\nSev", 5257, "Proximity\nSolderpaste-Solderpaste\nSevere"},
    {6, 258, "Prox\nSp-Sp\nMod", 5258, "Proximity\nSolderpaste-Solderpaste\nModerate"},
    {7, 253, "Prox\nSp-Sp\nWar", 5253, "Proximity\nSolderpaste-Solderpaste\nWarning"},
};
// clang-format on

// Columns holding ratios or angles: no unit, never converted between units
// (neither their defaults nor the values read from a scheme file).
struct ColumnRange {
    eRulePage page;
    int firstColumn;
    int lastColumn;
};

inline constexpr ColumnRange kUnitlessColumns[] = {
    {kPageSignal, 16, 18},      // length-to-width ratio severities
    {kPageSignal, 19, 19},      // pad entry sliver angle
    {kPageSignal, 23, 23},      // ratio based sliver ratio
    {kPageSignal, 28, 30},      // acute angle sliver severities
    {kPageSoldermask, 44, 44},  // ratio based mask sliver ratio
};

// ---------------------------------------------------------------------------
// Page option values: rule values held by page controls, not by rule tables.

enum ePageOption : int {
    kOptionTextStrokeWidth,
    kOptionIgnoreTeardrops,
    kOptionThermalTieLegs,
    kOptionMinimumHoleSize,
};

struct PageOptionDef {
    ePageOption option;
    eRulePage page;
    const char* name;              // for diagnostics; the page's controls carry their own labels
    const char* keyword;           // scheme keyword of the option's block or line
    const char* parentKeyword;     // rule block the line sits in, or nullptr for a block of its own
    const char* valueKeywords[3];  // level-2 value lines of the block, nullptr-padded
    bool lengths;                  // values are lengths in design units
    int analysis;
};

// clang-format off
inline constexpr PageOptionDef kPageOptions[] = {
    {kOptionTextStrokeWidth, kPageSignal, "Text Stroke Width", "TEXT_STROKE_WIDTHS", nullptr,             {"MINIMUM", "MAXIMUM", nullptr},   true,  5},
    {kOptionIgnoreTeardrops, kPageSignal, "Ignore teardrops",  "IGNORE_TEARDROPS",   "SLIVERS_PAD_ENTRY", {nullptr, nullptr, nullptr},       false, 6},
    {kOptionThermalTieLegs,  kPagePlane,  "Thermal tie legs",  "PAD_THERMAL_SPOKES", nullptr,             {"2_SPOKE", "4_SPOKE", nullptr},   false, 12},
    {kOptionMinimumHoleSize, kPageDrill,  "Minimum Hole Size", "MINIMUM_HOLE_SIZE",  nullptr,             {"SEVERE", "MODERATE", "WARNING"}, true,  15},
};
// clang-format on

// ---------------------------------------------------------------------------
// The tables by page, and what follows from them at compile time: the scheme
// rule table, the rule pages and the rule tables are derived from these.

// Indexed by eRulePage.
inline constexpr std::span<const RuleColumnDef> kRuleColumnsByPage[kRulePageNum] = {
    kSignalColumns, kPlaneColumns, kDrillColumns, kSoldermaskColumns, kSilkscreenColumns, kSolderpasteColumns,
};
inline constexpr std::span<const RuleGroupDef> kRuleGroupsByPage[kRulePageNum] = {
    kSignalGroups, kPlaneGroups, kDrillGroups, kSoldermaskGroups, kSilkscreenGroups, kSolderpasteGroups,
};

// Scheme value keyword of the value at `index` in a group of `kind`:
// SEVERE, MODERATE, WARNING (registration triples too), MINIMUM, MAXIMUM,
// ANGLE, RATIO or CLEARANCE; nullptr past the group's size.
constexpr const char* RoleKeyword(eRuleKind kind, int index) {
    constexpr const char* kTriple[] = {"SEVERE", "MODERATE", "WARNING"};
    constexpr const char* kPair[] = {"MINIMUM", "MAXIMUM"};
    switch (kind) {
        case kRuleSeverity:
        case kRuleRegistration:  // the scheme names registration values by severity too
            return index >= 0 && index < 3 ? kTriple[index] : nullptr;
        case kRuleMinMax:
            return index >= 0 && index < 2 ? kPair[index] : nullptr;
        case kRuleAngle:
            return index == 0 ? "ANGLE" : nullptr;
        case kRuleRatio:
            return index == 0 ? "RATIO" : nullptr;
        case kRuleClearance:
            return index == 0 ? "CLEARANCE" : nullptr;
    }
    return nullptr;
}

// True for the ratio and angle columns, which carry no unit.
constexpr bool IsUnitlessColumn(eRulePage page, int column) {
    for (const ColumnRange& r : kUnitlessColumns)
        if (r.page == page && column >= r.firstColumn && column <= r.lastColumn) return true;
    return false;
}

// The page whose rules analysis row `analysisRow` governs: the page of the
// same place as the analysis's group (Signal for group 1 ... Solderpaste for
// group 6), the catalogue checks that every rule agrees.
constexpr eRulePage PageOfAnalysis(int analysisRow) {
    for (const AnalysisGroupDef& g : kAnalysisGroups)
        if (analysisRow >= g.firstAnalysis && analysisRow <= g.lastAnalysis)
            return static_cast<eRulePage>(g.row - 1);
    return kPageSignal;
}

// ---------------------------------------------------------------------------
// Queries. Rows and columns outside their ranges give nullptr, false or none;
// nothing here asserts.

const AnalysisGroupDef* FindAnalysisGroup(int groupRow);
const AnalysisDef* FindAnalysis(int analysisRow);
// Group row of an analysis row, or 0 outside 1 to 24.
int GroupOfAnalysis(int analysisRow);
bool IsAnalysisShown(int analysisRow, bool telmo);
bool IsGroupShown(int groupRow, bool telmo);
bool IsSameNetAnalysis(int analysisRow);
bool IsElementToElementAnalysis(int analysisRow);
bool IsOuterLayerAnalysis(int analysisRow);

// An out-of-range page gives the Signal page.
const RulePageDef& RulePage(eRulePage page);
bool IsPageShown(eRulePage page, bool telmo);
// Number of rule rows: the layer count on layer pages, 2 on side pages.
int RuleRowCount(eRulePage page, int layerCount);
// String id of a side page's row label ("Top" 1, "Bottom" 2), or 0.
unsigned SideRowLabelId(int row);
// The column 1 heading for design units named `unitsName`.
std::string RowLabelHeading(std::string_view unitsName);

// The page's rule columns, in column order: element i is column i + 2.
std::span<const RuleColumnDef> RuleColumns(eRulePage page);
std::span<const RuleGroupDef> RuleGroups(eRulePage page);
const RuleColumnDef* FindRuleColumn(eRulePage page, int column);
const RuleGroupDef* FindRuleGroup(eRulePage page, int column);

// Third line of a heading: the role of the value at `index` in a group of
// `kind` ("Sev", "Mod", "War" / "Severe", "Moderate", "Warning" ...), or
// nullptr past the group's size.
const char* RoleLine(eRuleKind kind, int index, bool longForm);
constexpr int RuleKindSize(eRuleKind kind) {
    switch (kind) {
        case kRuleSeverity:
        case kRuleRegistration:
            return 3;
        case kRuleMinMax:
            return 2;
        case kRuleAngle:
        case kRuleRatio:
        case kRuleClearance:
            return 1;
    }
    return 0;
}
constexpr bool IsParameterKind(eRuleKind kind) {
    return kind == kRuleAngle || kind == kRuleRatio || kind == kRuleClearance;
}

// Scheme value keyword of a column: SEVERE, MODERATE, WARNING (registration
// triples too), MINIMUM, MAXIMUM, ANGLE, RATIO or CLEARANCE; nullptr outside.
const char* ValueKeyword(eRulePage page, int column);

// A column is shown unless its page is absent or its analysis hidden under
// "-TELMO" (the Drill registration columns 26 to 31).
bool IsColumnShown(eRulePage page, int column, bool telmo);

// The columns of a scheme rule keyword (without _TOP/_BTM), exact match: a
// parameter and its triple share one keyword and one span (Signal 19-22).
struct RuleKeywordSpan {
    eRulePage page;
    int firstColumn;
    int lastColumn;
    int analysis;
};
std::optional<RuleKeywordSpan> FindRuleKeyword(std::string_view keyword);

const PageOptionDef& PageOption(ePageOption option);

// What a heading text says about the column it heads, for the order checks: a
// heading containing "Sev" starts a triple, one containing "Min" a pair; on the
// Drill page columns 26 and 29 start the registration triples whatever their
// heading; anything else is a parameter and is not tested.
enum eHeadingKind : int {
    kHeadingTripleStart,
    kHeadingPairStart,
    kHeadingOther,
};
eHeadingKind KindByHeading(eRulePage page, int column, std::string_view heading);

// Map from heading text (short or long, exact and case-sensitive) to column
// number, for one page.
class HeadingMap {
public:
    // Adds every short and long heading of `page`. Building again adds the
    // same pairs, so the map is unchanged.
    void Build(eRulePage page);
    void Clear() { columns_.clear(); }

    std::optional<int> Find(std::string_view heading) const;
    // The mapped column, or `gridColumn` when the text is in no map.
    int ColumnOr(std::string_view heading, int gridColumn) const;

    std::size_t size() const { return columns_.size(); }
    bool empty() const { return columns_.empty(); }

private:
    std::unordered_map<std::string, int> columns_;
};

}  // namespace qm
