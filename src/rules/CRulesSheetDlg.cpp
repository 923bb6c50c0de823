#include "rules/CRulesSheetDlg.h"

#include "model/ProductSwitch.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/toolkit/CDataExchange.h"
#include "platform/toolkit/ToolkitBackend.h"
#include "res/HelpTopics.h"
#include "res/Strings.h"

namespace {

using qm::eRulePage;

CRulesSheetDlg* g_currentSheet = nullptr;

// The order in which a commit stores the grids; the Plane page is tested
// right after it is stored.
constexpr eRulePage kStoreOrder[] = {qm::kPageSignal,     qm::kPagePlane,      qm::kPageDrill,
                                     qm::kPageSoldermask, qm::kPageSilkscreen, qm::kPageSolderpaste};
// The order of the order tests once every grid is stored.
constexpr eRulePage kTestOrder[] = {qm::kPageSignal, qm::kPageDrill, qm::kPageSoldermask, qm::kPageSilkscreen,
                                    qm::kPageSolderpaste};
// Cancel removes the pages in this order, the Plane page first.
constexpr eRulePage kRemoveOrder[] = {qm::kPageSignal, qm::kPageDrill, qm::kPageSoldermask,
                                      qm::kPageSilkscreen, qm::kPageSolderpaste};

}  // namespace

CRulesSheetDlg::CRulesSheetDlg(IRulesSheetOwner* owner_, const std::string& productSwitch_, CWnd* parent)
    : HVXDialog(IDD, parent),
      signalPage(*this),
      drillPage(*this),
      planePage(*this),
      soldermaskPage(*this),
      silkscreenPage(*this),
      solderpastePage(*this),
      productSwitch(productSwitch_),
      owner(owner_) {}

CRulesSheetDlg::~CRulesSheetDlg() {
    if (g_currentSheet == this) g_currentSheet = nullptr;
}

CRulesSheetDlg* CRulesSheetDlg::Current() {
    return g_currentSheet;
}

bool CRulesSheetDlg::IsTelmo() const {
    return ::IsTelmo(productSwitch);
}

void CRulesSheetDlg::BuildHeadingMaps() {
    for (eRulePage page : kStoreOrder) {
        if (page == qm::kPagePlane && IsTelmo()) continue;
        headingMaps[page].Build(page);
    }
}

void CRulesSheetDlg::SetTables(const RuleTableSet& set) {
    tables[qm::kPageSignal] = set.signal;
    tables[qm::kPagePlane] = set.plane;
    tables[qm::kPageDrill] = set.drill;
    tables[qm::kPageSoldermask] = set.soldermask;
    tables[qm::kPageSilkscreen] = set.silkscreen;
    tables[qm::kPageSolderpaste] = set.solderpaste;
    committed = {};
}

CRuleTable* CRulesSheetDlg::Table(eRulePage page) const {
    if (page < 0 || page >= qm::kRulePageNum) return nullptr;
    if (page == qm::kPagePlane && IsTelmo()) return nullptr;
    return tables[page];
}

const qm::HeadingMap& CRulesSheetDlg::Headings(eRulePage page) const {
    return headingMaps[page >= 0 && page < qm::kRulePageNum ? page : qm::kPageSignal];
}

qm::CRuleGridPage& CRulesSheetDlg::Page(eRulePage page) {
    switch (page) {
        case qm::kPagePlane:
            return planePage;
        case qm::kPageDrill:
            return drillPage;
        case qm::kPageSoldermask:
            return soldermaskPage;
        case qm::kPageSilkscreen:
            return silkscreenPage;
        case qm::kPageSolderpaste:
            return solderpastePage;
        case qm::kPageSignal:
            break;
    }
    return signalPage;
}

bool CRulesSheetDlg::SetRuleValue(eRulePage page, double value, int row, int col) {
    CRuleTable* table = Table(page);
    if (!table) return false;
    const bool changed = table->Set(value, row, col, false);
    if (changed) rulesChanged = 1;
    return changed;
}

// ---------------------------------------------------------------------------
// Opening

void CRulesSheetDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, kTabControlId, tabSheet);
    DDX_Control(pDX, ID_HELP, helpButton);
}

int CRulesSheetDlg::OnInitDialog() {
    g_currentSheet = this;
    KeepCommitted();
    SetApplicationId(qm::kHelpAppId);
    HVXDialog::OnInitDialog();
    rulesChanged = 0;
    commitFailed.fill(0);
    helpButton.SetIcon(kHelpIconId, 21, 21);
    MapEvent(kApplyId, qm::eCtrlEvent::Clicked, &CRulesSheetDlg::OnApply);
    MapEvent(ID_HELP, qm::eCtrlEvent::Clicked, &CRulesSheetDlg::OnHelp);

    for (eRulePage page : kStoreOrder) {
        if (page == qm::kPagePlane && IsTelmo()) continue;
        tabSheet.AddPage(&Page(page), qm::LoadString(qm::RulePage(page).titleId));
    }
    tabSheet.SetActivePage(0);

    // The tab control, and in it the grid of each page, takes the room a
    // larger window gives.
    AddAnchor(kTabControlId, 0, 0, 1, 1);
    for (int id : {IDOK, IDCANCEL, kApplyId, ID_HELP}) AddAnchor(id, 1, 1, 1, 1);
    // Through the anchors, so the controls take a stored larger size.
    RestorePlacement(IDD);
    return 1;
}

bool CRulesSheetDlg::DestroyWindow() {
    // A window closed other than by Cancel still takes its pages with it, so
    // they are made anew at the next opening.
    if (tabSheet.IsWindowCreated()) tabSheet.RemoveAllPages();
    if (g_currentSheet == this) g_currentSheet = nullptr;
    return HVXDialog::DestroyWindow();
}

void CRulesSheetDlg::OnHelp() {
    // The help context is the template of the active page, so each tab opens
    // its own section; the sheet's own id stands for no page.
    const HVXNVTabCtrlPage* page = tabSheet.IsWindowCreated() ? tabSheet.GetActivePage() : nullptr;
    if (qm::IToolkitBackend* backend = qm::GetToolkitBackend())
        backend->ShowHelp(GetApplicationId(), page ? page->GetTemplateId() : IDD);
}

bool CRulesSheetDlg::PreTranslateMessage(MSG* msg) {
    if (msg && qm::IsHelpKey(msg->message, msg->wParam)) {
        OnHelp();
        return true;
    }
    return HVXDialog::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------------------
// OK, Apply, Cancel

void CRulesSheetDlg::ClearTables() {
    for (eRulePage page : kStoreOrder)
        if (CRuleTable* table = Table(page)) table->ClearAll();
}

void CRulesSheetDlg::KeepCommitted() {
    for (eRulePage page : kStoreOrder) {
        if (const CRuleTable* table = Table(page))
            committed[page] = *table;
        else
            committed[page].reset();
    }
    committedOptions = *options_;
}

void CRulesSheetDlg::TakeBackCommitted() {
    for (eRulePage page : kStoreOrder) {
        CRuleTable* table = Table(page);
        if (table && committed[page]) *table = *committed[page];
        committed[page].reset();
    }
    *options_ = committedOptions;
}

void CRulesSheetDlg::ReportOrderError(eRulePage page) {
    commitFailed[page] = 1;
    tabSheet.SetActivePage(&Page(page));
    // The page, and where on it: the rule and the layer or side.
    std::string text = qm::FormatString(kStrRuleOrderError, {qm::LoadString(qm::RulePage(page).titleId)});
    if (const std::string place = Page(page).OrderErrorPlace(); !place.empty()) text += "\n" + place;
    qm::ShowMessage(qm::eMsgKind::Plain, text);
    // Once the message is closed the user sees where the error is.
    if (IsWindowCreated()) Page(page).ShowOrderError();
}

bool CRulesSheetDlg::Commit() {
    commitFailed.fill(0);
    if (!IsWindowCreated()) return false;

    for (eRulePage page : kStoreOrder) {
        if (page == qm::kPagePlane && IsTelmo()) continue;
        bool changed = false;
        const bool stored = Page(page).StoreGrid(&changed);
        if (changed) rulesChanged = 1;
        if (!stored) {
            commitFailed[page] = 1;
            tabSheet.SetActivePage(&Page(page));
            return false;
        }
        if (page == qm::kPagePlane) {
            if (!planePage.TestOrder()) {
                ReportOrderError(page);
                return false;
            }
            Options().plane.CommitChoices();
        }
    }
    for (eRulePage page : kTestOrder) {
        if (!Page(page).TestOrder()) {
            ReportOrderError(page);
            return false;
        }
    }
    return true;
}

void CRulesSheetDlg::OnOK() {
    ClearTables();
    if (!Commit()) return;
    KeepCommitted();
    if (rulesChanged && owner) owner->SetSchemeChanged(true);
    OnCancel();
}

void CRulesSheetDlg::OnApply() {
    ClearTables();
    if (Commit()) KeepCommitted();
}

void CRulesSheetDlg::OnCancel() {
    if (!IsTelmo()) {
        planePage.ClearGrid();
        tabSheet.RemovePage(&planePage);
    }
    for (eRulePage page : kRemoveOrder) {
        Page(page).ClearGrid();
        tabSheet.RemovePage(&Page(page));
    }
    // After the pages are gone, so that nothing they hand over on leaving
    // outlives the Cancel.
    TakeBackCommitted();
    commitFailed.fill(0);
    EndDialog(IDCANCEL);
}
