// Help in the setup dialog and the Save Scheme dialog: the Help button and F1
// open the guide at the dialog's own section.
#include <gtest/gtest.h>

#include "dialog/RunScenario.h"
#include "res/HelpTopics.h"

namespace qm::test {
namespace {

class HelpDialogsTest : public DialogScenario {
protected:
    const std::vector<std::pair<int, unsigned>>& Requests() { return Backend().HelpRequests(); }

    // The Help button, then F1 down and up in control `keyTarget`: two
    // requests, both for `templateId`, and nothing else happens.
    void ExpectHelp(CDialogDriver& user, int keyTarget, unsigned templateId) {
        const size_t before = Requests().size();
        ASSERT_TRUE(user.Click(ID_HELP));
        ASSERT_TRUE(user.PressKey(keyTarget, kHelpKeyCode));
        ASSERT_EQ(Requests().size(), before + 2);
        for (size_t i = before; i < Requests().size(); ++i)
            EXPECT_EQ(Requests()[i], std::make_pair(kHelpAppId, templateId)) << "request " << i;
        EXPECT_TRUE(Backend().Transcript().empty()) << Boxes();
    }
};

TEST_F(HelpDialogsTest, MainDialogOpensItsSection) {
    Open();
    CDialogDriver user = User();
    ExpectHelp(user, 1059, CQuillmarkDlg::IDD);  // F1 while typing a hazard limit
    ExpectHelp(user, 1023, CQuillmarkDlg::IDD);  // and in the analyses grid
    EXPECT_STREQ(HelpTopicFor(static_cast<int>(Requests().back().second)), "main-dialog");
    EXPECT_FALSE(dlg->HasEnded());
}

TEST_F(HelpDialogsTest, SaveSchemeDialogOpensItsSectionAndStaysOpen) {
    Open();
    bool stillOpen = false;
    Backend().OnModalOnce(CSaveSchemeDlg::IDD, [&](HVXDialog& d) {
        CDialogDriver user(d);
        ExpectHelp(user, 395, CSaveSchemeDlg::IDD);  // F1 in the scheme name
        stillOpen = !d.HasEnded();
        ASSERT_TRUE(user.Click(IDCANCEL));
    });
    ASSERT_TRUE(User().Click(147));
    EXPECT_TRUE(stillOpen);
    EXPECT_STREQ(HelpTopicFor(static_cast<int>(Requests().back().second)), "save-scheme");
}

TEST_F(HelpDialogsTest, RulesSheetOpenedFromTheDialogOpensItsFirstPage) {
    Open();
    Backend().OnModalOnce(143, [&](HVXDialog& d) {
        CDialogDriver user(d);
        ExpectHelp(user, 1028, 144);  // the Signal page is active first
        ASSERT_TRUE(user.Click(IDCANCEL));
    });
    ASSERT_TRUE(User().Click(1021));
}

}  // namespace
}  // namespace qm::test
