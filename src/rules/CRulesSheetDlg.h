// The "DFF Rules and Clearance" sheet (dialog 143): a tab control with the
// rule pages, OK, Cancel, Apply and Help.
//
// Cell edits on the pages go straight into the rule tables; OK and Apply
// clear every table, read every grid cell of every page again into the
// tables and test the order of the values; Cancel takes every table and
// every page option back to what they held when the sheet opened or at the
// last OK or Apply that went through, so nothing typed before is lost.
//
// The main dialog creates the sheet once and reuses it at every opening:
//
//     CRulesSheetDlg sheet(this, productSwitch);   // this: an IRulesSheetOwner
//     sheet.BuildHeadingMaps();                     // at its initialisation
//     sheet.SetTables(tables.Set());                // the six tables it owns
//     ... before each opening:
//     sheet.layerCount = ...; sheet.layerNames = ...; sheet.unitsName = ...;
//     sheet.designUnits = ...; sheet.baseUnits = ...;
//     sheet.DoModal();                              // the result is not used
//
// The sheet reaches its owner only through IRulesSheetOwner, so the main
// dialog's header and this one do not include each other.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/Catalogue.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"
#include "platform/toolkit/CButton.h"
#include "platform/toolkit/HVXDialog.h"
#include "platform/toolkit/HVXNVTabCtrlSheet.h"
#include "rules/CDrillRulesPage.h"
#include "rules/CPlaneRulesPage.h"
#include "rules/CSignalRulesPage.h"
#include "rules/CSilkscreenRulesPage.h"
#include "rules/CSoldermaskRulesPage.h"
#include "rules/CSolderpasteRulesPage.h"
#include "units/UConvert.h"

// What the sheet needs of the dialog that opens it.
class IRulesSheetOwner {
public:
    virtual ~IRulesSheetOwner() = default;
    // An OK that changed a rule value marks the scheme as changed.
    virtual void SetSchemeChanged(bool changed) = 0;
};

class CRulesSheetDlg : public HVXDialog {
public:
    static constexpr UINT IDD = 143;
    static constexpr int kTabControlId = 1024;
    static constexpr int kApplyId = 3;
    static constexpr UINT kHelpIconId = 190;

    // `owner` may be null (nothing is told then); `parent` owns the modal window.
    CRulesSheetDlg(IRulesSheetOwner* owner, const std::string& productSwitch, CWnd* parent = nullptr);
    ~CRulesSheetDlg() override;

    // Fills the heading maps of every page that exists for the product switch
    // (no Plane map under "-TELMO"). Building again leaves them unchanged.
    void BuildHeadingMaps();

    // The rule tables, owned by the main dialog; the plane table is null
    // under "-TELMO". They must outlive every opening of the sheet.
    void SetTables(const RuleTableSet& tables);
    CRuleTable* Table(qm::eRulePage page) const;
    const qm::HeadingMap& Headings(qm::eRulePage page) const;

    // The option values of the Signal, Plane and Drill pages: what the pages
    // show and what the scheme writer writes and the reader sets.
    PageOptions& Options() { return *options_; }
    const PageOptions& Options() const { return *options_; }
    // Shows and edits `options` (owned by the caller, who keeps it for the
    // sheet's life) instead of the sheet's own.
    void SetOptions(PageOptions* options) { options_ = options ? options : &pageOptions; }

    bool IsTelmo() const;
    // Whether the last OK or Apply failed on `page`.
    bool CommitFailed(qm::eRulePage page) const { return commitFailed[page] != 0; }
    // The page object of `page` (it exists whatever the switch).
    qm::CRuleGridPage& Page(qm::eRulePage page);

    // Reads every grid into the tables and tests the order of the values.
    // False at the first unreadable text or the first page out of order; the
    // user has been told and that page is flagged.
    bool Commit();
    // A cell edit of `page`: `Set` without force, noting a change in
    // rulesChanged. Returns what `Set` returned.
    bool SetRuleValue(qm::eRulePage page, double value, int row, int col);

    // The sheet being shown, for the grid callbacks; null while none is.
    static CRulesSheetDlg* Current();

    // The pages, constructed with the sheet and added at every opening.
    CSignalRulesPage signalPage;
    CDrillRulesPage drillPage;
    CPlaneRulesPage planePage;
    CSoldermaskRulesPage soldermaskPage;
    CSilkscreenRulesPage silkscreenPage;
    CSolderpasteRulesPage solderpastePage;

    // Copied in by the main dialog before each opening.
    int layerCount = 0;
    std::vector<std::string> layerNames;  // row labels of the layer pages, index 0 for row 1
    std::string unitsName;                // the design units' name in headings and labels
    std::string productSwitch;
    eBaseUnits baseUnits = kBaseUnitNanometer;
    eDesignUnits designUnits = kDesUnitTh;

    HVXNVTabCtrlSheet tabSheet;  // control 1024
    CButton helpButton;          // control 57670
    IRulesSheetOwner* owner;
    // 1 once a cell edit or a commit changed a current value since the
    // dialog opened.
    int rulesChanged = 0;

    // Button handlers (OK 1, Cancel 2 and the close box, Apply 3).
    void OnOK() override;
    void OnCancel() override;
    void OnApply();

    // F1 anywhere in the sheet asks for help as the Help button does.
    bool PreTranslateMessage(MSG* msg) override;

protected:
    int OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool DestroyWindow() override;
    // Help opens the guide at the page the user is on.
    void OnHelp() override;

private:
    bool StorePage(qm::eRulePage page);
    bool TestPageOrder(qm::eRulePage page);
    void ReportOrderError(qm::eRulePage page);
    void ClearTables();
    // What Cancel goes back to: the tables and options as the sheet opened
    // or as the last commit that went through left them.
    void KeepCommitted();
    void TakeBackCommitted();

    std::array<CRuleTable*, qm::kRulePageNum> tables{};
    std::array<qm::HeadingMap, qm::kRulePageNum> headingMaps;
    std::array<int, qm::kRulePageNum> commitFailed{};
    PageOptions pageOptions;
    PageOptions* options_ = &pageOptions;
    std::array<std::optional<CRuleTable>, qm::kRulePageNum> committed;
    PageOptions committedOptions;
};
