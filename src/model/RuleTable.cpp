#include "model/RuleTable.h"

#include <charconv>
#include <initializer_list>
#include <utility>

#include "host/CVarnex.h"
#include "model/Catalogue.h"
#include "units/NumberText.h"

// Sizes come from the parameters, not the members: cells and columnUsed are declared before rows
// and cols and so are built first. The extra row and column let row and column numbers index
// directly; 4 rows and 7 columns give 5 x 8 = 40 cells.
CRuleTable::CRuleTable(int rows_, int cols_, eDesignUnits designUnits_, eBaseUnits baseUnits_)
    : cells(static_cast<size_t>(rows_ + 1) * static_cast<size_t>(cols_ + 1)),
      columnUsed(static_cast<size_t>(cols_ + 1), 0),
      rows(rows_),
      cols(cols_),
      designUnits(designUnits_),
      baseUnits(baseUnits_) {}

bool CRuleTable::FindAndPromote(int row, int col, double value, bool& moved) {
    moved = false;
    // Marked before the search, because after ClearAll a value may only need promoting, and its
    // column must count as used again.
    if (value != kRuleEmpty) columnUsed[static_cast<size_t>(col)] = 1;

    RuleCell& cell = MutableCell(row, col);
    const int s = cell.Index(0);
    const int p = cell.Index(1);
    const int o = cell.Index(2);
    if (value == cell.value[s]) return true;
    if (value == cell.value[p]) {
        std::swap(cell.value[s], cell.value[p]);
        moved = true;
        return true;
    }
    if (value == cell.value[o]) {
        // z, x, y: the oldest becomes current, the others move back one place.
        std::swap(cell.value[s], cell.value[o]);
        std::swap(cell.value[o], cell.value[p]);
        moved = true;
        return true;
    }
    return false;
}

void CRuleTable::Push(RuleCell& cell, double value, int col) {
    // The oldest value's slot becomes current, which drops the oldest value.
    cell.slot = cell.Index(2);
    cell.value[cell.Index(0)] = value;
    if (value != kRuleEmpty) columnUsed[static_cast<size_t>(col)] = 1;
}

bool CRuleTable::Set(double value, int row, int col, bool force) {
    if (row > rows) return false;
    bool moved = false;
    // With force the search is skipped, so a cell can hold the same value twice.
    if (!force && FindAndPromote(row, col, value, moved)) return moved;
    Push(MutableCell(row, col), value, col);
    return true;
}

void CRuleTable::ClearAll() {
    for (int& used : columnUsed) used = 0;
    // What FindAndPromote and Push do with the empty mark, cell by cell in
    // memory order: an empty already remembered becomes current, else one is
    // pushed.
    for (RuleCell& cell : cells) {
        const int s = cell.Index(0);
        const int p = cell.Index(1);
        const int o = cell.Index(2);
        if (cell.value[s] == kRuleEmpty) continue;
        if (cell.value[p] == kRuleEmpty) {
            std::swap(cell.value[s], cell.value[p]);
        } else if (cell.value[o] == kRuleEmpty) {
            std::swap(cell.value[s], cell.value[o]);
            std::swap(cell.value[o], cell.value[p]);
        } else {
            cell.slot = o;
            cell.value[o] = kRuleEmpty;
        }
    }
}

// Overwrites in place without turning the ring, so the current value is lost while the two earlier
// ones and the column mark stay.
void CRuleTable::ClearCurrent(int row, int col) {
    RuleCell& cell = MutableCell(row, col);
    cell.value[cell.Index(0)] = kRuleEmpty;
}

void CRuleTable::ClearCurrentIfPrevious(int row, int col) {
    RuleCell& cell = MutableCell(row, col);
    if (cell.Previous() != kRuleEmpty) cell.value[cell.Index(0)] = kRuleEmpty;
}

namespace {

// A pair is out of order when an empty stands before a value, or when two
// values are not strictly ascending. Two empties, or a value before an empty,
// stay where they are.
bool SwapPair(double& p, double& q) {
    const bool pEmpty = p == kRuleEmpty;
    const bool qEmpty = q == kRuleEmpty;
    // The empty mark is -1 and would sort first by plain comparison, hence the separate tests.
    // Equal values swap too, which leaves the texts the same.
    if ((pEmpty && !qEmpty) || (!pEmpty && !qEmpty && p >= q)) {
        std::swap(p, q);
        return true;
    }
    return false;
}

}  // namespace

int CRuleTable::Choices(int row, int col, std::vector<std::string>& texts, bool plain) const {
    texts.assign(3, std::string());
    const RuleCell& cell = Cell(row, col);
    double sorted[3] = {cell.Current(), cell.Previous(), cell.Oldest()};

    // Three neighbour swaps sort three values, and the flags trace where the current one, starting
    // at 0, ends up. Current 5, previous 3, oldest 4 goes to 3, 5, 4 and then 3, 4, 5, so the
    // index is 2.
    const bool first = SwapPair(sorted[0], sorted[1]);
    const bool second = SwapPair(sorted[1], sorted[2]);
    const bool third = SwapPair(sorted[0], sorted[1]);
    int index = 0;
    if (first)
        index = second ? 2 : 1;
    else
        index = third ? 1 : 0;

    for (int i = 0; i < 3; ++i)
        texts[static_cast<size_t>(i)] =
            plain ? qm::PlainRuleValueText(sorted[i]) : qm::RuleValueText(sorted[i], designUnits, baseUnits);
    return index;
}

namespace {

// A default value: x thousandths of an inch, or a plain number for the ratio
// and angle columns.
struct DefaultRun {
    int firstCol;
    int lastCol;
    double values[3];  // repeated over the run, three columns at a time
    // Divides the column offset, so it must be 1 to 3; entries of values beyond it are not read.
    int valueCount;
};

// Length defaults are in thousandths of an inch; the ratio and angle columns
// take theirs as written.
void LoadRuns(CRuleTable& table, qm::eRulePage page, int lastRow, std::initializer_list<DefaultRun> runs) {
    for (int row = 1; row <= lastRow; ++row) {
        for (const DefaultRun& run : runs) {
            for (int col = run.firstCol; col <= run.lastCol; ++col) {
                // For a run from column 2 with 3, 4, 5, column 4 takes 5 and column 5 starts again
                // with 3.
                const double th = run.values[(col - run.firstCol) % run.valueCount];
                const double value =
                    qm::IsUnitlessColumn(page, col)
                        ? th
                        : ConvertDesignUnits(th, kDesUnitTh, table.DesignUnits(), table.BaseUnits());
                table.Set(value, row, col, true);
            }
        }
    }
}

constexpr DefaultRun kTriples(int first, int last) {
    return {first, last, {3, 4, 5}, 3};
}

}  // namespace

void LoadDefaults(const RuleTableSet& tables, bool telmo) {
    using namespace qm;
    if (CRuleTable* t = tables.signal) {
        LoadRuns(*t, kPageSignal, t->Rows(),
                 {kTriples(2, 10),
                  {11, 11, {10}, 1},
                  {12, 12, {25}, 1},
                  kTriples(13, 18),
                  {19, 19, {179}, 1},
                  kTriples(20, 22),
                  {23, 23, {3}, 1},
                  kTriples(24, 26),
                  {27, 27, {2}, 1},
                  kTriples(28, 39)});
    }
    // Both tests count: telmo leaves a plane table untouched even if the set holds one.
    if (CRuleTable* t = tables.plane; t && !telmo) LoadRuns(*t, kPagePlane, t->Rows(), {kTriples(2, 4)});
    if (CRuleTable* t = tables.drill) LoadRuns(*t, kPageDrill, t->Rows(), {kTriples(2, 31)});
    if (CRuleTable* t = tables.soldermask)
        LoadRuns(*t, kPageSoldermask, kSideRows, {kTriples(2, 43), {44, 44, {3}, 1}, kTriples(45, 47)});
    if (CRuleTable* t = tables.silkscreen)
        LoadRuns(*t, kPageSilkscreen, kSideRows, {kTriples(2, 31), {32, 33, {3, 4}, 2}});
    if (CRuleTable* t = tables.solderpaste) LoadRuns(*t, kPageSolderpaste, kSideRows, {kTriples(2, 7)});
}

namespace qm {

RuleTables::RuleTables(int layers, eDesignUnits designUnits, eBaseUnits baseUnits, bool telmo)
    : signal_(std::make_unique<CRuleTable>(layers, kSignalLastColumn, designUnits, baseUnits)),
      plane_(telmo ? nullptr
                   : std::make_unique<CRuleTable>(layers, kPlaneLastColumn, designUnits, baseUnits)),
      drill_(std::make_unique<CRuleTable>(layers, kDrillLastColumn, designUnits, baseUnits)),
      soldermask_(std::make_unique<CRuleTable>(kSideRows, kSoldermaskLastColumn, designUnits, baseUnits)),
      silkscreen_(std::make_unique<CRuleTable>(kSideRows, kSilkscreenLastColumn, designUnits, baseUnits)),
      solderpaste_(std::make_unique<CRuleTable>(kSideRows, kSolderpasteLastColumn, designUnits, baseUnits)) {}

// The pointers are borrowed and end with this object's tables; plane is null when the constructor
// made none.
RuleTableSet RuleTables::Set() const {
    return {signal_.get(),     plane_.get(),      drill_.get(),
            soldermask_.get(), silkscreen_.get(), solderpaste_.get()};
}

CRuleTable* TableOf(const RuleTableSet& tables, eRulePage page) {
    switch (page) {
        case kPageSignal:
            return tables.signal;
        case kPagePlane:
            return tables.plane;
        case kPageDrill:
            return tables.drill;
        case kPageSoldermask:
            return tables.soldermask;
        case kPageSilkscreen:
            return tables.silkscreen;
        case kPageSolderpaste:
            return tables.solderpaste;
    }
    return nullptr;
}

std::string PlainRuleValueText(double value) {
    if (value == kRuleEmpty) return std::string();
    char text[64];
    // The result has no terminating zero, hence the end pointer; 64 characters are ample for the
    // shortest form of a double.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string RuleValueText(double value, eDesignUnits designUnits, eBaseUnits baseUnits) {
    if (value == kRuleEmpty) return std::string();
    CVarnex text(FormatF(value));
    int base = 0;
    if (!text.InterpretAsLinearMeasure(base, designUnits, baseUnits, 0, 0, kCVarnexDomainLinear))
        return std::string();
    // Writes the text anew from the integer base measure, replacing the raw digits of FormatF.
    text.SetLinearMeasure(base, designUnits, baseUnits, 0, 1);
    return text;
}

}  // namespace qm
