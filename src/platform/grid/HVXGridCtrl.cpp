/*
 * Holds the contents, layout and state of a grid and tells its display about changes. Cells lie in
 * a table of rows in which row 0 holds the column headings and column 0 the row headings, so data
 * starts at (1, 1). Most setters go through ForCells, which changes one cell or a whole column,
 * and then through Notify, which passes the change to the peer unless updates are locked. The
 * methods here change state without asking the user callbacks; those run in qm::GridDriver, which
 * uses BeginEdit and EndEdit to bracket an edit. The cell table, the column list and the row
 * heights must keep matching sizes.
 */
#include "platform/grid/HVXGridCtrl.h"

#include "platform/grid/GridDriver.h"
#include "platform/toolkit/ToolkitBackend.h"
#include "units/TextCase.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int kDefaultColumnWidth = 64;
constexpr int kDefaultRowHeight = 18;
// Create accepts a control from the dialog template only if its window class has this name, in any
// case.
constexpr const char* kGridWindowClass = "HVXGRIDWND";

}  // namespace

// ---------------------------------------------------------------------------
// HVXGridComboBox

int HVXGridComboBox::AddString(const std::string& text) {
    entries_.push_back(text);
    // Returns the index of the new entry, counted from 0; equal texts are kept as separate
    // entries.
    return static_cast<int>(entries_.size()) - 1;
}

std::string HVXGridComboBox::GetLBText(int index) const {
    // An index out of range gives an empty text, the same as an entry that is itself empty.
    if (index < 0 || index >= GetCount()) return {};
    return entries_[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// Life

HVXGridCtrl::HVXGridCtrl() {
    ResetState();
}

HVXGridCtrl::~HVXGridCtrl() = default;

// Binds the grid to a control already present in `parent`, then empties it. Anything put into the
// grid before a successful Create is lost; a call that fails leaves the contents alone.
int HVXGridCtrl::Create(int controlId, CWnd* parent, int option) {
    if (!parent) return kGridError;
    CWnd* placeholder = parent->GetDlgItem(controlId);
    if (!placeholder) return kGridError;
    // Binding another kind of control would leave the template's control
    // without its grid and the grid without its place.
    if (placeholder != this && !qm::EqualsNoCase(placeholder->GetWindowClassName(), kGridWindowClass))
        return kGridError;
    if (!SubclassDlgItem(controlId, parent)) return kGridError;
    // A widget backend gives the grid its widget; one that implements
    // IGridPeer is told of every change of the grid.
    if (qm::IToolkitBackend* backend = qm::GetToolkitBackend(); backend && !GetPeer())
        SetPeer(backend->CreatePeer(*this));
    ResetState();
    // Stored after the reset and not touched by ResetState, so the option outlasts Initialize and
    // DeleteAllItems.
    createOption_ = option;
    Notify(qm::eGridChange::Repaint);
    return 1;
}

void HVXGridCtrl::Initialize() {
    // This also drops the update lock, so the repaint below goes out even in the middle of a
    // locked batch.
    ResetState();
    Notify(qm::eGridChange::Repaint);
}

void HVXGridCtrl::DeleteAllItems() {
    // The lock is carried over the reset. A caller that locks, clears and refills the grid stays
    // silent until it unlocks and redraws.
    const int lock = lockCount_;
    ResetState();
    lockCount_ = lock;
    Notify(qm::eGridChange::Repaint);
}

// Brings the grid back to one heading row and one heading column with no data, and forgets the
// selection, the current cell and any open edit. Callbacks and the peer stay in place. It does not
// notify; callers do that once they have finished.
void HVXGridCtrl::ResetState() {
    cells_.assign(1, std::vector<Cell>(1));
    columns_.assign(1, Column{});
    columns_[0].width = 0;  // no row headings unless asked for
    rowHeights_.assign(1, kDefaultRowHeight);
    columnCount_ = 0;
    frozenColumns_ = frozenRows_ = frozenStyle_ = 0;
    gridLines_ = 0;
    currentCellFrame_ = 1;
    currentRow_ = currentCol_ = -1;
    topRow_ = 0;
    leftCol_ = 1;
    lockCount_ = 0;
    editRow_ = editCol_ = -1;
    editOverridden_ = false;
    dropDown_.reset();
    anchorRow_ = anchorCol_ = -1;
}

// ---------------------------------------------------------------------------
// Addressing

bool HVXGridCtrl::IsCell(int row, int col) const {
    // The bounds include row 0 and column 0, so heading cells count as cells; -1 does not.
    return row >= 0 && row <= GetRowCount() && col >= 0 && col <= columnCount_;
}

// Gives nullptr outside the grid. The pointer becomes invalid when rows or columns are added or
// the grid is reset, so it must not be held across a callback.
HVXGridCtrl::Cell* HVXGridCtrl::CellAt(int row, int col) {
    return IsCell(row, col) ? &cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] : nullptr;
}

const HVXGridCtrl::Cell* HVXGridCtrl::CellAt(int row, int col) const {
    return IsCell(row, col) ? &cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] : nullptr;
}

// Makes sure that data row `row` exists. Asking for row 5 in a grid of 2 rows adds rows 3, 4 and 5
// and notifies once; asking for a row that exists changes nothing and stays silent.
bool HVXGridCtrl::EnsureRow(int row) {
    if (row < 0) return false;
    if (GetRowCount() >= row) return true;
    while (GetRowCount() < row) {
        std::vector<Cell> cells;
        cells.reserve(columns_.size());
        // A new row starts from the column prototypes, so settings made for a whole column also
        // hold for rows added later.
        for (const Column& column : columns_) cells.push_back(column.prototype);
        cells_.push_back(std::move(cells));
        rowHeights_.push_back(kDefaultRowHeight);
    }
    Notify(qm::eGridChange::Rows);
    return true;
}

// Applies a change to one cell, or with row -1 to the data rows of a column, leaving out its
// heading. With `setting` a column-wide change also goes into the prototype for later rows. A
// column-wide call succeeds even when there are no rows yet. It adds no rows itself, so callers
// that allow new rows use EnsureRow first.
template <class F>
int HVXGridCtrl::ForCells(int row, int col, F apply, bool setting, qm::eGridChange what) {
    if (row == -1) {
        if (col < 0 || col > columnCount_) return kGridError;
        for (int r = 1; r <= GetRowCount(); ++r) apply(*CellAt(r, col));
        if (setting) apply(columns_[static_cast<size_t>(col)].prototype);
        Notify(what, -1, col);
        return 1;
    }
    Cell* cell = CellAt(row, col);
    if (!cell) return kGridError;
    apply(*cell);
    Notify(what, row, col);
    return 1;
}

void HVXGridCtrl::Notify(qm::eGridChange what, int row, int col) {
    // A locked batch is shown by the Redraw that follows it.
    if (lockCount_ > 0) return;
    if (what == qm::eGridChange::Repaint) ++repaintCount_;
    // A peer set directly on the grid goes before the window's own peer. The cast gives nullptr if
    // the window's peer does not implement IGridPeer, and then just the general window change
    // below is reported.
    qm::IGridPeer* peer = gridPeer_ ? gridPeer_.get() : dynamic_cast<qm::IGridPeer*>(GetPeer());
    if (peer) peer->GridChanged(*this, qm::GridChange{what, row, col});
    Changed(what == qm::eGridChange::Selection ? qm::eWndChange::Selection : qm::eWndChange::Content);
}

// ---------------------------------------------------------------------------
// Columns and rows

int HVXGridCtrl::InsertColumns(int count, int before) {
    if (count < 0) return kGridError;
    if (count == 0) return 1;
    // A position outside 1 to columnCount_ means append, which also keeps column 0 in front. With
    // 3 columns, inserting 2 before column 2 turns the old columns 2 and 3 into 4 and 5.
    if (before <= 0 || before > columnCount_) before = columnCount_ + 1;
    Column fresh;
    fresh.width = kDefaultColumnWidth;
    columns_.insert(columns_.begin() + before, static_cast<size_t>(count), fresh);
    // Each row, the heading row included, gets the same insertion as columns_, because cells are
    // addressed by column index in both.
    for (auto& row : cells_) row.insert(row.begin() + before, static_cast<size_t>(count), Cell{});
    columnCount_ += count;
    // The current cell stays on the same cell when columns come before it.
    if (currentCol_ >= before) currentCol_ += count;
    Notify(qm::eGridChange::Columns);
    return 1;
}

int HVXGridCtrl::SetRowCount(int count) {
    if (count < 0) return kGridError;
    // Growing is left to EnsureRow, so new rows get the column prototypes. An unchanged count
    // returns 1 without a notification.
    if (count >= GetRowCount()) return EnsureRow(count) ? 1 : kGridError;
    // The extra one is the heading row: a count of 3 keeps four rows in the table.
    cells_.resize(static_cast<size_t>(count) + 1);
    rowHeights_.resize(static_cast<size_t>(count) + 1);
    // Positions in removed rows are cleared, so that later code does not work with a cell that is
    // gone.
    if (currentRow_ > count) currentRow_ = currentCol_ = -1;
    if (topRow_ > count) topRow_ = 0;
    if (anchorRow_ > count) anchorRow_ = anchorCol_ = -1;
    Notify(qm::eGridChange::Rows);
    return 1;
}

int HVXGridCtrl::SetColumnHeading(const std::string& text, int col) {
    if (!IsDataColumn(col) && col != 0) return kGridError;
    // A heading is the text of the cell in row 0, so GetItem(0, col) reads it back.
    return SetItem(text, 0, col);
}

int HVXGridCtrl::SetColumnJustification(int col, int justification) {
    if (col < 0 || col > columnCount_ || justification < 0) return kGridError;
    columns_[static_cast<size_t>(col)].justification = justification;
    Notify(qm::eGridChange::Columns, -1, col);
    return 1;
}

int HVXGridCtrl::GetColumnJustification(int col) const {
    if (col < 0 || col > columnCount_) return kGridError;
    return columns_[static_cast<size_t>(col)].justification;
}

int HVXGridCtrl::SetColumnToolTip(const std::string& text, int col) {
    if (col < 0 || col > columnCount_) return kGridError;
    columns_[static_cast<size_t>(col)].toolTip = text;
    return 1;
}

std::string HVXGridCtrl::GetColumnToolTip(int col) const {
    if (col < 0 || col > columnCount_) return {};
    return columns_[static_cast<size_t>(col)].toolTip;
}

// ---------------------------------------------------------------------------
// Cell text and kinds

int HVXGridCtrl::SetItem(const std::string& text, int row, int col) {
    // Tested before EnsureRow, so that a bad column does not leave new rows behind.
    if (col < 0 || col > columnCount_ || row < -1) return kGridError;
    if (row >= 1) EnsureRow(row);
    // A write to the cell being edited is marked, and CommitEdit then keeps it instead of the
    // typed text. With no edit open editCol_ is -1, which cannot match a checked column. A
    // column-wide write with row -1 does not match an edited cell either.
    if (row == editRow_ && col == editCol_) {
        editOverridden_ = true;
        if (dropDown_) dropDown_->SetWindowText(text);
    }
    // The false keeps the text out of the column prototype: filling a column with text does not
    // fill rows added later.
    return ForCells(
        row, col, [&](Cell& c) { c.text = text; }, false);
}

std::string HVXGridCtrl::GetItem(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell ? cell->text : std::string();
}

int HVXGridCtrl::SetStaticItem(int row, int col) {
    // Rows are added only for a valid column; otherwise the call would fail in ForCells but leave
    // the grid longer.
    if (row >= 1 && col >= 0 && col <= columnCount_) EnsureRow(row);
    return ForCells(row, col, [](Cell& c) { c.kind = kStaticCell; });
}

int HVXGridCtrl::SetTextItem(int row, int col) {
    if (row >= 1 && col >= 0 && col <= columnCount_) EnsureRow(row);
    return ForCells(row, col, [](Cell& c) { c.kind = kTextCell; });
}

int HVXGridCtrl::SetCheckBoxItem(const std::string& text, int state, int row, int col, int /*style*/) {
    // A check box needs a data cell, so the heading row and column 0 are refused. Row -1 passes
    // and means the whole column.
    if (row == 0 || !IsDataColumn(col)) return kGridError;
    if (row >= 1) EnsureRow(row);
    return ForCells(row, col, [&](Cell& c) {
        c.kind = kCheckBoxCell;
        c.text = text;
        c.checkState = state;
    });
}

int HVXGridCtrl::SetComboBoxItem(const std::vector<std::string>& entries, int row, int col, int style,
                                 int options) {
    if (row == 0 || !IsDataColumn(col)) return kGridError;
    if (row >= 1) EnsureRow(row);
    return ForCells(row, col, [&](Cell& c) {
        c.kind = kComboBoxCell;
        c.comboEntries = entries;
        c.comboStyle = style;
        c.comboOptions = options;
    });
}

int HVXGridCtrl::SetComboBoxFunc(HVXComboBoxFunc fill, int row, int col, int style, int options) {
    if (row == 0 || !IsDataColumn(col)) return kGridError;
    if (row >= 1) EnsureRow(row);
    return ForCells(row, col, [&](Cell& c) {
        c.kind = kComboBoxCell;
        // The function is stored here and runs each time the list is opened. It then supplies the
        // entries in place of comboEntries.
        c.comboFill = fill;
        c.comboStyle = style;
        c.comboOptions = options;
    });
}

std::vector<std::string> HVXGridCtrl::GetComboBoxItems(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    // These are the stored entries; what a fill function adds goes into the open list and does not
    // show up here.
    return cell ? cell->comboEntries : std::vector<std::string>();
}

HVXGridCtrl::eCellKind HVXGridCtrl::GetItemKind(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    // A position outside the grid also reads as a text cell, so callers who need the difference
    // must ask IsCell.
    return cell ? cell->kind : kTextCell;
}

// ---------------------------------------------------------------------------
// Check boxes

int HVXGridCtrl::IsItemChecked(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    // Any state other than 0 counts as checked. Cells of another kind and positions outside the
    // grid give 0.
    return cell && cell->kind == kCheckBoxCell && cell->checkState != 0 ? 1 : 0;
}

int HVXGridCtrl::GetItemCheckState(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    // Unlike IsItemChecked, this reports a cell that is not a check box as an error.
    if (!cell || cell->kind != kCheckBoxCell) return kGridError;
    return cell->checkState;
}

int HVXGridCtrl::SetItemChecked(int row, int col, int state) {
    if (row == -1) {
        if (!IsDataColumn(col)) return kGridError;
        // Cells of other kinds in the column are skipped without an error. The column prototype is
        // left alone, so rows added later do not take this state.
        for (int r = 1; r <= GetRowCount(); ++r)
            if (CellAt(r, col)->kind == kCheckBoxCell) CellAt(r, col)->checkState = state;
        Notify(qm::eGridChange::Cells, -1, col);
        return 1;
    }
    Cell* cell = CellAt(row, col);
    if (!cell || cell->kind != kCheckBoxCell) return kGridError;
    cell->checkState = state;
    Notify(qm::eGridChange::Cells, row, col);
    return 1;
}

// ---------------------------------------------------------------------------
// Selection

int HVXGridCtrl::SetItemSelected(int row, int col, int on) {
    // Changes just the addressed cells and leaves the rest of the selection as it is. Being
    // selected is not a column setting, so new rows do not inherit it.
    return ForCells(
        row, col, [&](Cell& c) { c.selected = on != 0; }, false, qm::eGridChange::Selection);
}

int HVXGridCtrl::IsItemSelected(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell && cell->selected ? 1 : 0;
}

// Replaces the whole selection with the block between two corners, given in either order. Row 0
// and column 0 stand for themselves here and are not widened to whole columns or rows, as they are
// for a user's click.
int HVXGridCtrl::SelectRange(int row1, int col1, int row2, int col2) {
    if (!IsCell(row1, col1) || !IsCell(row2, col2)) return kGridError;
    const int rLo = std::min(row1, row2), rHi = std::max(row1, row2);
    const int cLo = std::min(col1, col2), cHi = std::max(col1, col2);
    for (int r = 0; r <= GetRowCount(); ++r)
        for (int c = 0; c <= columnCount_; ++c)
            CellAt(r, c)->selected = r >= rLo && r <= rHi && c >= cLo && c <= cHi;
    Notify(qm::eGridChange::Selection);
    return 1;
}

void HVXGridCtrl::ClearSelection() {
    for (auto& row : cells_)
        for (Cell& c : row) c.selected = false;
    Notify(qm::eGridChange::Selection);
}

// Gives the smallest block that holds every selected cell, which may include cells that are not
// selected: with (2, 3) and (4, 1) selected the result is (2, 1) to (4, 3). With no selection it
// returns 0 and leaves the four outputs untouched.
int HVXGridCtrl::GetSelectedRange(int& row1, int& col1, int& row2, int& col2) const {
    int rLo = -1, rHi = -1, cLo = -1, cHi = -1;
    for (int r = 0; r <= GetRowCount(); ++r)
        for (int c = 0; c <= columnCount_; ++c) {
            if (!CellAt(r, c)->selected) continue;
            if (rLo < 0) {
                rLo = rHi = r;
                cLo = cHi = c;
                continue;
            }
            // Rows are visited in rising order, so the latest hit is the highest row; columns need
            // the comparisons.
            rHi = r;
            cLo = std::min(cLo, c);
            cHi = std::max(cHi, c);
        }
    if (rLo < 0) return 0;
    row1 = rLo;
    col1 = cLo;
    row2 = rHi;
    col2 = cHi;
    return 1;
}

// ---------------------------------------------------------------------------
// Enable and read-only

int HVXGridCtrl::EnableItem(int row, int col, int on) {
    return ForCells(row, col, [&](Cell& c) { c.enabled = on != 0; });
}

int HVXGridCtrl::IsItemEnabled(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell && cell->enabled ? 1 : 0;
}

int HVXGridCtrl::ItemEditReadOnly(int row, int col, int on) {
    return ForCells(row, col, [&](Cell& c) { c.readOnly = on != 0; });
}

int HVXGridCtrl::IsItemReadOnly(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell && cell->readOnly ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Sizes

int HVXGridCtrl::SetRowHeight(int height, int first, int last) {
    if (height < 0) return kGridError;
    // -1 means the data rows; the heading row keeps its height unless it is addressed as row 0.
    if (first == -1) {
        first = 1;
        last = GetRowCount();
    } else {
        if (first < 0 || first > GetRowCount()) return kGridError;
        // In a grid of 5 rows, first 3 with last 0 sets row 3 alone, and first 3 with last 9 sets
        // rows 3 to 5. Height 0 hides a row from the user's input.
        if (last < first) last = first;
        last = std::min(last, GetRowCount());
    }
    for (int r = first; r <= last; ++r) rowHeights_[static_cast<size_t>(r)] = height;
    Notify(qm::eGridChange::Rows);
    return 1;
}

int HVXGridCtrl::GetRowHeight(int row) const {
    // An invalid row gives the error code in place of a height, so callers should check the row
    // before adding heights up.
    if (row < 0 || row > GetRowCount()) return kGridError;
    return rowHeights_[static_cast<size_t>(row)];
}

int HVXGridCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col > columnCount_ || width < 0) return kGridError;
    // Width 0 hides the column from the user's clicks and keys, but its cells keep their contents.
    columns_[static_cast<size_t>(col)].width = width;
    Notify(qm::eGridChange::Columns, -1, col);
    return 1;
}

int HVXGridCtrl::GetColumnWidth(int col) const {
    if (col < 0 || col > columnCount_) return kGridError;
    return columns_[static_cast<size_t>(col)].width;
}

int HVXGridCtrl::SetAllColumnWidths(const std::vector<int>& widths, int redraw) {
    // The list is checked as a whole first, so one negative width leaves all columns unchanged.
    if (std::any_of(widths.begin(), widths.end(), [](int w) { return w < 0; })) return kGridError;
    const int n = std::min(static_cast<int>(widths.size()), columnCount_);
    // The list starts at column 1: {50, 80} sets column 1 to 50 and column 2 to 80. Columns beyond
    // the list keep their widths, and extra entries are ignored.
    for (int c = 1; c <= n; ++c) columns_[static_cast<size_t>(c)].width = widths[static_cast<size_t>(c - 1)];
    Notify(qm::eGridChange::Columns);
    if (redraw) Redraw(2, 1);
    return 1;
}

void HVXGridCtrl::AdjustColumnWidths() {
    Notify(qm::eGridChange::Columns);
}

// ---------------------------------------------------------------------------
// Look

int HVXGridCtrl::SetItemBGColor(int row, int col, COLORREF colour) {
    return ForCells(row, col, [&](Cell& c) {
        // The flag tells a chosen colour from none, so any colour value can be set, black
        // included.
        c.hasColour = true;
        c.colour = colour;
    });
}

COLORREF HVXGridCtrl::GetItemBGColor(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell && cell->hasColour ? cell->colour : GetSysColor(COLOR_WINDOW);
}

int HVXGridCtrl::SetItemTextColor(int row, int col, COLORREF colour) {
    return ForCells(row, col, [&](Cell& c) {
        c.hasTextColour = true;
        c.textColour = colour;
    });
}

int HVXGridCtrl::ResetItemTextColor(int row, int col) {
    // Clearing the flag is enough: GetItemTextColor then returns the system's window text colour
    // again.
    return ForCells(row, col, [](Cell& c) { c.hasTextColour = false; });
}

bool HVXGridCtrl::HasItemTextColor(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell && cell->hasTextColour;
}

COLORREF HVXGridCtrl::GetItemTextColor(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell && cell->hasTextColour ? cell->textColour : GetSysColor(COLOR_WINDOWTEXT);
}

void HVXGridCtrl::ShowCellTip(int row, int col, const std::string& text) {
    // The position is stored without a check, and a later tip replaces this one.
    cellTip_ = {row, col, text};
    Notify(qm::eGridChange::Tip, row, col);
}

int HVXGridCtrl::SetFrozenColumns(int count, int rows, int style, int /*reserved*/) {
    if (count < 0 || rows < 0) return kGridError;
    // The counts are not compared with the grid's size, so this may be called before the columns
    // exist. ResetState sets them back to 0.
    frozenColumns_ = count;
    frozenRows_ = rows;
    frozenStyle_ = style;
    Notify(qm::eGridChange::Columns);
    return 1;
}

void HVXGridCtrl::ShowGridLines(int on) {
    gridLines_ = on != 0;
    Notify(qm::eGridChange::Repaint);
}

void HVXGridCtrl::SetCurrentCellFrame(int on) {
    currentCellFrame_ = on != 0;
    Notify(qm::eGridChange::CurrentCell);
}

// ---------------------------------------------------------------------------
// Current cell and scrolling

int HVXGridCtrl::SetCurrentCell(int row, int col, int /*option*/) {
    if (row == -1 && col == -1) {
        currentRow_ = currentCol_ = -1;
    } else {
        if (!IsCell(row, col)) return kGridError;
        currentRow_ = row;
        currentCol_ = col;
    }
    Notify(qm::eGridChange::CurrentCell, currentRow_, currentCol_);
    return 1;
}

int HVXGridCtrl::GetCurrentCell(int& row, int& col) const {
    // The outputs are written even when there is no current cell; both are then -1 and the result
    // is 0.
    row = currentRow_;
    col = currentCol_;
    return currentRow_ >= 0 ? 1 : 0;
}

int HVXGridCtrl::ScrollToCell(int row, int col) {
    if (!IsCell(row, col)) return kGridError;
    topRow_ = row;
    leftCol_ = col;
    // The current cell itself does not move; the notification carries the cell to scroll to.
    Notify(qm::eGridChange::CurrentCell, row, col);
    return 1;
}

// ---------------------------------------------------------------------------
// Update bracket

void HVXGridCtrl::LockUpdate(int lock) {
    if (lock)
        ++lockCount_;
    else if (lockCount_ > 0)
        --lockCount_;
}

void HVXGridCtrl::Redraw(int /*what*/, int /*erase*/) {
    // Still subject to the lock, so Redraw has to come after the last unlock; before that it does
    // nothing.
    Notify(qm::eGridChange::Repaint);
}

// ---------------------------------------------------------------------------
// Editing (driven by qm::GridDriver)

void HVXGridCtrl::BeginEdit(int row, int col, std::shared_ptr<HVXGridComboBox> dropDown) {
    editRow_ = row;
    editCol_ = col;
    editOverridden_ = false;
    dropDown_ = std::move(dropDown);
}

// Forgets the edit without writing to a cell or notifying, so a caller that wants the text must
// hold it already.
void HVXGridCtrl::EndEdit() {
    editRow_ = editCol_ = -1;
    editOverridden_ = false;
    dropDown_.reset();
}

LRESULT HVXGridCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) {
        // The driver holds just a reference to the grid, so a temporary one is enough. The message
        // counts as handled for any key, even those that OwnKeyDown ignores.
        qm::GridDriver(*this).OwnKeyDown(static_cast<unsigned>(wParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Splits a heading at its line breaks and keeps empty lines. "a\nb" gives two lines, "a\n" gives
// "a" and an empty line, and an empty heading gives one empty line, so the result has at least one
// element.
std::vector<std::string> HVXGridCtrl::HeadingLines(const std::string& heading) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t nl = heading.find('\n', start);
        lines.push_back(heading.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}
