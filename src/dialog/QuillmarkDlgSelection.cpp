// The "Analyses Setup" controls: the group grid, the individual analyses
// grid, "All analyses performed" and the layer list, and how they keep each
// other consistent.
#include <algorithm>

#include "dialog/CQuillmarkDlg.h"
#include "model/Catalogue.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"

namespace {

constexpr int kRows = qm::kAnalysisNum;
constexpr int kGroups = qm::kAnalysisGroupNum;
constexpr int kTicked = HVXGridCtrl::kCheckTicked;

// Groups are numbered from 1 and the table starts at 0, so group 1 is entry 0. Nothing checks the
// range: callers must pass 1 to kGroups.
const qm::AnalysisGroupDef& Group(int g) {
    return qm::kAnalysisGroups[g - 1];
}

// The grid's callbacks receive the grid and no dialog, so the dialog is found as the parent of the
// grid's window. The result is null when there is no grid or its parent is of another class, and
// the callbacks then do nothing.
CQuillmarkDlg* DialogOf(HVXGridCtrl* grid) {
    return grid ? dynamic_cast<CQuillmarkDlg*>(grid->GetCWnd()->GetParent()) : nullptr;
}

}  // namespace

// Under "-TELMO" the rows of the analyses the product does not have stay
// hidden and ticked whatever the user does to the groups.
bool CQuillmarkDlg::IsHeldRow(int row) const {
    return IsTelmo() && !qm::IsAnalysisShown(row, true);
}

void CQuillmarkDlg::Remember(int row, int tick) {
    job.rememberedTick[static_cast<size_t>(row)] = IsHeldRow(row) ? 1 : (tick ? 1 : 0);
}

void CQuillmarkDlg::SetUpSelectionControls() {
    qm::CResourceGuard guard;
    job.rememberedTick.fill(0);
    job.settings.groups.fill(false);
    selectionReady = true;
    const bool telmo = IsTelmo();

    groupGrid.Create(kIdGroupGrid, this, HVXGridCtrl::kCreateChoiceList);
    groupGrid.InsertColumns(1, HVXGridCtrl::kAppendColumns);
    groupGrid.SetCurrentCellFrame(0);
    // A click switches one group on or off and leaves the others alone.
    groupGrid.SetSelectionMode(HVXGridCtrl::kSelectToggle);
    groupGrid.LockUpdate(1);
    groupGrid.SetColumnJustification(0, HVXGridCtrl::kJustifyLeft);
    groupGrid.SetStaticItem(-1, 1);
    groupGrid.SetColumnHeading(qm::LoadString(kStrGroupAnalysesHeading), 1);
    for (int g = 1; g <= kGroups; ++g) groupGrid.SetItem(qm::LoadString(Group(g).stringId), g, 1);
    if (telmo) {
        for (int g = 1; g <= kGroups; ++g) {
            if (!Group(g).hiddenUnderTelmo) continue;
            groupGrid.SetRowHeight(HVXGridCtrl::kHiddenRowHeight, g, g);
            groupGrid.SetItemSelected(g, 1, 1);
            groupGrid.ItemEditReadOnly(g, 1, 1);
        }
    }
    groupGrid.LockUpdate(0);
    groupGrid.ScrollToCell(0, 1);
    groupGrid.Redraw(HVXGridCtrl::kRedrawCells, HVXGridCtrl::kRedrawErase);
    groupGrid.SetLButtonDownFunc(&CQuillmarkDlg::OnGroupMouseDown);
    groupGrid.SetLButtonDblClickedFunc(&CQuillmarkDlg::OnGroupDoubleClick);
    groupGrid.SetChangedSelectionFunc(&CQuillmarkDlg::OnGroupSelectionChanged);

    layerList.SetExtendedStyle(LVS_EX_GRIDLINES);
    if (layerList.GetColumnCount() == 0) layerList.InsertColumn(0, qm::LoadString(kStrDlgLayersHeading));
    layerList.DeleteAllItems();
    layerRowTexts.clear();
    int item = 0;
    for (const qm::JobStackLayer& layer : job.jobLayers) {
        if (!layer.IsConductive()) continue;
        // The layer's own name, as the designer knows it from the layout
        // tool; the number where the job database names none.
        std::string text =
            layer.name.empty() ? qm::FormatString(kStrDlgLayerText, {layer.number}) : layer.name;
        if (layer.IsPlane()) text += qm::LoadString(kStrDlgPlaneSuffix);
        layerRowTexts.push_back(text);
        layerList.InsertItem(item++, text);
    }
    job.settings.SetLayerCount(layerList.GetItemCount());
    layerList.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);

    analysisGrid.Create(kIdAnalysisGrid, this, HVXGridCtrl::kCreateChoiceList);
    analysisGrid.InsertColumns(1, HVXGridCtrl::kAppendColumns);
    analysisGrid.SetCurrentCellFrame(0);
    analysisGrid.LockUpdate(1);
    analysisGrid.SetColumnJustification(0, HVXGridCtrl::kJustifyLeft);
    analysisGrid.SetColumnWidth(1, 100);
    analysisGrid.AdjustColumnWidths();
    analysisGrid.SetStaticItem(-1, 1);
    analysisGrid.SetColumnHeading(qm::LoadString(kStrIndividualAnalysesHeading), 1);
    for (int row = 1; row <= kRows; ++row)
        analysisGrid.SetCheckBoxItem(qm::LoadString(qm::kAnalyses[row - 1].stringId),
                                     HVXGridCtrl::kCheckClear, row, 1, HVXGridCtrl::kCheckBoxPlain);
    if (telmo) {
        for (int row = 1; row <= kRows; ++row) {
            if (!IsHeldRow(row)) continue;
            analysisGrid.SetRowHeight(HVXGridCtrl::kHiddenRowHeight, row, row);
            analysisGrid.SetItemChecked(row, 1, kTicked);
            analysisGrid.ItemEditReadOnly(row, 1, 1);
            job.rememberedTick[static_cast<size_t>(row)] = 1;
        }
    }
    analysisGrid.LockUpdate(0);
    analysisGrid.ScrollToCell(0, 1);
    analysisGrid.Redraw(HVXGridCtrl::kRedrawCells, HVXGridCtrl::kRedrawErase);
    analysisGrid.SetLButtonDownFunc(&CQuillmarkDlg::OnAnalysisMouseDown);
    analysisGrid.SetCheckBoxClickFunc(&CQuillmarkDlg::OnAnalysisTicked);
}

void CQuillmarkDlg::ApplyGroups() {
    qm::CResourceGuard guard;
    analysisGrid.LockUpdate(1);
    for (int row = 1; row <= kRows; ++row) {
        analysisGrid.EnableItem(row, 1, 1);
        analysisGrid.SetItemBGColor(row, 1, GetSysColor(COLOR_3DFACE));
    }
    for (int g = 1; g <= kGroups; ++g) {
        for (int row = Group(g).firstAnalysis; row <= Group(g).lastAnalysis; ++row) {
            const bool ticked =
                job.settings.groups[static_cast<size_t>(g)] || job.rememberedTick[static_cast<size_t>(row)];
            analysisGrid.SetItemChecked(row, 1,
                                        ticked || IsHeldRow(row) ? kTicked : HVXGridCtrl::kCheckClear);
        }
    }
    if (allAnalysesCheck.GetCheck() == BST_CHECKED)
        for (int row = 1; row <= kRows; ++row) analysisGrid.EnableItem(row, 1, 0);
    analysisGrid.LockUpdate(0);
    analysisGrid.Redraw(HVXGridCtrl::kRedrawCells, HVXGridCtrl::kRedrawErase);
    job.settings.OnAnalysesChanged();
    ShowChangedMark();

    bool any = false;
    for (int row = 1; row <= kRows && !any; ++row) any = IsAnalysisTicked(row);
    if (any) ClearStatusMessage(kStrDlgRunNoAnalysis);
}

void CQuillmarkDlg::CollectGroups() {
    qm::CResourceGuard guard;
    if (!selectionReady) return;  // before the grids are set up
    // The model takes the grid's ticks; a group is on when all its analyses are.
    for (int a = 1; a <= kRows; ++a) job.settings.analyses[static_cast<size_t>(a)] = IsAnalysisTicked(a);
    job.settings.RecomputeGroups();
    for (int g = 1; g <= kGroups; ++g) {
        if (!job.settings.groups[static_cast<size_t>(g)])
            for (int row = Group(g).firstAnalysis; row <= Group(g).lastAnalysis; ++row)
                Remember(row, IsAnalysisTicked(row));
    }
    groupGrid.LockUpdate(1);
    for (int g = 1; g <= kGroups; ++g)
        groupGrid.SetItemSelected(g, 1, job.settings.groups[static_cast<size_t>(g)]);
    groupGrid.LockUpdate(0);
    groupGrid.Redraw(HVXGridCtrl::kRedrawCells, HVXGridCtrl::kRedrawErase);
    job.settings.OnAnalysesChanged();
    ShowChangedMark();
}

int CQuillmarkDlg::OnGroupMouseDown(HVXGridCtrl* grid, int row, int /*col*/, unsigned /*keyFlags*/,
                                    CPoint /*point*/) {
    CQuillmarkDlg* dlg = DialogOf(grid);
    return dlg ? dlg->GroupMouseDown(row) : 0;
}

// Runs ahead of GroupSelectionChanged and leaves it two things: a mark that the clicked group was
// on, and zeros in the remembered ticks of that group. Without the zeros the remembered ticks
// would all still be 1 and the group would stay on. While "All analyses" is checked nothing is
// recorded.
int CQuillmarkDlg::GroupMouseDown(int row) {
    qm::CResourceGuard guard;
    if (allAnalysesCheck.GetCheck() == BST_CHECKED) return 0;
    groupWasOn.fill(0);
    if (row >= 1 && row <= kGroups && groupGrid.IsItemSelected(row, 1) > 0) {
        groupWasOn[static_cast<size_t>(row)] = 1;
        // Switching a group off unticks its analyses.
        for (int r = Group(row).firstAnalysis; r <= Group(row).lastAnalysis; ++r) Remember(r, 0);
    }
    return 1;
}

int CQuillmarkDlg::OnGroupDoubleClick(HVXGridCtrl*, int, int, unsigned, CPoint) {
    return 0;
}

void CQuillmarkDlg::OnGroupSelectionChanged(HVXGridCtrl* grid, int, int, int, int, int, int) {
    if (CQuillmarkDlg* dlg = DialogOf(grid)) dlg->GroupSelectionChanged();
}

void CQuillmarkDlg::GroupSelectionChanged() {
    qm::CResourceGuard guard;
    for (int g = 1; g <= kGroups; ++g) {
        const auto gi = static_cast<size_t>(g);
        if (groupGrid.IsItemSelected(g, 1) > 0 && !groupWasOn[gi]) {
            for (int r = Group(g).firstAnalysis; r <= Group(g).lastAnalysis; ++r) Remember(r, 1);
            job.settings.groups[gi] = true;
        } else {
            for (int r = Group(g).firstAnalysis; r <= Group(g).lastAnalysis; ++r)
                if (!job.rememberedTick[static_cast<size_t>(r)]) job.settings.groups[gi] = false;
        }
    }
    ApplyGroups();
    CollectGroups();
}

void CQuillmarkDlg::OnAllAnalyses() {
    qm::CResourceGuard guard;
    groupGrid.LockUpdate(1);
    for (int g = 1; g <= kGroups; ++g) {
        groupGrid.SetItemSelected(g, 1, 1);
        job.settings.groups[static_cast<size_t>(g)] = true;
    }
    job.settings.allAnalyses = allAnalysesCheck.GetCheck() == BST_CHECKED;
    if (job.settings.allAnalyses) {
        allAnalysesCheck.SetCheck(BST_CHECKED);
    } else {
        allAnalysesCheck.SetCheck(BST_UNCHECKED);
        // Back to the user's own ticks: a group stays on only when all its
        // remembered ticks are set.
        for (int g = 1; g <= kGroups; ++g) {
            for (int r = Group(g).firstAnalysis; r <= Group(g).lastAnalysis; ++r) {
                if (!job.rememberedTick[static_cast<size_t>(r)]) {
                    groupGrid.SetItemSelected(g, 1, 0);
                    job.settings.groups[static_cast<size_t>(g)] = false;
                }
            }
        }
    }
    groupGrid.LockUpdate(0);
    groupGrid.Redraw(HVXGridCtrl::kRedrawCells, HVXGridCtrl::kRedrawErase);
    ApplyGroups();
    CollectGroups();
    job.settings.OnAnalysesChanged();
    ShowChangedMark();
}

int CQuillmarkDlg::OnAnalysisMouseDown(HVXGridCtrl* grid, int row, int col, unsigned keyFlags,
                                       CPoint /*point*/) {
    CQuillmarkDlg* dlg = DialogOf(grid);
    return dlg ? dlg->AnalysisMouseDown(row, col, keyFlags) : 0;
}

// Keeps the run of rows that AnalysisTicked will change together. A plain click selects one row
// and makes it the anchor; a click with Shift selects from the anchor to the row. With the anchor
// at 3, Shift and row 7 select 3 to 7, five rows; Shift and row 5 then select 3 to 5, because the
// anchor does not move.
int CQuillmarkDlg::AnalysisMouseDown(int row, int col, unsigned keyFlags) {
    qm::CResourceGuard guard;
    // The tick a click makes is remembered when the box reports it
    // (AnalysisTicked); a click that does not toggle leaves it alone.
    if (keyFlags & kGridKeyControl) return 0;
    if (row < 1 || row > kRows) return 1;
    // A click in another column drops the selected rows but not the anchor, so a Shift click there
    // still extends from the old anchor row.
    if (col != lastColumn && rowSelectedCount > 0) {
        std::fill(rowSelected.begin(), rowSelected.end(), 0);
        rowSelectedCount = 0;
    }
    lastColumn = col;
    if (!(keyFlags & kGridKeyShift) || anchorRow < 1) {
        std::fill(rowSelected.begin(), rowSelected.end(), 0);
        rowSelected[static_cast<size_t>(row)] = 1;
        rowSelectedCount = 1;
        anchorRow = row;
    } else if (row != anchorRow) {
        std::fill(rowSelected.begin(), rowSelected.end(), 0);
        const int first = std::min(row, anchorRow);
        const int last = std::max(row, anchorRow);
        for (int r = first; r <= last; ++r) rowSelected[static_cast<size_t>(r)] = 1;
        rowSelectedCount = last - first + 1;
    }
    return 1;
}

void CQuillmarkDlg::OnAnalysisTicked(HVXGridCtrl* grid, int state, int row, int /*col*/) {
    if (CQuillmarkDlg* dlg = DialogOf(grid)) dlg->AnalysisTicked(state, row);
}

// With several rows selected they all take the state of the clicked box, held rows excepted;
// otherwise only the clicked row does.
void CQuillmarkDlg::AnalysisTicked(int state, int row) {
    qm::CResourceGuard guard;
    if (rowSelectedCount > 1) {
        for (int r = 1; r <= kRows; ++r) {
            if (!rowSelected[static_cast<size_t>(r)] || IsHeldRow(r)) continue;
            analysisGrid.SetItemChecked(r, 1, state);
            Remember(r, state);
        }
    } else if (row >= 1 && row <= kRows && !IsHeldRow(row)) {
        analysisGrid.SetItemChecked(row, 1, state);
        // Remembered here because CollectGroups skips groups that are on. With 1, 1, 0 remembered,
        // ticking the third row completes the group, and CollectGroups would leave that 0 in
        // place; clearing "All analyses" later would then lose the tick.
        Remember(row, state);
    }
    CollectGroups();
    if (state) ClearStatusMessage(kStrDlgRunNoAnalysis);
}

void CQuillmarkDlg::OnLayerChanged() {
    qm::CResourceGuard guard;
    CollectLayers();
    job.settings.OnLayersChanged();
    ShowChangedMark();
    const std::string shown = statusE2eLabel.GetWindowText();
    if (shown.empty()) return;
    if (shown == qm::LoadString(kStrDlgRunNoLayer) && layerList.GetSelectedCount() > 0)
        statusE2eLabel.SetWindowText("");
    else if (const int layerCount = LayerCount();
             layerCount > 0 && shown == qm::FormatString(kStrDlgRunOuterLayer, {layerCount}) &&
             (layerList.GetItemState(0, LVIS_SELECTED) ||
              layerList.GetItemState(layerCount - 1, LVIS_SELECTED)))
        statusE2eLabel.SetWindowText("");
}

void CQuillmarkDlg::ClearStatusMessage(unsigned messageId) {
    if (statusE2eLabel.GetWindowText() == qm::LoadString(messageId)) statusE2eLabel.SetWindowText("");
}

// A number outside 1 to kRows counts as not ticked, so callers need no range check of their own.
bool CQuillmarkDlg::IsAnalysisTicked(int analysis) const {
    return analysis >= 1 && analysis <= kRows && analysisGrid.IsItemChecked(analysis, 1) > 0;
}

bool CQuillmarkDlg::AnySameNetAnalysisTicked() const {
    return std::any_of(std::begin(qm::kSameNetAnalyses), std::end(qm::kSameNetAnalyses),
                       [this](int a) { return IsAnalysisTicked(a); });
}

// Every analysis that is not listed in kSameNetAnalyses counts as element to element, so an
// analysis added to the catalogue falls here unless it is listed there.
bool CQuillmarkDlg::AnyElementToElementAnalysisTicked() const {
    for (int a = 1; a <= kRows; ++a) {
        const bool sameNet = std::find(std::begin(qm::kSameNetAnalyses), std::end(qm::kSameNetAnalyses), a) !=
                             std::end(qm::kSameNetAnalyses);
        if (!sameNet && IsAnalysisTicked(a)) return true;
    }
    return false;
}

void CQuillmarkDlg::CollectLayers() {
    const int items = layerList.GetItemCount();
    job.settings.SetLayerCount(items);
    for (int i = 0; i < items; ++i)
        job.settings.layers[static_cast<size_t>(i)] = layerList.GetItemState(i, LVIS_SELECTED) != 0;
}

void CQuillmarkDlg::SetIncludeRuleAreas(bool ticked) {
    includeRuleAreasCheck.SetCheck(ticked ? BST_CHECKED : BST_UNCHECKED);
    job.settings.includeRuleAreas = ticked;
}

void CQuillmarkDlg::CollectControls() {
    for (int a = 1; a <= kRows; ++a) job.settings.analyses[static_cast<size_t>(a)] = IsAnalysisTicked(a);
    job.settings.RecomputeGroups();
    CollectLayers();
    job.settings.includeRuleAreas = includeRuleAreasCheck.GetCheck() == BST_CHECKED;
    job.settings.allAnalyses = allAnalysesCheck.GetCheck() == BST_CHECKED;
}
