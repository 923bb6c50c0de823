/*
 * Runs whole dialogs, built from the test templates, under a headless session and checks their
 * life from creation to destruction. For a modal dialog a test first registers a handler for the
 * template id with OnModal; DoModal then calls it, and the handler acts as the user through a
 * CDialogDriver. Modeless dialogs are made with Create and driven directly, while posted messages
 * wait until PumpMessages or the modal loop takes them. Many checks read the log string of
 * TestDlg, whose entries stand in the order in which the handlers ran.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/headless/HeadlessTest.h"
#include "platform/toolkit/HVXDialog.h"
#include "platform/toolkit/HVXNVTabCtrlPage.h"
#include "platform/toolkit/TestDialogs.h"
#include "res/ResourceSwitch.h"
#include "res/StringIds.h"

namespace {

using namespace qm::test;

// A dialog written the way the component's dialogs are: bound members, a
// radio index and texts exchanged, a message map.
class TestDlg : public HVXDialog {
public:
    // Handlers are tied to a control id and an event kind, not to a control object, so they can be
    // mapped here, before any window exists.
    explicit TestDlg(CWnd* parent = nullptr) : HVXDialog(kTestDialog, parent) {
        MapEvent(kOther, qm::eCtrlEvent::Clicked, &TestDlg::OnOther);
        MapEvent(kEdit, qm::eCtrlEvent::KillFocus, &TestDlg::OnEditLeft);
        MapEvent(kNotifyText, qm::eCtrlEvent::Clicked, [this](qm::CtrlEvent&) { log += "status;"; });
    }
    CComboBox sortedCombo;
    CButton check;
    // Zero-based place within the radio group: 0 is kRadio1, 1 is kRadio2 and 2 is kRadio3.
    int radio = 1;
    std::string editText = "abc";
    int initResult = -1;  // >= 0: OnInitDialog ends the dialog with it
    std::string log;
    // Set only for a dialog made with new: PostNcDestroy then reports through it and deletes the
    // object. It must stay null for dialogs on the stack.
    bool* deleted = nullptr;

protected:
    // Serves both directions: creation copies the members into the controls, and UpdateData(true)
    // reads the controls back. DDX_Control makes the member object itself the control of that id,
    // in place of the one made from the template.
    void DoDataExchange(CDataExchange* pDX) override {
        HVXDialog::DoDataExchange(pDX);
        DDX_Control(pDX, kSortedCombo, sortedCombo);
        DDX_Control(pDX, kCheck, check);
        DDX_Radio(pDX, kRadio1, radio);
        DDX_Text(pDX, kEdit, editText);
    }
    int OnInitDialog() override {
        HVXDialog::OnInitDialog();
        log += "init;";
        // Ending the dialog at this point makes DoModal return the code without running the modal
        // handler.
        if (initResult >= 0) EndDialog(initResult);
        return 1;
    }
    void OnOther() { log += "other;"; }
    void OnEditLeft() { log += "left:" + GetDlgItem(kEdit)->GetWindowText() + ";"; }
    void OnClose() override {
        log += "close;";
        DestroyWindow();
    }
    void PostNcDestroy() override {
        if (deleted) {
            *deleted = true;
            // The flag is written first because the pointer to it is a member; nothing may touch
            // the object after this.
            delete this;
        }
    }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestTemplates(); }
    // Declared before backend, whose initialiser calls Backend() on it; members are initialised in
    // order of declaration.
    qm::CHeadlessTestSession session;
    qm::CHeadlessBackend& backend = session.Backend();
};

TEST_F(DialogTest, ModalRunsHandlerAndReturnsEndCodeWithNestedModal) {
    TestDlg dlg;
    int innerCode = 0;
    backend.OnModal(kTestDialog, [&](HVXDialog& d) {
        qm::CDialogDriver drv(d);
        EXPECT_EQ(d.GetWindowText(), "Test Dialog");
        EXPECT_EQ(drv.Text(kEdit), "abc");  // members shown at initialisation
        // The handler runs inside the outer DoModal, so this starts a second modal run within the
        // first. It finishes with the code of its own OK button before the outer dialog goes on to
        // log "other;".
        HVXDialog inner(kTestInner, &d);
        innerCode = inner.DoModal();
        drv.Click(kOther);
        d.EndDialog(42);
    });
    backend.OnModal(kTestInner, [](HVXDialog& d) { qm::CDialogDriver(d).Click(IDOK); });
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_EQ(innerCode, IDOK);
    EXPECT_EQ(dlg.log, "init;other;");
    // Only the window is gone after DoModal; the object and its log can still be read.
    EXPECT_FALSE(dlg.IsWindowCreated());
    EXPECT_EQ(backend.ModalCount(kTestInner), 1);
}

TEST_F(DialogTest, ModalEndedByInitialisationNeverRunsItsLoop) {
    TestDlg dlg;
    // 0 is the lowest value that ends the dialog in OnInitDialog, as -1 stands for carrying on.
    dlg.initResult = 0;
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(backend.ModalCount(kTestDialog), 0);
}

TEST_F(DialogTest, ModalClosedThroughPostedMessagesAfterHandler) {
    TestDlg dlg;
    // The handler returns with the dialog still open; the Cancel command waits in the queue until
    // the modal loop takes it and ends the dialog.
    backend.OnModal(kTestDialog, [](HVXDialog& d) { d.PostMessage(WM_COMMAND, IDCANCEL); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, ModeslessLivesUntilPostedCloseThenDeletesItself) {
    bool deleted = false;
    // On the heap, because PostNcDestroy deletes the object once its window is destroyed; dlg must
    // not be used after the messages are pumped.
    auto* dlg = new TestDlg;
    dlg->deleted = &deleted;
    ASSERT_TRUE(dlg->Create(kTestDialog));
    EXPECT_TRUE(dlg->IsModeless());
    qm::CDialogDriver drv(*dlg);
    drv.Click(kOther);
    dlg->PostMessage(WM_CLOSE);
    EXPECT_FALSE(deleted);                 // nothing happens before the messages are pumped
    dlg->PostMessage(WM_COMMAND, kOther);  // queued behind the close: dropped, the window is gone
    // Two messages were posted but one is counted, the close. The command behind it disappears
    // with its window and is not left pending either.
    EXPECT_EQ(qm::PumpMessages(), 1);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(qm::PendingMessages(), 0);
}

TEST_F(DialogTest, DataExchangeBindsMembersAndMovesValuesBothWays) {
    TestDlg dlg;
    // Set before Create, which copies the members into the controls: index 2 checks kRadio3.
    dlg.radio = 2;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    // Bound members are the controls the dialog finds by id.
    EXPECT_EQ(dlg.GetDlgItem(kSortedCombo), &dlg.sortedCombo);
    EXPECT_EQ(dlg.GetDlgItem(kCheck), &dlg.check);
    EXPECT_TRUE(dlg.sortedCombo.IsSorted());
    qm::CDialogDriver drv(dlg);
    EXPECT_EQ(drv.Check(kRadio3), BST_CHECKED);
    EXPECT_EQ(drv.Check(kRadio1), BST_UNCHECKED);

    drv.Click(kRadio1);  // an auto radio unchecks its group
    EXPECT_EQ(drv.Check(kRadio3), BST_UNCHECKED);
    drv.Type(kEdit, "typed");
    // The click and the typing changed the controls; this call copies their state into radio and
    // editText.
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.radio, 0);
    EXPECT_EQ(dlg.editText, "typed");

    // The check box after the group is not part of it.
    drv.Click(kCheck);
    // In the template kCheck has the group flag, which ends the radio group begun at kRadio1, so
    // clicking it leaves the radio buttons alone.
    EXPECT_EQ(drv.Check(kRadio1), BST_CHECKED);
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.sortedCombo.IsWindowCreated());
}

TEST_F(DialogTest, LeavingAFieldReportsFocusLostBeforeTheClickThatLeftIt) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    qm::CDialogDriver drv(dlg);
    // Typing puts the focus in the field, and the click on the button takes it away, so "left:5;"
    // is logged before "other;". TypeAndLeave gives up the focus by itself, which puts "left:6;"
    // before the click on the status text.
    drv.Type(kEdit, "5");
    drv.Click(kOther);
    drv.TypeAndLeave(kEdit, "6");
    drv.Click(kNotifyText);
    EXPECT_EQ(dlg.log, "init;left:5;other;left:6;status;");
    // Disabled controls ignore the user; a missing control fails the test.
    dlg.GetDlgItem(kOther)->EnableWindow(false);
    EXPECT_FALSE(drv.Click(kOther));
    EXPECT_EQ(dlg.log, "init;left:5;other;left:6;status;");
}

TEST_F(DialogTest, IntegerExchangeRefusesTextWithWarning) {
    class IntDlg : public HVXDialog {
    public:
        IntDlg() : HVXDialog(kTestDialog) {}
        int value = 7;
        void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kEdit, value); }
    } dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    qm::CDialogDriver drv(dlg);
    EXPECT_EQ(drv.Text(kEdit), "7");
    // Spaces around a number are accepted.
    drv.Type(kEdit, " 12 ");
    EXPECT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.value, 12);
    // A trailing letter refuses the text as a whole rather than cutting it to 12: UpdateData
    // returns false, one warning is shown and the focus goes to the field.
    drv.Type(kEdit, "12x");
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.value, 12);
    EXPECT_EQ(backend.Texts(qm::eMsgKind::Warning), std::vector<std::string>{"Please enter an integer."});
    EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(kEdit));
}

TEST_F(DialogTest, ToolTipIsStringOfControlIdWhileEnabled) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    qm::CDialogDriver drv(dlg);
    // 43001 names a string in the table; the test dialog uses it as a control id.
    dlg.GetDlgItem(kOther)->SetDlgCtrlID(kStrToolkitEnterInteger);
    // The string exists, but tips are off until EnableToolTips is called.
    EXPECT_EQ(drv.ToolTip(kStrToolkitEnterInteger), "");
    dlg.EnableToolTips(true);
    EXPECT_EQ(drv.ToolTip(kStrToolkitEnterInteger), "Please enter an integer.");
    EXPECT_EQ(drv.ToolTip(kEdit), "");  // no string with that id
}

TEST_F(DialogTest, HelpButtonOpensHelpOfApplicationId) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    dlg.SetApplicationId(45);
    // The request is a pair of application id and template id, so the application id has to be set
    // before the click.
    qm::CDialogDriver(dlg).Click(ID_HELP);
    EXPECT_EQ(backend.HelpRequests(), (std::vector<std::pair<int, unsigned>>{{45, kTestDialog}}));
    EXPECT_TRUE(dlg.SetButtonIcon(ID_HELP, 190, 21, 21));
    EXPECT_EQ(dynamic_cast<CButton*>(dlg.GetDlgItem(ID_HELP))->GetIconId(), 190u);
    EXPECT_FALSE(dlg.SetButtonIcon(ID_HELP, 4711, 21, 21));  // no such icon
}

TEST_F(DialogTest, AnchorsMoveControlsAndPlacementIsStoredPerDialog) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    dlg.SetApplicationId(45);
    dlg.ResizeTo(400, 260);                                                           // 100 wider, 60 higher
    // The anchors give the share of the growth that the left, top, right and bottom edges take.
    // For OK the left edge goes from 190 to 190 + 100 = 290 and the top from 180 to 180 + 60 =
    // 240. The tabs keep left 175 and top 5, while the right edge goes from 295 to 395 and the
    // bottom from 125 to 185.
    EXPECT_EQ(dlg.GetDlgItem(IDOK)->GetWindowRect(), CRect(290, 240, 340, 254));      // (1,1,1,1): moves
    EXPECT_EQ(dlg.GetDlgItem(kTabs)->GetWindowRect(), CRect(175, 5, 395, 185));       // (0,0,1,1): grows
    EXPECT_EQ(dlg.GetDlgItem(IDCANCEL)->GetWindowRect(), CRect(245, 180, 295, 194));  // no anchors: stays
    // The placement has been written when this returns, so it has to come before the look at the
    // file.
    dlg.DestroyWindow();

    const auto file = std::filesystem::path(session.ConfigDir()) / "quillmark" / "window-placement";
    ASSERT_TRUE(std::filesystem::exists(file));
    // A second object that never had a window reads the placement back, so the values come from
    // storage and not from the first dialog.
    TestDlg again;
    again.SetApplicationId(45);
    CRect stored;
    ASSERT_TRUE(again.GetStoredPlacement(kTestDialog, &stored));
    EXPECT_EQ(stored, CRect(0, 0, 400, 260));
    EXPECT_FALSE(again.GetStoredPlacement(kTestInner, &stored));
    again.SetApplicationId(46);  // per application id too
    EXPECT_FALSE(again.GetStoredPlacement(kTestDialog, &stored));

    // A damaged line costs only itself.
    { std::ofstream(file, std::ios::app) << "45 x 1 2\n45 43102 1 2 51 32\n"; }
    // The braces above close the stream, so both lines are in the file by now. The first has
    // letters where a number belongs and is passed over; the second reads as application 45,
    // template 43102, left 1, top 2, right 51 and bottom 32.
    again.SetApplicationId(45);
    ASSERT_TRUE(again.GetStoredPlacement(kTestInner, &stored));
    EXPECT_EQ(stored, CRect(1, 2, 51, 32));
    EXPECT_TRUE(again.GetStoredPlacement(kTestDialog, &stored));
}

// A named pipe in place of the placements file is not read: the dialog would
// not open until someone wrote to it.
TEST_F(DialogTest, APipeInPlaceOfThePlacementsIsNotRead) {
    const auto dir = std::filesystem::path(session.ConfigDir()) / "quillmark";
    // mkfifo does not create missing directories.
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "window-placement").c_str(), 0644), 0);
    TestDlg dlg;
    dlg.SetApplicationId(45);
    CRect stored;
    alarm(60);  // a read waiting for a writer ends the test here
    EXPECT_FALSE(dlg.GetStoredPlacement(kTestDialog, &stored));
    // Cancels the alarm, which would otherwise end the process during a later test.
    alarm(0);
}

class TestPage : public HVXNVTabCtrlPage {
public:
    TestPage() : HVXNVTabCtrlPage(kTestPage) {}
    int inits = 0;
    // The answer of OnKillActive: false keeps the sheet on this page.
    bool allowLeave = true;
    int OnInitDialog() override {
        ++inits;
        return HVXNVTabCtrlPage::OnInitDialog();
    }
    bool OnKillActive() override { return allowLeave; }
};

TEST_F(DialogTest, TabSheetInitialisesPagesAnewAndAsksBeforeChanging) {
    class SheetDlg : public HVXDialog {
    public:
        SheetDlg() : HVXDialog(kTestDialog) {
            // The parent refuses a change of tab by setting a non-zero result while the event is
            // being handled.
            MapEvent(kTabs, qm::eCtrlEvent::SelChanging,
                     [this](qm::CtrlEvent& e) { e.result = veto ? 1 : 0; });
            MapEvent(kTabs, qm::eCtrlEvent::SelChange,
                     [this](qm::CtrlEvent& e) { changes.push_back(e.item); });
        }
        void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kTabs, sheet); }
        HVXNVTabCtrlSheet sheet;
        bool veto = false;
        std::vector<int> changes;
    } dlg;
    TestPage a, b;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    // The sheet gets its window during Create, through DDX_Control, so the pages are added after
    // that.
    ASSERT_TRUE(dlg.sheet.AddPage(&a, "Signal"));
    ASSERT_TRUE(dlg.sheet.AddPage(&b));
    EXPECT_EQ(dlg.sheet.GetPageTitle(1), "Page");  // the template caption
    EXPECT_EQ(dlg.sheet.GetActivePage(), &a);
    EXPECT_TRUE(a.IsWindowVisible());
    EXPECT_FALSE(b.IsWindowVisible());
    EXPECT_EQ(a.GetParent(), &dlg.sheet);

    qm::CDialogDriver drv(dlg);
    // Controls on pages are found by id too; a hidden page's are out of reach.
    EXPECT_TRUE(drv.Click(kPageCheck));
    EXPECT_FALSE(qm::CDialogDriver(b).Click(kPageCheck));
    // Two refusals are tried in turn, first by the parent's SelChanging handler and then by the
    // page being left. Neither may send SelChange, so the list of changes ends up with just the
    // one successful switch to index 1.
    dlg.veto = true;
    EXPECT_FALSE(drv.SelectTab(kTabs, 1));
    dlg.veto = false;
    a.allowLeave = false;
    EXPECT_FALSE(drv.SelectTab(kTabs, 1));
    a.allowLeave = true;
    EXPECT_TRUE(drv.SelectTab(kTabs, 1));
    EXPECT_EQ(dlg.changes, std::vector<int>{1});
    EXPECT_TRUE(b.IsWindowVisible());

    // Removing the pages destroys their windows but not the page objects. Adding page a again
    // creates a new window and runs OnInitDialog a second time.
    dlg.sheet.RemoveAllPages();
    EXPECT_FALSE(a.IsWindowCreated());
    ASSERT_TRUE(dlg.sheet.AddPage(&a));
    EXPECT_EQ(a.inits, 2);
}

TEST_F(DialogTest, KeysPassTheInputFiltersFromTargetOutwards) {
    class KeyDlg : public TestDlg {
    public:
        std::vector<WPARAM> seen;
        bool PreTranslateMessage(MSG* msg) override {
            if (msg->message == WM_KEYDOWN) seen.push_back(msg->wParam);
            // True stops the key at this point, before it reaches the control.
            return msg->message == WM_KEYDOWN && msg->wParam == 'V';  // consumes V
        }
    } dlg;
    std::vector<WPARAM> reached;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    // Records the keys that get through to the field: the dialog's filter sees all three, the
    // field just the two it lets pass.
    dlg.GetDlgItem(kEdit)->MapMessage(WM_KEYDOWN, [&](WPARAM w, LPARAM) -> LRESULT {
        reached.push_back(w);
        return 0;
    });
    qm::CDialogDriver drv(dlg);
    drv.PressKeys(kEdit, {VK_CONTROL, 'V'});
    drv.PressKey(kEdit, VK_DELETE);
    EXPECT_EQ(dlg.seen, (std::vector<WPARAM>{VK_CONTROL, 'V', VK_DELETE}));
    EXPECT_EQ(reached, (std::vector<WPARAM>{VK_CONTROL, VK_DELETE}));

    // Escape in a field cancels the dialog, as the dialog manager does.
    EXPECT_FALSE(dlg.HasEnded());
    // This dialog was opened with Create, so no DoModal returns the code; it is read from the
    // dialog instead.
    drv.PressKey(kEdit, VK_ESCAPE);
    EXPECT_TRUE(dlg.HasEnded());
    EXPECT_EQ(dlg.GetEndCode(), IDCANCEL);
}

TEST_F(DialogTest, GridPlaceholderIsTakenOverByItsControl) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create(kTestDialog));
    CWnd* placeholder = dlg.GetDlgItem(kGrid);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetWindowClassName(), "HVXGRIDWND");
    // The order of the children before the takeover, kept for comparison with the order after it.
    const auto order = dlg.GetChildren();
    CWnd grid;
    ASSERT_TRUE(grid.SubclassDlgItem(kGrid, &dlg));
    EXPECT_EQ(dlg.GetDlgItem(kGrid), &grid);
    EXPECT_EQ(grid.GetParent(), &dlg);
    EXPECT_EQ(grid.GetWindowRect(), CRect(5, 150, 165, 175));
    auto now = dlg.GetChildren();
    // The old placeholder pointer is only compared here and not followed, so it does not matter
    // whether that window still exists.
    EXPECT_EQ(std::find(now.begin(), now.end(), &grid) - now.begin(),
              std::find(order.begin(), order.end(), placeholder) - order.begin());  // same tab-order place
    EXPECT_FALSE(grid.SubclassDlgItem(9999, &dlg));
}

TEST_F(DialogTest, BackendPeersMirrorEveryWindowOfTheDialog) {
    struct Peer : qm::IWindowPeer {
        std::vector<std::pair<int, qm::eWndChange>>* log;
        void Changed(CWnd& w, qm::eWndChange what) override { log->emplace_back(w.GetDlgCtrlID(), what); }
    };
    struct PeerBackend : qm::CHeadlessBackend {
        std::vector<std::pair<int, qm::eWndChange>> log;
        int made = 0;
        std::unique_ptr<qm::IWindowPeer> CreatePeer(CWnd&) override {
            ++made;
            auto p = std::make_unique<Peer>();
            // The peers write into the log of the backend, so that backend has to outlive every
            // window made while it is installed.
            p->log = &log;
            return p;
        }
    } peers;
    // Installed in place of the session's backend. The inner block destroys the dialog before the
    // old backend is put back.
    qm::IToolkitBackend* old = qm::SetToolkitBackend(&peers);
    {
        TestDlg dlg;
        ASSERT_TRUE(dlg.Create(kTestDialog));
        // The dialog, its 16 template controls, and the two bound members anew.
        EXPECT_EQ(peers.made, 1 + 16 + 2);
        // Drops whatever was reported during creation, leaving just the two changes made below.
        peers.log.clear();
        dlg.GetDlgItem(kEdit)->SetWindowText("x");
        dlg.check.EnableWindow(false);
        EXPECT_EQ(peers.log, (std::vector<std::pair<int, qm::eWndChange>>{
                                 {kEdit, qm::eWndChange::Text}, {kCheck, qm::eWndChange::Enabled}}));
    }
    qm::SetToolkitBackend(old);
}

TEST(DialogTemplates, BuiltInTemplatesAreSound) {
    // One non-fatal failure for each problem, so a single run shows them all.
    for (const std::string& problem : qm::CheckDialogTemplates()) ADD_FAILURE() << problem;
}

}  // namespace
