/*
 * Checks the state a grid keeps and reports through its own methods: binding to a dialog's
 * control, columns, row-wide settings, check boxes, row heights, selection, headings and the
 * current cell. Most tests start from a freshly bound grid without columns, so they insert columns
 * first, then set cells or rows, then read the values back. Successful setters are expected to
 * return 1 and refused calls a negative number. The tests at the end attach peers that record the
 * grid's change notices, to check how locking batches them and how a toolkit backend receives
 * them.
 */
#include "platform/grid/HVXGridCtrl.h"

#include <gtest/gtest.h>

#include "platform/grid/GridFixture.h"
#include "platform/toolkit/ToolkitBackend.h"

namespace {

using qm::test::GridHostDialog;
using qm::test::kGridId;

class GridState : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(grid.Create(kGridId, &dialog, 1), 1); }

    GridHostDialog dialog;
    HVXGridCtrl grid;
};

// Global because the callback has no context argument. The test that counts clicks resets it just
// before clicking.
int g_clicks = 0;
int Clicked(HVXGridCtrl*, int, int, unsigned, CPoint) {
    ++g_clicks;
    return 1;
}

TEST(GridCreate, BindsToTheTemplateControlAndRefusesOthers) {
    GridHostDialog dialog;
    HVXGridCtrl grid;
    EXPECT_LT(grid.Create(4711, &dialog, 1), 0) << "no such control";
    EXPECT_LT(grid.Create(1030, &dialog, 1), 0) << "a button is no grid";
    EXPECT_LT(grid.Create(kGridId, nullptr, 1), 0);
    EXPECT_EQ(dialog.GetDlgItem(1030)->GetWindowClassName(), "Button") << "a refused bind leaves the control";

    ASSERT_EQ(grid.Create(kGridId, &dialog, 1), 1);
    // Binding puts the grid in the place of the template's plain control, and it takes over that
    // control's rectangle.
    EXPECT_EQ(dialog.GetDlgItem(kGridId), &grid);
    EXPECT_EQ(grid.GetCWnd()->GetParent(), &dialog);
    EXPECT_EQ(grid.GetWindowRect(), CRect(10, 10, 300, 200));
    EXPECT_TRUE(grid.IsWindowVisible());
}

TEST(GridCreate, CreatingAgainStartsEmptyAndKeepsCallbacks) {
    GridHostDialog dialog;
    HVXGridCtrl grid;
    ASSERT_EQ(grid.Create(kGridId, &dialog, 1), 1);
    grid.SetLButtonDownFunc(Clicked);
    grid.InsertColumns(3, 0);
    grid.SetItem("x", 2, 1);
    grid.SetItemSelected(2, 1, 1);

    // The page's window goes and comes back when a sheet is opened again.
    dialog.DestroyWindow();
    GridHostDialog again;
    ASSERT_EQ(grid.Create(kGridId, &again, 1), 1);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetRowCount(), 0);
    // The selection made before is forgotten along with the cells, so it cannot reappear on new
    // ones.
    EXPECT_EQ(grid.IsItemSelected(2, 1), 0);
    EXPECT_EQ(grid.GetCWnd()->GetParent(), &again);
    grid.InsertColumns(1, 0);
    grid.SetItem("y", 1, 1);
    g_clicks = 0;
    // The mouse-down callback was registered before the first window was destroyed and is not
    // registered again, so a count of 1 shows that it survived.
    EXPECT_EQ(qm::GridDriver(grid).Click(1, 1), qm::eGridAction::Done);
    EXPECT_EQ(g_clicks, 1);
}

TEST_F(GridState, InsertColumnsAppendsAndEveryColumnKeepsItsOwnWidth) {
    EXPECT_EQ(grid.InsertColumns(3, 0), 1);
    EXPECT_EQ(grid.InsertColumns(2, 0), 1);
    EXPECT_EQ(grid.GetColumnCount(), 5);
    // Distinct widths catch a width landing in the wrong column.
    ASSERT_EQ(grid.SetAllColumnWidths({90, 41, 42, 0, 44}, 1), 1);
    EXPECT_EQ(grid.GetColumnWidth(1), 90);
    EXPECT_EQ(grid.GetColumnWidth(2), 41);
    EXPECT_EQ(grid.GetColumnWidth(3), 42);
    // Width 0 is how a column is hidden; it keeps its number, so column 5 still has its own width.
    EXPECT_EQ(grid.GetColumnWidth(4), 0);
    EXPECT_FALSE(grid.IsColumnVisible(4));
    EXPECT_EQ(grid.GetColumnWidth(5), 44);
    EXPECT_FALSE(grid.IsColumnVisible(0)) << "no row headings unless asked for";

    // The first width is valid and the second is not. Column 1 keeps 90, so the list is not
    // applied up to the bad entry.
    EXPECT_LT(grid.SetAllColumnWidths({50, -1}, 0), 0);
    EXPECT_EQ(grid.GetColumnWidth(1), 90) << "a refused call changes nothing";
    EXPECT_LT(grid.SetColumnWidth(6, 10), 0);
}

TEST_F(GridState, RowMinusOneCoversRowsMadeBeforeAndAfter) {
    grid.InsertColumns(2, 0);
    grid.SetItem("early", 1, 1);
    // The main dialog marks the column static before it fills the rows.
    ASSERT_EQ(grid.SetStaticItem(-1, 1), 1);
    ASSERT_EQ(grid.ItemEditReadOnly(-1, 1, 1), 1);
    ASSERT_EQ(grid.SetItemBGColor(-1, 1, RGB(1, 2, 3)), 1);
    // Names row 6 while there is just one row, so rows 2 to 5 come into being as well.
    grid.SetItem("late", 6, 1);
    EXPECT_EQ(grid.GetRowCount(), 6) << "setting a cell makes the rows up to it";

    // Row 1 existed before the settings, row 6 was named by the call that made it, and row 3 was
    // created on the way to it.
    for (int row : {1, 3, 6}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grid.GetItemKind(row, 1), HVXGridCtrl::kStaticCell);
        EXPECT_EQ(grid.IsItemReadOnly(row, 1), 1);
        EXPECT_EQ(grid.GetItemBGColor(row, 1), RGB(1, 2, 3));
        EXPECT_EQ(grid.GetItemKind(row, 2), HVXGridCtrl::kTextCell) << "other columns stay as they were";
        EXPECT_EQ(grid.IsItemReadOnly(row, 2), 0);
    }
    EXPECT_EQ(grid.GetItem(1, 1), "early");
    EXPECT_EQ(grid.GetItemKind(0, 1), HVXGridCtrl::kTextCell) << "row -1 leaves the headings alone";
    EXPECT_LT(grid.SetStaticItem(-1, 3), 0) << "no such column";
}

TEST_F(GridState, CheckStateRoundTrip) {
    grid.InsertColumns(1, 0);
    ASSERT_EQ(grid.SetCheckBoxItem("Trace Width", 0, 1, 1, 0), 1);
    ASSERT_EQ(grid.SetCheckBoxItem("Trace Proximity", 0, 2, 1, 0), 1);
    EXPECT_EQ(grid.IsItemChecked(1, 1), 0);
    EXPECT_EQ(grid.GetItem(1, 1), "Trace Width");

    struct Case {
        int state;
        int checked;
        const char* why;
    } cases[] = {
        {HVXGridCtrl::kCheckTicked, 1, "8 ticks the box"},
        {1, 1, "a YES read from a scheme ticks it too"},
        {0, 0, "0 unticks it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(grid.SetItemChecked(1, 1, c.state), 1);
        EXPECT_EQ(grid.IsItemChecked(1, 1) != 0, c.checked != 0);
        // The state is not normalised: 1 reads back as 1, not as `kCheckTicked`, although both
        // count as ticked.
        EXPECT_EQ(grid.GetItemCheckState(1, 1), c.state) << "the state is kept as given";
        EXPECT_EQ(grid.IsItemChecked(2, 1), 0) << "the neighbour is untouched";
    }

    grid.SetItem("plain", 3, 1);
    EXPECT_LT(grid.SetItemChecked(3, 1, 8), 0) << "a text cell has no box";
    EXPECT_EQ(grid.IsItemChecked(3, 1), 0);
    // Asking about a row that does not exist gives 0 instead of an error.
    EXPECT_EQ(grid.IsItemChecked(9, 1), 0);
}

TEST_F(GridState, RowHeightRanges) {
    grid.InsertColumns(1, 0);
    grid.SetRowCount(24);
    const int normal = grid.GetRowHeight(1);
    ASSERT_GT(normal, 0);

    // The arguments are height, first row and last row; a last row of -1 means the first row
    // alone.
    grid.SetRowHeight(55, 0, -1);  // the headings alone
    grid.SetRowHeight(0, 5, -1);   // row 5 alone
    grid.SetRowHeight(0, 10, 12);  // rows 10 to 12
    for (int row = 0; row <= 24; ++row) {
        SCOPED_TRACE(row);
        // Row 0 has the heading height, rows 5 and 10 to 12 are hidden, and the rest keep the
        // normal height. Going through all rows also catches a range that is one row too long or
        // too short.
        const int expected = row == 0 ? 55 : (row == 5 || (row >= 10 && row <= 12)) ? 0 : normal;
        EXPECT_EQ(grid.GetRowHeight(row), expected);
    }
    EXPECT_FALSE(grid.IsRowVisible(11));

    // A first row of -1 leaves out the headings, which stay at 55. It also brings hidden rows
    // back: row 11 goes from 0 to 20.
    grid.SetRowHeight(20, -1, 0);  // every data row
    EXPECT_EQ(grid.GetRowHeight(11), 20);
    EXPECT_EQ(grid.GetRowHeight(0), 55);
    // Both rows lie past the last row, 24; the next call is refused for its negative height.
    EXPECT_LT(grid.SetRowHeight(10, 25, 30), 0);
    EXPECT_LT(grid.SetRowHeight(-1, 1, 1), 0);
}

TEST_F(GridState, SelectionOfCellsAndRanges) {
    grid.InsertColumns(4, 0);
    grid.SetRowCount(5);
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    EXPECT_EQ(grid.GetSelectedRange(r1, c1, r2, c2), 0);

    grid.SetItemSelected(2, 1, 1);
    // Adds to the selection; row 2 stays selected until it is switched off by itself.
    grid.SetItemSelected(4, 1, 1);
    EXPECT_EQ(grid.IsItemSelected(2, 1), 1);
    EXPECT_EQ(grid.IsItemSelected(3, 1), 0);
    grid.SetItemSelected(2, 1, 0);
    EXPECT_EQ(grid.IsItemSelected(2, 1), 0);

    // Corners in either order; everything else is deselected.
    ASSERT_EQ(grid.SelectRange(4, 3, 2, 2), 1);
    EXPECT_EQ(grid.IsItemSelected(4, 1), 0);
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(grid.IsItemSelected(r, c), r >= 2 && r <= 4 && c >= 2 && c <= 3);
    // Reported as top left, then bottom right, though `SelectRange` was given (4, 3) first.
    ASSERT_EQ(grid.GetSelectedRange(r1, c1, r2, c2), 1);
    EXPECT_EQ((std::vector<int>{r1, c1, r2, c2}), (std::vector<int>{2, 2, 4, 3}));

    // Row -1 selects column 4 in all rows, down to the last, 5.
    grid.SetItemSelected(-1, 4, 1);
    EXPECT_EQ(grid.IsItemSelected(5, 4), 1);
    grid.ClearSelection();
    EXPECT_EQ(grid.GetSelectedRange(r1, c1, r2, c2), 0);
    EXPECT_LT(grid.SelectRange(1, 1, 6, 1), 0);
}

TEST_F(GridState, HeadingsCurrentCellAndFrozenColumns) {
    grid.InsertColumns(3, 0);
    grid.SetColumnHeading("All units are\n\"mm\"\nLayers", 1);
    EXPECT_EQ(grid.GetColumnHeading(1), "All units are\n\"mm\"\nLayers");
    // Headings are the cells of row 0, so both calls read the same text.
    EXPECT_EQ(grid.GetItem(0, 1), grid.GetColumnHeading(1));
    EXPECT_EQ(HVXGridCtrl::HeadingLines(grid.GetColumnHeading(1)),
              (std::vector<std::string>{"All units are", "\"mm\"", "Layers"}));
    // A trailing line break counts as the start of another, empty line.
    EXPECT_EQ(HVXGridCtrl::HeadingLines("Prox\n"), (std::vector<std::string>{"Prox", ""}));

    int row = 0, col = 0;
    EXPECT_EQ(grid.GetCurrentCell(row, col), 0);
    grid.SetRowCount(2);
    ASSERT_EQ(grid.SetCurrentCell(1, 2, 10), 1);
    EXPECT_EQ(grid.GetCurrentCell(row, col), 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 2);
    EXPECT_LT(grid.SetCurrentCell(3, 1, 10), 0);

    grid.SetFrozenColumns(1, 0, 2, 0);
    EXPECT_EQ(grid.GetFrozenColumnCount(), 1);
    // Removes the columns and the current cell too, not just the texts.
    grid.DeleteAllItems();
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetCurrentCell(row, col), 0);
}

// A backend peer sees one repaint for a locked batch and nothing in between.
struct RecordingPeer : qm::IGridPeer {
    explicit RecordingPeer(std::vector<qm::eGridChange>* log) : log(log) {}
    void GridChanged(HVXGridCtrl&, const qm::GridChange& change) override { log->push_back(change.what); }
    std::vector<qm::eGridChange>* log;
};

TEST_F(GridState, LockedBatchIsRepaintedOnce) {
    std::vector<qm::eGridChange> seen;
    grid.SetGridPeer(std::make_unique<RecordingPeer>(&seen));
    grid.InsertColumns(1, 0);
    ASSERT_EQ(seen, std::vector<qm::eGridChange>{qm::eGridChange::Columns});
    seen.clear();
    // The grid has already changed once, so the test measures from here instead of from 0.
    const int repaints = grid.GetRepaintCount();

    grid.LockUpdate(1);
    grid.LockUpdate(1);  // locks nest
    for (int row = 1; row <= 24; ++row) grid.SetCheckBoxItem("a", 0, row, 1, 0);
    // Takes the lock depth from 2 to 1, so the cell change and the redraw that follow are still
    // held back.
    grid.LockUpdate(0);
    grid.SetItem("still locked", 1, 1);
    grid.Redraw(2, 1);
    EXPECT_TRUE(seen.empty());
    grid.LockUpdate(0);
    grid.Redraw(2, 1);
    // Releasing the last lock and the redraw after it produce one notice between them, however
    // many cells were changed under the lock.
    EXPECT_EQ(seen, std::vector<qm::eGridChange>{qm::eGridChange::Repaint});
    EXPECT_EQ(grid.GetRepaintCount(), repaints + 1);
    grid.LockUpdate(0);  // one unlock too many does no harm
    // Had the extra unlock upset the lock count, this change might be held back or lost; it has to
    // be reported as a selection change.
    grid.SetItemSelected(1, 1, 1);
    EXPECT_EQ(seen.back(), qm::eGridChange::Selection);
}

// A widget backend's peer for a grid hears of grid changes through the
// window peer the backend made for it.
struct WidgetPeer : qm::IWindowPeer, qm::IGridPeer {
    explicit WidgetPeer(std::vector<qm::eGridChange>* log) : log(log) {}
    void Changed(CWnd&, qm::eWndChange) override {}
    void GridChanged(HVXGridCtrl&, const qm::GridChange& change) override { log->push_back(change.what); }
    std::vector<qm::eGridChange>* log;
};
struct WidgetBackend : qm::IToolkitBackend {
    void RunModalLoop(HVXDialog&) override {}
    int RunFileDialog(HVXFileDialog&) override { return IDCANCEL; }
    void ShowHelp(int, unsigned) override {}
    std::unique_ptr<qm::IWindowPeer> CreatePeer(CWnd& wnd) override {
        // Just grids get a peer from this backend; the dialog and its other controls get none, so
        // `seen` holds nothing but grid changes.
        if (!dynamic_cast<HVXGridCtrl*>(&wnd)) return nullptr;
        return std::make_unique<WidgetPeer>(&seen);
    }
    std::vector<qm::eGridChange> seen;
};

TEST(GridBackend, TheBackendsWidgetMirrorsTheGrid) {
    WidgetBackend backend;
    // Installed before the grid is created, because the peer comes from the backend in force. The
    // inner block destroys the grid and its peer while the backend, whose `seen` the peer writes
    // to, is still alive.
    qm::IToolkitBackend* before = qm::SetToolkitBackend(&backend);
    {
        GridHostDialog dialog;
        HVXGridCtrl grid;
        ASSERT_EQ(grid.Create(kGridId, &dialog, 1), 1);
        ASSERT_NE(grid.GetPeer(), nullptr);
        // Drops anything reported during creation, so the comparison covers the two calls below
        // alone.
        backend.seen.clear();
        grid.InsertColumns(1, 0);
        grid.SetItem("a", 1, 1);
        // `SetItem` causes two notices here: `Rows`, because row 1 did not exist yet, and then
        // `Cells` for the text.
        EXPECT_EQ(backend.seen, (std::vector<qm::eGridChange>{qm::eGridChange::Columns, qm::eGridChange::Rows,
                                                              qm::eGridChange::Cells}));
    }
    qm::SetToolkitBackend(before);
}

}  // namespace
