#include "rules/CRuleGridPage.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/msgbox/MessageBox.h"
#include "platform/toolkit/CDataExchange.h"
#include "platform/toolkit/ToolkitBackend.h"
#include "res/HelpTopics.h"
#include "res/Strings.h"
#include "rules/CRulesSheetDlg.h"
#include "rules/RuleOrder.h"
#include "rules/RuleText.h"
#include "units/NumberText.h"

namespace qm {

namespace {

// Options of the grid's combo-box cells: editable, with the list shown on
// request and the cell's text offered as typed.
constexpr int kComboStyle = HVXGridCtrl::kComboEditable;
constexpr int kComboOptions = 7;
constexpr int kLabelColumnWidth = 90;
constexpr int kHeadingRowHeight = 55;
constexpr int kFirstRegistrationColumn = 26;
constexpr int kLastRegistrationColumn = 31;
// The text of values that are out of order while the user edits.
constexpr COLORREF kOutOfOrderColour = RGB(204, 0, 0);

}  // namespace

// Built on the first call and returned by reference, so cells copied on one page can be pasted on
// another.
RuleClipboard& SharedRuleClipboard() {
    static RuleClipboard clipboard;
    return clipboard;
}

bool& CtrlArmed() {
    static bool armed = false;
    return armed;
}

// traits_ is a reference, so the row PageTraits hands back has to outlive the page.
CRuleGridPage::CRuleGridPage(CRulesSheetDlg& sheet, eRulePage page)
    : HVXNVTabCtrlPage(PageTraits(page).dialogId), sheet_(sheet), traits_(PageTraits(page)) {}

// The result can be null, and the methods that reach into the table test for that first.
CRuleTable* CRuleGridPage::Table() const {
    return sheet_.Table(traits_.page);
}

int CRuleGridPage::LastRow() const {
    return RuleRowCount(traits_.page, sheet_.layerCount);
}

// The lookup goes by the heading the grid holds at this moment, so the headings must be set before
// cells are filled or read through it.
int CRuleGridPage::TableColumn(int col) const {
    return sheet_.Headings(traits_.page).ColumnOr(grid.GetColumnHeading(col), col);
}

// The cast gives null when the grid's parent is some other window, which is why each callback
// tests the result before using it.
CRuleGridPage* CRuleGridPage::FromGrid(HVXGridCtrl* grid) {
    return grid ? dynamic_cast<CRuleGridPage*>(grid->GetCWnd()->GetParent()) : nullptr;
}

// ---------------------------------------------------------------------------
// Set-up

void CRuleGridPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, kShowExampleId, showExampleBox);
    DDX_Control(pDX, kPictureId, examplePicture);
    BindOptions(pDX);
}

int CRuleGridPage::OnInitDialog() {
    SetApplicationId(kHelpAppId);
    HVXNVTabCtrlPage::OnInitDialog();
    selection_ = {};
    MapEvent(kShowExampleId, eCtrlEvent::Clicked, &CRuleGridPage::OnShowExample);

    const int last = traits_.lastColumn;
    grid.Create(traits_.gridId, this, HVXGridCtrl::kCreateSpreadsheet);
    grid.Initialize();
    grid.InsertColumns(last, HVXGridCtrl::kAppendColumns);

    // The vector counts from 0 and the grid columns from 1, so column c is at widths[c - 1].
    // Hidden columns 26 to 31 are therefore entries 25 to 30, with width 0.
    std::vector<int> widths(static_cast<size_t>(last), traits_.ruleColumnWidth);
    widths[0] = kLabelColumnWidth;
    for (int c = kFirstRuleColumn; c <= last; ++c)
        if (IsHiddenColumn(c)) widths[static_cast<size_t>(c - 1)] = 0;
    grid.SetAllColumnWidths(widths, HVXGridCtrl::kWidthsLater);
    grid.AdjustColumnWidths();
    grid.SetRowHeight(kHeadingRowHeight, 0, -1);
    grid.ShowGridLines(1);

    // Updates stay locked while the cells are filled; the layout and redraw follow once, after the
    // unlock.
    grid.LockUpdate(1);
    FillGrid();
    grid.LockUpdate(0);
    grid.ScrollToCell(0, 1);
    grid.Redraw(HVXGridCtrl::kRedrawLayout, HVXGridCtrl::kRedrawErase);

    grid.SetLButtonDownFunc(&CRuleGridPage::OnLButtonDown);
    grid.SetColTrackFunc(&CRuleGridPage::OnColTrack);
    grid.SetNavigationFunc(&CRuleGridPage::OnNavigation, HVXGridCtrl::kNavigateMouseToo);
    grid.SetValidationFunc(&CRuleGridPage::OnValidation);
    grid.SetCanChangeSelectionFunc(&CRuleGridPage::OnCanChangeSelection);
    // The combo-box callback is set cell by cell, so it covers the rule columns of the rows up to
    // LastRow() and leaves the row labels without one.
    for (int row = 1; row <= LastRow(); ++row)
        for (int col = kFirstRuleColumn; col <= last; ++col)
            grid.SetComboBoxFunc(&CRuleGridPage::OnComboBox, row, col, kComboStyle, kComboOptions);

    // The tick must come before ShowExample, which returns at once while the box is clear.
    showExampleBox.SetCheck(BST_CHECKED);
    grid.SetCurrentCell(1, kFirstRuleColumn, HVXGridCtrl::kCurrentCellNoEdit);
    ShowExample(kFirstRuleColumn);

    InitOptions();

    // These anchors, and those InitOptions has added, have to exist before the stored size is
    // applied below.
    AddAnchor(kAnalysesGroupId, 0, 0, 1, 1);
    AddAnchor(traits_.gridId, 0, 0, 1, 1);
    CRect placement;
    if (GetStoredPlacement(traits_.dialogId, &placement)) {
        // Through the anchors, so the controls take a stored larger size.
        ResizeTo(placement.Width(), placement.Height());
        MoveWindow(placement, false);
    }
    return 1;
}

// The order matters: headings first, because TableColumn reads them, then the row count and
// labels, then the cells. MarkOrder comes after the cells because it judges the texts they show.
void CRuleGridPage::FillGrid() {
    const int last = traits_.lastColumn;
    for (int col = 1; col <= last; ++col) grid.SetColumnJustification(col, HVXGridCtrl::kJustifyLeft);

    grid.SetColumnHeading(FormatString(kRowLabelHeadingId, {sheet_.unitsName}), 1);
    for (int col = kFirstRuleColumn; col <= last; ++col)
        if (const RuleColumnDef* def = FindRuleColumn(traits_.page, col)) {
            grid.SetColumnHeading(LoadString(def->shortId), col);
            // The long heading, one line, for the pointer over a short one.
            std::string tip = LoadString(def->longId);
            std::replace(tip.begin(), tip.end(), '\n', ' ');
            grid.SetColumnToolTip(tip, col);
        }

    const int rows = LastRow();
    grid.SetRowCount(rows);
    for (int row = 1; row <= rows; ++row) {
        std::string label;
        // Side pages take their labels from the string resources, the others from the sheet's
        // layer names. A row past the end of the name list gets an empty label.
        if (RulePage(traits_.page).rows == kRowsSides)
            label = LoadString(SideRowLabelId(row));
        else if (static_cast<size_t>(row - 1) < sheet_.layerNames.size())
            label = sheet_.layerNames[static_cast<size_t>(row - 1)];
        grid.SetItem(label, row, 1);
    }
    grid.SetItemBGColor(-1, 1, GetSysColor(COLOR_3DFACE));
    grid.ItemEditReadOnly(-1, 1, 1);
    grid.SetFrozenColumns(1, HVXGridCtrl::kNoFrozenRows, HVXGridCtrl::kFrozenDivider, 0);

    CRuleTable* table = Table();
    std::vector<std::string> texts;
    for (int row = 1; row <= rows; ++row) {
        for (int col = kFirstRuleColumn; col <= last; ++col) {
            // Three empty texts and index 0 are the fallback, so a cell outside the table, or a
            // page without one, still has texts[0] to show. Otherwise Choices fills the texts and
            // returns the index of the one to display.
            texts.assign(3, std::string());
            int index = 0;
            const int tcol = TableColumn(col);
            if (table && row <= table->Rows() && tcol >= kFirstRuleColumn && tcol <= table->Cols())
                index = table->Choices(row, tcol, texts, IsUnitlessColumn(traits_.page, tcol));
            grid.SetComboBoxItem(texts, row, col, kComboStyle, kComboOptions);
            grid.SetItem(texts[static_cast<size_t>(index)], row, col);
        }
    }
    MarkOrder();
    FillOptions();
}

// The remembered selection goes too, because the cells it names no longer exist.
void CRuleGridPage::ClearGrid() {
    grid.DeleteAllItems();
    selection_ = {};
}

// ---------------------------------------------------------------------------
// Example pictures

void CRuleGridPage::ShowExample(int col) {
    if (showExampleBox.GetCheck() != BST_CHECKED) return;
    // The old bitmap is deleted first so that its handle is not left behind by the next load. A
    // column without a picture loads nothing, and the control is then given the empty bitmap.
    exampleBitmap.DeleteObject();
    int tcol = TableColumn(col);
    if (tcol == 1) tcol = kFirstRuleColumn;  // the row labels show the first rule's picture
    // The light grey of the picture is replaced by the system's dialog colour, so its background
    // blends into the page.
    if (const UINT id = ExamplePictureId(traits_.page, tcol))
        exampleBitmap.LoadMappedBitmap(id, RGB(192, 192, 192), GetSysColor(COLOR_3DFACE));
    examplePicture.SetBitmap(&exampleBitmap);
}

void CRuleGridPage::OnShowExample() {
    exampleBitmap.DeleteObject();
    if (showExampleBox.GetCheck() == BST_CHECKED) {
        ShowExample(grid.GetCurrentCol());
    } else {
        examplePicture.SetBitmap(nullptr);
        Invalidate();
    }
}

// ---------------------------------------------------------------------------
// Cell entry

int CRuleGridPage::ValidateCell(int row, int col, const std::string& text) {
    // With no table, in the heading row or in a column the table lacks, nothing is stored. Every
    // path returns 1, a refused text included; the paths differ in what is stored and what the
    // cell shows afterwards.
    CRuleTable* table = Table();
    const int tcol = TableColumn(col);
    if (!table || row < 1 || tcol < kFirstRuleColumn || tcol > table->Cols()) return 1;
    // Clearing a cell is a valid entry, stored as kRuleEmpty without being parsed.
    if (text.empty()) {
        sheet_.SetRuleValue(traits_.page, kRuleEmpty, row, tcol);
        grid.SetItem("", row, col);
        MarkOrder(row);
        return 1;
    }
    std::string normalised;
    double value = 0.0;
    // The 0 stands where StoreGrid passes the page's message id. On success the cell is rewritten
    // in the normalised form, so it may look different from what was typed.
    if (ReadRuleCell(text, traits_.page, tcol, sheet_.designUnits, sheet_.baseUnits, 0, normalised, value)) {
        sheet_.SetRuleValue(traits_.page, value, row, tcol);
        grid.SetItem(normalised, row, col);
    } else {
        // The grid still holds the text the cell showed before the edit; no
        // message box, but a note at the cell says why.
        grid.SetItem(grid.GetItem(row, col), row, col);
        grid.ShowCellTip(row, col,
                         IsUnitlessColumn(traits_.page, tcol)
                             ? FormatString(kStrRulesCellNotNumber, {text})
                             : FormatString(kStrRulesCellNotLength, {text, sheet_.unitsName}));
    }
    // A group never spans rows, so marking the edited row again is enough.
    MarkOrder(row);
    return 1;
}

// Stores the text in the cell's edit field before it asks for the choices, so the list is built
// from the table as it stands after that edit.
void CRuleGridPage::FillCellChoices(int row, int col, HVXGridComboBox* list) {
    CRuleTable* table = Table();
    const int tcol = TableColumn(col);
    if (!list || !table || row < 1 || row > table->Rows() || tcol < kFirstRuleColumn || tcol > table->Cols())
        return;
    const std::string text = list->GetWindowText();
    if (text.empty()) {
        sheet_.SetRuleValue(traits_.page, kRuleEmpty, row, tcol);
    } else {
        std::string normalised;
        double value = 0.0;
        if (!ReadRuleCell(text, traits_.page, tcol, sheet_.designUnits, sheet_.baseUnits, 0, normalised,
                          value)) {
            // Text that cannot be read stores nothing: the cell keeps its former text and the list
            // gets no entries.
            grid.SetItem(grid.GetItem(row, col), row, col);
            return;
        }
        sheet_.SetRuleValue(traits_.page, value, row, tcol);
        grid.SetItem(normalised, row, col);
    }
    // An emptied cell offers its earlier values too, so a cleared value can
    // be picked again.
    std::vector<std::string> texts;
    table->Choices(row, tcol, texts, IsUnitlessColumn(traits_.page, tcol));
    for (const std::string& t : texts) list->AddString(t);
}

// Values are stored cell by cell, so when a text is refused, the cells before it are already in
// the table.
bool CRuleGridPage::StoreGrid(bool* changed) {
    CRuleTable* table = Table();
    if (!table) return true;
    for (int row = 1; row <= LastRow(); ++row) {
        for (int col = kFirstRuleColumn; col <= traits_.lastColumn; ++col) {
            const int tcol = TableColumn(col);
            if (tcol < kFirstRuleColumn || tcol > table->Cols()) continue;
            const std::string text = grid.GetItem(row, col);
            double value = kRuleEmpty;
            if (!text.empty()) {
                std::string normalised;
                if (!ReadRuleCell(text, traits_.page, tcol, sheet_.designUnits, sheet_.baseUnits,
                                  traits_.invalidValueId, normalised, value))
                    return false;
            }
            // Set stands first in the condition, so it runs even when `changed` is null. The flag
            // is never set to false here: the caller must start it at false, and one flag can then
            // gather the changes of several pages.
            if (table->Set(value, row, tcol, false) && changed) *changed = true;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Order of the values

std::vector<CRuleGridPage::OrderGroup> CRuleGridPage::OrderGroups(int row) {
    std::vector<OrderGroup> groups;
    // The Plane page has one fixed triple per row, so its headings are not consulted.
    if (traits_.page == kPagePlane) {
        groups.push_back({row, kFirstRuleColumn, 3});
        return groups;
    }
    // A group needs at least two columns, so the scan stops before the last one. A triple found at
    // column 5 gives {row, 5, 3} and the scan goes on at 8; a pair there gives {row, 8, 2} and it
    // goes on at 10.
    int col = kFirstRuleColumn;
    while (col < traits_.lastColumn) {
        // Under kPairsByMin a pair begins only at a pair-start heading, and other columns are
        // stepped over singly. Under kPairsByDefault a column that starts no triple starts a pair.
        const eHeadingKind kind = KindByHeading(traits_.page, col, grid.GetColumnHeading(col));
        if (kind == kHeadingTripleStart) {
            groups.push_back({row, col, 3});
            col += 3;
        } else if ((traits_.pairs == kPairsByMin && kind == kHeadingPairStart) ||
                   traits_.pairs == kPairsByDefault) {
            groups.push_back({row, col, 2});
            col += 2;
        } else {
            col += 1;
        }
    }
    return groups;
}

namespace {

// `value(i)` supplies the group's value number i, counted from 0, so the same test serves table
// values and grid texts. A count other than 3 is judged as a pair, which fits because OrderGroups
// makes groups of 3 and 2 only.
bool GroupInOrder(int count, const std::function<double(int)>& value) {
    return count == 3 ? TripleInOrder(value(0), value(1), value(2)) : PairInOrder(value(0), value(1));
}

}  // namespace

// Stops at the first group out of order, going row by row and left to right, and keeps it for
// ShowOrderError. Resetting orderError_ first means that after a passed test its count is 0 and
// ShowOrderError does nothing.
bool CRuleGridPage::TestGridOrder() {
    orderError_ = {};
    const CRuleTable* table = Table();
    if (!table) return true;
    for (int row = 1; row <= table->Rows(); ++row) {
        for (const OrderGroup& g : OrderGroups(row)) {
            // The table columns of a group follow each other from its first one.
            const int t = traits_.page == kPagePlane ? g.col : TableColumn(g.col);
            auto value = [&](int i) {
                // A member that falls outside the table counts as empty, so the table is never
                // read past its columns.
                const int tcol = t + i;
                return tcol >= kFirstRuleColumn && tcol <= table->Cols() ? table->Current(row, tcol)
                                                                         : kRuleEmpty;
            };
            if (!GroupInOrder(g.count, value)) {
                orderError_ = g;
                return false;
            }
        }
    }
    return true;
}

void CRuleGridPage::MarkOrder(int row) {
    if (!grid.IsWindowCreated()) return;
    // A row below 1 means all rows. A row past the end gives an empty loop: with 8 rows, row 9
    // makes first 9 and last 8.
    const int first = row < 1 ? 1 : row, last = row < 1 ? LastRow() : std::min(row, LastRow());
    for (int r = first; r <= last; ++r) {
        for (const OrderGroup& g : OrderGroups(r)) {
            // What the grid shows; a text that is no number counts as empty.
            auto value = [&](int i) {
                double v = kRuleEmpty;
                const std::string text = grid.GetItem(r, g.col + i);
                return !text.empty() && ParseDecimalReal(text, v) ? v : kRuleEmpty;
            };
            const bool inOrder = GroupInOrder(g.count, value);
            // The second bound matters for a triple that starts one column before the last: its
            // third member would lie past the grid and is not coloured. All other cells of the
            // group take the colour, since the test does not tell which value is wrong.
            for (int c = g.col; c < g.col + g.count && c <= traits_.lastColumn; ++c) {
                if (inOrder)
                    grid.ResetItemTextColor(r, c);
                else
                    grid.SetItemTextColor(r, c, kOutOfOrderColour);
            }
        }
    }
}

std::string CRuleGridPage::OrderErrorPlace() {
    const OrderGroup g = orderError_;
    if (g.count <= 0 || !grid.IsWindowCreated()) return {};
    const int tcol = traits_.page == kPagePlane ? g.col : TableColumn(g.col);
    for (const RuleGroupDef& group : RuleGroups(traits_.page)) {
        if (tcol < group.firstColumn || tcol > group.lastColumn) continue;
        std::string rule = group.longStem;
        std::replace(rule.begin(), rule.end(), '\n', ' ');
        return FormatString(kStrRulesOrderErrorAt, {rule, grid.GetItem(g.row, 1)});
    }
    return {};
}

void CRuleGridPage::ShowOrderError() {
    if (orderError_.count <= 0 || !grid.IsWindowCreated()) return;
    const OrderGroup g = orderError_;
    // A group at column 5 with count 3 ends at column 7.
    const int lastCol = g.col + g.count - 1;
    grid.SetCurrentCell(g.row, g.col, HVXGridCtrl::kCurrentCellNoEdit);
    grid.SelectRange(g.row, g.col, g.row, lastCol);
    // Copy, Paste and DeleteSelection work from selection_, so it is set along with the grid's own
    // selection.
    selection_ = {g.row, g.col, g.row, lastCol};
    grid.ScrollToCell(g.row, g.col);
    ShowExample(g.col);
}

// The options are tested only after the grid has passed. When they are what fails, orderError_ is
// therefore empty and ShowOrderError selects no cells.
bool CRuleGridPage::TestOrder() {
    return TestGridOrder() && TestOptionOrder();
}

// The zero widths at set-up, the refused resize in ToggleHeading and the skipped cells in Paste
// all rest on this one test, so they cover the same columns.
bool CRuleGridPage::IsHiddenColumn(int col) const {
    return traits_.page == kPageDrill && sheet_.IsTelmo() && col >= kFirstRegistrationColumn &&
           col <= kLastRegistrationColumn;
}

// ---------------------------------------------------------------------------
// Heading toggle

int CRuleGridPage::ToggleHeading(int col) {
    if (col == 1) return 1;
    // Returning 0 keeps the user from dragging a hidden column open.
    if (IsHiddenColumn(col)) return 0;
    const int tcol = TableColumn(col);
    const RuleColumnDef* def = FindRuleColumn(traits_.page, tcol);
    if (tcol < kFirstRuleColumn || tcol > traits_.lastColumn || !def) return 0;
    const std::string shortHeading = LoadString(def->shortId);
    const std::string longHeading = LoadString(def->longId);
    const std::string heading = grid.GetColumnHeading(col);
    const int width = grid.GetColumnWidth(col);
    // The short heading gives way to the long one only above expandAbove: if that were 100, a
    // width of 101 would switch and 100 would not. The way back depends on ShouldCollapse. When
    // neither case applies, the heading and the user's width both stay.
    if (heading == shortHeading && width > traits_.expandAbove) {
        grid.SetColumnWidth(col, ExpandedWidth(traits_, longHeading));
        grid.SetColumnHeading(longHeading, col);
    } else if (heading == longHeading && ShouldCollapse(traits_, longHeading, width)) {
        grid.SetColumnWidth(col, traits_.collapsedWidth);
        grid.SetColumnHeading(shortHeading, col);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Keyboard, copy, paste and delete

bool CRuleGridPage::PreTranslateMessage(MSG* msg) {
    const bool down = msg->message == WM_KEYDOWN;
    if (!down && msg->message != WM_KEYUP) return HVXNVTabCtrlPage::PreTranslateMessage(msg);
    const unsigned key = static_cast<unsigned>(msg->wParam);
    // Handled before the check for the grid's window, so the shared flag also follows the Control
    // key while an option field has the focus.
    if (key == VK_CONTROL) {
        // Armed while the key is held, so a plain C or V after it is typed.
        CtrlArmed() = down;
        return HVXNVTabCtrlPage::PreTranslateMessage(msg);
    }
    // Copy, paste and delete act on the grid's cells only: Delete or Ctrl+V
    // in an option's edit field stays there.
    if (msg->hwnd != grid.GetSafeHwnd()) return HVXNVTabCtrlPage::PreTranslateMessage(msg);

    // Ctrl+C still goes on to the base class after copying. Ctrl+V ends here with true, so the key
    // is not also handled as input to the cell.
    if (down && key == 'C' && CtrlArmed()) Copy();
    if (down && key == 'V' && CtrlArmed()) {
        Paste();
        return true;
    }
    int currentRow = -1, currentCol = -1;
    grid.GetCurrentCell(currentRow, currentCol);
    // With the heading row current, V and X are swallowed on key down and key up, whether or not
    // Control is held.
    if (currentRow == 0 && (key == 'V' || key == 'X')) return true;
    // The key has not reached the grid yet, so the current cell is still the one being left. The
    // picture is chosen for the neighbour: from column 7, Right shows column 8 and Left shows
    // column 6.
    if (down && ((currentCol > 1 && currentCol < traits_.lastColumn) || currentRow < 0)) {
        if (key == VK_RIGHT) ShowExample(currentCol + 1);
        if (key == VK_LEFT) ShowExample(currentCol - 1);
    }
    if (down && key == VK_DELETE) DeleteSelection();
    return HVXNVTabCtrlPage::PreTranslateMessage(msg);
}

namespace {

// Rows of cells from text as spreadsheets and tables copy them: a line per
// row ("\n" or "\r\n"), a tab between cells; the line break after the last
// row is no row of its own.
std::vector<std::vector<std::string>> CellsOfText(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string>& row = rows.emplace_back();
        size_t cell = 0;
        for (;;) {
            const size_t tab = line.find('\t', cell);
            row.push_back(line.substr(cell, tab == std::string::npos ? std::string::npos : tab - cell));
            if (tab == std::string::npos) break;
            cell = tab + 1;
        }
        start = end + 1;
    }
    return rows;
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

void CRuleGridPage::Copy() {
    if (!selection_.IsSet()) return;
    RuleClipboard& clipboard = SharedRuleClipboard();
    const int r1 = std::min(selection_.row1, selection_.row2),
              r2 = std::max(selection_.row1, selection_.row2);
    const int c1 = std::min(selection_.col1, selection_.col2),
              c2 = std::max(selection_.col1, selection_.col2);
    clipboard.range = {r1, c1, r2, c2};
    clipboard.texts.clear();
    // The desktop's clipboard gets the cells too, tab-separated, for a
    // spreadsheet or another sheet.
    std::string text;
    for (int row = r1; row <= r2; ++row) {
        for (int col = c1; col <= c2; ++col) {
            clipboard.texts.push_back(grid.GetItem(row, col));
            text += clipboard.texts.back();
            text += col < c2 ? '\t' : '\n';
        }
    }
    if (IToolkitBackend* backend = GetToolkitBackend()) backend->SetClipboardText(text);
}

void CRuleGridPage::Paste() {
    // What the desktop's clipboard holds, from this sheet or any program;
    // the sheet's own last copy where there is no desktop clipboard.
    std::vector<std::vector<std::string>> cells;
    const IToolkitBackend* backend = GetToolkitBackend();
    if (std::optional<std::string> text = backend ? backend->ClipboardText() : std::nullopt;
        text && !text->empty()) {
        cells = CellsOfText(*text);
    } else {
        const RuleClipboard& clipboard = SharedRuleClipboard();
        const int width = clipboard.range.col2 - clipboard.range.col1 + 1;
        for (size_t i = 0; width > 0 && i < clipboard.texts.size(); ++i) {
            if (i % static_cast<size_t>(width) == 0) cells.emplace_back();
            cells.back().push_back(clipboard.texts[i]);
        }
    }
    if (cells.empty() || !selection_.IsSet()) return;
    if (selection_.row1 == 0 || selection_.col1 == 0 || selection_.row2 == 0 || selection_.col2 == 0) return;
    const int rows = static_cast<int>(cells.size());
    size_t widest = 0;
    for (const auto& row : cells) widest = std::max(widest, row.size());
    const int cols = static_cast<int>(widest);
    CellRange target{selection_.row1, selection_.col1, selection_.row1 + rows - 1,
                     selection_.col1 + cols - 1};
    selection_ = target;
    // The row labels are no rule values: a range landing on them is refused
    // like one that leaves the page, each saying why.
    if (target.col1 < kFirstRuleColumn) {
        ShowWarning(LoadString(kStrRulesPasteOnLabels));
        return;
    }
    if (target.row2 > LastRow()) {
        ShowWarning(FormatString(kStrRulesPastePastLastRow,
                                 {rows, grid.GetItem(target.row1, 1), grid.GetItem(LastRow(), 1)}));
        return;
    }
    if (target.col2 > traits_.lastColumn) {
        ShowWarning(
            FormatString(kStrRulesPastePastLastColumn, {cols, OneLine(grid.GetColumnHeading(target.col1)),
                                                        OneLine(grid.GetColumnHeading(traits_.lastColumn))}));
        return;
    }
    // Columns the product hides take nothing: the user could neither see
    // nor mend what landed there. A short row leaves the cells after it.
    for (int r = 0; r < rows; ++r) {
        const std::vector<std::string>& row = cells[static_cast<size_t>(r)];
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            const int col = target.col1 + c;
            if (!IsHiddenColumn(col)) grid.SetItem(row[static_cast<size_t>(c)], target.row1 + r, col);
        }
    }
    grid.SelectRange(target.row1, target.col1, target.row2, target.col2);
    MarkOrder();
}

void CRuleGridPage::DeleteSelection() {
    if (!selection_.IsSet()) return;
    // Walks from the first corner to the second in whichever direction the range was made: row1 5
    // and row2 3 visit rows 5, 4 and 3. The end test stands after the work, so both corners are
    // included and a single cell is handled once.
    const int rowStep = selection_.row2 >= selection_.row1 ? 1 : -1;
    const int colStep = selection_.col2 >= selection_.col1 ? 1 : -1;
    for (int row = selection_.row1;; row += rowStep) {
        for (int col = selection_.col1;; col += colStep) {
            if (col >= kFirstRuleColumn) grid.SetItem("", row, col);  // the row labels stay
            if (col == selection_.col2) break;
        }
        if (row == selection_.row2) break;
    }
    // With the selection forgotten, pressing Delete again does nothing until a new range is
    // chosen.
    selection_ = {};
    MarkOrder();
}

// ---------------------------------------------------------------------------
// Grid callbacks

int CRuleGridPage::OnLButtonDown(HVXGridCtrl* grid, int row, int col, unsigned /*keyFlags*/,
                                 CPoint /*point*/) {
    CRuleGridPage* page = FromGrid(grid);
    if (!page) return 1;
    if (row == 0) return 0;  // the headings do not take clicks
    page->ShowExample(col);
    return 1;
}

// Without a page the answer is 1, which leaves the resize as the user made it.
int CRuleGridPage::OnColTrack(HVXGridCtrl* grid, int col) {
    CRuleGridPage* page = FromGrid(grid);
    return page ? page->ToggleHeading(col) : 1;
}

// Registered for the mouse as well as the keyboard, so the picture follows the current cell either
// way.
int CRuleGridPage::OnNavigation(HVXGridCtrl* grid, int /*row*/, int col) {
    if (CRuleGridPage* page = FromGrid(grid)) page->ShowExample(col);
    return 1;
}

int CRuleGridPage::OnValidation(HVXGridCtrl* grid, int row, int col, const std::string& text) {
    CRuleGridPage* page = FromGrid(grid);
    return page ? page->ValidateCell(row, col, text) : 1;
}

int CRuleGridPage::OnCanChangeSelection(HVXGridCtrl* grid, int row1, int col1, int row2, int col2) {
    // A range that touches row or column 0 is left to the grid, and the page's remembered
    // selection stays as it was.
    if (row1 == 0 || col1 == 0 || row2 == 0 || col2 == 0) return 1;
    CRuleGridPage* page = FromGrid(grid);
    if (!page) return 1;
    // The page selects the range itself and answers 0, so the grid need not apply the change
    // again. Recording the corners as given, unsorted, is why Copy and DeleteSelection deal with
    // both directions.
    grid->SelectRange(row1, col1, row2, col2);
    page->selection_ = {row1, col1, row2, col2};
    return 0;
}

// This callback receives no grid, so the page is reached through the combo box.
void CRuleGridPage::OnComboBox(int row, int col, HVXGridComboBox* combo) {
    if (!combo) return;
    if (CRuleGridPage* page = FromGrid(combo->GetGrid())) page->FillCellChoices(row, col, combo);
}

}  // namespace qm
