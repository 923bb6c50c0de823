// The whole setup on real widgets: the main dialog and the rules sheet,
// driven with the mouse and the keyboard, give the results the headless
// scenario tests give for the same actions.
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include "SavedEnvironment.h"
#include "dialog/RunScenario.h"
#include "model/RuleTable.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtTestSupport.h"
#include "rules/RulesSheetFixture.h"

namespace qm::test {
namespace {

QPushButton* Button(CWnd& dlg, int id) {
    return WidgetOf<QPushButton>(dlg.GetDlgItem(id));
}

// The main dialog, with Qt drawing it; message boxes stay in the headless
// transcript, so a test reads them as the headless tests do.
class QtMainDialogTest : public DialogScenario {
protected:
    void OpenShown() {
        qt_ = std::make_unique<QtTestSession>();
        SetMessageService(&Backend());
        Open();
        QtTestSession::Settle();
        ASSERT_NE(qt::WidgetOf(*dlg), nullptr);
        ASSERT_TRUE(qt::WidgetOf(*dlg)->isVisible());
    }
    void TearDown() override {
        DialogScenario::TearDown();
        qt_.reset();
    }
    HVXGridCtrl& Grid(int id) { return *GridDriver::FindGrid(*dlg, id); }
    std::unique_ptr<QtTestSession> qt_;
};

TEST_F(QtMainDialogTest, ClicksSelectAnalysesAndProcessRunsTheEngine) {
    install->InstallEngine(0);
    OpenShown();
    // A click on group 1 ticks its nine analyses, as in the headless selection test.
    ClickSpot(qt::GridCellSpot(Grid(1012), 1, 1));
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(dlg->IsAnalysisTicked(r), r <= 9) << r;
    // Layers 1 and 2, then Process.
    auto* layers = WidgetOf<QWidget>(dlg->GetDlgItem(1022));
    ASSERT_NE(layers, nullptr);
    SelectLayers({0, 1});
    Backend().AnswerQuestion(false);
    ClickAt(Button(*dlg, IDOK));
    EXPECT_TRUE(install->EngineArguments().has_value()) << Boxes();
    EXPECT_EQ(test::ResultText(WidgetOf<QLabel>(dlg->GetDlgItem(1067))->text().toStdString()),
              "No hazards found!");
}

// Everything by keyboard: Space ticks the current analysis and selects or
// deselects the current layer (and never presses Process); Tab reaches both
// lists and runs left to right through the scheme row; Process and Close
// have mnemonics.
TEST_F(QtMainDialogTest, SpaceTicksAndTabWalksTheDialog) {
    install->InstallEngine(0);
    OpenShown();
    QWidget* analyses = qt::GridKeyTarget(Grid(1023));
    ASSERT_NE(analyses, nullptr);
    analyses->setFocus();
    Key(analyses, Qt::Key_Down);
    const int row = Grid(1023).GetCurrentRow();
    ASSERT_GE(row, 1);
    // The analyses show no current cell, but the keyboard's place shows.
    const QImage before = analyses->grab().toImage();
    Key(analyses, Qt::Key_Down);
    EXPECT_NE(analyses->grab().toImage(), before) << "Down moved nothing one can see";
    Key(analyses, Qt::Key_Up);
    ASSERT_EQ(Grid(1023).GetCurrentRow(), row);
    Key(analyses, Qt::Key_Space);
    EXPECT_TRUE(dlg->IsAnalysisTicked(row));
    Key(analyses, Qt::Key_Space);
    EXPECT_FALSE(dlg->IsAnalysisTicked(row));

    auto* layers = WidgetOf<QWidget>(dlg->GetDlgItem(1022));
    auto& list = *static_cast<HVXListCtrl*>(dlg->GetDlgItem(1022));
    layers->setFocus();
    Key(layers, Qt::Key_Down);
    Key(layers, Qt::Key_Down);  // selects the current layer alone
    const std::vector<int> one = list.GetSelectedItems();
    ASSERT_EQ(one.size(), 1u);
    Key(layers, Qt::Key_Space);
    EXPECT_TRUE(list.GetSelectedItems().empty());
    Key(layers, Qt::Key_Space);
    EXPECT_EQ(list.GetSelectedItems(), one);
    EXPECT_FALSE(install->EngineArguments().has_value()) << "Space pressed Process";

    // Tab from the first control reaches both lists, then the scheme row in
    // its order on the screen.
    std::vector<QWidget*> visited;
    QWidget* first = qt::WidgetOf(*dlg->GetDlgItem(1002));
    first->setFocus();
    QtTestSession::Settle();
    for (int i = 0; i < 40; ++i) {
        QWidget* at = QApplication::focusWidget();
        if (!at || (!visited.empty() && at == first)) break;
        visited.push_back(at);
        QTest::keyClick(at, Qt::Key_Tab);
        QtTestSession::Settle();
    }
    auto position = [&](int id) {
        QWidget* w = qt::WidgetOf(*dlg->GetDlgItem(id));
        for (size_t i = 0; i < visited.size(); ++i)
            if (visited[i] == w || w->isAncestorOf(visited[i])) return static_cast<int>(i);
        return -1;
    };
    std::string seen;
    for (QWidget* w : visited) {
        CWnd* c = nullptr;
        for (QWidget* p = w; p && !c; p = p->parentWidget()) c = qt::WndOfWidget(p);
        seen += std::to_string(c ? c->GetDlgCtrlID() : -9) + " ";
    }
    // (Delete, 148, is off for the job's default scheme.)
    for (int id : {1023, 1022, 1011, 149, 147, IDOK, IDCANCEL, 57670})
        EXPECT_GE(position(id), 0) << id << ": " << seen;
    for (auto [before, after] : {std::pair{1012, 1023},
                                 {1023, 1022},
                                 {1011, 149},
                                 {149, 147},
                                 {147, IDOK},
                                 {IDOK, IDCANCEL},
                                 {IDCANCEL, 57670}})
        EXPECT_LT(position(before), position(after)) << before << " " << after << ": " << seen;
    EXPECT_EQ(Button(*dlg, IDOK)->text(), "&Process");
    EXPECT_EQ(Button(*dlg, IDCANCEL)->text(), "&Close");
}

// Help where no browser opens the guide says so in a box, with the guide's
// path, or says the guide is not installed.
TEST_F(QtMainDialogTest, HelpWithoutABrowserSaysWhereTheGuideIs) {
    OpenShown();
    qt::SetUrlOpener([](const QUrl&) { return false; });
    SavedEnvironment env;
    const std::string guides = tree.Root() + "/guide";
    std::filesystem::create_directories(guides);
    env.Set("QM_GUIDE_DIR", guides);
    Backend().ClearTranscript();
    ClickAt(Button(*dlg, 57670));
    EXPECT_EQ(Backend().Texts(eMsgKind::Warning),
              std::vector<std::string>{
                  "The guide could not be shown: it is not installed (looked for " + guides +
                  "/index.html). Install Quillmark's documentation, or set QM_GUIDE_DIR to the "
                  "folder that holds the guide's index.html."});
    std::ofstream(guides + "/index.html") << "<html></html>\n";
    Backend().ClearTranscript();
    ClickAt(Button(*dlg, 57670));
    EXPECT_EQ(
        Backend().Texts(eMsgKind::Warning),
        std::vector<std::string>{"The guide could not be shown: no web browser is set up to open local HTML "
                                 "files. Open this file in a browser:\n" +
                                 guides + "/index.html"});
    qt::SetUrlOpener(nullptr);
}

// Save Scheme opens with the name field focused and its text selected, so
// typing replaces the name.
TEST_F(QtMainDialogTest, SaveSchemeOpensWithTheNameSelected) {
    OpenShown();
    bool checked = false;
    InModalLoop([&] {
        QWidget* top = QApplication::activeModalWidget();
        ASSERT_NE(top, nullptr);
        auto* name = qobject_cast<QLineEdit*>(qt::WidgetOf(*qt::WndOfWidget(top)->GetDlgItem(395)));
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(name->text().isEmpty());
        EXPECT_EQ(name->selectedText(), name->text());
        EXPECT_EQ(QApplication::focusWidget(), name);
        checked = true;
        QTest::keyClick(name, Qt::Key_Escape);
    });
    ClickAt(Button(*dlg, 147));
    EXPECT_TRUE(checked);
}

// A larger main dialog gives the analyses grid and the layer list the room,
// in width as in height;
// the status area moves down with the dialog's bottom, uncovered.
TEST_F(QtMainDialogTest, LayoutGrowsWithTheWindow) {
    OpenShown();
    QWidget* window = qt::WidgetOf(*dlg);
    QWidget* analyses = qt::WidgetOf(*dlg->GetDlgItem(1023));
    QWidget* layers = qt::WidgetOf(*dlg->GetDlgItem(1022));
    QWidget* result = qt::WidgetOf(*dlg->GetDlgItem(1067));
    ASSERT_TRUE(window && analyses && layers && result);
    // A label and a frame without ids of their own move with their controls.
    QLabel* schemeLabel = nullptr;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->text() == "Scheme:") schemeLabel = l;
    QGroupBox* statusFrame = nullptr;
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        if (g->title().startsWith("Process analyses")) statusFrame = g;
    ASSERT_TRUE(schemeLabel && statusFrame);
    const QPoint s0 = schemeLabel->pos(), f0 = statusFrame->pos();
    const QRect a0 = analyses->geometry(), l0 = layers->geometry(), r0 = result->geometry();
    window->resize(window->width() + 300, window->height() + 200);
    QtTestSession::Settle();
    EXPECT_EQ(schemeLabel->pos(), s0 + QPoint(0, 200));
    EXPECT_EQ(statusFrame->pos(), f0 + QPoint(0, 200));
    // The width the window gains goes half to the analyses, half to the
    // layers, whose names and scroll bar need it as much.
    EXPECT_EQ(analyses->width(), a0.width() + 150);
    EXPECT_EQ(analyses->height(), a0.height() + 200);
    EXPECT_EQ(layers->height(), l0.height() + 200);
    EXPECT_EQ(layers->width(), l0.width() + 150);
    EXPECT_EQ(layers->x(), l0.x() + 150);
    EXPECT_EQ(result->y(), r0.y() + 200);
    EXPECT_LT(analyses->geometry().bottom(), result->y());
    // The six groups show without a vertical scroll bar.
    auto* groups = qobject_cast<QAbstractScrollArea*>(qt::WidgetOf(*dlg->GetDlgItem(1012)));
    ASSERT_NE(groups, nullptr);
    EXPECT_FALSE(groups->verticalScrollBar()->isVisible());
}

// On a job with more layers than the template's list shows, the dialog
// opens taller, so the list shows them all; the status area stays below it.
TEST_F(QtMainDialogTest, OpensTallEnoughForTheLayerList) {
    job = std::make_unique<TestJob>(tree.Root(), "many layers", false, 24);
    ASSERT_TRUE(job->Ok());
    OpenShown();
    auto* layers = qobject_cast<QAbstractScrollArea*>(qt::WidgetOf(*dlg->GetDlgItem(1022)));
    QWidget* result = qt::WidgetOf(*dlg->GetDlgItem(1067));
    ASSERT_TRUE(layers && result);
    EXPECT_FALSE(layers->verticalScrollBar()->isVisible());
    EXPECT_LT(layers->geometry().bottom(), result->y());
    EXPECT_LE(qt::WidgetOf(*dlg)->height(), qt::WidgetOf(*dlg)->screen()->availableGeometry().height());
}

class QtRulesSheetTest : public RulesSheetTest {
protected:
    QtRulesSheetTest() { SetMessageService(&session.Backend()); }
    // Opens the sheet on Qt; `script` runs inside its modal loop.
    void OpenQt(const std::function<void()>& script) {
        InModalLoop(script);
        sheet.DoModal();
    }
    QtTestSession qt;  // after the headless session: the Qt backend draws
};

TEST_F(QtRulesSheetTest, TypingIntoACellAndOk) {
    LoadDefaultRules();
    SetMessageService(&session.Backend());
    OpenQt([&] {
        HVXGridCtrl& grid = Grid(kPageSignal);
        ClickSpot(qt::GridCellSpot(grid, 1, 3));
        Keys(qt::GridKeyTarget(grid), "0");
        QWidget* editor = qt::GridEditor(grid);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, ".1mm");
        Key(editor, Qt::Key_Return);
        // As headless: stored in the job's units, shown normalised.
        EXPECT_EQ(grid.GetItem(1, 3), "3.937");
        EXPECT_EQ(sheet.rulesChanged, 1);
        ClickAt(Button(sheet, IDOK));
    });
    EXPECT_EQ(tables.Signal().Current(1, 3), 3.937);
    EXPECT_TRUE(session.Backend().Transcript().empty());
}

// A text that is no length reverts without a message box; a tip at the cell
// says why. Short headings tell their long heading as a tip.
// The pages switch by keyboard from inside the grid, an open edit kept.
TEST_F(QtRulesSheetTest, CtrlTabAndCtrlPageKeysSwitchPagesFromTheGrid) {
    LoadDefaultRules();
    OpenQt([&] {
        ClickSpot(qt::GridCellSpot(Grid(kPageSignal), 1, 3));
        Keys(qt::GridKeyTarget(Grid(kPageSignal)), "7");
        Key(qt::GridEditor(Grid(kPageSignal)), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(sheet.tabSheet.GetActiveIndex(), 1);
        EXPECT_EQ(Grid(kPageSignal).GetItem(1, 3), "7");  // the edit went in as the page went
        struct Case {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int page;
        };
        for (const Case& c :
             {Case{Qt::Key_PageDown, Qt::ControlModifier, 2}, Case{Qt::Key_PageUp, Qt::ControlModifier, 1},
              Case{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
              Case{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 5}}) {
            const eRulePage page = static_cast<eRulePage>(sheet.tabSheet.GetActiveIndex());
            QWidget* grid = qt::GridKeyTarget(Grid(page));
            grid->setFocus();
            Key(grid, c.key, c.modifiers);
            EXPECT_EQ(sheet.tabSheet.GetActiveIndex(), c.page) << c.key;
        }
        auto* bar = qt::WidgetOf(sheet.tabSheet)->findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        const char* titles[] = {"&Signal", "&Plane", "&Drill", "S&oldermask", "S&ilkscreen", "So&lderpaste"};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(bar->tabText(i), titles[i]);
        ClickAt(Button(sheet, IDCANCEL));
    });
}

// Ctrl+C and Ctrl+V on the real grid go through the desktop's clipboard.
TEST_F(QtRulesSheetTest, CtrlCAndCtrlVUseTheDesktopClipboard) {
    LoadDefaultRules();
    OpenQt([&] {
        HVXGridCtrl& grid = Grid(kPageSignal);
        QWidget* view = qt::GridKeyTarget(grid);
        ClickSpot(qt::GridCellSpot(grid, 1, 11));
        ClickSpot(qt::GridCellSpot(grid, 2, 12), Qt::ShiftModifier);
        Key(view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "10\t25\n10\t25\n");

        QGuiApplication::clipboard()->setText("6\t7\r\n8\t9\r\n");  // as a spreadsheet copies
        ClickSpot(qt::GridCellSpot(grid, 2, 2));
        Key(view, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(grid.GetItem(2, 2), "6");
        EXPECT_EQ(grid.GetItem(2, 3), "7");
        EXPECT_EQ(grid.GetItem(3, 2), "8");
        EXPECT_EQ(grid.GetItem(3, 3), "9");
        ClickAt(Button(sheet, IDCANCEL));
    });
}

TEST_F(QtRulesSheetTest, TipsAtCellsAndHeadings) {
    LoadDefaultRules();
    OpenQt([&] {
        HVXGridCtrl& grid = Grid(kPageSignal);
        auto* view = qobject_cast<QTableView*>(qt::GridKeyTarget(grid));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
                  "Proximity Trace-Trace Severe");
        ClickSpot(qt::GridCellSpot(grid, 1, 3));
        Keys(qt::GridKeyTarget(grid), "a");
        Keys(qt::GridEditor(grid), "bc");
        Key(qt::GridEditor(grid), Qt::Key_Return);
        EXPECT_EQ(grid.GetItem(1, 3), "4");
        auto* tip = qobject_cast<QLabel*>(qt::GridCellTip(grid));
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->text(), "'abc' is not a length in th");
        ClickAt(Button(sheet, IDCANCEL));
    });
    EXPECT_TRUE(session.Backend().Transcript().empty());
}

// A larger sheet gives its grids the room: the tab control stays at the top
// and grows, and so does the grid of each page.
TEST_F(QtRulesSheetTest, LayoutGrowsWithTheWindow) {
    LoadDefaultRules();
    QRect larger;
    QRect largerGrid;
    OpenQt([&] {
        QWidget* window = qt::WidgetOf(sheet);
        QWidget* tabs = qt::WidgetOf(sheet.tabSheet);
        QWidget* grid = qt::WidgetOf(Grid(kPageSignal));
        ASSERT_TRUE(window && tabs && grid);
        const QRect t0 = tabs->geometry(), g0 = grid->geometry();
        window->resize(window->width() + 300, window->height() + 200);
        QtTestSession::Settle();
        EXPECT_EQ(tabs->y(), t0.y());
        EXPECT_EQ(tabs->height(), t0.height() + 200);
        EXPECT_EQ(tabs->width(), t0.width() + 300);
        EXPECT_EQ(grid->y(), g0.y());
        EXPECT_EQ(grid->height(), g0.height() + 200);
        EXPECT_EQ(grid->width(), g0.width() + 300);
        // The Signal page's option lists are still there after a round of the
        // tabs and another resize.
        for (int i = 0; i < sheet.tabSheet.GetPageCount(); ++i) sheet.tabSheet.SetActivePage(i);
        sheet.tabSheet.SetActivePage(0);
        window->resize(window->width() + 60, window->height() + 40);
        QtTestSession::Settle();
        QWidget* minimum = qt::WidgetOf(*sheet.Page(kPageSignal).GetDlgItem(1050));
        ASSERT_NE(minimum, nullptr);
        EXPECT_TRUE(minimum->isVisible());
        EXPECT_GT(minimum->height(), 10);
        larger = window->geometry();
        largerGrid = grid->geometry();
        ClickAt(Button(sheet, IDCANCEL));
    });
    // Opened again, the sheet has its stored larger size, held to the
    // screen, and the grid follows the window.
    OpenQt([&] {
        QWidget* window = qt::WidgetOf(sheet);
        const QRect avail = window->screen()->availableGeometry();
        EXPECT_LE(window->width(), std::min(larger.width(), avail.width()));
        EXPECT_GE(window->width(), std::min(larger.width(), avail.width()) - 8);
        EXPECT_LE(window->height(), std::min(larger.height(), avail.height()));
        const QRect g = qt::WidgetOf(Grid(kPageSignal))->geometry();
        EXPECT_EQ(g.width() - largerGrid.width(), window->width() - larger.width());
        EXPECT_EQ(g.height() - largerGrid.height(), window->height() - larger.height());
        QWidget* minimum = qt::WidgetOf(*sheet.Page(kPageSignal).GetDlgItem(1050));
        ASSERT_NE(minimum, nullptr);
        EXPECT_TRUE(minimum->isVisible());
        EXPECT_GT(minimum->height(), 10);
        ClickAt(Button(sheet, IDCANCEL));
    });
}

// The two rows of a side page show without a vertical scroll bar.
TEST_F(QtRulesSheetTest, SidePagesShowBothRows) {
    LoadDefaultRules();
    OpenQt([&] {
        for (eRulePage page : {kPageSoldermask, kPageSilkscreen, kPageSolderpaste}) {
            sheet.tabSheet.SetActivePage(&sheet.Page(page));
            QtTestSession::Settle();
            auto* view = qobject_cast<QAbstractScrollArea*>(qt::WidgetOf(Grid(page)));
            ASSERT_NE(view, nullptr);
            EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << page;
        }
        ClickAt(Button(sheet, IDCANCEL));
    });
}

TEST_F(QtRulesSheetTest, TabsAndHeadingToggleByDraggingAColumn) {
    OpenQt([&] {
        QTabBar* bar = nullptr;
        for (QTabBar* b : qt::WidgetOf(sheet)->findChildren<QTabBar*>())
            if (b->isVisible()) bar = b;
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->count(), 6);
        ClickAt(bar, bar->tabRect(2).center());
        EXPECT_EQ(sheet.tabSheet.GetActivePage(), &sheet.Page(kPageDrill));
        ClickAt(bar, bar->tabRect(0).center());
        // Widening "Trace-Trace" past its threshold shows the long heading (headless: 70 wide).
        HVXGridCtrl& grid = Grid(kPageSignal);
        const qt::GridSpot edge = qt::GridColumnEdge(grid, 2);
        ASSERT_NE(edge.widget, nullptr);
        QTest::mousePress(edge.widget, Qt::LeftButton, Qt::NoModifier, edge.point);
        QTest::mouseMove(edge.widget, edge.point + QPoint(10, 0));
        QTest::mouseRelease(edge.widget, Qt::LeftButton, Qt::NoModifier, edge.point + QPoint(10, 0));
        QtTestSession::Settle();
        EXPECT_EQ(grid.GetColumnHeading(2), FindRuleColumn(kPageSignal, 2)->longText);
        EXPECT_EQ(grid.GetColumnWidth(2), 70);
        ClickAt(Button(sheet, IDCANCEL));
    });
}

// Escape on a grid with no editor open cancels the sheet: its pages and
// their widgets go while the key is still being delivered. Neither that key
// nor any input a user sends to the dying widgets reaches a peer or a
// window that is gone.
TEST_F(QtRulesSheetTest, InputToTheWidgetsOfAClosedSheetIsHarmless) {
    LoadDefaultRules();
    OpenQt([&] {
        HVXGridCtrl& grid = Grid(kPageSignal);
        ClickSpot(qt::GridCellSpot(grid, 1, 3));
        QPointer<QWidget> view = qt::GridKeyTarget(grid);
        QPointer<QWidget> ok = Button(sheet, IDOK);
        ASSERT_TRUE(view && ok);
        Key(view, Qt::Key_Escape);
        EXPECT_TRUE(sheet.HasEnded());
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_A, Qt::Key_F2, Qt::Key_Down, Qt::Key_F4})
            if (view) Key(view, key);
        if (view) ClickAt(view);
        if (view) QTest::mouseDClick(view, Qt::LeftButton);
        if (ok) ClickAt(ok);
    });
    EXPECT_TRUE(session.Backend().Transcript().empty());
}

// A sheet opens just tall enough to show every layer of its pages' grids,
// up to the screen's height (then the grid scrolls); it never opens smaller
// than its template, and a size the user chose wins.
class QtLayerCountSheetTest : public ::testing::Test {
protected:
    struct Opened {
        QSize window;
        bool signalScrolls = false;
        int screenHeight = 0;
    };
    Opened Open(int layers) {
        RuleTables tables(layers, kDesUnitTh, kBaseUnitNanometer, false);
        LoadDefaults(tables.Set(), false);
        CRulesSheetDlg sheet(&owner_, "-KORLAN");
        sheet.SetTables(tables.Set());
        sheet.BuildHeadingMaps();
        sheet.layerCount = layers;
        for (int n = 1; n <= layers; ++n) sheet.layerNames.push_back("Layer " + std::to_string(n));
        sheet.unitsName = "th";
        sheet.designUnits = kDesUnitTh;
        sheet.baseUnits = kBaseUnitNanometer;
        Opened o;
        InModalLoop([&] {
            QWidget* window = qt::WidgetOf(sheet);
            auto* grid = qobject_cast<QAbstractScrollArea*>(qt::WidgetOf(sheet.Page(kPageSignal).grid));
            ASSERT_TRUE(window && grid);
            o.window = window->size();
            o.signalScrolls = grid->verticalScrollBar()->isVisible();
            o.screenHeight = window->screen()->availableGeometry().height();
            if (resizeBy_ != QSize()) {
                window->resize(window->size() + resizeBy_);
                QtTestSession::Settle();
            }
            sheet.EndDialog(IDCANCEL);
        });
        sheet.DoModal();
        return o;
    }
    CHeadlessTestSession session;
    QtTestSession qt;
    FakeOwner owner_;
    QSize resizeBy_;
};

TEST_F(QtLayerCountSheetTest, OpensTallEnoughForItsLayers) {
    const Opened two = Open(2);
    const Opened sixteen = Open(16);
    const Opened many = Open(128);
    // A few layers fit the template; more make the window taller, never wider.
    EXPECT_FALSE(two.signalScrolls);
    EXPECT_FALSE(sixteen.signalScrolls);
    EXPECT_GT(sixteen.window.height(), two.window.height());
    EXPECT_EQ(sixteen.window.width(), two.window.width());
    // 128 layers do not fit any screen: as tall as the screen, and the grid scrolls.
    EXPECT_TRUE(many.signalScrolls);
    EXPECT_LE(many.window.height(), many.screenHeight);
    EXPECT_GT(many.window.height(), sixteen.window.height());
}

TEST_F(QtLayerCountSheetTest, AFittedSizeIsNotKeptButAChosenOneWins) {
    const Opened first = Open(16);
    // Only fitted, not chosen: a 2-layer job opens at the template's size again.
    const Opened two = Open(2);
    EXPECT_LT(two.window.height(), first.window.height());
    // The user makes the window smaller than the fit: the next opening keeps
    // that size (no wider: the offscreen screen is narrower than the sheet).
    resizeBy_ = QSize(0, -30);
    const Opened chosen = Open(16);
    resizeBy_ = QSize();
    const Opened again = Open(16);
    EXPECT_EQ(again.window, chosen.window + QSize(0, -30));
    EXPECT_TRUE(again.signalScrolls);
}

}  // namespace
}  // namespace qm::test
