// HVXGridCtrl: the spreadsheet-like grid of the dialogs, bound to a custom
// control of window class "HVXGRIDWND" in a dialog template.
//
// Cells are addressed (row, column). Row 0 holds the column headings, data
// rows count from 1; column 0 holds row headings (hidden unless given a
// width) and column 1 is the first data column. Where a setter takes a row,
// -1 stands for every data row of the column, and the column keeps the
// setting for rows made later.
//
// The grid holds its whole state in memory; the component changes it through
// the operations below and the user through qm::GridDriver (GridDriver.h),
// which runs the callbacks in the order a user's action makes them. A
// backend's widget mirrors the state through an IGridPeer.
//
// Results follow the grid library's convention: 1 (or a non-negative value)
// on success, a negative value (kGridError) when the cell or column does not
// exist or an argument is out of range; nothing changes on failure.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/CWnd.h"
#include "platform/toolkit/WinDefs.h"

class HVXGridCtrl;
class HVXGridComboBox;

// Callbacks. Each is a plain function; it finds its dialog as the parent
// window of the grid's window (grid->GetCWnd()->GetParent()).

// After the user clicked a check box: the box's new state (kCheckTicked or 0).
using HVXCheckBoxClickFunc = void (*)(HVXGridCtrl* grid, int state, int row, int col);
// Mouse button down or double click on a cell. `keyFlags` carries the
// mouse-message key bits (kGridKeyShift, kGridKeyControl); `point` is in the
// grid's client coordinates. 0 makes the grid ignore the click.
using HVXMouseFunc = int (*)(HVXGridCtrl* grid, int row, int col, unsigned keyFlags, CPoint point);
// After the user changed the selection: the range the action selected
// (first row, first column, last row, last column) and the current cell.
using HVXChangedSelectionFunc = void (*)(HVXGridCtrl* grid, int row1, int col1, int row2, int col2,
                                         int currentRow, int currentCol);
// Before the user's action selects the range (row1, col1) to (row2, col2).
// Row 0 stands for whole columns (a heading click), column 0 for whole rows.
// 0 makes the grid leave the selection as it is (the callback may have
// selected something itself).
using HVXCanChangeSelectionFunc = int (*)(HVXGridCtrl* grid, int row1, int col1, int row2, int col2);
// Before the current cell moves to (row, col); 0 keeps it where it is.
using HVXNavigationFunc = int (*)(HVXGridCtrl* grid, int row, int col);
// When the user ends editing a cell with `text`. The grid still holds the
// cell's previous text. Non-zero accepts the edit: the cell then takes
// `text`, unless the callback put a text into the cell itself, which then
// stays. 0 refuses the edit and the cell keeps its previous text.
using HVXValidationFunc = int (*)(HVXGridCtrl* grid, int row, int col, const std::string& text);
// After the user resized column `col` (its new width is already set). 0 takes
// the resize back: the column gets its previous width again. Widths the
// callback sets itself stay when it returns non-zero.
using HVXColTrackFunc = int (*)(HVXGridCtrl* grid, int col);
// When the drop-down list of a combo-box cell opens: the list is empty, its
// edit text is the text being edited in the cell; what the callback adds is
// the list the user picks from.
using HVXComboBoxFunc = void (*)(int row, int col, HVXGridComboBox* combo);

// The mouse-message key bits of the mouse callbacks.
constexpr unsigned kGridKeyShift = 4;
constexpr unsigned kGridKeyControl = 8;

constexpr int kGridError = -1;

// The in-cell combo box of an open drop-down: an edit text and a list.
class HVXGridComboBox {
public:
    HVXGridComboBox(HVXGridCtrl* grid, int row, int col) : grid_(grid), row_(row), col_(col) {}

    HVXGridCtrl* GetGrid() const { return grid_; }
    int GetRow() const { return row_; }
    int GetCol() const { return col_; }

    // The list: AddString appends and returns the new entry's index.
    int AddString(const std::string& text);
    int GetCount() const { return static_cast<int>(entries_.size()); }
    // The text of entry `index`; empty for an index out of range.
    std::string GetLBText(int index) const;
    void ResetContent() { entries_.clear(); }
    const std::vector<std::string>& GetEntries() const { return entries_; }

    // The edit text of the cell being edited.
    std::string GetWindowText() const { return editText_; }
    void SetWindowText(const std::string& text) { editText_ = text; }

private:
    HVXGridCtrl* grid_;
    int row_;
    int col_;
    std::string editText_;
    std::vector<std::string> entries_;
};

namespace qm {

class GridDriver;

// What changed, for a backend's peer. Row or column -1 means all of them.
enum class eGridChange {
    Cells,        // text, kind, check state, colour, enable or read-only of cells
    Rows,         // row count or heights
    Columns,      // column count, widths, headings' justification, frozen columns
    Selection,    // selected cells
    CurrentCell,  // the current cell or the scroll position
    Repaint,      // a Redraw: everything may have changed
    Tip,          // a passing note at a cell (GetCellTip)
};

struct GridChange {
    eGridChange what = eGridChange::Repaint;
    int row = -1;
    int col = -1;
};

// A backend's widget for one grid: either set with SetGridPeer, or the
// window peer that the toolkit backend's CreatePeer gives the grid when it is
// created, when that peer also implements this interface. Changes made while
// updates are locked are not reported one by one; the Redraw after them is
// reported once.
class IGridPeer {
public:
    virtual ~IGridPeer() = default;
    virtual void GridChanged(HVXGridCtrl& grid, const GridChange& change) = 0;
};

}  // namespace qm

class HVXGridCtrl : public CWnd {
public:
    // Kinds of cell.
    enum eCellKind {
        kTextCell,      // plain text the user may edit
        kStaticCell,    // text the user cannot edit
        kCheckBoxCell,  // a labelled check box
        kComboBoxCell,  // text with a drop-down list
    };
    // Check state of a ticked box. SetItemChecked takes any state; non-zero
    // counts as ticked and is kept as given.
    static constexpr int kCheckTicked = 8;
    static constexpr int kCheckClear = 0;
    // SetCheckBoxItem style: a box with its label beside it.
    static constexpr int kCheckBoxPlain = 0;
    // Create option, kept for the backend: a list of choices (the main
    // dialog's grids) or a spreadsheet (the rule pages).
    static constexpr int kCreateChoiceList = 0;
    static constexpr int kCreateSpreadsheet = 1;
    // InsertColumns: before this column the new ones go after the last.
    static constexpr int kAppendColumns = 0;
    // Column justification.
    enum eJustification {
        kJustifyLeft = 0,
        kJustifyRight = 1,
        kJustifyCentre = 2,
    };
    // Row height that hides the rows.
    static constexpr int kHiddenRowHeight = 0;
    // Redraw arguments: the cells, or the cells with headings and widths;
    // erase the background first. The grid repaints everything either way.
    static constexpr int kRedrawCells = 0;
    static constexpr int kRedrawLayout = 2;
    static constexpr int kRedrawErase = 1;
    // SetAllColumnWidths: repaint at once, or with the next Redraw.
    static constexpr int kWidthsNow = 1;
    static constexpr int kWidthsLater = 0;
    // SetFrozenColumns style, kept for the backend: a divider after the
    // frozen columns; no frozen rows.
    static constexpr int kFrozenDivider = 2;
    static constexpr int kNoFrozenRows = 0;
    // SetCurrentCell option: the cell is made current, not opened for
    // editing (the grid opens no cell by itself).
    static constexpr int kCurrentCellNoEdit = 10;
    // How a click acts on the selection. A grid whose selected rows are the
    // choices that are on (the analysis groups) toggles.
    enum eSelectionMode {
        // A spreadsheet: a click selects the cell alone, Shift extends the
        // selection from the last click, Control toggles one cell.
        kSelectExtended,
        // A choice list: a click toggles its cell and leaves the others.
        kSelectToggle,
    };
    // Combo-box cell styles.
    static constexpr int kComboPickOnly = 0;  // the text comes from the list only
    static constexpr int kComboEditable = 1;  // the text may also be typed
    // SetNavigationFunc flag: report moves made with the mouse too (keyboard
    // moves are always reported).
    static constexpr int kNavigateMouseToo = 1;

    HVXGridCtrl();
    ~HVXGridCtrl() override;

    // Binds the grid to control `controlId` of `parent`, which must be a
    // "HVXGRIDWND" control; the grid takes over its place, rectangle and
    // style. Creating again (a dialog opened anew) starts from an empty grid;
    // callbacks stay registered. `option` is kept for the backend.
    int Create(int controlId, CWnd* parent, int option);
    // The grid's window; its parent is the dialog.
    CWnd* GetCWnd() { return this; }
    const CWnd* GetCWnd() const { return this; }
    // Empties the grid (no rows, no columns) and resets its display settings.
    void Initialize();
    // Removes every row and column; callbacks stay.
    void DeleteAllItems();

    // Columns and rows.
    // Inserts `count` data columns before column `before`; 0 (or a column
    // past the last) appends them.
    int InsertColumns(int count, int before);
    // Appends data rows up to `count`, or removes rows after `count`.
    int SetRowCount(int count);
    int GetRowCount() const { return static_cast<int>(cells_.size()) - 1; }
    int GetColumnCount() const { return columnCount_; }

    // Headings: row 0. A "\n" breaks a heading into lines.
    int SetColumnHeading(const std::string& text, int col);
    std::string GetColumnHeading(int col) const { return GetItem(0, col); }
    int SetColumnJustification(int col, int justification);
    int GetColumnJustification(int col) const;
    // The tool tip of a column's heading (empty: none).
    int SetColumnToolTip(const std::string& text, int col);
    std::string GetColumnToolTip(int col) const;

    // Cell text. Setting a cell in a row past the last makes the rows up to it.
    int SetItem(const std::string& text, int row, int col);
    std::string GetItem(int row, int col) const;

    // Cell kinds.
    int SetStaticItem(int row, int col);
    int SetTextItem(int row, int col);
    int SetCheckBoxItem(const std::string& text, int state, int row, int col, int style);
    // Makes the cell a combo-box cell with the drop-down list `entries`.
    int SetComboBoxItem(const std::vector<std::string>& entries, int row, int col, int style, int options);
    // Makes the cell a combo-box cell whose list `fill` makes when it opens.
    int SetComboBoxFunc(HVXComboBoxFunc fill, int row, int col, int style, int options);
    std::vector<std::string> GetComboBoxItems(int row, int col) const;
    eCellKind GetItemKind(int row, int col) const;

    // Check boxes.
    int IsItemChecked(int row, int col) const;
    int GetItemCheckState(int row, int col) const;
    int SetItemChecked(int row, int col, int state);

    // Selection: the highlight of cells.
    int SetItemSelected(int row, int col, int on);
    int IsItemSelected(int row, int col) const;
    // Selects the range between two corners (in either order) and nothing else.
    int SelectRange(int row1, int col1, int row2, int col2);
    void ClearSelection();
    // The bounds of the selected cells; 0 when nothing is selected.
    int GetSelectedRange(int& row1, int& col1, int& row2, int& col2) const;
    void SetSelectionMode(eSelectionMode mode) { selectionMode_ = mode; }
    eSelectionMode GetSelectionMode() const { return selectionMode_; }

    // A disabled or read-only cell ignores the user. A disabled cell takes no
    // click at all; a read-only one can be clicked and selected, not changed.
    int EnableItem(int row, int col, int on);
    int IsItemEnabled(int row, int col) const;
    int ItemEditReadOnly(int row, int col, int on);
    int IsItemReadOnly(int row, int col) const;

    // Sizes. Height or width 0 hides the row or column.
    // Rows `first` to `last`; `last` below `first` (e.g. -1) means `first`
    // alone; `first` -1 means every data row.
    int SetRowHeight(int height, int first, int last);
    int GetRowHeight(int row) const;
    int SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    // One width per column in column order, from column 1; columns without
    // an entry keep theirs. `redraw` non-zero repaints at once.
    int SetAllColumnWidths(const std::vector<int>& widths, int redraw);
    // Lays the columns out again after width changes; widths stay as set.
    void AdjustColumnWidths();
    bool IsRowVisible(int row) const { return GetRowHeight(row) > 0; }
    bool IsColumnVisible(int col) const { return GetColumnWidth(col) > 0; }

    // Look.
    int SetItemBGColor(int row, int col, COLORREF colour);
    COLORREF GetItemBGColor(int row, int col) const;
    // The text colour of a cell; ResetItemTextColor goes back to the
    // window text colour. HasItemTextColor: whether one was set.
    int SetItemTextColor(int row, int col, COLORREF colour);
    int ResetItemTextColor(int row, int col);
    bool HasItemTextColor(int row, int col) const;
    COLORREF GetItemTextColor(int row, int col) const;

    // A note shown at a cell for a few seconds (why a text was not taken);
    // the last one stays readable.
    struct CellTip {
        int row = 0;
        int col = 0;
        std::string text;
    };
    void ShowCellTip(int row, int col, const std::string& text);
    const CellTip& GetCellTip() const { return cellTip_; }
    // The leading `count` data columns stay in view while the grid scrolls;
    // the other values are kept for the backend.
    int SetFrozenColumns(int count, int rows, int style, int reserved);
    int GetFrozenColumnCount() const { return frozenColumns_; }
    void ShowGridLines(int on);
    int HasGridLines() const { return gridLines_; }
    void SetCurrentCellFrame(int on);
    int HasCurrentCellFrame() const { return currentCellFrame_; }

    // The current cell: the one keys act on. Row and column -1 when none.
    int SetCurrentCell(int row, int col, int option);
    int GetCurrentCell(int& row, int& col) const;
    int GetCurrentRow() const { return currentRow_; }
    int GetCurrentCol() const { return currentCol_; }
    // Scrolls so that (row, col) is the top-left cell in view.
    int ScrollToCell(int row, int col);
    int GetTopRow() const { return topRow_; }
    int GetLeftCol() const { return leftCol_; }

    // Update bracket: LockUpdate(1) ... LockUpdate(0), then Redraw, repaints a
    // batch of changes once. Locks nest.
    void LockUpdate(int lock);
    int IsUpdateLocked() const { return lockCount_ > 0; }
    void Redraw(int what, int erase);
    // How often the grid was repainted as a whole (tests read it).
    int GetRepaintCount() const { return repaintCount_; }

    // Callbacks.
    void SetCheckBoxClickFunc(HVXCheckBoxClickFunc f) { checkBoxClick_ = f; }
    void SetLButtonDownFunc(HVXMouseFunc f) { lButtonDown_ = f; }
    void SetLButtonDblClickedFunc(HVXMouseFunc f) { lButtonDblClicked_ = f; }
    void SetChangedSelectionFunc(HVXChangedSelectionFunc f) { changedSelection_ = f; }
    void SetCanChangeSelectionFunc(HVXCanChangeSelectionFunc f) { canChangeSelection_ = f; }
    void SetNavigationFunc(HVXNavigationFunc f, int flags) {
        navigation_ = f;
        navigationFlags_ = flags;
    }
    void SetValidationFunc(HVXValidationFunc f) { validation_ = f; }
    void SetColTrackFunc(HVXColTrackFunc f) { colTrack_ = f; }

    // The backend's widget, if any.
    void SetGridPeer(std::unique_ptr<qm::IGridPeer> peer) { gridPeer_ = std::move(peer); }
    qm::IGridPeer* GetGridPeer() const { return gridPeer_.get(); }

    // Splits a heading into its lines at "\n".
    static std::vector<std::string> HeadingLines(const std::string& heading);

protected:
    // The grid's own keys: the arrows move the current cell.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class qm::GridDriver;

    struct Cell {
        std::string text;
        eCellKind kind = kTextCell;
        int checkState = 0;
        bool selected = false;
        bool enabled = true;
        bool readOnly = false;
        bool hasColour = false;
        COLORREF colour = 0;
        bool hasTextColour = false;
        COLORREF textColour = 0;
        int comboStyle = kComboEditable;
        int comboOptions = 0;
        HVXComboBoxFunc comboFill = nullptr;
        std::vector<std::string> comboEntries;
    };
    struct Column {
        int width = 0;
        int justification = 0;
        std::string toolTip;
        Cell prototype;  // what row -1 settings give rows made later
    };

    void ResetState();
    bool IsCell(int row, int col) const;
    bool IsDataColumn(int col) const { return col >= 1 && col <= columnCount_; }
    Cell* CellAt(int row, int col);
    const Cell* CellAt(int row, int col) const;
    // Makes rows up to `row`; false for a row that cannot be made.
    bool EnsureRow(int row);
    // Runs `apply` on (row, col), or with row -1 on every data row of the
    // column and, for a setting (not for text or selection), on the rows made
    // later. Returns 1, or kGridError for no such cell.
    template <class F>
    int ForCells(int row, int col, F apply, bool setting = true,
                 qm::eGridChange what = qm::eGridChange::Cells);
    void Notify(qm::eGridChange what, int row = -1, int col = -1);

    // Used by GridDriver while a cell is being edited.
    void BeginEdit(int row, int col, std::shared_ptr<HVXGridComboBox> dropDown = nullptr);
    void EndEdit();
    bool IsEditing(int row, int col) const { return editRow_ == row && editCol_ == col; }
    bool EditOverridden() const { return editOverridden_; }

    std::vector<std::vector<Cell>> cells_;  // (rows + 1) x (columns + 1), row 0 the headings
    std::vector<Column> columns_;           // columns + 1, column 0 the row headings
    std::vector<int> rowHeights_;           // rows + 1
    int columnCount_ = 0;
    int frozenColumns_ = 0;
    int frozenRows_ = 0;
    int frozenStyle_ = 0;
    int gridLines_ = 0;
    int currentCellFrame_ = 1;
    int currentRow_ = -1;
    int currentCol_ = -1;
    int topRow_ = 0;
    int leftCol_ = 1;
    int createOption_ = 0;
    int lockCount_ = 0;
    int repaintCount_ = 0;
    eSelectionMode selectionMode_ = kSelectExtended;
    CellTip cellTip_;
    int editRow_ = -1;
    int editCol_ = -1;
    bool editOverridden_ = false;
    // The open drop-down list; shared so that a callback emptying the grid
    // cannot free it under the driver that lent it to the callback.
    std::shared_ptr<HVXGridComboBox> dropDown_;
    int anchorRow_ = -1;  // where a Shift-click extends the selection from
    int anchorCol_ = -1;

    HVXCheckBoxClickFunc checkBoxClick_ = nullptr;
    HVXMouseFunc lButtonDown_ = nullptr;
    HVXMouseFunc lButtonDblClicked_ = nullptr;
    HVXChangedSelectionFunc changedSelection_ = nullptr;
    HVXCanChangeSelectionFunc canChangeSelection_ = nullptr;
    HVXNavigationFunc navigation_ = nullptr;
    int navigationFlags_ = 0;
    HVXValidationFunc validation_ = nullptr;
    HVXColTrackFunc colTrack_ = nullptr;

    std::unique_ptr<qm::IGridPeer> gridPeer_;
};
