// A grid on a dialog made from a template, as the component's dialogs hold
// theirs: the template's "HVXGRIDWND" control becomes the grid when the
// dialog initialises, and the grid's callbacks reach the dialog.
#include <gtest/gtest.h>

#include "platform/grid/GridDriver.h"
#include "platform/grid/HVXGridCtrl.h"
#include "platform/headless/HeadlessTest.h"
#include "platform/toolkit/HVXDialog.h"
#include "res/DialogTemplate.h"
#include "res/ResourceSwitch.h"

namespace {

constexpr unsigned kTemplateId = 9801;
constexpr int kGroupGrid = 1012;

// Holds its grid as a member and binds it to the template's control while the dialog initialises.
// `on` lists the selected rows in ascending order, as of the last selection change.
class GroupDialog : public HVXDialog {
public:
    GroupDialog() : HVXDialog(kTemplateId) {}

    int OnInitDialog() override {
        HVXDialog::OnInitDialog();
        if (grid.Create(kGroupGrid, this, 1) < 0) return 0;
        grid.InsertColumns(1, 0);
        grid.SetSelectionMode(HVXGridCtrl::kSelectToggle);
        // Headings and rows are set under one lock, so the batch is not repainted piece by piece;
        // the lock is released before the `Redraw`.
        grid.LockUpdate(1);
        // Applies to the rows that the loop below has yet to make, not just to existing ones.
        grid.SetStaticItem(-1, 1);
        grid.SetColumnHeading("Group Analyses", 1);
        for (int row = 1; row <= 6; ++row) grid.SetItem("group " + std::to_string(row), row, 1);
        grid.LockUpdate(0);
        grid.Redraw(2, 1);
        // Registered last, so filling the grid cannot call back into the dialog.
        grid.SetChangedSelectionFunc(OnChanged);
        return 1;
    }

    // A static function has no `this`, so the dialog is found as the parent of the grid's window.
    static void OnChanged(HVXGridCtrl* grid, int, int, int, int, int, int) {
        auto* self = dynamic_cast<GroupDialog*>(grid->GetCWnd()->GetParent());
        ASSERT_NE(self, nullptr);
        // Rebuilt from the whole grid instead of from the range passed in, so rows that were
        // switched off drop out as well.
        self->on.clear();
        for (int row = 1; row <= grid->GetRowCount(); ++row)
            if (grid->IsItemSelected(row, 1)) self->on.push_back(row);
    }

    HVXGridCtrl grid;
    std::vector<int> on;
};

TEST(GridInDialog, TemplateControlBecomesTheGridAndCallbacksFindTheDialog) {
    // The session and the resource guard are declared before the dialog and therefore outlive it.
    // The template has to be registered before `Create` looks it up by id.
    qm::CHeadlessTestSession session;
    qm::CResourceGuard resources;
    qm::RegisterDialogTemplate(
        qm::DialogTemplate(kTemplateId, "Groups", 200, 150,
                           {qm::DialogControl(kGroupGrid, qm::eCtrlKind::Custom, "", {7, 7, 120, 90},
                                              qm::kTplDefaultStyle, "HVXGRIDWND"),
                            qm::DialogControl(IDOK, qm::eCtrlKind::PushButton, "OK", {140, 7, 50, 14})}));

    GroupDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // After binding, looking up the control gives the member `grid` itself, not a separate window.
    EXPECT_EQ(dialog.GetDlgItem(kGroupGrid), &dialog.grid);
    EXPECT_EQ(dialog.grid.GetWindowClassName(), "HVXGRIDWND");

    qm::GridDriver drive = qm::GridDriver::In(dialog, kGroupGrid);
    EXPECT_EQ(drive.Click(1, 1), qm::eGridAction::Done);
    EXPECT_EQ(drive.Click(4, 1), qm::eGridAction::Done);
    // In toggle mode the second click keeps row 1 selected; clicking row 1 again below leaves just
    // 4.
    EXPECT_EQ(dialog.on, (std::vector<int>{1, 4}));
    EXPECT_EQ(drive.Click(1, 1), qm::eGridAction::Done);
    EXPECT_EQ(dialog.on, (std::vector<int>{4}));

    dialog.DestroyWindow();
    // The grid object still exists as a member of `dialog`, so the driver's reference stays valid;
    // just its window has been destroyed.
    EXPECT_EQ(drive.Click(4, 1), qm::eGridAction::Ignored) << "the window is gone";
    qm::UnregisterDialogTemplate(kTemplateId);
}

}  // namespace
