/*
 * Answers lookups by row, page, column or keyword over the constant catalogue tables, and proves
 * at compile time that those tables fit together. Two static_asserts run the checks first, which
 * lets the finders turn a row or column number straight into an array index. Column queries build
 * on each other: a page gives its span of groups, the group holding the column gives kind and
 * analysis, and from these come the scheme keyword and the visibility. HeadingMap is the one piece
 * with mutable state; it must be built for a page before it can turn heading texts back into
 * columns.
 */
#include "model/Catalogue.h"

#include <algorithm>
#include <iterator>

#include "res/Strings.h"

namespace qm {

namespace {

// eRulePage has int as its underlying type, so a cast can carry a number outside the six pages.
// The accessors that index a by-page table with a caller's page test it here first.
constexpr bool IsValidPage(eRulePage page) {
    return page >= kPageSignal && page <= kPageSolderpaste;
}

constexpr bool Contains(std::span<const int> rows, int row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// The tables must agree with each other before anything indexes them: pages in
// enum order, columns numbered 2 to the last one without gaps, and every column
// in exactly one group of the size its kind demands.
constexpr bool PageTablesAreConsistent() {
    for (int p = 0; p < kRulePageNum; ++p) {
        const RulePageDef& def = kRulePages[p];
        const std::span<const RuleColumnDef> columns = kRuleColumnsByPage[p];
        if (def.page != p) return false;
        // Both ends count: Signal ends at column 39 and needs 39 - 2 + 1 = 38 entries.
        if (static_cast<int>(columns.size()) != def.lastColumn - kFirstRuleColumn + 1) return false;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].column != static_cast<int>(i) + kFirstRuleColumn) return false;
        // next is the column the coming group must start at. Groups 2-4 and 5-7 move it from 2 to
        // 5 to 8, so a gap or an overlap fails at once.
        int next = kFirstRuleColumn;
        for (const RuleGroupDef& g : kRuleGroupsByPage[p]) {
            if (g.firstColumn != next) return false;
            if (g.lastColumn - g.firstColumn + 1 != RuleKindSize(g.kind)) return false;
            next = g.lastColumn + 1;
        }
        // The last group must end exactly at the page's last column, otherwise trailing columns
        // would belong to no group.
        if (next != def.lastColumn + 1) return false;
    }
    for (int i = 0; i < kAnalysisNum; ++i)
        if (kAnalyses[i].row != i + 1) return false;
    // The same walk over analysis rows: the groups must cover 1 to 24 in order, leaving next at
    // 25.
    int next = 1;
    for (int g = 0; g < kAnalysisGroupNum; ++g) {
        if (kAnalysisGroups[g].row != g + 1 || kAnalysisGroups[g].firstAnalysis != next) return false;
        next = kAnalysisGroups[g].lastAnalysis + 1;
    }
    return next == kAnalysisNum + 1;
}

constexpr bool IsAnalysisRow(int row) {
    return row >= 1 && row <= kAnalysisNum;
}

constexpr bool SameText(const char* a, const char* b) {
    return a && b && std::string_view(a) == std::string_view(b);
}

// Every rule is governed by an analysis of its own page, and a keyword names
// one run of columns: one group, or a parameter and the triple right after it,
// both under the same analysis.
constexpr bool RulesFollowTheirAnalyses() {
    for (int p = 0; p < kRulePageNum; ++p) {
        const std::span<const RuleGroupDef> groups = kRuleGroupsByPage[p];
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const RuleGroupDef& g = groups[i];
            // The row test has to come first, because PageOfAnalysis answers Signal for an unknown
            // row and would let a bad row pass on that page.
            if (!IsAnalysisRow(g.analysis) || PageOfAnalysis(g.analysis) != p) return false;
            const bool pairsWithNext = i + 1 < groups.size() && SameText(g.keyword, groups[i + 1].keyword);
            // A parameter must share its keyword with the next group and no other kind may. Signal
            // 19 (angle) pairs with 20-22; two adjacent triples with one keyword fail here.
            if (IsParameterKind(g.kind) != pairsWithNext) return false;
            if (pairsWithNext &&
                (IsParameterKind(groups[i + 1].kind) || groups[i + 1].analysis != g.analysis))
                return false;
            // Compares with the groups of all pages, since FindRuleKeyword stops at the first page
            // that matches. Direct neighbours are left out because the pairing test above has
            // already judged them.
            for (int q = 0; q < kRulePageNum; ++q)
                for (std::size_t j = 0; j < kRuleGroupsByPage[q].size(); ++j) {
                    const bool neighbour = q == p && (j == i || j + 1 == i || j == i + 1);
                    if (!neighbour && SameText(g.keyword, kRuleGroupsByPage[q][j].keyword)) return false;
                }
        }
    }
    for (const PageOptionDef& o : kPageOptions)
        if (!IsAnalysisRow(o.analysis) || PageOfAnalysis(o.analysis) != o.page) return false;
    return PageOfAnalysis(kAllThermalSpokesAnalysis) == kPagePlane;
}

}  // namespace

static_assert(PageTablesAreConsistent(), "catalogue tables disagree");
static_assert(RulesFollowTheirAnalyses(),
              "a rule group or page option names an analysis of another page, or a rule keyword names more "
              "than one run of columns under one analysis");

const char* RoleLine(eRuleKind kind, int index, bool longForm) {
    static constexpr const char* kSeverity[2][3] = {{"Sev", "Mod", "War"}, {"Severe", "Moderate", "Warning"}};
    static constexpr const char* kRegistration[2][3] = {{"Min", "Mod", "Max"},
                                                        {"Minimum", "Moderate", "Maximum"}};
    static constexpr const char* kMinMax[2][2] = {{"Min", "Max"}, {"Minimum", "Maximum"}};
    // RuleKindSize bounds the index for the arrays below: a pair accepts 0 and 1, a parameter only
    // 0. A kind outside the enum has size 0 and also leaves here.
    if (index < 0 || index >= RuleKindSize(kind)) return nullptr;
    const int form = longForm ? 1 : 0;
    switch (kind) {
        case kRuleSeverity:
            return kSeverity[form][index];
        case kRuleRegistration:
            return kRegistration[form][index];
        case kRuleMinMax:
            return kMinMax[form][index];
        case kRuleAngle:
            return "Angle";
        case kRuleRatio:
            return "Ratio";
        case kRuleClearance:
            return longForm ? "Clearance" : "Clr";
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Analyses

const AnalysisGroupDef* FindAnalysisGroup(int groupRow) {
    if (groupRow < 1 || groupRow > kAnalysisGroupNum) return nullptr;
    // Rows count from 1 and the array from 0; the compile-time check that row equals index + 1
    // makes this subtraction valid.
    return &kAnalysisGroups[groupRow - 1];
}

const AnalysisDef* FindAnalysis(int analysisRow) {
    if (analysisRow < 1 || analysisRow > kAnalysisNum) return nullptr;
    return &kAnalyses[analysisRow - 1];
}

int GroupOfAnalysis(int analysisRow) {
    for (const AnalysisGroupDef& g : kAnalysisGroups)
        if (analysisRow >= g.firstAnalysis && analysisRow <= g.lastAnalysis) return g.row;
    return 0;
}

bool IsAnalysisShown(int analysisRow, bool telmo) {
    const AnalysisDef* a = FindAnalysis(analysisRow);
    return a && !(telmo && a->hiddenUnderTelmo);
}

// The group's own flag decides, not those of its members: group 1 stays shown under telmo although
// its analysis 5 is hidden.
bool IsGroupShown(int groupRow, bool telmo) {
    const AnalysisGroupDef* g = FindAnalysisGroup(groupRow);
    return g && !(telmo && g->hiddenUnderTelmo);
}

bool IsSameNetAnalysis(int analysisRow) {
    return Contains(kSameNetAnalyses, analysisRow);
}

// The row must exist first; without that test row 0 or 25 would count as element-to-element merely
// for being absent from the same-net list.
bool IsElementToElementAnalysis(int analysisRow) {
    return FindAnalysis(analysisRow) != nullptr && !IsSameNetAnalysis(analysisRow);
}

bool IsOuterLayerAnalysis(int analysisRow) {
    return Contains(kOuterLayerAnalyses, analysisRow);
}

// ---------------------------------------------------------------------------
// Pages and columns

const RulePageDef& RulePage(eRulePage page) {
    return kRulePages[IsValidPage(page) ? page : kPageSignal];
}

bool IsPageShown(eRulePage page, bool telmo) {
    return IsValidPage(page) && (!telmo || kRulePages[page].shownUnderTelmo);
}

// Side pages ignore layerCount and have two rows. On layer pages a negative count becomes 0.
int RuleRowCount(eRulePage page, int layerCount) {
    if (!IsValidPage(page)) return 0;
    return kRulePages[page].rows == kRowsSides ? kSideRowNum : std::max(layerCount, 0);
}

unsigned SideRowLabelId(int row) {
    if (row == 1) return kTopRowLabelId;
    if (row == 2) return kBottomRowLabelId;
    return 0;
}

std::string RowLabelHeading(std::string_view unitsName) {
    return FormatString(kRowLabelHeadingId, {unitsName});
}

// A bad page yields an empty span, so the finders below need no page test of their own: their
// loops and bounds checks simply find nothing.
std::span<const RuleColumnDef> RuleColumns(eRulePage page) {
    return IsValidPage(page) ? kRuleColumnsByPage[page] : std::span<const RuleColumnDef>{};
}

std::span<const RuleGroupDef> RuleGroups(eRulePage page) {
    return IsValidPage(page) ? kRuleGroupsByPage[page] : std::span<const RuleGroupDef>{};
}

const RuleColumnDef* FindRuleColumn(eRulePage page, int column) {
    const auto columns = RuleColumns(page);
    // Column 19 gives index 17; column 1, the row labels, gives -1 and is refused.
    const int index = column - kFirstRuleColumn;
    if (index < 0 || index >= static_cast<int>(columns.size())) return nullptr;
    return &columns[index];
}

const RuleGroupDef* FindRuleGroup(eRulePage page, int column) {
    for (const RuleGroupDef& g : RuleGroups(page))
        if (column >= g.firstColumn && column <= g.lastColumn) return &g;
    return nullptr;
}

// The offset within the group selects the keyword: Signal column 21 lies in 20-22, so index 1
// gives MODERATE. Drill column 26 gives SEVERE although its heading says Min.
const char* ValueKeyword(eRulePage page, int column) {
    const RuleGroupDef* g = FindRuleGroup(page, column);
    return g ? RoleKeyword(g->kind, column - g->firstColumn) : nullptr;
}

bool IsColumnShown(eRulePage page, int column, bool telmo) {
    const RuleGroupDef* g = FindRuleGroup(page, column);
    return g && IsPageShown(page, telmo) && IsAnalysisShown(g->analysis, telmo);
}

// Joins a parameter and its triple into one span: SLIVERS_PAD_ENTRY first matches 19-19, then
// 20-22 extends it to 19-22. Keeping only the first group's analysis is enough, as the
// compile-time check requires both to name the same one.
std::optional<RuleKeywordSpan> FindRuleKeyword(std::string_view keyword) {
    for (int p = 0; p < kRulePageNum; ++p) {
        std::optional<RuleKeywordSpan> span;
        for (const RuleGroupDef& g : kRuleGroupsByPage[p]) {
            if (keyword != g.keyword) continue;
            if (!span)
                span = RuleKeywordSpan{static_cast<eRulePage>(p), g.firstColumn, g.lastColumn, g.analysis};
            else
                span->lastColumn = g.lastColumn;
        }
        if (span) return span;
    }
    return std::nullopt;
}

// An unknown option falls back to the first entry, the text stroke width, because a reference must
// refer to something.
const PageOptionDef& PageOption(ePageOption option) {
    for (const PageOptionDef& o : kPageOptions)
        if (o.option == option) return o;
    return kPageOptions[0];
}

eHeadingKind KindByHeading(eRulePage page, int column, std::string_view heading) {
    if (heading.find("Sev") != std::string_view::npos) return kHeadingTripleStart;
    // The registration headings read "Min", "Mod", "Max": their first column
    // would pass for a pair without this.
    if (page == kPageDrill && (column == 26 || column == 29)) return kHeadingTripleStart;
    // Reached only after the registration columns are handled. Later headings of a group, such as
    // "Mod" or "Max", fall through to kHeadingOther just as parameters do.
    if (heading.find("Min") != std::string_view::npos) return kHeadingPairStart;
    return kHeadingOther;
}

// ---------------------------------------------------------------------------
// Heading maps

void HeadingMap::Build(eRulePage page) {
    // Earlier entries are not cleared, so building a second page merges both, and a text they
    // shared would take the later column. Call Clear first to hold one page only.
    for (const RuleColumnDef& c : RuleColumns(page)) {
        columns_.insert_or_assign(c.shortText, c.column);
        columns_.insert_or_assign(c.longText, c.column);
    }
}

std::optional<int> HeadingMap::Find(std::string_view heading) const {
    // The map is keyed by std::string without transparent lookup, so the view has to be copied
    // into a string to search.
    const auto it = columns_.find(std::string(heading));
    if (it == columns_.end()) return std::nullopt;
    return it->second;
}

int HeadingMap::ColumnOr(std::string_view heading, int gridColumn) const {
    return Find(heading).value_or(gridColumn);
}

}  // namespace qm
