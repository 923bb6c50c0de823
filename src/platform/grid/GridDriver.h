// User input on a grid: what a user's mouse and keys do to an HVXGridCtrl,
// with the callbacks in the order the grid calls them. The headless tests
// drive grids through it, and a desktop backend turns its widget's events
// into the same calls, so both see one behaviour.
//
// The rules every action keeps, as a real grid does:
// - a grid window that is not created, hidden, or disabled (itself or a
//   window it lies in, up to its dialog) ignores the user;
// - a cell in a hidden row or column (height or width 0) cannot be reached;
// - a disabled cell takes no click at all (no callback runs); a read-only one
//   can be clicked and selected, but not ticked, edited or dropped down;
// - a mouse-down or double-click callback returning 0 cancels the click.
//
// A click on a cell runs: mouse-down callback; the move of the current cell
// (navigation callback, when registered with kNavigateMouseToo); the
// can-change-selection callback; the selection change; the changed-selection
// callback. A click on a check box runs the mouse-down callback, the move of
// the current cell, the toggle and then the check-box callback.
#pragma once

#include <string>
#include <vector>

#include "platform/grid/HVXGridCtrl.h"

namespace qm {

// What became of a user's action.
enum class eGridAction {
    Done,       // the grid acted
    Cancelled,  // a callback refused (mouse-down, double click, navigation, validation, column track)
    Ignored,    // the grid or the cell does not take this input (disabled, read-only, wrong kind)
    NoCell,     // no such cell or column in view, or no drop-down open
};
const char* ToString(eGridAction action);

class GridDriver {
public:
    explicit GridDriver(HVXGridCtrl& grid) : grid_(grid) {}

    // The grid bound to control `id` of `window` or of any window below it
    // (a page inside a tab sheet); nullptr when there is none.
    static HVXGridCtrl* FindGrid(CWnd& window, int id);
    // A driver of that grid; throws std::invalid_argument when there is none
    // (a fault of the test, not of the user).
    static GridDriver In(CWnd& window, int id);

    HVXGridCtrl& Grid() const { return grid_; }

    // Mouse. `keyFlags` holds kGridKeyShift and kGridKeyControl.
    // A click on the cell's body (on a check-box cell: beside the box).
    eGridAction Click(int row, int col, unsigned keyFlags = 0);
    // A double click: the first press acts as Click, the second goes to the
    // double-click callback and, unless it returns 0, acts as a click again.
    eGridAction DoubleClick(int row, int col, unsigned keyFlags = 0);
    // The second press of a double click whose first press came as Click (a
    // widget reports the two presses apart).
    eGridAction SecondClick(int row, int col, unsigned keyFlags = 0);
    // A click on the check box of a check-box cell.
    eGridAction Tick(int row, int col, unsigned keyFlags = 0);
    // Presses on (row1, col1) and drags to (row2, col2).
    eGridAction DragSelect(int row1, int col1, int row2, int col2);
    // Drags the right edge of column `col`'s heading until it is `width` wide.
    eGridAction ResizeColumn(int col, int width);

    // Editing. The current cell moves to the cell first (navigation callback).
    // Types `text` into the cell and ends the edit (validation callback).
    eGridAction Edit(int row, int col, const std::string& text);
    // Opens the drop-down list of a combo-box cell; the text being edited is
    // the cell's text, or `typed` when the user typed before opening it.
    eGridAction DropDown(int row, int col);
    eGridAction DropDown(int row, int col, const std::string& typed);
    // The open list's entries (empty when none is open).
    std::vector<std::string> DropDownEntries() const;
    bool IsDroppedDown() const { return grid_.dropDown_ != nullptr; }
    // Picks an entry of the open list; the edit ends with its text.
    eGridAction Pick(int index);
    eGridAction Pick(const std::string& entry);
    // Closes the open list: with `accept` the edit ends with the edit text
    // (Enter), otherwise it is dropped (Escape).
    eGridAction CloseDropDown(bool accept = false);

    // Keyboard. Moves the current cell to (row, col), as the arrow keys do.
    eGridAction MoveTo(int row, int col);
    // Presses and releases `keyCode` on the grid, with Shift and Control
    // (kGridKeyShift, kGridKeyControl) held: the key-down and key-up
    // messages of the modifiers and of the key go through the
    // PreTranslateMessage filters of the grid and its parents, and what no
    // filter consumes reaches the grid (the arrows move the current cell).
    eGridAction PressKey(unsigned keyCode, unsigned modifiers = 0);

    // The grid's own handling of a key-down that no filter consumed.
    void OwnKeyDown(unsigned keyCode);

    // Where a cell's centre lies in the grid's client area (the point given
    // to the mouse callbacks).
    CPoint CellPoint(int row, int col) const;

private:
    bool Usable() const;
    bool InView(int row, int col) const;
    const HVXGridCtrl::Cell* CellAt(int row, int col) const { return grid_.CellAt(row, col); }
    // The grid's part of a click once the mouse-down callback let it go on.
    eGridAction Press(int row, int col, unsigned keyFlags);
    bool MoveCurrent(int row, int col, bool byMouse);
    void ChangeSelection(int row1, int col1, int row2, int col2, bool toggle, bool keepOthers);
    eGridAction CommitEdit(int row, int col, const std::string& text);
    eGridAction OpenDropDown(int row, int col, const std::string* typed);

    HVXGridCtrl& grid_;
};

}  // namespace qm
