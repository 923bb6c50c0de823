// Rule tables: the threshold values of one rule page, one row per conductive
// layer (Signal, Plane, Drill) or per board side (Soldermask, Silkscreen,
// Solderpaste), one column per rule column.
//
// Each cell remembers its current value and the two values it held before, so
// a grid can offer the three most recent values in a drop-down list and a
// failed commit can be partly taken back. -1.0 is the empty mark everywhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/Catalogue.h"
#include "units/UConvert.h"

// The empty mark of a rule value.
inline constexpr double kRuleEmpty = -1.0;

// Whether a rule value holds a value rather than the empty mark.
inline constexpr bool IsFilledValue(double v) {
    return v > kRuleEmpty;
}

// One cell: a ring of the three most recent values. The current value is
// value[slot], the previous one value[(slot + 1) % 3], the oldest one
// value[(slot + 2) % 3].
struct RuleCell {
    double value[3] = {kRuleEmpty, kRuleEmpty, kRuleEmpty};
    int slot = 0;  // 0, 1 or 2

    int Index(int offset) const {
        const int i = slot + offset;
        return i < 3 ? i : i - 3;
    }
    double Current() const { return value[Index(0)]; }
    double Previous() const { return value[Index(1)]; }
    double Oldest() const { return value[Index(2)]; }
};

class CRuleTable {
public:
    // (rows + 1) x (cols + 1) empty cells; row 0 and columns 0 and 1 exist but
    // hold no rule values. Rules live in rows 1 to `rows`, columns 2 to `cols`.
    CRuleTable(int rows, int cols, eDesignUnits designUnits, eBaseUnits baseUnits);

    int Rows() const { return rows; }
    int Cols() const { return cols; }
    eDesignUnits DesignUnits() const { return designUnits; }
    eBaseUnits BaseUnits() const { return baseUnits; }

    double Current(int row, int col) const { return Cell(row, col).Current(); }
    double Previous(int row, int col) const { return Cell(row, col).Previous(); }
    double Oldest(int row, int col) const { return Cell(row, col).Oldest(); }
    const RuleCell& Cell(int row, int col) const { return cells[Offset(row, col)]; }

    // 1 when a non-empty value was stored into any row of `col` since the last
    // ClearAll; the scheme writer writes a rule group only when one of its
    // columns is so marked.
    int ColumnUsed(int col) const { return columnUsed[static_cast<size_t>(col)]; }

    // Stores `value` as the new current value. Unless `force`, a value the
    // cell already remembers is made current instead of being pushed again.
    // True exactly when the current value changed or a value was pushed;
    // false (and nothing stored) for a row above Rows().
    bool Set(double value, int row, int col, bool force);

    // Makes an already remembered value current. Marks the column used for any
    // non-empty `value`, found or not. True when the value was remembered;
    // `moved` tells whether it had to be moved to become current.
    bool FindAndPromote(int row, int col, double value, bool& moved);

    // Empties every current value (pushing the empty mark where the cell does
    // not already remember one) and clears every column mark. Each cell keeps
    // up to two earlier values.
    void ClearAll();

    void ClearCurrent(int row, int col);
    // Empties the current value only when the previous one is not empty.
    void ClearCurrentIfPrevious(int row, int col);

    // The three remembered values as texts for a drop-down list, ascending
    // with empties last (plain numbers for a ratio or angle column); returns
    // the list index of the current value.
    int Choices(int row, int col, std::vector<std::string>& texts, bool plain = false) const;

private:
    // Column by column: the readers and writers walk a rule's few columns
    // down every layer, which then stays within a few runs of memory however
    // many layers there are.
    size_t Offset(int row, int col) const {
        return static_cast<size_t>(col) * static_cast<size_t>(rows + 1) + static_cast<size_t>(row);
    }
    RuleCell& MutableCell(int row, int col) { return cells[Offset(row, col)]; }
    void Push(RuleCell& cell, double value, int col);

    // One contiguous block instead of a separately allocated cell each: the
    // behaviour is the same and a 256-layer table stays cheap.
    std::vector<RuleCell> cells;
    std::vector<int> columnUsed;
    int rows;
    int cols;
    eDesignUnits designUnits;
    eBaseUnits baseUnits;
};

// The six tables of a job, as the rules sheet keeps them. The plane table is
// null under "-TELMO".
struct RuleTableSet {
    CRuleTable* signal = nullptr;
    CRuleTable* plane = nullptr;
    CRuleTable* drill = nullptr;
    CRuleTable* soldermask = nullptr;
    CRuleTable* silkscreen = nullptr;
    CRuleTable* solderpaste = nullptr;
};

// Loads the default rule values into every table of `tables` that exists (no
// plane defaults when `telmo` or when there is no plane table). Length
// defaults are given in thousandths of an inch and converted to each table's
// design units; ratio and angle defaults are stored unconverted. Every
// default is pushed with force.
void LoadDefaults(const RuleTableSet& tables, bool telmo);

namespace qm {

// The numbers of rule columns per page, as the tables are created.
inline constexpr int kSignalLastColumn = kRulePages[kPageSignal].lastColumn;
inline constexpr int kPlaneLastColumn = kRulePages[kPagePlane].lastColumn;
inline constexpr int kDrillLastColumn = kRulePages[kPageDrill].lastColumn;
inline constexpr int kSoldermaskLastColumn = kRulePages[kPageSoldermask].lastColumn;
inline constexpr int kSilkscreenLastColumn = kRulePages[kPageSilkscreen].lastColumn;
inline constexpr int kSolderpasteLastColumn = kRulePages[kPageSolderpaste].lastColumn;
inline constexpr int kSideRows = kSideRowNum;  // 1 "Top", 2 "Bottom"

// Owns the six tables of a job with `layers` conductive layers; no plane
// table under "-TELMO".
class RuleTables {
public:
    RuleTables(int layers, eDesignUnits designUnits, eBaseUnits baseUnits, bool telmo);

    RuleTableSet Set() const;

    CRuleTable& Signal() { return *signal_; }
    CRuleTable* Plane() { return plane_.get(); }
    CRuleTable& Drill() { return *drill_; }
    CRuleTable& Soldermask() { return *soldermask_; }
    CRuleTable& Silkscreen() { return *silkscreen_; }
    CRuleTable& Solderpaste() { return *solderpaste_; }

private:
    std::unique_ptr<CRuleTable> signal_, plane_, drill_, soldermask_, silkscreen_, solderpaste_;
};

// The table of `page` in `tables`; null where the set holds none (the plane
// table under "-TELMO").
CRuleTable* TableOf(const RuleTableSet& tables, eRulePage page);

// The text of a rule value for a drop-down list or a cell: empty for the empty
// mark; otherwise the value written with "%f", read silently as a length in
// (designUnits, baseUnits) and written back the same way; empty when it
// cannot be read.
std::string RuleValueText(double value, eDesignUnits designUnits, eBaseUnits baseUnits);

// The text of a ratio or angle value: the shortest plain number that reads
// back as the value, in any units; empty for the empty mark.
std::string PlainRuleValueText(double value);

}  // namespace qm
