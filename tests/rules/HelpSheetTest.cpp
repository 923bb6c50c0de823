// Help in the rules sheet: the Help button and F1 open the guide at the page
// the user is on.
#include "RulesSheetFixture.h"
#include "res/HelpTopics.h"

namespace qm::test {
namespace {

struct PageHelp {
    eRulePage page;
    int gridId;
    unsigned templateId;
    const char* anchor;
};

// In tab order; the page templates are numbered in another order.
constexpr PageHelp kPages[] = {
    {kPageSignal, 1028, 144, "rules-signal"},         {kPagePlane, 1032, 146, "rules-plane"},
    {kPageDrill, 1031, 145, "rules-drill"},           {kPageSoldermask, 1034, 148, "rules-soldermask"},
    {kPageSilkscreen, 1033, 147, "rules-silkscreen"}, {kPageSolderpaste, 1035, 149, "rules-solderpaste"},
};

class HelpSheetTest : public RulesSheetTest {
protected:
    using RulesSheetTest::RulesSheetTest;

    const std::vector<std::pair<int, unsigned>>& Requests() { return session.Backend().HelpRequests(); }

    // Asks for help on every page the sheet has, by the Help button and by
    // F1 in the page's grid, and checks each asks for its own section once.
    void CheckEveryPage(CDialogDriver& d) {
        for (const PageHelp& p : kPages) {
            if (p.page == kPagePlane && sheet.IsTelmo()) continue;
            SCOPED_TRACE(p.anchor);
            ShowTab(d, p.page);

            const size_t before = Requests().size();
            ASSERT_TRUE(d.Click(ID_HELP));
            ASSERT_EQ(Requests().size(), before + 1);
            EXPECT_EQ(Requests().back(), std::make_pair(kHelpAppId, p.templateId));
            EXPECT_STREQ(HelpTopicFor(static_cast<int>(Requests().back().second)), p.anchor);

            // F1 down and up in the grid: one request, the same section.
            ASSERT_TRUE(d.PressKey(p.gridId, kHelpKeyCode));
            ASSERT_EQ(Requests().size(), before + 2);
            EXPECT_EQ(Requests().back(), std::make_pair(kHelpAppId, p.templateId));
        }
    }
};

class TelmoHelpSheetTest : public HelpSheetTest {
protected:
    TelmoHelpSheetTest() : HelpSheetTest("-TELMO") {}
};

TEST_F(HelpSheetTest, HelpAndF1OpenTheSectionOfTheActivePage) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        CheckEveryPage(d);
        // Help leaves the sheet as it was: still open, nothing shown.
        EXPECT_FALSE(sheet.HasEnded());
        EXPECT_EQ(sheet.tabSheet.GetActiveIndex(), 5);
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(session.Backend().Transcript().empty());
    EXPECT_FALSE(owner.schemeChanged);
}

TEST_F(TelmoHelpSheetTest, WithoutThePlanePageEachTabStillOpensItsOwnSection) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        ASSERT_EQ(sheet.tabSheet.GetPageCount(), 5);
        CheckEveryPage(d);
        d.Click(IDCANCEL);
    });
    for (const auto& request : Requests()) EXPECT_NE(request.second, 146u);
}

}  // namespace
}  // namespace qm::test
