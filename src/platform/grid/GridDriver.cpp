/*
 * Plays a user's clicks, drags, typing and keys on a grid by changing the grid's private state and
 * calling its callbacks. Public actions first check that the window and the cell can take the
 * input, then go through a few shared steps: Press for clicks, MoveCurrent for the current cell,
 * ChangeSelection for the selection and CommitEdit for the end of an edit. The driver's one member
 * is a reference to the grid, so an edit or open list lives in the grid and outlasts the driver.
 * Callbacks may resize or empty the grid, which is why cells are checked or looked up again after
 * them.
 */
#include "platform/grid/GridDriver.h"

#include <algorithm>
#include <stdexcept>

namespace qm {

const char* ToString(eGridAction action) {
    switch (action) {
        case eGridAction::Done:
            return "Done";
        case eGridAction::Cancelled:
            return "Cancelled";
        case eGridAction::Ignored:
            return "Ignored";
        case eGridAction::NoCell:
            return "NoCell";
    }
    return "?";
}

HVXGridCtrl* GridDriver::FindGrid(CWnd& window, int id) {
    // The cast gives nullptr both for no control and for a control of another class, so an id that
    // is also used by something else does not end the search. Children are searched depth first,
    // and the first match wins.
    if (auto* grid = dynamic_cast<HVXGridCtrl*>(window.GetDlgItem(id))) return grid;
    for (CWnd* child : window.GetChildren())
        if (HVXGridCtrl* grid = FindGrid(*child, id)) return grid;
    return nullptr;
}

GridDriver GridDriver::In(CWnd& window, int id) {
    HVXGridCtrl* grid = FindGrid(window, id);
    if (!grid) throw std::invalid_argument("there is no grid " + std::to_string(id));
    return GridDriver(*grid);
}

bool GridDriver::Usable() const {
    if (!grid_.IsWindowCreated() || !grid_.IsWindowVisible()) return false;
    for (const CWnd* w = &grid_; w; w = w->GetParent()) {
        if (!w->IsWindowEnabled()) return false;
        // The popup's own enabled state has been checked by now. Stopping here leaves out its
        // owner, so a dialog whose owner is disabled while it is open still takes input.
        if (w->GetStyle() & WS_POPUP) break;
    }
    return true;
}

bool GridDriver::InView(int row, int col) const {
    // IsCell comes first because the size getters return an error code for a row or column that
    // does not exist.
    return grid_.IsCell(row, col) && grid_.GetRowHeight(row) > 0 && grid_.GetColumnWidth(col) > 0;
}

CPoint GridDriver::CellPoint(int row, int col) const {
    CPoint p;
    // Outside the grid the point stays as CPoint's default. With the default sizes, cell (1, 2)
    // lies at x = 0 + 64 + 32 = 96 and y = 18 + 9 = 27; column 0 adds nothing because its default
    // width is 0.
    if (!grid_.IsCell(row, col)) return p;
    for (int c = 0; c < col; ++c) p.x += grid_.GetColumnWidth(c);
    for (int r = 0; r < row; ++r) p.y += grid_.GetRowHeight(r);
    p.x += grid_.GetColumnWidth(col) / 2;
    p.y += grid_.GetRowHeight(row) / 2;
    return p;
}

// ---------------------------------------------------------------------------
// The grid's own part of an action

bool GridDriver::MoveCurrent(int row, int col, bool byMouse) {
    // Staying on the same cell succeeds without asking the navigation callback or notifying
    // anyone.
    if (grid_.currentRow_ == row && grid_.currentCol_ == col) return true;
    if (grid_.navigation_ && (!byMouse || (grid_.navigationFlags_ & HVXGridCtrl::kNavigateMouseToo))) {
        // The callback runs before the fields change, so it still sees the old current cell and
        // can refuse the move.
        if (!grid_.navigation_(&grid_, row, col)) return false;
        if (!grid_.IsCell(row, col)) return false;  // the callback emptied the grid
    }
    grid_.currentRow_ = row;
    grid_.currentCol_ = col;
    grid_.Notify(eGridChange::CurrentCell, row, col);
    return true;
}

// Selects or toggles a block given by two corners in either order. With `toggle` the block is
// treated as a whole; without `keepOthers` the cells outside it are deselected. The callbacks get
// the corners as they were passed, not the sorted or widened ones.
void GridDriver::ChangeSelection(int row1, int col1, int row2, int col2, bool toggle, bool keepOthers) {
    if (grid_.canChangeSelection_ && !grid_.canChangeSelection_(&grid_, row1, col1, row2, col2)) return;
    // Row 0 stands for whole columns, column 0 for whole rows.
    int rLo = std::min(row1, row2), rHi = std::max(row1, row2);
    int cLo = std::min(col1, col2), cHi = std::max(col1, col2);
    // In a grid of 5 rows, a click on heading (0, 3) becomes rows 1 to 5 of column 3, so the
    // heading cell itself is not part of the block.
    if (rLo == 0) {
        rLo = 1;
        rHi = std::max(rHi, grid_.GetRowCount());
    }
    if (cLo == 0) {
        cLo = 1;
        cHi = std::max(cHi, grid_.GetColumnCount());
    }
    // The callback may have changed the grid's size.
    rHi = std::min(rHi, grid_.GetRowCount());
    cHi = std::min(cHi, grid_.GetColumnCount());
    // A heading click in a grid without rows ends here, since rLo is 1 and rHi is 0.
    if (rLo > rHi || cLo > cHi) return;

    // A snapshot of the flags, compared below to tell whether anything changed. No callback runs
    // between the two snapshots, so both have the same length and order.
    std::vector<bool> before;
    for (const auto& row : grid_.cells_)
        for (const auto& cell : row) before.push_back(cell.selected);

    auto inRange = [&](int r, int c) { return r >= rLo && r <= rHi && c >= cLo && c <= cHi; };
    bool allOn = true;
    for (int r = rLo; r <= rHi; ++r)
        for (int c = cLo; c <= cHi; ++c) allOn = allOn && grid_.CellAt(r, c)->selected;
    // A block that is only partly selected becomes fully selected; toggling clears it only when
    // each of its cells was selected.
    const bool target = toggle ? !allOn : true;
    for (int r = 0; r <= grid_.GetRowCount(); ++r)
        for (int c = 0; c <= grid_.GetColumnCount(); ++c) {
            auto* cell = grid_.CellAt(r, c);
            if (inRange(r, c))
                cell->selected = target;
            else if (!keepOthers)
                cell->selected = false;
        }

    std::vector<bool> after;
    for (const auto& row : grid_.cells_)
        for (const auto& cell : row) after.push_back(cell.selected);
    // Clicking the one cell that is already selected changes nothing, so neither the notification
    // nor the changed-selection callback runs.
    if (after == before) return;
    grid_.Notify(eGridChange::Selection);
    if (grid_.changedSelection_)
        grid_.changedSelection_(&grid_, row1, col1, row2, col2, grid_.currentRow_, grid_.currentCol_);
}

// Shared by single and double clicks, after their own callbacks have agreed. A click on a heading
// skips the move of the current cell and leaves the anchor alone, but still changes the selection.
eGridAction GridDriver::Press(int row, int col, unsigned keyFlags) {
    if (row >= 1 && col >= 1 && !MoveCurrent(row, col, true)) return eGridAction::Cancelled;
    // The navigation callback, or whoever is told of the move, may have removed the cell.
    if (!grid_.IsCell(row, col)) return eGridAction::Cancelled;

    const bool shift = (keyFlags & kGridKeyShift) != 0;
    const bool control = (keyFlags & kGridKeyControl) != 0;
    const bool dataCell = row >= 1 && col >= 1;
    // In this mode each click flips its own cell and keeps the others, whatever modifier keys are
    // held.
    if (grid_.selectionMode_ == HVXGridCtrl::kSelectToggle) {
        ChangeSelection(row, col, row, col, true, true);
    } else if (shift && dataCell && grid_.anchorRow_ >= 1 &&
               grid_.IsCell(grid_.anchorRow_, grid_.anchorCol_)) {
        // With the anchor at (2, 1), a Shift click on (4, 3) selects rows 2 to 4 of columns 1 to
        // 3. A following Shift click on (3, 1) starts from (2, 1) again and selects just two
        // cells.
        ChangeSelection(grid_.anchorRow_, grid_.anchorCol_, row, col, false, false);
        return eGridAction::Done;  // the anchor stays where the range began
    } else {
        // Control sets both flags: the cell is toggled and the rest is kept. A plain click
        // replaces the selection.
        ChangeSelection(row, col, row, col, control, control);
    }
    if (dataCell) {
        grid_.anchorRow_ = row;
        grid_.anchorCol_ = col;
    }
    return eGridAction::Done;
}

// ---------------------------------------------------------------------------
// Mouse

eGridAction GridDriver::Click(int row, int col, unsigned keyFlags) {
    if (!Usable()) return eGridAction::Ignored;
    // Focus is taken before the cell is checked, so a click that hits no cell still brings the
    // focus to the grid.
    grid_.SetFocus();
    if (!InView(row, col)) return eGridAction::NoCell;
    if (!CellAt(row, col)->enabled) return eGridAction::Ignored;
    if (grid_.lButtonDown_ && !grid_.lButtonDown_(&grid_, row, col, keyFlags, CellPoint(row, col)))
        return eGridAction::Cancelled;
    if (!grid_.IsCell(row, col)) return eGridAction::Cancelled;
    return Press(row, col, keyFlags);
}

eGridAction GridDriver::DoubleClick(int row, int col, unsigned keyFlags) {
    // Both presses act on the selection. A double click with Control on an unselected cell selects
    // it and then deselects it, unless a callback steps in.
    const eGridAction first = Click(row, col, keyFlags);
    if (first == eGridAction::Ignored || first == eGridAction::NoCell) return first;
    return SecondClick(row, col, keyFlags);
}

eGridAction GridDriver::SecondClick(int row, int col, unsigned keyFlags) {
    // The second press arrives as a double click, even when the first was cancelled.
    if (!InView(row, col) || !CellAt(row, col)->enabled) return eGridAction::Ignored;
    if (grid_.lButtonDblClicked_ &&
        !grid_.lButtonDblClicked_(&grid_, row, col, keyFlags, CellPoint(row, col)))
        return eGridAction::Cancelled;
    if (!grid_.IsCell(row, col)) return eGridAction::Cancelled;
    return Press(row, col, keyFlags);
}

eGridAction GridDriver::Tick(int row, int col, unsigned keyFlags) {
    if (!Usable()) return eGridAction::Ignored;
    grid_.SetFocus();
    if (!InView(row, col)) return eGridAction::NoCell;
    if (CellAt(row, col)->kind != HVXGridCtrl::kCheckBoxCell || !CellAt(row, col)->enabled)
        return eGridAction::Ignored;
    if (grid_.lButtonDown_ && !grid_.lButtonDown_(&grid_, row, col, keyFlags, CellPoint(row, col)))
        return eGridAction::Cancelled;
    if (!grid_.IsCell(row, col) || !MoveCurrent(row, col, true)) return eGridAction::Cancelled;
    HVXGridCtrl::Cell* cell = grid_.CellAt(row, col);
    // Checked again because the callbacks above may have changed the cell. Read-only is tested
    // just here, so ticking a read-only box still runs the mouse-down callback and moves the
    // current cell.
    if (cell->kind != HVXGridCtrl::kCheckBoxCell || cell->readOnly || !cell->enabled)
        return eGridAction::Ignored;
    // Any state other than 0 counts as ticked and goes to 0.
    const int state = cell->checkState ? 0 : HVXGridCtrl::kCheckTicked;
    cell->checkState = state;
    // The new state is stored and announced before the check-box callback, which therefore reads
    // the new value from the grid. `cell` must not be used after that call.
    grid_.Notify(eGridChange::Cells, row, col);
    if (grid_.checkBoxClick_) grid_.checkBoxClick_(&grid_, state, row, col);
    return eGridAction::Done;
}

eGridAction GridDriver::DragSelect(int row1, int col1, int row2, int col2) {
    const eGridAction pressed = Click(row1, col1, 0);
    if (pressed != eGridAction::Done) return pressed;
    if (row1 == row2 && col1 == col2) return eGridAction::Done;
    // Tested after the press, so a drag that ends outside the visible cells leaves the first cell
    // pressed and selected.
    if (!InView(row2, col2)) return eGridAction::NoCell;
    ChangeSelection(row1, col1, row2, col2, false, false);
    return eGridAction::Done;
}

eGridAction GridDriver::ResizeColumn(int col, int width) {
    if (!Usable()) return eGridAction::Ignored;
    grid_.SetFocus();
    // The edge to drag is in the heading row.
    if (!grid_.IsDataColumn(col) || width < 0 || grid_.GetRowHeight(0) <= 0) return eGridAction::NoCell;
    const int old = grid_.GetColumnWidth(col);
    if (old == width) return eGridAction::Done;
    // The callback sees the new width already in place. If it refuses, the old width comes back,
    // provided the column still exists.
    grid_.SetColumnWidth(col, width);
    if (grid_.colTrack_ && !grid_.colTrack_(&grid_, col)) {
        if (grid_.IsDataColumn(col)) grid_.SetColumnWidth(col, old);
        return eGridAction::Cancelled;
    }
    return eGridAction::Done;
}

// ---------------------------------------------------------------------------
// Editing

eGridAction GridDriver::CommitEdit(int row, int col, const std::string& text) {
    // Only what the validation callback puts into the cell replaces the typed text.
    grid_.editOverridden_ = false;
    int accepted = 1;
    if (grid_.validation_) accepted = grid_.validation_(&grid_, row, col, text);
    // Both flags have to be read before EndEdit, which clears the state they come from. IsEditing
    // turns false when the callback ended the edit or reset the grid, and then the typed text is
    // not stored.
    const bool overridden = grid_.IsEditing(row, col) && grid_.editOverridden_;
    const bool stillThere = grid_.IsEditing(row, col) && grid_.IsCell(row, col);
    grid_.EndEdit();
    if (!accepted) return eGridAction::Cancelled;
    // Runs after EndEdit, so that SetItem does not take this write for an override by the
    // callback.
    if (stillThere && !overridden) grid_.SetItem(text, row, col);
    return eGridAction::Done;
}

eGridAction GridDriver::Edit(int row, int col, const std::string& text) {
    if (!Usable()) return eGridAction::Ignored;
    grid_.SetFocus();
    if (row < 1 || col < 1 || !InView(row, col)) return eGridAction::NoCell;
    const HVXGridCtrl::Cell* cell = CellAt(row, col);
    const bool editable =
        cell->kind == HVXGridCtrl::kTextCell ||
        (cell->kind == HVXGridCtrl::kComboBoxCell && cell->comboStyle == HVXGridCtrl::kComboEditable);
    if (!editable || !cell->enabled || cell->readOnly) return eGridAction::Ignored;
    // A list still open from another cell is dropped without validation or storing.
    if (grid_.dropDown_) grid_.EndEdit();
    if (!MoveCurrent(row, col, false)) return eGridAction::Cancelled;
    grid_.BeginEdit(row, col);
    return CommitEdit(row, col, text);
}

eGridAction GridDriver::OpenDropDown(int row, int col, const std::string* typed) {
    if (!Usable()) return eGridAction::Ignored;
    grid_.SetFocus();
    if (row < 1 || col < 1 || !InView(row, col)) return eGridAction::NoCell;
    const HVXGridCtrl::Cell* cell = CellAt(row, col);
    if (cell->kind != HVXGridCtrl::kComboBoxCell || !cell->enabled || cell->readOnly)
        return eGridAction::Ignored;
    if (typed && cell->comboStyle != HVXGridCtrl::kComboEditable) return eGridAction::Ignored;
    if (grid_.dropDown_) grid_.EndEdit();
    if (!MoveCurrent(row, col, false)) return eGridAction::Cancelled;

    // The navigation callback may have rebuilt the cells, which would leave the earlier pointer
    // dangling.
    cell = CellAt(row, col);
    auto combo = std::make_shared<HVXGridComboBox>(&grid_, row, col);
    combo->SetWindowText(typed ? *typed : cell->text);
    // The edit opens before the list is filled, so a fill function that calls SetItem on this cell
    // also updates the text shown in the combo box.
    grid_.BeginEdit(row, col, combo);
    // The function is copied out of the cell, so it stays alive even if it replaces or deletes
    // that cell. When set, it takes the place of the stored entries.
    if (HVXComboBoxFunc fill = cell->comboFill) {
        fill(row, col, combo.get());
    } else {
        for (const std::string& entry : cell->comboEntries) combo->AddString(entry);
    }
    if (grid_.dropDown_ != combo || !grid_.IsCell(row, col)) {
        // The callback closed the list or emptied the grid.
        if (grid_.dropDown_ == combo) grid_.EndEdit();
        return eGridAction::Cancelled;
    }
    grid_.Notify(eGridChange::Cells, row, col);
    return eGridAction::Done;
}

eGridAction GridDriver::DropDown(int row, int col) {
    return OpenDropDown(row, col, nullptr);
}

eGridAction GridDriver::DropDown(int row, int col, const std::string& typed) {
    return OpenDropDown(row, col, &typed);
}

std::vector<std::string> GridDriver::DropDownEntries() const {
    return grid_.dropDown_ ? grid_.dropDown_->GetEntries() : std::vector<std::string>();
}

eGridAction GridDriver::Pick(int index) {
    if (!grid_.dropDown_ || index < 0 || index >= grid_.dropDown_->GetCount()) return eGridAction::NoCell;
    // This reference keeps the combo box alive after CommitEdit has made the grid let go of it.
    const std::shared_ptr<HVXGridComboBox> combo = grid_.dropDown_;
    const std::string text = combo->GetLBText(index);
    combo->SetWindowText(text);
    return CommitEdit(combo->GetRow(), combo->GetCol(), text);
}

eGridAction GridDriver::Pick(const std::string& entry) {
    if (!grid_.dropDown_) return eGridAction::NoCell;
    const auto& entries = grid_.dropDown_->GetEntries();
    // The match is exact, including case, and the first of several equal entries is taken.
    const auto at = std::find(entries.begin(), entries.end(), entry);
    if (at == entries.end()) return eGridAction::NoCell;
    return Pick(static_cast<int>(at - entries.begin()));
}

eGridAction GridDriver::CloseDropDown(bool accept) {
    if (!grid_.dropDown_) return eGridAction::NoCell;
    const std::shared_ptr<HVXGridComboBox> combo = grid_.dropDown_;
    if (accept) return CommitEdit(combo->GetRow(), combo->GetCol(), combo->GetWindowText());
    // Escape skips validation and leaves the cell's stored text as it was. `combo` still supplies
    // the position for the notification.
    grid_.EndEdit();
    grid_.Notify(eGridChange::Cells, combo->GetRow(), combo->GetCol());
    return eGridAction::Done;
}

// ---------------------------------------------------------------------------
// Keyboard

eGridAction GridDriver::MoveTo(int row, int col) {
    if (!Usable()) return eGridAction::Ignored;
    grid_.SetFocus();
    if (row < 1 || col < 1 || !InView(row, col)) return eGridAction::NoCell;
    return MoveCurrent(row, col, false) ? eGridAction::Done : eGridAction::Cancelled;
}

eGridAction GridDriver::PressKey(unsigned keyCode, unsigned modifiers) {
    if (!Usable()) return eGridAction::Ignored;
    grid_.SetFocus();
    std::vector<unsigned> held;
    if (modifiers & kGridKeyControl) held.push_back(VK_CONTROL);
    if (modifiers & kGridKeyShift) held.push_back(VK_SHIFT);

    // A filter may close the dialog and with it the grid; stop touching it then.
    const HWND handle = grid_.GetSafeHwnd();
    auto send = [&](UINT message, unsigned key) {
        if (FromHandle(handle) != &grid_) return false;
        RouteInputMessage(grid_, message, key);
        return true;
    };
    for (unsigned key : held)
        if (!send(WM_KEYDOWN, key)) return eGridAction::Done;
    if (!send(WM_KEYDOWN, keyCode) || !send(WM_KEYUP, keyCode)) return eGridAction::Done;
    // Modifiers are released in reverse: Control down, Shift down, the key, Shift up, Control up.
    for (auto key = held.rbegin(); key != held.rend(); ++key)
        if (!send(WM_KEYUP, *key)) break;
    return eGridAction::Done;
}

// Moves the current cell for an arrow key and ignores other keys. At the edge of the grid the cell
// stays where it is.
void GridDriver::OwnKeyDown(unsigned keyCode) {
    int dr = 0, dc = 0;
    switch (keyCode) {
        case VK_UP:
            dr = -1;
            break;
        case VK_DOWN:
            dr = 1;
            break;
        case VK_LEFT:
            dc = -1;
            break;
        case VK_RIGHT:
            dc = 1;
            break;
        default:
            return;
    }
    int row = grid_.currentRow_, col = grid_.currentCol_;
    if (row < 1 || col < 1) {
        // No current cell yet: the first cell in view becomes current.
        for (int r = 1; r <= grid_.GetRowCount(); ++r)
            for (int c = 1; c <= grid_.GetColumnCount(); ++c)
                if (InView(r, c)) {
                    MoveCurrent(r, c, false);
                    return;
                }
        return;
    }
    // Hidden rows and columns are stepped over.
    for (int r = row + dr, c = col + dc;
         r >= 1 && c >= 1 && r <= grid_.GetRowCount() && c <= grid_.GetColumnCount(); r += dr, c += dc) {
        if (InView(r, c)) {
            MoveCurrent(r, c, false);
            return;
        }
    }
}

}  // namespace qm
