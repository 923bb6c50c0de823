/*
 * Plays the user on a grid through `GridDriver` (clicks, ticks, edits, drop-downs, drags, column
 * resizes and keys) and checks which callbacks run, in what order, with which arguments, and what
 * their answers do to the grid. The callbacks append lines to the log of a shared `Script`,
 * reached through `g_script`, and the value-returning ones take their answer from it. The
 * `GridDriving` fixture points `g_script` at its own `Script` before it registers the callbacks
 * and clears it in `TearDown`. A test sets the answers, performs an action, then compares its
 * result, the log and the grid's state. The final test searches for a grid below a dialog and
 * needs none of this.
 */
#include "platform/grid/GridDriver.h"

#include <gtest/gtest.h>

#include "platform/grid/GridFixture.h"

namespace {

using qm::eGridAction;
using qm::GridDriver;
using qm::test::GridHostDialog;
using qm::test::kGridId;

// What the callbacks saw, in order, and how they answer.
struct Script {
    std::vector<std::string> log;
    int mouseDownAnswer = 1;
    int doubleClickAnswer = 1;
    int navigationAnswer = 1;
    int validationAnswer = 1;
    std::string validationPuts;  // a text the validation callback puts into the cell
    bool validationEmpties = false;
    int trackAnswer = 1;
    // A negative value leaves the width alone, so 0 stays usable as a real width.
    int trackSetsWidth = -1;
    int canChangeAnswer = 1;
    bool canChangeSelectsItself = false;
    std::vector<std::string> fillEntries;
    std::string fillPuts;
    GridHostDialog* dialog = nullptr;
};
// The callbacks are free functions without a context argument, so they find the current test's
// state here. It is valid from `SetUp` to `TearDown`; a callback that runs outside that span would
// dereference null.
Script* g_script = nullptr;

// Puts a blank before each number, so `"down" + Join({2, 2, 0})` gives `down 2 2 0`.
std::string Join(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.append(" ").append(std::to_string(v));
    return s;
}

void Log(const std::string& line) {
    g_script->log.push_back(line);
}

int OnMouseDown(HVXGridCtrl* grid, int row, int col, unsigned flags, CPoint) {
    // Callbacks reach their dialog through the grid's parent window.
    EXPECT_EQ(grid->GetCWnd()->GetParent(), g_script->dialog);
    Log("down" + Join({row, col, static_cast<int>(flags)}));
    return g_script->mouseDownAnswer;
}
int OnDoubleClick(HVXGridCtrl*, int row, int col, unsigned flags, CPoint) {
    Log("double" + Join({row, col, static_cast<int>(flags)}));
    return g_script->doubleClickAnswer;
}
// The last number is read from the grid inside the callback, which shows that the box has already
// changed when it runs: `check 8 3 1 1` is state 8, row 3, column 1, checked.
void OnCheck(HVXGridCtrl* grid, int state, int row, int col) {
    Log("check" + Join({state, row, col, grid->IsItemChecked(row, col)}));
}
int OnNavigate(HVXGridCtrl*, int row, int col) {
    Log("nav" + Join({row, col}));
    return g_script->navigationAnswer;
}
int OnCanChange(HVXGridCtrl* grid, int r1, int c1, int r2, int c2) {
    Log("can" + Join({r1, c1, r2, c2}));
    // Takes over just when all four corners are nonzero. A heading click passes row 0, so it falls
    // through to the ordinary answer.
    if (g_script->canChangeSelectsItself && r1 && c1 && r2 && c2) {
        grid->SelectRange(r1, c1, r2, c2);
        return 0;
    }
    return g_script->canChangeAnswer;
}
void OnChanged(HVXGridCtrl*, int r1, int c1, int r2, int c2, int cr, int cc) {
    Log("changed" + Join({r1, c1, r2, c2, cr, cc}));
}
int OnValidate(HVXGridCtrl* grid, int row, int col, const std::string& text) {
    // Logged before the cell is touched, so the text after `was` is what the grid held when
    // validation began.
    Log("valid" + Join({row, col}) + " '" + text + "' was '" + grid->GetItem(row, col) + "'");
    if (!g_script->validationPuts.empty()) grid->SetItem(g_script->validationPuts, row, col);
    if (g_script->validationEmpties) grid->DeleteAllItems();
    return g_script->validationAnswer;
}
int OnTrack(HVXGridCtrl* grid, int col) {
    // Reads the width from the grid, so the log tells whether the dragged width is already in
    // place when the callback runs.
    Log("track" + Join({col, grid->GetColumnWidth(col)}));
    if (g_script->trackSetsWidth >= 0) grid->SetColumnWidth(col, g_script->trackSetsWidth);
    return g_script->trackAnswer;
}
void OnFill(int row, int col, HVXGridComboBox* combo) {
    Log("fill" + Join({row, col}) + " '" + combo->GetWindowText() + "'");
    // This callback gets no grid argument and reaches the grid through the combo box.
    if (!g_script->fillPuts.empty()) combo->GetGrid()->SetItem(g_script->fillPuts, row, col);
    for (const auto& entry : g_script->fillEntries) combo->AddString(entry);
}

// A grid of 4 rows and 3 columns: column 1 check boxes, 2 text, 3 combo boxes.
class GridDriving : public ::testing::Test {
protected:
    // The cells are filled before the callbacks are registered, so nothing done here can leave a
    // line in the log.
    void SetUp() override {
        g_script = &script;
        script.dialog = &dialog;
        ASSERT_EQ(grid.Create(kGridId, &dialog, 1), 1);
        grid.InsertColumns(3, 0);
        for (int row = 1; row <= 4; ++row) {
            grid.SetCheckBoxItem("box " + std::to_string(row), 0, row, 1, 0);
            grid.SetItem("t" + std::to_string(row), row, 2);
            grid.SetItem("c" + std::to_string(row), row, 3);
        }
        // Row -1 applies the list to all rows of column 3. The texts set above survive; the
        // drop-down test reads `c1` back later.
        grid.SetComboBoxItem({"1", "2", "3"}, -1, 3, HVXGridCtrl::kComboEditable, 7);
        grid.SetLButtonDownFunc(OnMouseDown);
        grid.SetLButtonDblClickedFunc(OnDoubleClick);
        grid.SetCheckBoxClickFunc(OnCheck);
        grid.SetNavigationFunc(OnNavigate, HVXGridCtrl::kNavigateMouseToo);
        grid.SetCanChangeSelectionFunc(OnCanChange);
        grid.SetChangedSelectionFunc(OnChanged);
        grid.SetValidationFunc(OnValidate);
        grid.SetColTrackFunc(OnTrack);
    }
    void TearDown() override { g_script = nullptr; }

    using Log = std::vector<std::string>;
    Script script;
    GridHostDialog dialog;
    HVXGridCtrl grid;
    // Members are destroyed in reverse order: first the driver, then the grid it refers to, then
    // the dialog that is the grid's parent. Keep the declarations in this order.
    GridDriver drive{grid};
};

TEST_F(GridDriving, ClickRunsTheCallbacksInOrder) {
    EXPECT_EQ(drive.Click(2, 2), eGridAction::Done);
    // Inside the fixture `Log` names the vector type, not the free function. The last two numbers
    // of `changed` are the current cell, after the four corners of the range.
    EXPECT_EQ(script.log, (Log{"down 2 2 0", "nav 2 2", "can 2 2 2 2", "changed 2 2 2 2 2 2"}));
    EXPECT_EQ(grid.IsItemSelected(2, 2), 1);
    EXPECT_EQ(grid.GetCurrentRow(), 2);
    EXPECT_TRUE(grid.HasFocus());

    // Shift extends from the last plain click; the key bits reach the callback.
    script.log.clear();
    EXPECT_EQ(drive.Click(4, 3, kGridKeyShift), eGridAction::Done);
    // The 4 ending the `down` line is the Shift bit. The range runs from the anchor (2, 2) to the
    // clicked (4, 3), so (3, 3) lies inside and (1, 2) outside.
    EXPECT_EQ(script.log, (Log{"down 4 3 4", "nav 4 3", "can 2 2 4 3", "changed 2 2 4 3 4 3"}));
    EXPECT_EQ(grid.IsItemSelected(3, 3), 1);
    EXPECT_EQ(grid.IsItemSelected(1, 2), 0);

    // Control toggles one cell and keeps the rest.
    script.log.clear();
    // Cell (3, 3) was selected by the Shift click, so this toggle switches it off.
    drive.Click(3, 3, kGridKeyControl);
    EXPECT_EQ(script.log.front(), "down 3 3 8");
    EXPECT_EQ(grid.IsItemSelected(3, 3), 0);
    EXPECT_EQ(grid.IsItemSelected(4, 3), 1);
}

TEST_F(GridDriving, ZeroFromMouseDownCancelsTheClick) {
    script.mouseDownAnswer = 0;
    EXPECT_EQ(drive.Click(2, 2), eGridAction::Cancelled);
    EXPECT_EQ(drive.Tick(2, 1), eGridAction::Cancelled);
    // Just the mouse-down lines appear: navigation, check and selection callbacks are not reached
    // after a 0.
    EXPECT_EQ(script.log, (Log{"down 2 2 0", "down 2 1 0"}));
    EXPECT_EQ(grid.IsItemSelected(2, 2), 0);
    EXPECT_EQ(grid.IsItemChecked(2, 1), 0);
    // -1 stands for no current cell; the cancelled clicks did not set one.
    EXPECT_EQ(grid.GetCurrentRow(), -1);
}

TEST_F(GridDriving, TickTogglesThenReportsTheNewState) {
    EXPECT_EQ(drive.Tick(3, 1), eGridAction::Done);
    // Ticking a box moves the current cell and toggles the box, but asks nothing about the
    // selection.
    EXPECT_EQ(script.log, (Log{"down 3 1 0", "nav 3 1", "check 8 3 1 1"}));
    EXPECT_EQ(grid.GetItemCheckState(3, 1), HVXGridCtrl::kCheckTicked);
    script.log.clear();
    drive.Tick(3, 1);
    // No `nav` line this time, because the cell is already the current one.
    EXPECT_EQ(script.log, (Log{"down 3 1 0", "check 0 3 1 0"}));
    EXPECT_EQ(drive.Tick(3, 2), eGridAction::Ignored) << "a text cell has no box";
}

TEST_F(GridDriving, DisabledReadOnlyAndHiddenCellsIgnoreTheUser) {
    grid.EnableItem(1, 1, 0);
    grid.EnableItem(1, 2, 0);
    EXPECT_EQ(drive.Tick(1, 1), eGridAction::Ignored);
    EXPECT_EQ(drive.Click(1, 2), eGridAction::Ignored);
    EXPECT_TRUE(script.log.empty()) << "a disabled cell runs no callback";

    // Read-only: the click still arrives, the cell does not change.
    grid.ItemEditReadOnly(2, 1, 1);
    grid.ItemEditReadOnly(2, 2, 1);
    grid.ItemEditReadOnly(2, 3, 1);
    EXPECT_EQ(drive.Tick(2, 1), eGridAction::Ignored);
    EXPECT_EQ(grid.IsItemChecked(2, 1), 0);
    EXPECT_EQ(drive.Edit(2, 2, "new"), eGridAction::Ignored);
    EXPECT_EQ(drive.DropDown(2, 3), eGridAction::Ignored);
    EXPECT_EQ(grid.GetItem(2, 2), "t2");
    EXPECT_EQ(drive.Click(2, 2), eGridAction::Done);
    EXPECT_EQ(grid.IsItemSelected(2, 2), 1);

    // Height 0 hides row 3 alone, and width 0 below hides column 3. Hidden cells answer `NoCell`,
    // the same as row 9, which does not exist; a cell that is shown but disabled answers
    // `Ignored`.
    grid.SetRowHeight(0, 3, -1);
    grid.SetColumnWidth(3, 0);
    EXPECT_EQ(drive.Tick(3, 1), eGridAction::NoCell);
    EXPECT_EQ(drive.Click(4, 3), eGridAction::NoCell);
    EXPECT_EQ(drive.Click(9, 1), eGridAction::NoCell);

    script.log.clear();
    // Disabling the whole window stops keys as well as clicks, before any callback runs.
    grid.EnableWindow(false);
    EXPECT_EQ(drive.Click(4, 2), eGridAction::Ignored);
    EXPECT_EQ(drive.PressKey(VK_DOWN), eGridAction::Ignored);
    EXPECT_TRUE(script.log.empty());
}

TEST_F(GridDriving, ToggleSelectionGridAndDoubleClicks) {
    // The group grid: a click switches its row on or off and leaves the others.
    grid.SetSelectionMode(HVXGridCtrl::kSelectToggle);
    // Without a navigation callback the logs compared below contain no `nav` lines.
    grid.SetNavigationFunc(nullptr, 0);
    drive.Click(1, 2);
    drive.Click(3, 2);
    EXPECT_EQ(grid.IsItemSelected(1, 2), 1);
    EXPECT_EQ(grid.IsItemSelected(3, 2), 1);
    drive.Click(1, 2);
    EXPECT_EQ(grid.IsItemSelected(1, 2), 0);
    EXPECT_EQ(grid.IsItemSelected(3, 2), 1);

    // A double click: the first press is a click, the second goes to the
    // double-click callback; 0 ignores it, so the cell toggled once.
    script.log.clear();
    script.doubleClickAnswer = 0;
    EXPECT_EQ(drive.DoubleClick(2, 2), eGridAction::Cancelled);
    // One `changed` line, and it comes before `double`: the toggle belongs to the first press.
    EXPECT_EQ(script.log, (Log{"down 2 2 0", "can 2 2 2 2", "changed 2 2 2 2 2 2", "double 2 2 0"}));
    EXPECT_EQ(grid.IsItemSelected(2, 2), 1);
    // Letting it go on toggles twice: no change in the end.
    script.doubleClickAnswer = 1;
    // Row 4 starts deselected; the first press selects it and the second deselects it again.
    EXPECT_EQ(drive.DoubleClick(4, 2), eGridAction::Done);
    EXPECT_EQ(grid.IsItemSelected(4, 2), 0);
}

TEST_F(GridDriving, EditGoesThroughValidation) {
    struct Case {
        const char* why;
        int answer;
        std::string puts;
        std::string expected;
        eGridAction result;
    } cases[] = {
        {"accepted as typed", 1, "", "typed", eGridAction::Done},
        {"accepted, the callback normalises", 1, "12.5", "12.5", eGridAction::Done},
        {"accepted, the callback puts the old text back", 1, "t1", "t1", eGridAction::Done},
        {"refused", 0, "", "t1", eGridAction::Cancelled},
        {"accepted empty text", 1, "", "", eGridAction::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The previous case may have changed the cell, so it is put back; the log line checked
        // below depends on the old text being `t1`.
        grid.SetItem("t1", 1, 2);
        script.log.clear();
        script.validationAnswer = c.answer;
        script.validationPuts = c.puts;
        // The case that expects an empty cell is the one that types an empty text; the others type
        // `typed`.
        const std::string typed = c.expected.empty() ? "" : "typed";
        EXPECT_EQ(drive.Edit(1, 2, typed), c.result);
        // Just the last line is compared, because the first edit also moves the current cell and
        // logs that before the validation.
        EXPECT_EQ(script.log.back(), "valid 1 2 '" + typed + "' was 't1'")
            << "the grid still holds the old text";
        EXPECT_EQ(grid.GetItem(1, 2), c.expected);
    }
    // This looks at the log of the last case: the cell was already current, so validation is the
    // single entry.
    EXPECT_EQ(script.log.size(), 1u) << "the current cell did not move again";

    EXPECT_EQ(drive.Edit(1, 1, "x"), eGridAction::Ignored) << "check boxes take no text";
    grid.SetStaticItem(4, 2);
    EXPECT_EQ(drive.Edit(4, 2, "x"), eGridAction::Ignored);

    // A callback that empties the grid leaves nothing dangling.
    script.validationPuts.clear();
    script.validationEmpties = true;
    // The callback removes the very cell being edited. The edit still counts as done because the
    // answer was 1, but its text must not be written afterwards: the row count stays 0.
    EXPECT_EQ(drive.Edit(2, 2, "x"), eGridAction::Done);
    EXPECT_EQ(grid.GetRowCount(), 0);
}

TEST_F(GridDriving, DropDownFillsThroughTheCallbackAndPicks) {
    // Replaces the set-up list for cell (2, 3) alone; the other rows of the column keep theirs.
    grid.SetComboBoxFunc(OnFill, 2, 3, HVXGridCtrl::kComboEditable, 7);
    script.fillEntries = {"0.1", "0.2", "0.3"};
    script.fillPuts = "0.25";

    EXPECT_EQ(drive.DropDown(2, 3, "0.250"), eGridAction::Done);
    // The typed text is already in the combo box when the fill callback runs. There is no `valid`
    // line, so a text the callback puts into the cell is not validated.
    EXPECT_EQ(script.log, (Log{"nav 2 3", "fill 2 3 '0.250'"}));
    EXPECT_EQ(drive.DropDownEntries(), (std::vector<std::string>{"0.1", "0.2", "0.3"}));
    EXPECT_EQ(grid.GetItem(2, 3), "0.25") << "the callback's text reaches the cell";

    script.log.clear();
    EXPECT_EQ(drive.Pick("0.2"), eGridAction::Done);
    // The old text is the 0.25 put there by the fill callback, not the `c2` from the set-up.
    EXPECT_EQ(script.log, (Log{"valid 2 3 '0.2' was '0.25'"}));
    EXPECT_EQ(grid.GetItem(2, 3), "0.2");
    EXPECT_FALSE(drive.IsDroppedDown());
    EXPECT_EQ(drive.Pick(0), eGridAction::NoCell) << "the list is closed";

    // Without a fill callback the list is the one the cell was given.
    EXPECT_EQ(drive.DropDown(1, 3), eGridAction::Done);
    EXPECT_EQ(drive.DropDownEntries(), (std::vector<std::string>{"1", "2", "3"}));
    // Closing without a pick leaves the cell's text alone and runs no validation worth a change,
    // as `c1` below shows.
    EXPECT_EQ(drive.CloseDropDown(), eGridAction::Done);
    EXPECT_EQ(grid.GetItem(1, 3), "c1");
    EXPECT_EQ(drive.Pick(5), eGridAction::NoCell);

    grid.SetComboBoxItem({"a", "b"}, 4, 3, HVXGridCtrl::kComboPickOnly, 0);
    // A pick-only cell refuses typed text, whether it comes with the drop-down or as an edit;
    // opening the list without text still works.
    EXPECT_EQ(drive.DropDown(4, 3, "typed"), eGridAction::Ignored) << "nothing can be typed";
    EXPECT_EQ(drive.Edit(4, 3, "typed"), eGridAction::Ignored);
    EXPECT_EQ(drive.DropDown(4, 3), eGridAction::Done);
    // Entries are counted from 0, so 1 picks `b`.
    EXPECT_EQ(drive.Pick(1), eGridAction::Done);
    EXPECT_EQ(grid.GetItem(4, 3), "b");
    EXPECT_EQ(drive.DropDown(1, 2), eGridAction::Ignored) << "a text cell has no list";
}

TEST_F(GridDriving, ColumnTrackMayRefuseOrSetItsOwnWidth) {
    // Gives column 3 width 0, which hides it for the refusal case further down.
    grid.SetAllColumnWidths({90, 45, 0}, 0);
    EXPECT_EQ(drive.ResizeColumn(2, 50), eGridAction::Done);
    EXPECT_EQ(script.log, (Log{"track 2 50"})) << "the callback sees the new width";
    EXPECT_EQ(grid.GetColumnWidth(2), 50);

    // A heading toggle sets the width it wants.
    script.trackSetsWidth = 70;
    // The drag asks for 52 but the callback sets 70 while it runs, and the callback's width is the
    // one that stays.
    drive.ResizeColumn(2, 52);
    EXPECT_EQ(grid.GetColumnWidth(2), 70);

    // A hidden column the page keeps hidden cannot be dragged open.
    script.trackSetsWidth = -1;
    script.trackAnswer = 0;
    // Answering 0 undoes the drag: the column is back at its old width 0 instead of 40.
    EXPECT_EQ(drive.ResizeColumn(3, 40), eGridAction::Cancelled);
    EXPECT_EQ(grid.GetColumnWidth(3), 0);
    EXPECT_EQ(drive.ResizeColumn(4, 40), eGridAction::NoCell);
}

TEST_F(GridDriving, CanChangeSelectionMayTakeOverTheSelection) {
    // The rule pages select ranges themselves and answer 0.
    script.canChangeSelectsItself = true;
    // The press asks about the single cell (1, 2), then the drag asks about the range up to (3,
    // 3). Navigation is asked once, for the cell where the drag began.
    EXPECT_EQ(drive.DragSelect(1, 2, 3, 3), eGridAction::Done);
    EXPECT_EQ(script.log, (Log{"down 1 2 0", "nav 1 2", "can 1 2 1 2", "can 1 2 3 3"}))
        << "no changed-selection call when the callback answered 0";
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    ASSERT_EQ(grid.GetSelectedRange(r1, c1, r2, c2), 1);
    EXPECT_EQ((std::vector<int>{r1, c1, r2, c2}), (std::vector<int>{1, 2, 3, 3}));
    EXPECT_EQ(grid.GetCurrentRow(), 1) << "a drag leaves the current cell where it began";

    // A heading click asks with row 0: the whole column.
    script.log.clear();
    drive.Click(0, 2);
    // Row 0 makes `OnCanChange` skip its own selecting and answer 1, so `changed` runs here. It
    // still names (1, 2) as the current cell, and there is no `nav` line: a heading click does not
    // move it.
    EXPECT_EQ(script.log, (Log{"down 0 2 0", "can 0 2 0 2", "changed 0 2 0 2 1 2"}));
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(grid.IsItemSelected(row, 2), 1);
    EXPECT_EQ(grid.IsItemSelected(1, 3), 0);

    script.canChangeSelectsItself = false;
    script.canChangeAnswer = 0;
    drive.Click(4, 3);
    EXPECT_EQ(grid.IsItemSelected(4, 3), 0) << "0 leaves the selection as it was";
    // Still selected from the heading click above.
    EXPECT_EQ(grid.IsItemSelected(4, 2), 1);
}

TEST_F(GridDriving, NavigationByKeysAndByMouse) {
    grid.SetRowHeight(0, 2, -1);
    ASSERT_EQ(drive.MoveTo(1, 2), eGridAction::Done);
    // Goes from row 1 straight to row 3, and the navigation callback is asked about row 3 alone.
    drive.PressKey(VK_DOWN);  // row 2 is hidden
    drive.PressKey(VK_RIGHT);
    EXPECT_EQ(script.log, (Log{"nav 1 2", "nav 3 2", "nav 3 3"}));
    EXPECT_EQ(grid.GetCurrentCol(), 3);
    // There is nowhere to go, so the callback is not asked and the log stays at three lines.
    drive.PressKey(VK_RIGHT);  // already in the last column
    EXPECT_EQ(script.log.size(), 3u);

    script.navigationAnswer = 0;
    EXPECT_EQ(drive.MoveTo(4, 1), eGridAction::Cancelled);
    // The refused move leaves the current cell in row 3.
    EXPECT_EQ(grid.GetCurrentRow(), 3);
    EXPECT_EQ(drive.Click(4, 2), eGridAction::Cancelled) << "a refused move ends the click";
    EXPECT_EQ(grid.IsItemSelected(4, 2), 0);

    // Registered without the mouse flag, clicks move the cell unasked.
    grid.SetNavigationFunc(OnNavigate, 0);
    script.log.clear();
    drive.Click(4, 2);
    EXPECT_EQ(grid.GetCurrentRow(), 4);
    EXPECT_EQ(script.log.front(), "down 4 2 0");
    // `can` follows directly after `down`. The current cell moved to row 4 although
    // `navigationAnswer` is still 0, since the callback was not consulted.
    EXPECT_EQ(script.log.at(1), "can 4 2 4 2");
}

TEST_F(GridDriving, KeysPassTheParentsFilterFirst) {
    drive.MoveTo(1, 2);
    drive.PressKey('C', kGridKeyControl);
    // 17 is the Control key and 67 is `C`. The modifier goes down first and comes up last, as a
    // user would press it.
    EXPECT_EQ(dialog.keys, (std::vector<std::string>{"down 17", "down 67", "up 67", "up 17"}));

    // A filter that consumes a key keeps it from the grid.
    dialog.keys.clear();
    dialog.consumeKey = VK_DOWN;
    drive.PressKey(VK_DOWN);
    EXPECT_EQ(grid.GetCurrentRow(), 1);
    dialog.consumeKey = 0;
    drive.PressKey(VK_DOWN, kGridKeyShift);
    // 40 is the Down key and 16 is Shift. The first pair comes from the consumed press: the filter
    // records a key before it decides to consume it.
    EXPECT_EQ(dialog.keys,
              (std::vector<std::string>{"down 40", "up 40", "down 16", "down 40", "up 40", "up 16"}));
    EXPECT_EQ(grid.GetCurrentRow(), 2);
}

TEST(GridDriverFind, FindsTheGridOnAPageBelowTheDialog) {
    GridHostDialog dialog;
    dialog.AddControl(500, "Page");
    CWnd* page = dialog.GetDlgItem(500);
    CWnd placeholder;
    // The control is a child of the page, not of the dialog, so finding it means searching below
    // the dialog's direct children.
    ASSERT_TRUE(placeholder.CreateChild(page, 1028, "HVXGRIDWND", "", CRect(0, 0, 100, 50), WS_VISIBLE));
    HVXGridCtrl grid;
    // A control with the right id and class name is not enough; it counts as a grid once an
    // `HVXGridCtrl` is bound to it.
    EXPECT_EQ(GridDriver::FindGrid(dialog, 1028), nullptr) << "not bound yet";
    EXPECT_THROW(GridDriver::In(dialog, 1028), std::invalid_argument);

    ASSERT_EQ(grid.Create(1028, page, 1), 1);
    EXPECT_EQ(GridDriver::FindGrid(dialog, 1028), &grid);
    EXPECT_EQ(&GridDriver::In(dialog, 1028).Grid(), &grid);
    EXPECT_EQ(GridDriver::FindGrid(dialog, 1030), nullptr) << "a button is no grid";

    // A hidden page (another tab) or a disabled dialog keeps the user away.
    grid.InsertColumns(1, 0);
    grid.SetItem("x", 1, 1);
    GridDriver drive(grid);
    // The grid itself is neither hidden nor disabled here. The state of the windows above it
    // decides whether the user can reach it.
    page->ShowWindow(SW_HIDE);
    EXPECT_EQ(drive.Click(1, 1), eGridAction::Ignored);
    page->ShowWindow(SW_SHOW);
    dialog.EnableWindow(false);
    EXPECT_EQ(drive.Click(1, 1), eGridAction::Ignored);
    dialog.EnableWindow(true);
    EXPECT_EQ(drive.Click(1, 1), eGridAction::Done);
}

}  // namespace
