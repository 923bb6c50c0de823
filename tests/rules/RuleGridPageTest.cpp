// A rule page as a user works in it: typing into cells, the drop-down lists,
// widening headings, copy, paste, delete and the example pictures.
#include <optional>

#include "RulesSheetFixture.h"
#include "res/Bitmaps.h"

namespace qm::test {
namespace {

constexpr unsigned kCtrl = kGridKeyControl;

TEST_F(RulesSheetTest, TypingIntoCells) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        GridDriver g = Driver(kPageSignal);
        HVXGridCtrl& grid = Grid(kPageSignal);
        // Text that is no length: the cell shows its value again, the table keeps it.
        EXPECT_EQ(g.Edit(1, 2, "abc"), eGridAction::Done);
        EXPECT_EQ(grid.GetItem(1, 2), "3");
        EXPECT_EQ(tables.Signal().Current(1, 2), 3.0);
        EXPECT_EQ(sheet.rulesChanged, 0);
        // ... and a note at the cell says why.
        EXPECT_EQ(grid.GetCellTip().row, 1);
        EXPECT_EQ(grid.GetCellTip().col, 2);
        EXPECT_EQ(grid.GetCellTip().text, "'abc' is not a length in th");
        EXPECT_EQ(g.Edit(1, 16, "x"), eGridAction::Done);  // a ratio: no unit
        EXPECT_EQ(grid.GetCellTip().text, "'x' is not a number");
        // A length with a unit is stored in the job's units and shown normalised.
        EXPECT_EQ(g.Edit(1, 3, "0.1mm"), eGridAction::Done);
        EXPECT_EQ(tables.Signal().Current(1, 3), 3.937);  // 100 000 nm, the shortest text for it
        EXPECT_EQ(grid.GetItem(1, 3), "3.937");
        EXPECT_EQ(sheet.rulesChanged, 1);
        // No message for any of it.
        EXPECT_TRUE(session.Backend().Transcript().empty());
        d.Click(IDCANCEL);
    });
}

TEST_F(RulesSheetTest, ClearedCellOffersItsEarlierValueAgain) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        GridDriver g = Driver(kPageSignal);
        g.Edit(2, 5, "7");
        EXPECT_EQ(g.Edit(2, 5, ""), eGridAction::Done);
        EXPECT_EQ(tables.Signal().Current(2, 5), kRuleEmpty);
        EXPECT_EQ(Grid(kPageSignal).GetItem(2, 5), "");

        ASSERT_EQ(g.DropDown(2, 5), eGridAction::Done);
        EXPECT_EQ(g.DropDownEntries(), (std::vector<std::string>{"3", "7", ""}));
        EXPECT_EQ(g.Pick("3"), eGridAction::Done);
        EXPECT_EQ(tables.Signal().Current(2, 5), 3.0);
        EXPECT_EQ(Grid(kPageSignal).GetItem(2, 5), "3");

        // A typed value is stored before its list opens, and the list shows it.
        ASSERT_EQ(g.DropDown(2, 6, "4.5"), eGridAction::Done);
        EXPECT_EQ(tables.Signal().Current(2, 6), 4.5);
        EXPECT_EQ(g.DropDownEntries(), (std::vector<std::string>{"4", "4.5", ""}));
        g.CloseDropDown(true);
        d.Click(IDCANCEL);
    });
}

// Widening a column past the page's threshold shows the long heading at the
// width it needs; narrowing it below that width brings the short one back.
TEST_F(RulesSheetTest, HeadingToggleOnEveryPage) {
    struct Case {
        eRulePage page;
        int col;
        int widen;     // above the expand threshold
        int expanded;  // the width the long heading gets
        int narrowOk;  // still wide enough for the long heading
        int narrow;    // too narrow: back to short
        int collapsed;
    };
    const Case cases[] = {
        {kPageSignal, 2, 50, 70, 68, 67, 40},          // "Trace-Trace": 5.5 x 12 + 4
        {kPageSignal, 11, 50, 52, 51, 50, 40},         // "Trace\nWidths\nMinimum": 5.5 x ("Widths" + 1) + 14
        {kPagePlane, 2, 46, 72, 70, 69, 40},           // "Plane-Plane": 6 x 12
        {kPageDrill, 8, 46, 112, 110, 109, 42},        // "Proximity\nNPTH-Conductive": 7 x 16
        {kPageSoldermask, 2, 51, 132, 130, 129, 48},   // "Soldermask-Soldermask": 6 x 22
        {kPageSilkscreen, 32, 51, 36, 34, 33, 45},     // two lines: 6 x ("Sizes" + 1)
        {kPageSolderpaste, 5, 46, 144, 142, 141, 40},  // "Solderpaste-Solderpaste": 6 x 24
    };
    Open([&](CDialogDriver& d) {
        for (const Case& c : cases) {
            ShowTab(d, c.page);
            GridDriver g = Driver(c.page);
            HVXGridCtrl& grid = Grid(c.page);
            const RuleColumnDef* def = FindRuleColumn(c.page, c.col);
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(g.ResizeColumn(c.col, c.widen), eGridAction::Done);
            EXPECT_EQ(grid.GetColumnHeading(c.col), def->longText) << c.page << "/" << c.col;
            EXPECT_EQ(grid.GetColumnWidth(c.col), c.expanded) << c.page << "/" << c.col;
            g.ResizeColumn(c.col, c.narrowOk);
            EXPECT_EQ(grid.GetColumnHeading(c.col), def->longText) << c.page << "/" << c.col;
            g.ResizeColumn(c.col, c.narrow);
            EXPECT_EQ(grid.GetColumnHeading(c.col), def->shortText) << c.page << "/" << c.col;
            EXPECT_EQ(grid.GetColumnWidth(c.col), c.collapsed) << c.page << "/" << c.col;
        }
        // A short heading not widened past the threshold stays as it is.
        ShowTab(d, kPageSignal);
        Driver(kPageSignal).ResizeColumn(3, 45);
        EXPECT_EQ(Grid(kPageSignal).GetColumnHeading(3), "Prox\nTr-Tr\nMod");
        EXPECT_EQ(Grid(kPageSignal).GetColumnWidth(3), 45);
        d.Click(IDCANCEL);
    });
}

TEST_F(RulesSheetTest, LongHeadingsAreStillFoundByTheCommitAndTheOrderTest) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        GridDriver g = Driver(kPageSignal);
        g.ResizeColumn(2, 50);
        g.ResizeColumn(3, 50);
        g.Edit(1, 2, "6");  // 6, 4, 5 under long headings
        d.Click(IDOK);
        EXPECT_TRUE(sheet.CommitFailed(kPageSignal));
        g.Edit(1, 2, "1");
        d.Click(IDOK);
    });
    EXPECT_EQ(tables.Signal().Current(1, 2), 1.0);
}

TEST_F(RulesSheetTest, CopyOnDrillPasteOnSignal) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        ShowTab(d, kPageDrill);
        GridDriver drill = Driver(kPageDrill);
        drill.Edit(1, 2, "1");
        drill.Edit(2, 4, "8");
        EXPECT_EQ(drill.DragSelect(1, 2, 2, 4), eGridAction::Done);
        drill.PressKey('C', kCtrl);

        ShowTab(d, kPageSignal);
        GridDriver signal = Driver(kPageSignal);
        signal.Click(1, 5);
        signal.PressKey('V', kCtrl);
        HVXGridCtrl& grid = Grid(kPageSignal);
        const char* expected[2][3] = {{"1", "4", "5"}, {"3", "4", "8"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(grid.GetItem(1 + r, 5 + c), expected[r][c]) << r << "," << c;
        EXPECT_TRUE(grid.IsItemSelected(2, 7));
        EXPECT_EQ(sheet.Page(kPageSignal).Selection().row2, 2);
        // Texts only: the table takes them at OK.
        EXPECT_EQ(tables.Signal().Current(1, 5), 3.0);
        d.Click(IDOK);
    });
    EXPECT_EQ(tables.Signal().Current(1, 5), 1.0);
    EXPECT_EQ(tables.Signal().Current(2, 7), 8.0);
}

TEST_F(RulesSheetTest, PasteThatLeavesThePageIsRefused) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        GridDriver g = Driver(kPageSignal);
        HVXGridCtrl& grid = Grid(kPageSignal);
        g.DragSelect(1, 2, 2, 4);
        g.PressKey('C', kCtrl);
        const struct {
            int row, col;
            const char* why;
        } targets[] = {
            {kLayers, 2,
             "This operation is invalid: the 2 rows to paste, from the row 'BOTTOM' on, reach past the last "
             "row "
             "('BOTTOM'). Select a cell higher up, or copy fewer rows."},
            {1, 38,
             "This operation is invalid: the 3 columns to paste, from the column 'Slvrs Vi-Vi Mod' on, "
             "reach "
             "past the last column ('Slvrs Vi-Vi War'). Select a cell further left, or copy fewer "
             "columns."},
            {1, 1,
             "This operation is invalid: the first column holds the names of the rows and takes no values. "
             "Select "
             "the rule cell the paste is to start at."},
        };
        for (const auto& t : targets) {
            session.Backend().ClearTranscript();
            g.Click(t.row, t.col);
            g.PressKey('V', kCtrl);
            EXPECT_EQ(Messages(eMsgKind::Warning), std::vector<std::string>{t.why});
        }
        EXPECT_EQ(grid.GetItem(kLayers, 2), "3");
        EXPECT_EQ(grid.GetItem(1, 38), "4");
        EXPECT_EQ(grid.GetItem(1, 1), "TOP");
        d.Click(IDCANCEL);
    });
}

// The desktop's clipboard both ways: a copy leaves tab-separated rows there,
// and a table copied in another program (a spreadsheet, a fabricator's
// sheet) pastes in, short rows leaving the cells after them.
TEST_F(RulesSheetTest, CopyAndPasteThroughTheDesktopClipboard) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        GridDriver g = Driver(kPageSignal);
        HVXGridCtrl& grid = Grid(kPageSignal);
        g.DragSelect(1, 11, 2, 12);
        g.PressKey('C', kCtrl);
        EXPECT_EQ(session.Backend().ClipboardText(), std::optional<std::string>("10\t25\n10\t25\n"));

        struct Case {
            const char* text;
            std::vector<std::vector<const char*>> shown;  // rows 1..2, columns 2..4 afterwards
        };
        const Case cases[] = {
            {"1\t2\t3\r\n1.5\t2.5\t3.5\r\n", {{"1", "2", "3"}, {"1.5", "2.5", "3.5"}}},
            {"7\n8", {{"7", "2", "3"}, {"8", "2.5", "3.5"}}},        // one column, no final line break
            {"4\t5\t6\n9", {{"4", "5", "6"}, {"9", "2.5", "3.5"}}},  // a short second row
        };
        for (const Case& c : cases) {
            session.Backend().SetClipboardText(c.text);
            g.Click(1, 2);
            g.PressKey('V', kCtrl);
            for (int row = 1; row <= 2; ++row)
                for (int col = 2; col <= 4; ++col)
                    EXPECT_EQ(grid.GetItem(row, col),
                              c.shown[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 2)])
                        << c.text << " " << row << "/" << col;
        }
        EXPECT_TRUE(Messages(eMsgKind::Warning).empty());
        d.Click(IDOK);  // 9 above 2.5 and 3.5: refused
        EXPECT_FALSE(sheet.HasEnded());
        g.Edit(2, 2, "2");
        d.Click(IDOK);
    });
    EXPECT_EQ(tables.Signal().Current(1, 3), 5.0);
    EXPECT_EQ(tables.Signal().Current(2, 4), 3.5);
}

TEST_F(RulesSheetTest, CtrlMustBeHeldForCopyAndPaste) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        GridDriver g = Driver(kPageSignal);
        g.Edit(1, 2, "1");
        g.Click(1, 2);
        g.PressKey('C', kCtrl);
        g.Click(2, 2);
        g.PressKey('V');  // Ctrl released: a plain V pastes nothing
        EXPECT_EQ(Grid(kPageSignal).GetItem(2, 2), "3");
        g.PressKey('V', kCtrl);
        EXPECT_EQ(Grid(kPageSignal).GetItem(2, 2), "1");
        d.Click(IDCANCEL);
    });
}

TEST_F(RulesSheetTest, DeleteEmptiesTheSelectedTextsUntilOk) {
    LoadDefaultRules();
    Open([&](CDialogDriver& d) {
        GridDriver g = Driver(kPageSignal);
        HVXGridCtrl& grid = Grid(kPageSignal);
        g.DragSelect(3, 3, 2, 1);  // dragged up and left, over the row labels
        g.PressKey(VK_DELETE);
        for (int row = 2; row <= 3; ++row) {
            EXPECT_EQ(grid.GetItem(row, 2), "") << row;
            EXPECT_EQ(grid.GetItem(row, 3), "") << row;
            EXPECT_EQ(grid.GetItem(row, 4), "5") << row;
            EXPECT_EQ(tables.Signal().Current(row, 2), 3.0) << row;
        }
        EXPECT_EQ(grid.GetItem(2, 1), "INNER");
        EXPECT_FALSE(sheet.Page(kPageSignal).Selection().IsSet());
        EXPECT_EQ(grid.GetItem(1, 2), "3");
        d.Click(IDOK);  // a Warning alone is in order
    });
    EXPECT_EQ(tables.Signal().Current(2, 2), kRuleEmpty);
    EXPECT_EQ(tables.Signal().Current(3, 3), kRuleEmpty);
    EXPECT_EQ(tables.Signal().Current(1, 2), 3.0);
}

TEST_F(RulesSheetTest, ExamplePictures) {
    Open([&](CDialogDriver& d) {
        CRuleGridPage& page = sheet.Page(kPageSignal);
        GridDriver g = Driver(kPageSignal);
        EXPECT_EQ(page.examplePicture.GetBitmapId(), 166u);  // column 2 at the start
        EXPECT_TRUE(page.examplePicture.GetBitmap().IsMapped());
        EXPECT_EQ(page.examplePicture.GetBitmap().GetMapFrom(), RGB(192, 192, 192));

        g.Click(1, 11);
        EXPECT_EQ(page.examplePicture.GetBitmapId(), 170u);
        // The arrows across the pad entry sliver columns keep its picture.
        g.MoveTo(1, 19);
        for (int i = 0; i < 3; ++i) {
            g.PressKey(VK_RIGHT);
            EXPECT_EQ(page.examplePicture.GetBitmapId(), 174u) << i;
        }
        g.PressKey(VK_RIGHT);
        EXPECT_EQ(page.examplePicture.GetBitmapId(), 175u);
        // A click on a heading does nothing.
        EXPECT_EQ(g.Click(0, 2), eGridAction::Cancelled);
        EXPECT_EQ(page.examplePicture.GetBitmapId(), 175u);

        d.Click(CRuleGridPage::kShowExampleId);
        EXPECT_EQ(page.examplePicture.GetBitmapId(), 0u);
        g.Click(1, 2);
        EXPECT_EQ(page.examplePicture.GetBitmapId(), 0u);
        d.Click(CRuleGridPage::kShowExampleId);
        EXPECT_EQ(page.examplePicture.GetBitmapId(), 166u);

        ShowTab(d, kPageSilkscreen);
        GridDriver silk = Driver(kPageSilkscreen);
        silk.Click(1, 6);
        EXPECT_EQ(sheet.Page(kPageSilkscreen).examplePicture.GetBitmapId(), 181u);
        silk.Click(1, 15);
        EXPECT_EQ(sheet.Page(kPageSilkscreen).examplePicture.GetBitmapId(), 181u);
        silk.Click(2, 1);  // the row labels show the first rule's picture
        EXPECT_EQ(sheet.Page(kPageSilkscreen).examplePicture.GetBitmapId(), 180u);
        d.Click(IDCANCEL);
    });
}

TEST(RulePagePictures, EveryRuleColumnHasAPictureThatExists) {
    for (const RulePageDef& page : kRulePages) {
        for (int col = kFirstRuleColumn; col <= page.lastColumn; ++col) {
            const UINT id = ExamplePictureId(page.page, col);
            EXPECT_NE(id, 0u) << page.title << " " << col;
            EXPECT_NE(FindImage(id, eImageKind::Bitmap), nullptr) << page.title << " " << col;
        }
        EXPECT_EQ(ExamplePictureId(page.page, page.lastColumn + 1), 0u) << page.title;
    }
}

}  // namespace
}  // namespace qm::test
