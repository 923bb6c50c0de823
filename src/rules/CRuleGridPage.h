// One page of the rules sheet: a rule table shown as a grid, the example
// picture of the column the user works in, and the page's option controls.
// The six page classes differ only in their RulePageTraits row and in the
// option controls of the Signal, Plane and Drill pages.
#pragma once

#include <string>
#include <vector>

#include "model/Catalogue.h"
#include "model/RuleTable.h"
#include "platform/grid/HVXGridCtrl.h"
#include "platform/toolkit/CBitmap.h"
#include "platform/toolkit/CButton.h"
#include "platform/toolkit/CStatic.h"
#include "platform/toolkit/HVXNVTabCtrlPage.h"
#include "rules/RulePageTraits.h"

class CRulesSheetDlg;

namespace qm {

// A range of grid cells by its two corners; kNoSelection in each field means
// no range.
struct CellRange {
    static constexpr int kNoSelection = 0xFFFF;
    int row1 = kNoSelection;
    int col1 = kNoSelection;
    int row2 = kNoSelection;
    int col2 = kNoSelection;

    bool IsSet() const {
        return row1 != kNoSelection && col1 != kNoSelection && row2 != kNoSelection && col2 != kNoSelection;
    }
};

// The cells copied last on any page: their texts row by row and the range
// they came from. Shared by every page of the program.
struct RuleClipboard {
    std::vector<std::string> texts;
    CellRange range;
};
RuleClipboard& SharedRuleClipboard();
// Set while the Control key is held: Ctrl+C copies and Ctrl+V pastes.
bool& CtrlArmed();

class CRuleGridPage : public HVXNVTabCtrlPage {
public:
    static constexpr int kPictureId = 1029;
    static constexpr int kShowExampleId = 1030;
    static constexpr int kAnalysesGroupId = 1042;
    static constexpr int kDividerId = 1044;

    CRuleGridPage(CRulesSheetDlg& sheet, eRulePage page);

    eRulePage PageId() const { return traits_.page; }
    const RulePageTraits& Traits() const { return traits_; }
    CRulesSheetDlg& Sheet() const { return sheet_; }
    CRuleTable* Table() const;
    // Rows of the grid: the layer count on layer pages, 2 on side pages.
    int LastRow() const;
    // The table column of grid column `col`, found through its heading.
    int TableColumn(int col) const;

    // Headings, row labels and cell values from the table.
    void FillGrid();
    // Shows the example picture of grid column `col` while the box is ticked.
    void ShowExample(int col);
    void OnShowExample();

    // Cell entry (the grid's validation and combo-box callbacks).
    int ValidateCell(int row, int col, const std::string& text);
    void FillCellChoices(int row, int col, HVXGridComboBox* list);

    // Stores every grid cell into the table; false (the page's message shown)
    // at the first text that cannot be read. Sets *changed when a current
    // value changed.
    bool StoreGrid(bool* changed);
    // The order of the page's values; the page extras (Text Stroke Width,
    // Minimum Hole Size) come after the grid values.
    virtual bool TestOrder();

    // The cells of one row that the order rules judge together.
    struct OrderGroup {
        int row = 0;
        int col = 0;  // the first grid column
        int count = 0;
    };
    // The groups of grid row `row`, left to right.
    std::vector<OrderGroup> OrderGroups(int row);
    // Shows the values of every group of `row` (-1: of every row) that is
    // out of order, as the grid shows them, in red while the user edits.
    void MarkOrder(int row = -1);
    // The group the last order test of the grid refused (count 0: none).
    const OrderGroup& OrderError() const { return orderError_; }
    // Where that group is, for the message: "The first values out of order
    // are those of '<rule>' on '<row>'."; empty when the grid was in order.
    std::string OrderErrorPlace();
    // Selects that group's cells and scrolls them into view.
    void ShowOrderError();
    // The sheet closes: the grid is emptied.
    void ClearGrid();

    // Keyboard: Ctrl+C, Ctrl+V, Delete, the arrows' example pictures.
    bool PreTranslateMessage(MSG* msg) override;
    void Copy();
    void Paste();
    void DeleteSelection();
    const CellRange& Selection() const { return selection_; }

    // The grid callbacks, found by the grid's parent window.
    static int OnLButtonDown(HVXGridCtrl* grid, int row, int col, unsigned keyFlags, CPoint point);
    static int OnColTrack(HVXGridCtrl* grid, int col);
    static int OnNavigation(HVXGridCtrl* grid, int row, int col);
    static int OnValidation(HVXGridCtrl* grid, int row, int col, const std::string& text);
    static int OnCanChangeSelection(HVXGridCtrl* grid, int row1, int col1, int row2, int col2);
    static void OnComboBox(int row, int col, HVXGridComboBox* combo);

    // Whether grid column `col` is hidden by the product (the Drill
    // registration columns under "-TELMO").
    bool IsHiddenColumn(int col) const;

    // The heading toggle of column `col` after it was resized; 0 takes the
    // resize back.
    int ToggleHeading(int col);

    HVXGridCtrl grid;
    CBitmap exampleBitmap;
    CButton showExampleBox;  // 1030 "Show DFF example"
    CStatic examplePicture;  // 1029

protected:
    int OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The page's option controls: bound in DoDataExchange, set up once the
    // grid is filled (InitOptions) and after it (the lists of the Signal
    // page are filled with the grid).
    virtual void BindOptions(CDataExchange* /*pDX*/) {}
    virtual void FillOptions() {}
    virtual void InitOptions() {}
    // Values of the page that are not grid columns, tested after the grid.
    virtual bool TestOptionOrder() { return true; }

    static CRuleGridPage* FromGrid(HVXGridCtrl* grid);
    bool TestGridOrder();

    CRulesSheetDlg& sheet_;

private:
    const RulePageTraits& traits_;
    CellRange selection_;
    OrderGroup orderError_;
};

}  // namespace qm
