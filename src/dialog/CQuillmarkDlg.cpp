// The main dialog: construction, initialisation from the job, host
// synchronisation, the rules sheet, closing.
#include "dialog/CQuillmarkDlg.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "env/InstallTree.h"
#include "env/PathUtil.h"
#include "model/Catalogue.h"
#include "platform/jobdb/CWorvel.h"
#include "platform/jobdb/JobDatabasePath.h"
#include "platform/msgbox/MessageBox.h"
#include "res/HelpTopics.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"
#include "rules/CRulesSheetDlg.h"
#include "scheme/SchemeWriter.h"

namespace {

// The main dialogs whose objects exist. A host may hold on to a dialog
// pointer after the dialog deleted itself; the entry checks here first.
std::set<const HVXDialog*>& LiveDialogs() {
    static std::set<const HVXDialog*> live;
    return live;
}

}  // namespace

// The sheet tells its owner through a small interface, so that the dialog's
// header does not need the sheet's.
class CQuillmarkDlg::SheetOwner : public IRulesSheetOwner {
public:
    explicit SheetOwner(CQuillmarkDlg& dialog) : dialog_(dialog) {}
    void SetSchemeChanged(bool changed) override {
        if (changed)
            dialog_.settings.OnRulesCommitted();
        else
            dialog_.settings.ClearSchemeChanged();
    }

private:
    CQuillmarkDlg& dialog_;
};

void qm::InsertLayerInOrder(CLayerList& layers, std::unique_ptr<CLayerEntry> entry) {
    // lower_bound: an entry goes before the existing ones of its number.
    auto at =
        std::lower_bound(layers.begin(), layers.end(), entry->layerNumber,
                         [](const std::unique_ptr<CLayerEntry>& e, int n) { return e->layerNumber < n; });
    layers.insert(at, std::move(entry));
}

CQuillmarkDlg::CQuillmarkDlg(const std::string& productSwitchText, eBaseUnits baseUnits, CWnd* parent)
    : HVXDialog(IDD, parent), productSwitch(productSwitchText) {
    settings.baseUnits = baseUnits;
    settings.SetTelmo(productSwitch.IsTelmo());
    settings.Bind(this);
    sheetOwner_ = std::make_unique<SheetOwner>(*this);
    rulesSheet = std::make_unique<CRulesSheetDlg>(sheetOwner_.get(), productSwitchText, this);
    LiveDialogs().insert(this);

    using K = qm::eCtrlEvent;
    MapEvent(kIdSchemeCombo, K::SelChange, &CQuillmarkDlg::OnSchemeSelChange);
    MapEvent(kIdSaveScheme, K::Clicked, &CQuillmarkDlg::SaveScheme);
    MapEvent(kIdDeleteScheme, K::Clicked, &CQuillmarkDlg::DeleteScheme);
    MapEvent(kIdBrowseScheme, K::Clicked, &CQuillmarkDlg::BrowseScheme);
    MapEvent(kIdEntireDesign, K::Clicked, &CQuillmarkDlg::OnProximityClicked);
    MapEvent(kIdUseDrcWindow, K::Clicked, &CQuillmarkDlg::OnProximityClicked);
    MapEvent(kIdIncludeRuleAreas, K::Clicked, &CQuillmarkDlg::OnIncludeRuleAreasClicked);
    MapEvent(kIdE2eLimit, K::KillFocus, &CQuillmarkDlg::OnE2eLimitKillFocus);
    MapEvent(kIdSameNetLimit, K::KillFocus, &CQuillmarkDlg::OnSameNetLimitKillFocus);
    MapEvent(kIdAllAnalyses, K::Clicked, &CQuillmarkDlg::OnAllAnalyses);
    MapEvent(ID_HELP, K::Clicked, [this](qm::CtrlEvent&) { OnHelp(); });
    MapEvent(kIdLayerList, K::ItemChanged, &CQuillmarkDlg::OnLayerChanged);
    MapEvent(kIdRulesSheet, K::Clicked, &CQuillmarkDlg::OpenRulesSheet);
    MapEvent(kIdStatusE2eLabel, K::Clicked, [](qm::CtrlEvent&) {});
}

CQuillmarkDlg::~CQuillmarkDlg() {
    LiveDialogs().erase(this);
}

bool CQuillmarkDlg::IsLive(const HVXDialog* dialog) {
    return dialog && LiveDialogs().count(dialog) != 0;
}

void CQuillmarkDlg::DoDataExchange(CDataExchange* pDX) {
    HVXDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kIdSchemeCombo, schemeCombo);
    DDX_Control(pDX, kIdDeleteScheme, deleteSchemeButton);
    DDX_Control(pDX, kIdSaveScheme, saveSchemeButton);
    DDX_Control(pDX, kIdBrowseScheme, browseButton);
    DDX_Control(pDX, kIdHelp, helpButton);
    DDX_Control(pDX, kIdAllAnalyses, allAnalysesCheck);
    DDX_Control(pDX, kIdIncludeRuleAreas, includeRuleAreasCheck);
    DDX_Control(pDX, kIdLayerList, layerList);
    DDX_Control(pDX, kIdStatusE2eLabel, statusE2eLabel);
    DDX_Control(pDX, kIdStatusE2eResult, statusE2eResult);
    DDX_Control(pDX, kIdStatusSameNetLabel, statusSameNetLabel);
    DDX_Control(pDX, kIdStatusSameNetResult, statusSameNetResult);
    if (!pDX->m_bSaveAndValidate) proximityIndex = static_cast<int>(settings.proximityArea);
    DDX_Radio(pDX, kIdEntireDesign, proximityIndex);
    if (pDX->m_bSaveAndValidate)
        settings.SetProximityArea(proximityIndex == 1 ? ProximityArea::DrcWindows
                                                      : ProximityArea::EntireDesign);
    DDX_Text(pDX, kIdE2eLimit, settings.e2eHazardLimitText);
    DDX_Text(pDX, kIdSameNetLimit, settings.sameNetHazardLimitText);
}

void CQuillmarkDlg::ReadControls(DialogSettings& /*record*/) {
    UpdateData(true);
}

void CQuillmarkDlg::ShowControls(const DialogSettings& /*record*/) {
    UpdateData(false);
}

void CQuillmarkDlg::ShowRefusal(const qm::Status& status) {
    qm::ShowWarning(status.Text());
}

bool CQuillmarkDlg::PreTranslateMessage(MSG* msg) {
    if (msg && qm::IsHelpKey(msg->message, msg->wParam)) {
        OnHelp();
        return true;
    }
    return HVXDialog::PreTranslateMessage(msg);
}

std::string CQuillmarkDlg::GetToolTipText(int ctrlId) const {
    // The browse button's id is also the id of a scheme-version message.
    if (ctrlId == kIdBrowseScheme) return qm::LoadString(kStrDlgBrowseToolTip);
    return HVXDialog::GetToolTipText(ctrlId);
}

int CQuillmarkDlg::OnInitDialog() {
    qm::CResourceGuard guard;
    SetApplicationId(qm::kHelpAppId);
    HVXDialog::OnInitDialog();
    EnableToolTips(true);
    SetButtonIcon(kIdHelp, kHelpIcon, kIconSize, kIconSize);
    SetButtonIcon(kIdSaveScheme, kSaveSchemeIcon, kIconSize, kIconSize);
    SetButtonIcon(kIdBrowseScheme, kBrowseIcon, kIconSize, kIconSize);
    SetButtonIcon(kIdDeleteScheme, kDeleteSchemeIcon, kIconSize, kIconSize);

    plainTitle_ = GetWindowText();
    if (!InitialiseFromJob()) {
        EndDialog(0);
        if (closeFunc) closeFunc();
    }
    ShowChangedMark();
    return 1;
}

void CQuillmarkDlg::ShowChangedMark() {
    if (!IsWindowCreated()) return;
    const std::string title = settings.schemeChanged ? plainTitle_ + " *" : plainTitle_;
    if (GetWindowText() != title) SetWindowText(title);
}

bool CQuillmarkDlg::OnChildNotify(qm::CtrlEvent& event) {
    const HWND self = GetSafeHwnd();
    const bool handled = HVXDialog::OnChildNotify(event);
    if (qm::FromHandle(self) == this) ShowChangedMark();
    return handled;
}

LRESULT CQuillmarkDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND self = GetSafeHwnd();
    const LRESULT result = HVXDialog::WindowProc(message, wParam, lParam);
    if (qm::FromHandle(self) == this) ShowChangedMark();
    return result;
}

bool CQuillmarkDlg::InitialiseFromJob() {
    if (!LoadJobLayers()) return false;

    proximityIndex = 0;
    settings.proximityArea = ProximityArea::EntireDesign;
    if (creationSync) {
        Sync(*creationSync);
        if (HasEnded()) return false;
    }

    directories.local = GetJobDirectory(jobPath, kJobConfig, -1).value_or("");
    if (directories.local.empty()) {
        qm::ShowError(qm::FormatString(kStrDlgNoJobConfig, {qm::JobFolderOf(jobPath) + "/Config"}));
        return false;
    }
    const auto code = productSwitch.productCode();
    std::string lookedFor;
    if (code)
        directories.system = qm::GetProductDirectory(*code, kInstallConfiguration, 3, lookedFor).value_or("");
    if (directories.system.empty()) {
        qm::ShowError(lookedFor.empty() ? qm::FormatString(kStrDlgNoInstallRoot, {productSwitch.text()})
                                        : qm::FormatString(kStrDlgNoSystemDir, {lookedFor}));
        return false;
    }
    // The dialog writes schemes and the run-parameters file there: a link
    // out of the job folder (a copied or crafted job) would put them, or
    // overwrite files, elsewhere.
    const std::string realLocal = qm::ResolvedPath(directories.local);
    if (!qm::IsPathInside(realLocal, qm::ResolvedPath(qm::JobFolderOf(jobPath)))) {
        qm::ShowError(qm::FormatString(kStrDlgJobDirOutside, {directories.local, realLocal}));
        return false;
    }
    // One program at a time on a job: two would overwrite each other's
    // schemes and log, and hand the engine the other's settings.
    jobLock = std::make_unique<qm::CJobLock>();
    switch (jobLock->Take(directories.local, lockWaitSeconds)) {
        case qm::CJobLock::eResult::Taken:
        case qm::CJobLock::eResult::Unlocked:  // nothing can be written there anyway
            break;
        case qm::CJobLock::eResult::Held:
            qm::ShowError(qm::FormatString(kStrDlgJobInUse, {jobPath, jobLock->Holder()}));
            return false;
        case qm::CJobLock::eResult::Failed:
            qm::ShowError(qm::FormatString(kStrDlgJobLockFailed, {jobLock->Path(), jobLock->ErrorText()}));
            return false;
    }

    allAnalysesCheck.SetCheck(BST_UNCHECKED);

    int conductive = 0;
    for (const auto& layer : jobLayers)
        if (!layer->isUserLayer) ++conductive;
    ruleTables =
        std::make_unique<qm::RuleTables>(conductive, settings.designUnits, settings.baseUnits, IsTelmo());
    rulesSheet->SetTables(ruleTables->Set());
    rulesSheet->BuildHeadingMaps();

    SetUpSelectionControls();
    FillSchemeList();
    RestoreLastScheme();

    if (!GetDlgItem(kIdUseDrcWindow)->IsWindowEnabled() &&
        settings.proximityArea == ProximityArea::DrcWindows)
        settings.proximityArea = ProximityArea::EntireDesign;
    settings.ShowControls();
    settings.ClearSchemeChanged();
    UpdateDeleteButton();
    initialised_ = true;
    return true;
}

void CQuillmarkDlg::RestoreLastScheme() {
    const std::string runParameters = qm::SchemePath(directories.local, kRunParametersFile);
    const std::string defaultFile = std::string(qm::kDefaultSchemeName) + kSchemeExtension;

    if (IsRegularFile(runParameters)) {
        ReadRunParameters(runParameters);
        const std::string name = settings.schemeName;
        const SchemeLocation location = settings.schemeLocation;
        // The name becomes a file name in a scheme directory: a crafted job
        // folder must not lead the dialog outside them. A User scheme names
        // its file by full path.
        const bool usable = !name.empty() && qm::IsWritableSchemeName(name) &&
                            (location == SchemeLocation::User ? qm::IsPathSeparator(name.front())
                                                              : CVarnex(name).IsFileName() != 0);
        const std::string path = SchemeFileOf(name, location);
        if (usable && IsRegularFile(path)) {
            ReadNamedScheme(name, location);
            if (location == SchemeLocation::User) {
                std::string folder = GetDirectoryPart(name);
                RemoveTrailingBackslash(folder);
                directories.user = folder;
            }
            SelectSchemeEntry(name, location);
            return;
        }
        // A scheme that is gone is not made anew from the defaults under a
        // name the user knows for other values: the job's default scheme
        // stands in, as for a name that cannot be used.
        // A named pipe, a device or a folder there is no scheme either.
        const bool exists = usable && qm::FileExists(path);
        if (exists) qm::ShowError(qm::FormatString(kStrSchemeNotRegularFile, {path}));
        if (usable && !exists)
            qm::ShowWarning(qm::FormatString(kStrDlgRestoredSchemeGone, {LocationPrefix(location) + name}));
        else
            qm::ShowWarning(qm::LoadString(kStrDlgRunParametersFailed));
    } else if (qm::FileExists(runParameters)) {
        // A named pipe, a device or a folder in its place is not read.
        qm::ShowWarning(qm::FormatString(kStrSchemeNotRegularFile, {runParameters}));
    }

    settings.schemeName = qm::kDefaultSchemeName;
    settings.schemeLocation = SchemeLocation::Local;
    if (IsRegularFile(qm::SchemePath(directories.local, defaultFile))) {
        ReadScheme(defaultFile, SchemeLocation::Local);
    } else {
        LoadDefaults(Tables(), IsTelmo());
        WriteScheme(defaultFile, settings.schemeName, SchemeLocation::Local);
    }
    SelectSchemeEntry(settings.schemeName, SchemeLocation::Local);
}

bool CQuillmarkDlg::LoadJobLayers() {
    qm::CResourceGuard guard;
    jobLayers.clear();

    CWorvel db;
    if (const int rc = db.OpenServer(); rc != kWorvelOk) {
        qm::ShowError(qm::LoadString(rc == kWorvelClassNotRegistered ? kStrDlgWorvelNotRegistered
                                                                     : kStrDlgWorvelInitFailed));
        return false;
    }
    // A "\\" reads as a separator; a folder whose name holds one cannot be
    // reached through the path.
    if (jobPath.find('\\') != std::string::npos && !IsRegularFile(jobPath) && [this] {
            struct stat st {};
            return stat(jobPath.c_str(), &st) == 0;
        }()) {
        qm::ShowError(qm::FormatString(kStrDlgJobPathBackslash, {jobPath}));
        return false;
    }
    bool workCopy = false;
    const std::string path = qm::FindJobDatabase(jobPath, workCopy);
    if (const int rc = db.Load(path); rc != kWorvelOk) {
        // A lock held beyond the wait is named: the file itself is fine.
        qm::ShowError(
            qm::FormatString(kStrDlgWorvelLoadFailed, {rc == kWorvelLocked ? db.GetLastError() : path}));
        return false;
    }
    fromWorkCopy = workCopy;

    int units = 0;
    // Units outside the four would give a scheme without units, which no
    // reader takes.
    if (db.GetDesignUnits(units) != kWorvelOk || units < kDesUnitInch || units > kDesUnitTh) {
        qm::ShowError(qm::LoadString(kStrWorvelUnitsFailed));
        return false;
    }
    settings.designUnits = static_cast<eDesignUnits>(units);
    switch (units) {
        case kDesUnitInch:
            unitsName = qm::LoadString(kStrDlgUnitsInch);
            break;
        case kDesUnitMM:
            unitsName = qm::LoadString(kStrDlgUnitsMM);
            break;
        case kDesUnitMicron:
            unitsName = qm::LoadString(kStrDlgUnitsMicron);
            break;
        case kDesUnitTh:
            unitsName = qm::LoadString(kStrDlgUnitsTh);
            break;
        default:
            unitsName = qm::LoadString(kStrDlgUnitsUnknown);
            break;
    }

    int count = 0;
    if (db.GetLayerCount(count) != kWorvelOk) {
        qm::ShowError(qm::LoadString(kStrWorvelLayerCountFailed));
        return false;
    }
    // One ordered walk of the stored layers.
    std::vector<CWorvelLayer> layers;
    if (count > 0 && db.GetLayers(layers) != kWorvelOk) {
        qm::ShowError(qm::LoadString(kStrWorvelLayerTypeFailed));
        return false;
    }
    for (const CWorvelLayer& layer : layers) {
        int number = 0;
        int type = 0;
        if (layer.GetNumber(number) != kWorvelOk) continue;
        if (layer.GetType(type) != kWorvelOk) {
            qm::ShowError(qm::LoadString(kStrWorvelLayerTypeFailed));
            return false;
        }
        if (type != kWorvelLayerPlane && type != kWorvelLayerSignal) continue;
        qm::InsertLayerInOrder(jobLayers,
                               std::make_unique<CLayerEntry>(number, type == kWorvelLayerPlane, false, ""));
    }

    if (db.GetUserLayerCount(count) != kWorvelOk) {
        qm::ShowError(qm::LoadString(kStrWorvelUserLayerCountFailed));
        return false;
    }
    std::vector<CWorvelUserLayer> userLayers;
    if (count > 0 && db.GetUserLayers(userLayers) != kWorvelOk) {
        qm::ShowError(qm::LoadString(kStrWorvelUserLayerNameFailed));
        return false;
    }
    for (const CWorvelUserLayer& layer : userLayers) {
        std::string name;
        int number = 0;
        if (layer.GetName(name) != kWorvelOk) {
            qm::ShowError(qm::LoadString(kStrWorvelUserLayerNameFailed));
            return false;
        }
        if (layer.GetNumber(number) != kWorvelOk) continue;
        qm::InsertLayerInOrder(jobLayers, std::make_unique<CLayerEntry>(number, false, true, name));
    }
    db.Close();
    return true;
}

void CQuillmarkDlg::Sync(const CQuillmarkApp::syncData& data) {
    qm::CResourceGuard guard;
    // A dialog that has ended (its opening failed, or a Sync before this one)
    // has told the user already.
    if (HasEnded() || closing_) return;
    if (IsWindowCreated()) {
        CWnd* useDrcWindow = GetDlgItem(kIdUseDrcWindow);
        if (data.nDrcWindows == 0) {
            settings.ReadControls();
            if (settings.proximityArea != ProximityArea::EntireDesign)
                qm::ShowMessage(qm::eMsgKind::Plain, qm::LoadString(kStrDrcWindowsGone));
            settings.SetDrcWindowsEnabled(false);
            if (useDrcWindow) useDrcWindow->EnableWindow(false);
            settings.ShowControls();
        } else {
            settings.SetDrcWindowsEnabled(true);
            if (useDrcWindow) useDrcWindow->EnableWindow(true);
        }
    }
    if (LoadJobLayers()) return;
    // During the opening, the initialisation ends the dialog itself.
    if (initialised_)
        CloseWithoutSaving(0);
    else
        EndDialog(0);
}

void CQuillmarkDlg::CloseWithoutSaving(int code) {
    EndDialog(code);
    if (closeFunc) closeFunc();
    if (modeless) {
        closing_ = true;
        PostMessage(WM_CLOSE);
    }
}

int CQuillmarkDlg::ShowSameNetText(const std::string& text) {
    qm::CResourceGuard guard;
    if (AnySameNetAnalysisTicked()) {
        statusSameNetResult.SetWindowText(text);
        return 1;
    }
    statusSameNetResult.SetWindowText(qm::LoadString(kStrDlgRunNoneSelected));
    return 0;
}

void CQuillmarkDlg::OpenRulesSheet() {
    qm::CResourceGuard guard;
    rulesSheet->layerCount = layerCount;
    rulesSheet->layerNames = layerRowTexts;
    rulesSheet->unitsName = unitsName;
    rulesSheet->designUnits = settings.designUnits;
    rulesSheet->baseUnits = settings.baseUnits;
    rulesSheet->DoModal();
}

void CQuillmarkDlg::OnProximityClicked() {
    settings.ReadControls();
    settings.OnProximityClicked(settings.proximityArea);
    settings.ShowControls();
}

void CQuillmarkDlg::OnIncludeRuleAreasClicked() {
    settings.OnIncludeRuleAreasClicked(includeRuleAreasCheck.GetCheck() == BST_CHECKED);
}

void CQuillmarkDlg::OnE2eLimitKillFocus() {
    settings.ValidateE2eLimit();
}

void CQuillmarkDlg::OnSameNetLimitKillFocus() {
    settings.ValidateSameNetLimit();
}

void CQuillmarkDlg::OnCancel() {
    qm::CResourceGuard guard;
    if (settings.schemeChanged &&
        qm::AskYesNo(qm::FormatString(kStrDlgSchemeSaveChanges, {settings.schemeName}))) {
        if (!ValidateRun()) return;
        if (IsRegularFile(SchemeFilePath()) &&
            !qm::AskYesNo(qm::FormatString(kStrDlgRunSchemeExists,
                                           {LocationWord(settings.schemeLocation), settings.schemeName})))
            return;
        // The changes were not kept: the dialog stays open with them.
        if (!WriteScheme(SchemeFileName(), settings.schemeName, settings.schemeLocation)) return;
    }
    if (closeFunc) closeFunc();
    if (modeless) {
        closing_ = true;
        PostMessage(WM_CLOSE);
    } else {
        EndDialog(IDCANCEL);
    }
}

void CQuillmarkDlg::OnClose() {
    if (closing_) {
        closing_ = false;
        DestroyWindow();  // a modeless dialog deletes itself here
        return;
    }
    // The title bar's close goes the way of the Close button.
    PostMessage(WM_COMMAND, IDCANCEL);
}

bool CQuillmarkDlg::DestroyWindow() {
    if (rulesSheet) rulesSheet->SetTables({});
    ruleTables.reset();
    if (rulesSheet) {
        if (rulesSheet->IsWindowCreated()) static_cast<HVXDialog&>(*rulesSheet).DestroyWindow();
        rulesSheet.reset();
    }
    jobLayers.clear();
    jobLock.reset();
    return HVXDialog::DestroyWindow();
}

void CQuillmarkDlg::PostNcDestroy() {
    if (modeless) delete this;
}

RuleTableSet CQuillmarkDlg::Tables() {
    return ruleTables ? ruleTables->Set() : RuleTableSet{};
}

PageOptions& CQuillmarkDlg::Pages() {
    return rulesSheet->Options();
}

std::string CQuillmarkDlg::LocationWord(SchemeLocation location) {
    switch (location) {
        case SchemeLocation::Local:
            return qm::LoadString(kStrDlgRunLocationLocal);
        case SchemeLocation::System:
            return qm::LoadString(kStrDlgRunLocationSystem);
        default:
            return qm::LoadString(kStrDlgRunLocationUser);
    }
}

std::string CQuillmarkDlg::LocationPrefix(SchemeLocation location) {
    switch (location) {
        case SchemeLocation::Local:
            return qm::LoadString(kStrDlgSchemeEntryLocal);
        case SchemeLocation::System:
            return qm::LoadString(kStrDlgSchemeEntrySystem);
        default:
            return qm::LoadString(kStrDlgSchemeEntryUser);
    }
}

std::string CQuillmarkDlg::SchemeFileName() const {
    // A User scheme picked from the list is named by its file's full path.
    const std::string& name = settings.schemeName;
    if (settings.schemeLocation == SchemeLocation::User &&
        std::any_of(name.begin(), name.end(), qm::IsPathSeparator))
        return name;
    return name + kSchemeExtension;
}

std::string CQuillmarkDlg::SchemeFilePath() const {
    const std::string fileName = SchemeFileName();
    if (settings.schemeLocation == SchemeLocation::User &&
        std::any_of(fileName.begin(), fileName.end(), qm::IsPathSeparator))
        return fileName;
    return qm::SchemePath(directories.For(settings.schemeLocation), fileName);
}

void CQuillmarkDlg::UpdateDeleteButton() {
    const bool isDefault = qm::EqualsNoCase(settings.schemeName, qm::kDefaultSchemeName);
    deleteSchemeButton.EnableWindow(!isDefault);
}
