/*
 * Checks that the component's resource table is current while its code runs and that the host's
 * table is current again afterwards. SetUp makes kHostTable current, and CResourceGuard switches
 * to the component's table for the length of a scope. The tests leave such scopes by return and by
 * exception, look up resources with and without a guard, and send events to a modeless dialog
 * after the guard around its creation has gone.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/headless/HeadlessTest.h"
#include "platform/toolkit/CBitmap.h"
#include "platform/toolkit/HVXDialog.h"
#include "platform/toolkit/TestDialogs.h"
#include "res/ResourceSwitch.h"

namespace {

using namespace qm::test;

// Recognised by its address, which is what the tests compare.
const qm::ResourceModule kHostTable{"host"};

// The host's own table is current before every call, as in a host process.
class ResourceSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTemplates();
        saved_ = qm::SetCurrentResources(&kHostTable);
    }
    // Runs even after a failed ASSERT, so the next test does not inherit the host table.
    void TearDown() override { qm::SetCurrentResources(saved_); }
    qm::CHeadlessTestSession session;
    const qm::ResourceModule* saved_ = nullptr;
};

// An exported call of the kind the component makes: early returns, a throw.
int ExportedCall(int path) {
    // The destructor restores the host's table on each way out, including the throw.
    qm::CResourceGuard guard;
    if (!qm::ComponentResourcesCurrent()) return -1;
    if (path == 0) return 0;
    if (path == 1) throw std::runtime_error("failure inside");
    {
        qm::CResourceGuard nested;  // an inner guard switches nothing and restores nothing
        EXPECT_FALSE(nested.Switched());
    }
    // Negative results stand for a wrong table. Path 2 gives 2 only if the component's table is
    // still current after the nested guard has closed.
    return qm::GetCurrentResources() == qm::ComponentResources() ? 2 : -2;
}

TEST_F(ResourceSwitchTest, HostTableIsCurrentAgainAfterEveryPath) {
    EXPECT_EQ(ExportedCall(0), 0);
    EXPECT_EQ(qm::GetCurrentResources(), &kHostTable);
    EXPECT_THROW(ExportedCall(1), std::runtime_error);
    EXPECT_EQ(qm::GetCurrentResources(), &kHostTable);
    EXPECT_EQ(ExportedCall(2), 2);
    EXPECT_EQ(qm::GetCurrentResources(), &kHostTable);
}

TEST_F(ResourceSwitchTest, ComponentResourcesAreFoundOnlyWhileCurrent) {
    HVXDialog dlg(kTestInner);
    EXPECT_EQ(dlg.DoModal(), -1);  // the host's table has no such template
    CBitmap bitmap;
    EXPECT_FALSE(bitmap.LoadBitmap(166));

    // Holds until the end of the test: the same dialog object and the same bitmap id that failed
    // above now succeed.
    qm::CResourceGuard guard;
    EXPECT_TRUE(bitmap.LoadMappedBitmap(166, RGB(192, 192, 192), GetSysColor(COLOR_3DFACE)));
    session.Backend().OnModal(kTestInner, [](HVXDialog& d) { d.EndDialog(IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(ResourceSwitchTest, ModelessEventsRunWithComponentResourcesAndRestoreHost) {
    class Modeless : public HVXDialog {
    public:
        Modeless() : HVXDialog(kTestDialog) {
            // Both handlers note the table at the moment they run, as it has changed back by the
            // time the test can look.
            MapEvent(kOther, qm::eCtrlEvent::Clicked,
                     [this](qm::CtrlEvent&) { duringClick = qm::GetCurrentResources(); });
            MapMessage(WM_USER, [this](WPARAM, LPARAM) -> LRESULT {
                duringMessage = qm::GetCurrentResources();
                return 0;
            });
        }
        const qm::ResourceModule* duringClick = nullptr;
        const qm::ResourceModule* duringMessage = nullptr;
    } dlg;
    {
        qm::CResourceGuard guard;  // the host's Create call
        ASSERT_TRUE(dlg.Create(kTestDialog));
    }
    // No guard is active from here on, so the delivery of an event or message has to switch the
    // table itself and switch it back.
    ASSERT_EQ(qm::GetCurrentResources(), &kHostTable);
    qm::CDialogDriver(dlg).Click(kOther);
    EXPECT_EQ(dlg.duringClick, qm::ComponentResources());
    EXPECT_EQ(qm::GetCurrentResources(), &kHostTable);
    dlg.PostMessage(WM_USER);
    qm::PumpMessages();
    EXPECT_EQ(dlg.duringMessage, qm::ComponentResources());
    EXPECT_EQ(qm::GetCurrentResources(), &kHostTable);
}

}  // namespace
