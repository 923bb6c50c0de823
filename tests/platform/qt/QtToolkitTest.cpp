// The toolkit's controls and dialogs on real Qt widgets: a dialog made from
// a template is laid out in pixels, the user's clicks, typing, picks and
// keys reach the same handlers as in the headless tests, and what the
// program changes shows in the widgets.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "platform/exec/HVXRunExecAndWait.h"
#include "platform/headless/HeadlessTest.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/toolkit/CButton.h"
#include "platform/toolkit/CComboBox.h"
#include "platform/toolkit/CEdit.h"
#include "platform/toolkit/CStatic.h"
#include "platform/toolkit/HVXDialog.h"
#include "platform/toolkit/HVXListCtrl.h"
#include "platform/toolkit/HVXNVTabCtrlPage.h"
#include "platform/toolkit/HVXNVTabCtrlSheet.h"
#include "res/DialogTemplate.h"

namespace qm::test {
namespace {

// Each test drives one side and reads the other: QTest input goes to a Qt widget and the result is
// read from the toolkit control, or a toolkit call is made and the widget is inspected. The
// fixture registers the templates, creates a modeless dialog from them and shows it, in that
// order. The dialog's handlers only log into its public vectors, which the tests search
// afterwards. Input is followed by a settle step, so that queued Qt events have been handled
// before a check reads the state.
constexpr unsigned kDialogId = 43190;
constexpr unsigned kPageId = 43191;
// Ids 1 and 2 are used as plain numbers for OK and Cancel. The radio ids must stay adjacent, since
// GetCheckedRadioButton is asked for the range from the first to the last.
enum : int {
    kEdit = 1001,
    kCombo = 1002,
    kCheck = 1003,
    kRadio1 = 1004,
    kRadio2 = 1005,
    kTabs = 1006,
    kList = 1007,
    kStatus = 1009,
    kPageCheck = 2001,
};

// Several tests depend on these numbers: the layout test repeats the buttons' left edges 130 and
// 185 and their width 50, and the drop-down handler counts on exactly two combo entries. The edit
// box has no anchor values, which is why it must stay put when the window grows.
void RegisterTemplates() {
    RegisterDialogTemplate(
        {kDialogId,
         "Qt Test",
         240,
         160,
         {
             {1,
              eCtrlKind::PushButton,
              "OK",
              {130, 140, 50, 14},
              kTplDefaultStyle | kTplDefault,
              "",
              {1, 1, 1, 1}},
             {2, eCtrlKind::PushButton, "Cancel", {185, 140, 50, 14}, kTplDefaultStyle, "", {1, 1, 1, 1}},
             {kEdit, eCtrlKind::Edit, "", {5, 5, 80, 12}},
             {kCombo,
              eCtrlKind::ComboBox,
              "",
              {90, 5, 80, 60},
              kTplDefaultStyle | kTplDropDownList,
              "",
              {},
              {"alpha", "beta"}},
             {kCheck, eCtrlKind::CheckBox, "Check", {5, 22, 60, 10}},
             {kRadio1, eCtrlKind::RadioButton, "One", {70, 22, 40, 10}, kTplDefaultStyle | kTplGroup},
             {kRadio2, eCtrlKind::RadioButton, "Two", {115, 22, 40, 10}},
             {kTabs, eCtrlKind::TabControl, "", {5, 36, 150, 90}, kTplDefaultStyle, "", {0, 0, 1, 1}},
             {kList, eCtrlKind::ListControl, "", {160, 36, 75, 90}, kTplDefaultStyle | kTplBorder},
             {kStatus, eCtrlKind::Static, "", {5, 142, 120, 8}, kTplVisible},
         }});
    RegisterDialogTemplate(
        {kPageId, "Page", 140, 70, {{kPageCheck, eCtrlKind::CheckBox, "On page", {5, 5, 80, 10}}}, true});
}

// Both pages of the sheet are made from this one template, so the same control id exists on each
// of them.
class Page : public HVXNVTabCtrlPage {
public:
    Page() : HVXNVTabCtrlPage(kPageId) {}
};

class TestDialog : public HVXDialog {
public:
    TestDialog() : HVXDialog(kDialogId) {}

    int OnInitDialog() override {
        HVXDialog::OnInitDialog();
        EnableToolTips();
        // One logger for each pairing of control and event, whether or not the control can send
        // it. The id and the event are captured by value because the handlers run long after these
        // loops have ended.
        for (int id : std::initializer_list<int>{kEdit, kCombo, kCheck, kRadio1, kRadio2}) {
            for (eCtrlEvent e : {eCtrlEvent::Clicked, eCtrlEvent::Change, eCtrlEvent::KillFocus,
                                 eCtrlEvent::SelChange, eCtrlEvent::DropDown, eCtrlEvent::CloseUp})
                MapEvent(id, e, [this, id, e](CtrlEvent&) { events.push_back({id, e}); });
        }
        MapEvent(1, eCtrlEvent::Clicked, [this](CtrlEvent&) {
            events.push_back({1, eCtrlEvent::Clicked});
            EndDialog(IDOK);
        });
        MapEvent(kCombo, eCtrlEvent::DropDown, [this](CtrlEvent&) {
            // Logged here as well as in the loop above, so the event is on record even if this
            // mapping takes the place of the earlier one.
            events.push_back({kCombo, eCtrlEvent::DropDown});
            // The list is made when it opens, as the scheme list is.
            auto* combo = static_cast<CComboBox*>(GetDlgItem(kCombo));
            // The count guards against adding twice: the first opening finds 2 entries and makes
            // 3, a later one finds 3 and adds nothing.
            if (combo->GetCount() == 2) combo->AddString("gamma");
        });
        // A nonzero result refuses the tab change. The flag is read at each event, so a test can
        // turn the veto on while the dialog is open.
        MapEvent(kTabs, eCtrlEvent::SelChanging, [this](CtrlEvent& e) { e.result = vetoTabs ? 1 : 0; });
        auto* sheet = static_cast<HVXNVTabCtrlSheet*>(GetDlgItem(kTabs));
        // The sheet is handed pointers to members of this dialog, so the pages exist for as long
        // as the dialog object does.
        sheet->AddPage(&page1, "First");
        sheet->AddPage(&page2, "Second");
        auto* list = static_cast<HVXListCtrl*>(GetDlgItem(kList));
        list->InsertColumn(0, "Layers");
        for (const char* item : {"Layer 1", "Layer 2", "Layer 3"})
            list->InsertItem(list->GetItemCount(), item);
        MapEvent(kList, eCtrlEvent::ItemChanged, [this](CtrlEvent& e) {
            // Changes that leave an item unselected are skipped, so the vector holds the items in
            // the order in which they became selected.
            if (e.newState & LVIS_SELECTED) selectedItems.push_back(e.item);
        });
        return 1;
    }
    std::string GetToolTipText(int id) const override { return id == kCheck ? "Tick me" : ""; }
    bool PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN) keys.push_back(static_cast<unsigned>(msg->wParam));
        // False lets the message go on to its control. Keys are only recorded here, and Escape can
        // still cancel the dialog.
        return false;
    }
    void OnCancel() override {
        events.push_back({2, eCtrlEvent::Clicked});
        // The base class must still be called, as it is what ends the dialog with IDCANCEL.
        HVXDialog::OnCancel();
    }

    std::vector<std::pair<int, eCtrlEvent>> events;
    std::vector<int> selectedItems;
    std::vector<unsigned> keys;
    bool vetoTabs = false;
    Page page1, page2;
};

class QtToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTemplates();
        ASSERT_TRUE(dlg.Create(kDialogId, nullptr));
        QtTestSession::Settle();
        window = qt::WidgetOf(dlg);
        ASSERT_NE(window, nullptr);
        window->show();
        // Keyboard focus belongs to the active window in Qt, so the focus tests need this window
        // to be active before they call setFocus.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QtTestSession::Settle();
    }
    void TearDown() override {
        // Some tests destroy the window themselves, hence the check.
        if (dlg.IsWindowCreated()) dlg.DestroyWindow();
        UnregisterDialogTemplate(kDialogId);
        UnregisterDialogTemplate(kPageId);
    }
    template <class W>
    W* W_(int id) {
        // Null if the control does not exist or if its widget is not a W, because WidgetOf uses
        // qobject_cast.
        return WidgetOf<W>(dlg.GetDlgItem(id));
    }
    // Tells whether the event came at least once since the dialog was made. The log is not cleared
    // between steps, so it says nothing about how often or when.
    bool Saw(int id, eCtrlEvent e) const {
        return std::find(dlg.events.begin(), dlg.events.end(), std::make_pair(id, e)) != dlg.events.end();
    }

    CHeadlessTestSession headless;  // placements in a temporary directory; replaced by Qt below
    QtTestSession qt;
    // Declared after both sessions, so it is constructed when the Qt backend is already in place
    // and destroyed before that backend goes.
    TestDialog dlg;
    QWidget* window = nullptr;
};

TEST_F(QtToolkitTest, TemplateIsLaidOutInPixelsWithTheFontsMetrics) {
    const CRect ok = dlg.GetDlgItem(1)->GetWindowRect();
    const CRect cancel = dlg.GetDlgItem(2)->GetWindowRect();
    // Dialog units scale: wider than the template's numbers, same proportions.
    EXPECT_GT(ok.Width(), 50);
    // The gap of 55 units is scaled by the button's own width: if 50 units came out as 100 pixels,
    // the gap must be 110. One pixel is allowed for rounding.
    EXPECT_NEAR(cancel.left - ok.left, (185 - 130) * ok.Width() / 50, 1);
    EXPECT_EQ(W_<QPushButton>(1)->geometry(), QRect(ok.left, ok.top, ok.Width(), ok.Height()));
    EXPECT_EQ(W_<QPushButton>(1)->text(), "OK");
    // The page fills the tab sheet's panel, below the tabs.
    QWidget* page = qt::WidgetOf(dlg.page1);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(qt::WidgetOf(dlg.page2)->isVisible());
    EXPECT_GT(page->y(), 0);
}

TEST_F(QtToolkitTest, ResizingTheWindowMovesAnchoredControls) {
    const CRect before = dlg.GetDlgItem(1)->GetWindowRect();
    const CRect edit = dlg.GetDlgItem(kEdit)->GetWindowRect();
    window->resize(window->width() + 40, window->height() + 30);
    QtTestSession::Settle();
    const CRect after = dlg.GetDlgItem(1)->GetWindowRect();
    // The whole growth goes into the position: 40 pixels wider moves the button 40 to the right,
    // 30 taller moves it 30 down.
    EXPECT_EQ(after.left, before.left + 40);
    EXPECT_EQ(after.top, before.top + 30);
    EXPECT_EQ(W_<QPushButton>(1)->pos(), QPoint(after.left, after.top));
    EXPECT_EQ(dlg.GetDlgItem(kEdit)->GetWindowRect(), edit);  // not anchored
}

TEST_F(QtToolkitTest, ClicksOnButtonsReachTheHandlers) {
    ClickAt(W_<QCheckBox>(kCheck));
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), BST_CHECKED);
    EXPECT_TRUE(Saw(kCheck, eCtrlEvent::Clicked));

    ClickAt(W_<QRadioButton>(kRadio1));
    ClickAt(W_<QRadioButton>(kRadio2));
    EXPECT_EQ(dlg.GetCheckedRadioButton(kRadio1, kRadio2), kRadio2);
    EXPECT_FALSE(W_<QRadioButton>(kRadio1)->isChecked());
    EXPECT_TRUE(W_<QRadioButton>(kRadio2)->isChecked());

    // The program's changes show; a disabled control ignores the user.
    dlg.CheckDlgButton(kCheck, BST_UNCHECKED);
    EXPECT_FALSE(W_<QCheckBox>(kCheck)->isChecked());
    dlg.GetDlgItem(kCheck)->EnableWindow(false);
    EXPECT_FALSE(W_<QCheckBox>(kCheck)->isEnabled());
    ClickAt(W_<QCheckBox>(kCheck));
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), BST_UNCHECKED);

    // This comes last because the OK handler ends the dialog.
    ClickAt(W_<QPushButton>(1));
    EXPECT_TRUE(dlg.HasEnded());
    EXPECT_EQ(dlg.GetEndCode(), IDOK);
}

TEST_F(QtToolkitTest, TypingAndLeavingAnEditBox) {
    QLineEdit* edit = W_<QLineEdit>(kEdit);
    edit->setFocus();
    QtTestSession::Settle();
    Keys(edit, "42");
    EXPECT_EQ(dlg.GetDlgItemText(kEdit), "42");
    EXPECT_TRUE(Saw(kEdit, eCtrlEvent::Change));
    // Typing alone must not count as leaving: the box still has the focus at this point.
    EXPECT_FALSE(Saw(kEdit, eCtrlEvent::KillFocus));
    // Going on to another control is leaving the box.
    W_<QCheckBox>(kCheck)->setFocus(Qt::TabFocusReason);
    QtTestSession::Settle();
    EXPECT_TRUE(Saw(kEdit, eCtrlEvent::KillFocus));
    EXPECT_TRUE(dlg.GetDlgItem(kCheck)->HasFocus());

    dlg.SetDlgItemText(kEdit, "7");
    EXPECT_EQ(edit->text(), "7");
}

TEST_F(QtToolkitTest, ComboListIsMadeWhenItDropsDownAndPicksReachTheDialog) {
    QComboBox* box = W_<QComboBox>(kCombo);
    box->showPopup();
    QtTestSession::Settle();
    EXPECT_TRUE(Saw(kCombo, eCtrlEvent::DropDown));
    // An ASSERT, because the steps below use the entry at index 2.
    ASSERT_EQ(box->count(), 3);  // the handler added one
    EXPECT_EQ(box->itemText(2), "gamma");
    // Picking in the open list.
    QAbstractItemView* view = box->view();
    // visualRect is in the viewport's coordinates, so the click has to go to the viewport and not
    // to the view itself.
    const QRect item = view->visualRect(view->model()->index(2, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QtTestSession::Settle();
    auto* combo = static_cast<CComboBox*>(dlg.GetDlgItem(kCombo));
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetWindowText(), "gamma");
    EXPECT_TRUE(Saw(kCombo, eCtrlEvent::SelChange));
    EXPECT_TRUE(Saw(kCombo, eCtrlEvent::CloseUp));
    EXPECT_FALSE(combo->GetDroppedState());

    // Select-string from the program shows in the widget.
    EXPECT_EQ(combo->SelectString(-1, "AL"), 0);
    // A prefix in another case is enough: "AL" finds entry 0, and the box moves from "gamma" to
    // "alpha".
    EXPECT_EQ(box->currentText(), "alpha");
}

TEST_F(QtToolkitTest, TabsAndTheirVeto) {
    auto* sheet = static_cast<HVXNVTabCtrlSheet*>(dlg.GetDlgItem(kTabs));
    QTabBar* bar = qt::WidgetOf(*sheet)->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 2);
    // Each tab has a mnemonic, its first letter no tab before took.
    EXPECT_EQ(bar->tabText(0), "&First");
    EXPECT_EQ(bar->tabText(1), "&Second");
    ClickAt(bar, bar->tabRect(1).center());
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_TRUE(qt::WidgetOf(dlg.page2)->isVisible());
    EXPECT_FALSE(qt::WidgetOf(dlg.page1)->isVisible());

    // From inside a page the keys go round the pages.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    };
    for (const Case& c :
         {Case{Qt::Key_Tab, Qt::ControlModifier, 0}, Case{Qt::Key_Tab, Qt::ControlModifier, 1},
          Case{Qt::Key_PageDown, Qt::ControlModifier, 0}, Case{Qt::Key_PageUp, Qt::ControlModifier, 1},
          Case{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0}}) {
        QWidget* page = qt::WidgetOf(sheet->GetActiveIndex() == 0 ? dlg.page1 : dlg.page2);
        Key(page, c.key, c.modifiers);
        EXPECT_EQ(sheet->GetActiveIndex(), c.page) << c.key;
        EXPECT_EQ(bar->currentIndex(), c.page) << c.key;
    }

    dlg.vetoTabs = true;
    ClickAt(bar, bar->tabRect(1).center());
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_EQ(bar->currentIndex(), 0);
    Key(qt::WidgetOf(dlg.page1), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);  // the veto holds for the keys too
}

TEST_F(QtToolkitTest, ListSelectionIsTheControls) {
    auto* tree = W_<QTreeWidget>(kList);
    auto* list = static_cast<HVXListCtrl*>(dlg.GetDlgItem(kList));
    // Computed anew at each call, in the coordinates of the viewport that gets the clicks.
    auto at = [&](int item) { return tree->visualItemRect(tree->topLevelItem(item)).center(); };
    ClickAt(tree->viewport(), at(0));
    ClickAt(tree->viewport(), at(2), Qt::ControlModifier);
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<int>{0, 2}));
    // Shift selects from the last clicked item to this one and drops the rest: {0, 2} with the
    // anchor at 2 becomes {1, 2}.
    ClickAt(tree->viewport(), at(1), Qt::ShiftModifier);
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(tree->topLevelItem(1)->isSelected());
    EXPECT_FALSE(tree->topLevelItem(0)->isSelected());
    // Item 2 stayed selected through the Shift click, so it is not logged a second time. Only item
    // 1 is new.
    EXPECT_EQ(dlg.selectedItems, (std::vector<int>{0, 2, 1}));
    // The program's selection shows.
    list->SetItemState(-1, 0, LVIS_SELECTED);
    // Item -1 stands for all items, and state 0 under the selected mask clears that bit, so item 2
    // loses the selection it had from the clicks.
    EXPECT_FALSE(tree->topLevelItem(2)->isSelected());
}

TEST_F(QtToolkitTest, KeysGoThroughTheInputFiltersAndEscapeCancels) {
    QLineEdit* edit = W_<QLineEdit>(kEdit);
    edit->setFocus();
    QtTestSession::Settle();
    Key(edit, Qt::Key_Control);
    Key(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_NE(std::find(dlg.keys.begin(), dlg.keys.end(), VK_CONTROL), dlg.keys.end());
    // The filter sees virtual key codes, and a letter's code is its capital, whatever text the key
    // would type.
    EXPECT_NE(std::find(dlg.keys.begin(), dlg.keys.end(), static_cast<unsigned>('C')), dlg.keys.end());
    // The key goes to the edit box, not to the dialog, so this also shows that a focused control
    // does not swallow Escape.
    Key(edit, Qt::Key_Escape);
    EXPECT_TRUE(dlg.HasEnded());
    EXPECT_EQ(dlg.GetEndCode(), IDCANCEL);
}

TEST_F(QtToolkitTest, ToolTipsComeFromTheDialog) {
    QCheckBox* check = W_<QCheckBox>(kCheck);
    // Sending the help event directly avoids waiting for the hover delay. sendEvent returns after
    // the event is handled, so the text can be read at once.
    QHelpEvent help(QEvent::ToolTip, check->rect().center(), check->mapToGlobal(check->rect().center()));
    QApplication::sendEvent(check, &help);
    EXPECT_EQ(QToolTip::text(), "Tick me");
    QToolTip::hideText();
}

TEST_F(QtToolkitTest, StaticColoursAndTexts) {
    auto* status = static_cast<CStatic*>(dlg.GetDlgItem(kStatus));
    status->SetWindowText("In Process...");
    status->SetTextColor(RGB(255, 0, 0));
    QLabel* label = W_<QLabel>(kStatus);
    EXPECT_EQ(label->text(), "In Process...");
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(QtToolkitTest, PlacementIsStoredAndRestored) {
    window->setGeometry(window->x() + 15, window->y() + 10, window->width() + 20, window->height());
    QtTestSession::Settle();
    // Read before DestroyWindow, while there is still a window to measure.
    const CRect moved = dlg.GetWindowRect();
    dlg.DestroyWindow();
    QtTestSession::Settle();

    // A second object under the same dialog id: it shares nothing with the first one but the
    // stored placement.
    TestDialog again;
    ASSERT_TRUE(again.Create(kDialogId, nullptr));
    EXPECT_TRUE(again.RestorePlacement(kDialogId));
    EXPECT_EQ(again.GetWindowRect(), moved);
    EXPECT_EQ(qt::WidgetOf(again)->geometry().size(), QSize(moved.Width(), moved.Height()));
    // TearDown only looks after the fixture's own dialog, so this window is destroyed here.
    again.DestroyWindow();
}

// Answers the next message box from inside its own loop.
void AnswerBox(QMessageBox::StandardButton button, QString* text, QMessageBox::Icon* icon) {
    // Call this before opening the box: it returns at once, and the timer fires when the box's
    // loop runs. The pointers are copied into the lambda, so what they point to must outlive the
    // box.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If the timer fires before the box is up, it arms itself again and keeps trying until
        // there is one.
        if (!box) return AnswerBox(button, text, icon);
        *text = box->text();
        *icon = box->icon();
        // The button must be one that the box really has, as button() returns null otherwise. The
        // text and icon are copied first because the click ends the box.
        box->button(button)->click();
    });
}

TEST_F(QtToolkitTest, MessageBoxesShowTheirKindAndAnswer) {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    AnswerBox(QMessageBox::No, &text, &icon);
    EXPECT_FALSE(AskYesNo("Overwrite?"));
    EXPECT_EQ(text, "Overwrite?");
    EXPECT_EQ(icon, QMessageBox::Question);

    AnswerBox(QMessageBox::Yes, &text, &icon);
    EXPECT_TRUE(AskYesNo("Again?"));

    AnswerBox(QMessageBox::Ok, &text, &icon);
    EXPECT_EQ(dlg.MessageBox("Broken", "Quillmark", MB_ICONSTOP), IDOK);
    EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST_F(QtToolkitTest, ModalDialogRunsUntilItEnds) {
    dlg.DestroyWindow();
    TestDialog modal;
    // Queued before DoModal, since that call does not return until the script has run in its loop.
    // The modal dialog has a widget only while that loop is running.
    InModalLoop([&] {
        QWidget* w = qt::WidgetOf(modal);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isModal());
        ClickAt(WidgetOf<QCheckBox>(modal.GetDlgItem(kCheck)));
        // The OK click is what lets DoModal return.
        ClickAt(WidgetOf<QPushButton>(modal.GetDlgItem(1)));
    });
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(qt::WidgetOf(modal), nullptr);  // the window went with the end of the loop
}

// While the engine runs the windows keep painting (timers and paint events
// are handled), input is refused, and the cursor shows the wait.
TEST_F(QtToolkitTest, EngineRunKeepsPaintingButTakesNoInput) {
    bool sawBusy = false, sawWaitCursor = false;
    QTimer probe;
    // At 20 ms there are many chances to fire within the 0.3 seconds that the command sleeps.
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Ticks outside the run are ignored, so the flags below can only be set while the command
        // is running.
        if (!CQtSession::Busy()) return;
        sawBusy = true;
        sawWaitCursor =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // A bare mouseClick rather than ClickAt, whose settle step would process events again from
        // inside this timer's handler.
        QTest::mouseClick(W_<QCheckBox>(kCheck), Qt::LeftButton);
    });
    probe.start();
    HVXRunExecAndWait run(&dlg);
    ASSERT_TRUE(run.RunExec({"/bin/sleep", "0.3"}, "", nullptr, 0, 1, 1, 1));
    probe.stop();
    EXPECT_EQ(run.GetExecStatus(), 0);
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(sawWaitCursor);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), BST_UNCHECKED);  // the click during the run was refused
    // The busy state and the wait cursor must both be gone once RunExec has returned.
    EXPECT_FALSE(CQtSession::Busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace qm::test
