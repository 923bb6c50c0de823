// CQuillmarkApp as a host uses it: callbacks, the modeless and the modal
// dialog, the members that need an open dialog, and the host's resources.
#include <gtest/gtest.h>

#include "dialog/CQuillmarkDlg.h"
#include "dialog/InitFixture.h"
#include "entry/LibraryStartup.h"
#include "entry/QuillmarkDialog.h"
#include "res/ResourceSwitch.h"

namespace qm::test {
namespace {

// The callbacks are plain functions without a context argument, so what they record has to live in
// globals.
int g_close = 0, g_ok = 0, g_preOk = 0;
// Stands for the host's resources. The tests compare its address, so what counts is that this same
// object is current again after a call.
const ResourceModule kHost{"Host"};
const ResourceModule* g_resourcesInCallback = nullptr;

void OnClose() {
    ++g_close;
    // Notes which resources are current during the callback; after the call they are switched back
    // and could no longer be told.
    g_resourcesInCallback = GetCurrentResources();
}
void OnOk() {
    ++g_ok;
}
int OnPreOk() {
    ++g_preOk;
    return 0;
}

// Plays the host around CQuillmarkApp: it makes its own resources current, calls the app and
// checks that they are current again afterwards. Dialogs are opened on a job with two signal
// layers.
class AppTest : public InitScenario {
protected:
    void SetUp() override {
        InitScenario::SetUp();
        // Globals outlive a single test, so the counts of the previous one must be cleared.
        g_close = g_ok = g_preOk = 0;
        WriteJob(Signals(2));
        ASSERT_TRUE(IsExtensionModuleRegistered()) << "the library start-up ran";
        SetCurrentResources(&kHost);
    }
    void TearDown() override {
        // The current resources are process-wide state; left set, they would carry over into the
        // next test.
        SetCurrentResources(nullptr);
        InitScenario::TearDown();
    }
    CQuillmarkApp::syncData sync;
};

TEST_F(AppTest, ModelessDialogWithoutCallbacksRunsAndClosesCallingNothing) {
    CQuillmarkApp app(nullptr);
    HVXDialog* opened = app.Create(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync);
    EXPECT_EQ(GetCurrentResources(), &kHost) << "the host's resources are back";
    ASSERT_NE(opened, nullptr);
    dlg = static_cast<CQuillmarkDlg*>(opened);
    EXPECT_TRUE(dlg->IsWindowVisible());
    ASSERT_TRUE(User().Click(IDOK));  // stops at the validation
    // Cancel still finds an open dialog, because OK was stopped and did not close it.
    ASSERT_TRUE(User().Click(IDCANCEL));
    // The closed dialog goes away only when the messages are pumped; after that the pointer is
    // dead, so dlg is cleared.
    PumpMessages();
    EXPECT_FALSE(CQuillmarkDlg::IsLive(opened));
    dlg = nullptr;
    EXPECT_EQ(app.SetDisplayText("late"), 0) << "a closed dialog is not touched";
    // Returns nothing to check; the test passes if the call gets through without a dialog.
    app.PopToFront();
}

TEST_F(AppTest, CallbacksReachOnlyADialogOpenedAfterThem) {
    CQuillmarkApp app(nullptr);
    app.SetCloseFunc(&OnClose);
    dlg = static_cast<CQuillmarkDlg*>(app.Create(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync));
    ASSERT_NE(dlg, nullptr);
    // The dialog took its callbacks over in Create, so these two reach only the app object, and
    // the getters below still give null.
    app.SetPreOKFunc(&OnPreOk);  // too late for this dialog
    app.SetOKFunc(&OnOk);
    EXPECT_EQ(dlg->CloseFunc(), &OnClose);
    EXPECT_EQ(dlg->PreOKFunc(), nullptr);
    EXPECT_EQ(dlg->OKFunc(), nullptr);
    ASSERT_TRUE(User().Click(IDCANCEL));
    EXPECT_EQ(g_close, 1);
    EXPECT_EQ(g_resourcesInCallback, ComponentResources()) << "callbacks run inside the component's call";
    PumpMessages();
    EXPECT_EQ(GetCurrentResources(), &kHost);
    dlg = nullptr;
}

TEST_F(AppTest, MembersThatNeedADialogDoNothingWithoutOne) {
    CQuillmarkApp app(nullptr);
    app.Sync(sync);
    app.PopToFront();
    EXPECT_EQ(app.SetDisplayText("x"), 0);
    // Also while a modal dialog of the same object is open.
    Backend().OnModal(CQuillmarkDlg::IDD, [&](HVXDialog& d) {
        EXPECT_EQ(app.SetDisplayText("x"), 0);
        app.PopToFront();
        EXPECT_EQ(d.GetRaiseCount(), 0);
        // Ends the modal loop and supplies the IDCANCEL that DoModal returns.
        CDialogDriver(d).Click(IDCANCEL);
    });
    EXPECT_EQ(app.DoModal(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync), IDCANCEL);
    EXPECT_EQ(GetCurrentResources(), &kHost);
}

TEST_F(AppTest, OpenDialogFollowsTheHost) {
    CQuillmarkApp app(nullptr);
    dlg = static_cast<CQuillmarkDlg*>(app.Create(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync));
    ASSERT_NE(dlg, nullptr);
    app.PopToFront();
    EXPECT_EQ(dlg->GetRaiseCount(), 1);
    ASSERT_EQ(Analyses().Tick(7, 1), eGridAction::Done);
    // Returns 1 when an open modeless dialog took the text, against 0 without one.
    EXPECT_EQ(app.SetDisplayText("4 hazards"), 1);
    EXPECT_EQ(User().Text(1066), "4 hazards");
    CQuillmarkApp::syncData none;
    app.Sync(none);
    EXPECT_FALSE(User().IsEnabled(1004));
    EXPECT_EQ(GetCurrentResources(), &kHost);
}

TEST_F(AppTest, DestroyingTheAppLeavesTheDialogOpen) {
    {
        CQuillmarkApp app(nullptr);
        dlg = static_cast<CQuillmarkDlg*>(app.Create(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync));
    }
    ASSERT_TRUE(CQuillmarkDlg::IsLive(dlg));
    EXPECT_TRUE(dlg->IsWindowCreated());
}

TEST_F(AppTest, FailedInitialisation) {
    // Both attempts below fail for want of this folder.
    std::filesystem::remove_all(jobDir + "/Layout");
    CQuillmarkApp app(nullptr);
    app.SetCloseFunc(&OnClose);
    // Modeless: returned hidden, the close callback not called.
    dlg = static_cast<CQuillmarkDlg*>(app.Create(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync));
    // A failed start still gives a pointer, so a host cannot tell failure by null; the dialog is
    // ended and hidden instead.
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->HasEnded());
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_EQ(g_close, 0);
    // Modal: code 0 after the close callback.
    Backend().OnModal(CQuillmarkDlg::IDD,
                      [](HVXDialog&) { ADD_FAILURE() << "no modal loop after a failed start"; });
    // 0 sets a failed start apart from a cancelled dialog, which returns IDCANCEL.
    EXPECT_EQ(app.DoModal(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync), 0);
    EXPECT_EQ(g_close, 1);
    // One error from each of the two attempts.
    EXPECT_EQ(Backend().Texts(eMsgKind::Error).size(), 2u);
    EXPECT_EQ(GetCurrentResources(), &kHost);
}

TEST_F(AppTest, CopiesShareTheOpenDialog) {
    CQuillmarkApp app(nullptr);
    dlg = static_cast<CQuillmarkDlg*>(app.Create(jobPath.c_str(), "-KORLAN", kBaseUnitNanometer, sync));
    CQuillmarkApp copy(nullptr);
    // Assignment passes on the link to the open dialog, so raising through the copy counts on the
    // same dialog.
    copy = app;
    copy.PopToFront();
    EXPECT_EQ(dlg->GetRaiseCount(), 1);
}

}  // namespace
}  // namespace qm::test
