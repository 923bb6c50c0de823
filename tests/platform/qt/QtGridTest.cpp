// The grid on a Qt table view: clicks, ticks, drags, typing, drop-downs,
// column drags and keys on the real widget run the grid's callbacks in the
// order the headless driver runs them, with the same results.
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

#include "platform/grid/HVXGridCtrl.h"
#include "platform/headless/HeadlessTest.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/toolkit/HVXDialog.h"
#include "res/DialogTemplate.h"

namespace qm::test {
namespace {

// Builds a four-row grid in a dialog whose template is registered just for the test, and gives it
// callbacks that each write one line into a shared log. A test sends mouse or key input to the Qt
// widgets, takes the lines with Log() and compares them, in order, with the expected calls, then
// asks the grid or the view for the resulting state. The fixture empties the log before the dialog
// is built and again once its window is up. Grid rows and columns count from 1 and the Qt model's
// from 0, so lookups in the view subtract one.
constexpr unsigned kGridDialogId = 43192;
constexpr int kGridId = 1100;
constexpr int kRows = 4;
// Columns: 1 labels (frozen, read-only), 2 check boxes, 3 drop-down values, 4 plain text.
constexpr int kLabelCol = 1, kCheckCol = 2, kComboCol = 3, kTextCol = 4;

// At namespace scope because the grid's callbacks are static and have no dialog to write to. It
// outlives a test, so SetUp must clear it.
std::vector<std::string> g_log;

class GridDialog : public HVXDialog {
public:
    GridDialog() : HVXDialog(kGridDialogId) {}

    int OnInitDialog() override {
        HVXDialog::OnInitDialog();
        // A grid that could not be created ends the setup here, before a call touches it.
        if (grid.Create(kGridId, this, 1) < 0) return 0;
        grid.InsertColumns(4, 0);
        grid.LockUpdate(1);
        grid.SetColumnHeading("Layer", kLabelCol);
        grid.SetColumnHeading("On", kCheckCol);
        grid.SetColumnHeading("Prox\nTr-Tr\nSev", kComboCol);
        grid.SetColumnHeading("Note", kTextCol);
        // No separate call here adds rows; ShowsTheGridsState expects the view to have exactly the
        // four rows written by this loop.
        for (int row = 1; row <= kRows; ++row) {
            grid.SetItem(std::string("L").append(std::to_string(row)), row, kLabelCol);
            grid.SetCheckBoxItem("", 0, row, kCheckCol, 0);
            grid.SetComboBoxFunc(&GridDialog::Fill, row, kComboCol, HVXGridCtrl::kComboEditable, 7);
            // The values 10, 20, 30 and 40 differ by row, so a logged text also tells which cell
            // it came from: row 3 gives "fill 3,3 30".
            grid.SetItem(std::to_string(row * 10), row, kComboCol);
        }
        // Row -1 applies the setting to the whole column instead of one cell; the next call uses
        // it the same way for the background.
        grid.ItemEditReadOnly(-1, kLabelCol, 1);
        grid.SetItemBGColor(-1, kLabelCol, RGB(200, 200, 200));
        grid.SetFrozenColumns(1, 0, 2, 0);
        grid.SetAllColumnWidths({60, 40, 50, 60}, 0);
        // Row 0 is the heading row. The height of 40 is what the test later reads from the view's
        // horizontal header.
        grid.SetRowHeight(40, 0, -1);
        grid.ShowGridLines(1);
        grid.LockUpdate(0);
        grid.Redraw(2, 1);
        // The event callbacks are set after the cells are filled, so filling the grid cannot call
        // them.
        grid.SetLButtonDownFunc(&GridDialog::Down);
        grid.SetLButtonDblClickedFunc(&GridDialog::DoubleDown);
        grid.SetCheckBoxClickFunc(&GridDialog::Ticked);
        grid.SetCanChangeSelectionFunc(&GridDialog::CanSelect);
        // With kNavigateMouseToo a click that changes the current cell logs "move" as an arrow key
        // does. A click on the cell that is already current logs none.
        grid.SetNavigationFunc(&GridDialog::Navigate, HVXGridCtrl::kNavigateMouseToo);
        grid.SetValidationFunc(&GridDialog::Validate);
        grid.SetColTrackFunc(&GridDialog::Track);
        return 1;
    }

    static std::string Cell(const char* what, int row, int col) {
        return std::string(what) + " " + std::to_string(row) + "," + std::to_string(col);
    }
    // Only Shift is recorded from the flags. Returning 1 lets the press go on to move the current
    // cell and select.
    static int Down(HVXGridCtrl*, int row, int col, unsigned flags, CPoint) {
        g_log.push_back(Cell("down", row, col) + (flags & kGridKeyShift ? " shift" : ""));
        return 1;
    }
    static int DoubleDown(HVXGridCtrl*, int row, int col, unsigned, CPoint) {
        g_log.push_back(Cell("double", row, col));
        return 0;  // the second press does nothing more
    }
    static void Ticked(HVXGridCtrl*, int state, int row, int col) {
        g_log.push_back(Cell("tick", row, col) + " " + std::to_string(state));
    }
    // Logs the range as it is passed, from the anchor to the other end, so the first corner may
    // lie to the right of the second, as in "select 1,4-3,3".
    static int CanSelect(HVXGridCtrl*, int r1, int c1, int r2, int c2) {
        g_log.push_back(Cell("select", r1, c1) + "-" + std::to_string(r2) + "," + std::to_string(c2));
        return 1;
    }
    static int Navigate(HVXGridCtrl*, int row, int col) {
        g_log.push_back(Cell("move", row, col));
        return 1;
    }
    static int Validate(HVXGridCtrl*, int row, int col, const std::string& text) {
        g_log.push_back(Cell("validate", row, col) + " " + text);
        // An empty text has no character outside the digits, so it passes as well.
        return text.find_first_not_of("0123456789") == std::string::npos;  // digits only
    }
    // The grid already has the new width when this runs, so the log shows the width asked for even
    // when the answer is a refusal.
    static int Track(HVXGridCtrl* grid, int col) {
        g_log.push_back("track " + std::to_string(col) + " " + std::to_string(grid->GetColumnWidth(col)));
        return grid->GetColumnWidth(col) <= 100;  // wider is refused
    }
    // The combo's text on entry is the cell's text, or what the user has typed so far if an edit
    // is open, and the log keeps it to tell the two apart.
    static void Fill(int row, int col, HVXGridComboBox* combo) {
        g_log.push_back(Cell("fill", row, col) + " " + combo->GetWindowText());
        for (const char* v : {"5", "10", "15"}) combo->AddString(v);
    }

    HVXGridCtrl grid;
};

class QtGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        // The template must be registered before Create looks it up by its id, and TearDown
        // removes it again so that the next test can register it anew.
        RegisterDialogTemplate(
            {kGridDialogId,
             "Grid",
             220,
             150,
             {
                 {kGridId,
                  eCtrlKind::Custom,
                  "",
                  {5, 5, 210, 120},
                  kTplDefaultStyle | kTplBorder,
                  "HVXGRIDWND"},
                 {1, eCtrlKind::PushButton, "OK", {165, 130, 50, 14}, kTplDefaultStyle | kTplDefault},
             }});
        ASSERT_TRUE(dlg.Create(kGridDialogId, nullptr));
        QWidget* window = qt::WidgetOf(dlg);
        ASSERT_NE(window, nullptr);
        window->show();
        // Key events and focus depend on an active window, which a test run does not get from a
        // user's click.
        QApplication::setActiveWindow(window);
        QtTestSession::Settle();
        // Drops whatever creating and showing the dialog logged, so a test starts with its own
        // input.
        g_log.clear();
    }
    void TearDown() override {
        // The window goes before its template is unregistered. The check covers a SetUp that
        // failed before the dialog existed.
        if (dlg.IsWindowCreated()) dlg.DestroyWindow();
        UnregisterDialogTemplate(kGridDialogId);
    }
    // The spot is worked out from the current layout, so ask again after a change of widths or
    // heights. Its widget is null for a cell that is out of view.
    qt::GridSpot At(int row, int col, qt::eCellPart part = qt::eCellPart::Body) {
        return qt::GridCellSpot(dlg.grid, row, col, part);
    }
    // Returns the lines and leaves the log empty, so each comparison covers only the input since
    // the last call. Called alone, it discards the lines of a preparing click.
    std::vector<std::string> Log() { return std::exchange(g_log, {}); }

    // Members are destroyed in reverse order: the dialog goes first, while both sessions still
    // exist, then the Qt session, then the headless one.
    CHeadlessTestSession headless;
    QtTestSession qt;
    GridDialog dlg;
};

TEST_F(QtGridTest, ShowsTheGridsState) {
    auto* view = qobject_cast<QTableView*>(qt::GridKeyTarget(dlg.grid));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), kRows);
    EXPECT_EQ(view->model()->headerData(kComboCol - 1, Qt::Horizontal).toString(), "Prox\nTr-Tr\nSev");
    EXPECT_EQ(view->horizontalHeader()->height(), 40);
    EXPECT_EQ(view->horizontalHeader()->sectionSize(kComboCol - 1), 50);
    EXPECT_EQ(view->model()
                  ->data(view->model()->index(0, kLabelCol - 1), Qt::BackgroundRole)
                  .value<QBrush>()
                  .color(),
              QColor(200, 200, 200));
    // Height or width 0 hides a row or a column; the grid reports it out of view.
    dlg.grid.SetRowHeight(0, 2, 2);
    // Hidden by width, this column is index 3 in the view; row 2, hidden above, is index 1.
    dlg.grid.SetColumnWidth(kTextCol, 0);
    QtTestSession::Settle();
    EXPECT_TRUE(view->isRowHidden(1));
    EXPECT_TRUE(view->isColumnHidden(kTextCol - 1));
    EXPECT_EQ(At(2, kComboCol).widget, nullptr);
}

TEST_F(QtGridTest, ClickShiftClickAndDragSelectThroughTheCallbacks) {
    ClickSpot(At(1, kTextCol));
    EXPECT_EQ(Log(), (std::vector<std::string>{"down 1,4", "move 1,4", "select 1,4-1,4"}));
    EXPECT_TRUE(dlg.grid.IsItemSelected(1, kTextCol));

    // The plain click at 1,4 is the anchor, and Shift extends the range from there to 3,3.
    ClickSpot(At(3, kComboCol), Qt::ShiftModifier);
    EXPECT_EQ(Log(), (std::vector<std::string>{"down 3,3 shift", "move 3,3", "select 1,4-3,3"}));
    int r1, c1, r2, c2;
    ASSERT_EQ(dlg.grid.GetSelectedRange(r1, c1, r2, c2), 1);
    // The callback saw 1,4-3,3, but the stored range is sorted to top left and bottom right: rows
    // 1 to 3, columns 3 to 4.
    EXPECT_EQ((std::vector<int>{r1, c1, r2, c2}), (std::vector<int>{1, 3, 3, 4}));

    // Press on one cell, release on another.
    const qt::GridSpot from = At(2, kTextCol), to = At(4, kTextCol);
    // No mouse move is sent between press and release, so the release alone must extend the
    // selection. That is why "select" appears twice: once for the pressed cell, once for the
    // range.
    QTest::mousePress(from.widget, Qt::LeftButton, Qt::NoModifier, from.point);
    QTest::mouseRelease(to.widget, Qt::LeftButton, Qt::NoModifier, to.point);
    QtTestSession::Settle();
    EXPECT_EQ(Log(), (std::vector<std::string>{"down 2,4", "move 2,4", "select 2,4-2,4", "select 2,4-4,4"}));
    ASSERT_EQ(dlg.grid.GetSelectedRange(r1, c1, r2, c2), 1);
    EXPECT_EQ((std::vector<int>{r1, c1, r2, c2}), (std::vector<int>{2, 4, 4, 4}));
}

// A click on the box toggles it and asks for no selection, so no "select" line appears. The second
// click logs no "move" either, since the cell is already current.
TEST_F(QtGridTest, CheckBoxClickTicksAndReportsTheState) {
    ClickSpot(At(2, kCheckCol, qt::eCellPart::CheckBox));
    EXPECT_EQ(Log(), (std::vector<std::string>{"down 2,2", "move 2,2", "tick 2,2 8"}));
    EXPECT_TRUE(dlg.grid.IsItemChecked(2, kCheckCol));
    ClickSpot(At(2, kCheckCol, qt::eCellPart::CheckBox));
    EXPECT_EQ(Log(), (std::vector<std::string>{"down 2,2", "tick 2,2 0"}));
    EXPECT_FALSE(dlg.grid.IsItemChecked(2, kCheckCol));
}

TEST_F(QtGridTest, DoubleClickSecondPressGoesToItsCallback) {
    DoubleClickSpot(At(1, kTextCol));
    // The double-click callback refused: the second press selected nothing more.
    const std::vector<std::string> log = Log();
    // The first press logs down, move and select, so the double click is entry 3. The size check
    // keeps that index valid and allows further lines after it.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[3], "double 1,4");
    EXPECT_TRUE(dlg.grid.IsItemSelected(1, kTextCol));
}

TEST_F(QtGridTest, TypingIntoACellGoesThroughTheValidation) {
    ClickSpot(At(2, kTextCol));
    Log();
    QWidget* keys = qt::GridKeyTarget(dlg.grid);
    // The first key goes to the view and opens the editor with "1" in it. The rest must go to the
    // editor itself, which makes "123".
    Key(keys, Qt::Key_1);
    QWidget* editor = qt::GridEditor(dlg.grid);
    ASSERT_NE(editor, nullptr);
    Keys(editor, "23");
    // Enter commits and moves down, as in a spreadsheet.
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(Log(), (std::vector<std::string>{"validate 2,4 123", "move 3,4"}));
    EXPECT_EQ(dlg.grid.GetItem(2, kTextCol), "123");
    EXPECT_EQ(qt::GridEditor(dlg.grid), nullptr);
    EXPECT_FALSE(dlg.HasEnded());  // Enter in the cell editor is not the dialog's OK

    // A refused text leaves the cell as it was.
    const std::string before = dlg.grid.GetItem(3, kTextCol);
    Key(keys, Qt::Key_X);
    Key(qt::GridEditor(dlg.grid), Qt::Key_Return);
    // The refusal throws the text away but does not hold the user in the cell: Enter still closes
    // the editor and moves down.
    EXPECT_EQ(Log(), (std::vector<std::string>{"validate 3,4 x", "move 4,4"}));
    EXPECT_EQ(dlg.grid.GetItem(3, kTextCol), before);

    // The read-only labels take no typing.
    ClickSpot(At(1, kLabelCol));
    Key(keys, Qt::Key_Z);
    // The label cell became current, yet the key opened no editor.
    EXPECT_EQ(qt::GridEditor(dlg.grid), nullptr);
}

// The keys of a spreadsheet: where the current cell goes, whether the typed
// text was committed, and whether the dialog heard the key.
TEST_F(QtGridTest, KeysMoveLikeASpreadsheet) {
    struct Case {
        const char* what;
        bool typeFirst;  // "7" typed over the cell first (an open edit)
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row, col;  // the current cell after the key
        bool committed;
    };
    const Case cases[] = {
        {"Enter commits and moves down", true, Qt::Key_Return, Qt::NoModifier, 3, kTextCol, true},
        {"Enter with no edit moves down", false, Qt::Key_Return, Qt::NoModifier, 3, kTextCol, false},
        {"Tab commits and wraps to the next row", true, Qt::Key_Tab, Qt::NoModifier, 3, kCheckCol, true},
        {"Shift+Tab commits and moves left", true, Qt::Key_Backtab, Qt::ShiftModifier, 2, kComboCol, true},
        {"Down commits and moves", true, Qt::Key_Down, Qt::NoModifier, 3, kTextCol, true},
        {"Left commits and moves", true, Qt::Key_Left, Qt::NoModifier, 2, kComboCol, true},
        {"Up with no edit moves", false, Qt::Key_Up, Qt::NoModifier, 1, kTextCol, false},
        {"Escape drops the edit only", true, Qt::Key_Escape, Qt::NoModifier, 2, kTextCol, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the cell, since an earlier case may have left "7" in it. The uncommitted cases
        // rely on reading "1" back.
        dlg.grid.SetItem("1", 2, kTextCol);
        ClickSpot(At(2, kTextCol));
        QWidget* keys = qt::GridKeyTarget(dlg.grid);
        QWidget* target = keys;
        if (c.typeFirst) {
            Key(keys, Qt::Key_7);
            target = qt::GridEditor(dlg.grid);
            ASSERT_NE(target, nullptr);
        }
        // With an edit open the editor gets the key, otherwise the view does, just as focus would
        // send it.
        Key(target, c.key, c.mods);
        EXPECT_EQ(qt::GridEditor(dlg.grid), nullptr);
        EXPECT_EQ(dlg.grid.GetCurrentRow(), c.row);
        EXPECT_EQ(dlg.grid.GetCurrentCol(), c.col);
        EXPECT_EQ(dlg.grid.GetItem(2, kTextCol), c.committed ? "7" : "1");
        // Neither Enter nor Escape may reach the dialog here, where they would count as OK or
        // Cancel.
        EXPECT_FALSE(dlg.HasEnded());
    }
    // F2 edits in place: the text stays and Left moves in it.
    ClickSpot(At(2, kTextCol));
    Key(qt::GridKeyTarget(dlg.grid), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(qt::GridEditor(dlg.grid));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "1");
    // The caret starts behind the "1"; Left puts it in front, so typing "2" gives "21". In an edit
    // opened by typing, the same key would commit and leave the cell.
    Key(editor, Qt::Key_Left);
    Keys(editor, "2");
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(dlg.grid.GetItem(2, kTextCol), "21");
}

TEST_F(QtGridTest, DropDownListIsFilledByTheCallbackAndPicked) {
    ClickSpot(At(3, kComboCol, qt::eCellPart::DropButton));
    auto* list = qobject_cast<QListWidget*>(qt::GridDropDownList(dlg.grid));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "15");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(2)).center());
    QtTestSession::Settle();
    // Picking an entry runs the validation like typed text does, and "15" passes as digits only.
    EXPECT_EQ(Log(), (std::vector<std::string>{"down 3,3", "move 3,3", "select 3,3-3,3", "fill 3,3 30",
                                               "validate 3,3 15"}));
    EXPECT_EQ(dlg.grid.GetItem(3, kComboCol), "15");
    EXPECT_EQ(qt::GridDropDownList(dlg.grid), nullptr);

    // Typed text goes into the list's edit text; Escape closes it without a change.
    Key(qt::GridKeyTarget(dlg.grid), Qt::Key_7);
    // F4 opens the list from the running edit, so the callback is given the typed "7" and not the
    // stored "15".
    Key(qt::GridEditor(dlg.grid), Qt::Key_F4);
    EXPECT_EQ(Log(), (std::vector<std::string>{"fill 3,3 7"}));
    Key(qt::GridDropDownList(dlg.grid), Qt::Key_Escape);
    EXPECT_EQ(dlg.grid.GetItem(3, kComboCol), "15");
    EXPECT_TRUE(Log().empty());
}

// The list of recent values closes without a pick on Escape and on a click
// elsewhere; the cell keeps its text and the dialog stays open.
TEST_F(QtGridTest, DropDownListClosesOnEscapeAndOnAClickElsewhere) {
    struct Case {
        const char* how;
        std::function<void(QWidget* list)> close;
    };
    const Case cases[] = {
        {"Escape", [](QWidget* list) { Key(list, Qt::Key_Escape); }},
        {"a click on another cell", [&](QWidget*) { ClickSpot(At(1, kTextCol)); }},
        {"a click on the dialog",
         [&](QWidget*) {
             QWidget* window = qt::WidgetOf(dlg);
             QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                               QPoint(window->width() - 5, window->height() - 5));
             QtTestSession::Settle();
         }},
    };
    for (const Case& c : cases) {
        ClickSpot(At(2, kComboCol, qt::eCellPart::DropButton));
        QWidget* list = qt::GridDropDownList(dlg.grid);
        ASSERT_NE(list, nullptr) << c.how;
        c.close(list);
        EXPECT_EQ(qt::GridDropDownList(dlg.grid), nullptr) << c.how;
        EXPECT_EQ(dlg.grid.GetItem(2, kComboCol), "20") << c.how;
        EXPECT_TRUE(dlg.IsWindowCreated() && !dlg.HasEnded()) << c.how;
        // Closed, it opens again at once.
        ClickSpot(At(3, kComboCol, qt::eCellPart::DropButton));
        ASSERT_NE(qt::GridDropDownList(dlg.grid), nullptr) << c.how;
        Key(qt::GridDropDownList(dlg.grid), Qt::Key_Escape);
        Log();
    }
}

TEST_F(QtGridTest, DraggingAColumnEdgeCallsTheColumnTrack) {
    const qt::GridSpot edge = qt::GridColumnEdge(dlg.grid, kTextCol);
    ASSERT_NE(edge.widget, nullptr);
    QTest::mousePress(edge.widget, Qt::LeftButton, Qt::NoModifier, edge.point);
    // The column starts at 60 wide, so a drag of 20 asks for 80, which is within the callback's
    // limit of 100.
    QTest::mouseMove(edge.widget, edge.point + QPoint(20, 0));
    QTest::mouseRelease(edge.widget, Qt::LeftButton, Qt::NoModifier, edge.point + QPoint(20, 0));
    QtTestSession::Settle();
    EXPECT_EQ(Log(), (std::vector<std::string>{"track 4 80"}));
    EXPECT_EQ(dlg.grid.GetColumnWidth(kTextCol), 80);

    // Too wide: the callback refuses and the column gets its width back.
    const qt::GridSpot wide = qt::GridColumnEdge(dlg.grid, kTextCol);
    QTest::mousePress(wide.widget, Qt::LeftButton, Qt::NoModifier, wide.point);
    QTest::mouseMove(wide.widget, wide.point + QPoint(60, 0));
    QTest::mouseRelease(wide.widget, Qt::LeftButton, Qt::NoModifier, wide.point + QPoint(60, 0));
    QtTestSession::Settle();
    EXPECT_EQ(Log(), (std::vector<std::string>{"track 4 140"}));
    EXPECT_EQ(dlg.grid.GetColumnWidth(kTextCol), 80);
    auto* view = qobject_cast<QTableView*>(qt::GridKeyTarget(dlg.grid));
    // The view's own section must go back to 80 too, because Qt had already widened it during the
    // drag.
    EXPECT_EQ(view->horizontalHeader()->sectionSize(kTextCol - 1), 80);
}

TEST_F(QtGridTest, ArrowKeysMoveTheCurrentCellThroughTheNavigation) {
    ClickSpot(At(1, kComboCol));
    Log();
    QWidget* keys = qt::GridKeyTarget(dlg.grid);
    Key(keys, Qt::Key_Down);
    Key(keys, Qt::Key_Right);
    // The arrow keys log moves but no "select", unlike a click.
    EXPECT_EQ(Log(), (std::vector<std::string>{"move 2,3", "move 2,4"}));
    EXPECT_EQ(dlg.grid.GetCurrentRow(), 2);
    EXPECT_EQ(dlg.grid.GetCurrentCol(), kTextCol);
    auto* view = qobject_cast<QTableView*>(keys);
    // The view's current index must follow the grid: cell 2,4 is index 1,3 in the model.
    EXPECT_EQ(view->currentIndex(), view->model()->index(1, kTextCol - 1));
}

}  // namespace
}  // namespace qm::test
