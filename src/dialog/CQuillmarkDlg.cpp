// The main dialog: construction, initialisation from the job, host
// synchronisation, the rules sheet, closing.
#include "dialog/CQuillmarkDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "env/InstallTree.h"
#include "env/PathUtil.h"
#include "model/Catalogue.h"
#include "platform/jobdb/JobStack.h"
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
    // The set is created on first use and holds bare addresses that are compared but not
    // dereferenced. It has no lock, so dialogs must be created, destroyed and looked up on one
    // thread.
    static std::set<const HVXDialog*> live;
    return live;
}

}  // namespace

// The sheet tells its owner through a small interface, so that the dialog's
// header does not need the sheet's.
class CQuillmarkDlg::SheetOwner : public IRulesSheetOwner {
public:
    explicit SheetOwner(CQuillmarkDlg& dialog) : dialog(dialog) {}
    void SetSchemeChanged(bool changed) override {
        if (changed)
            dialog.Settings().OnRulesCommitted();
        else
            dialog.Settings().ClearSchemeChanged();
    }

private:
    CQuillmarkDlg& dialog;
};

CQuillmarkDlg::CQuillmarkDlg(const std::string& productSwitchText, eBaseUnits baseUnits, CWnd* parent)
    : HVXDialog(IDD, parent), job(baseUnits, productSwitchText) {
    sheetOwner = std::make_unique<SheetOwner>(*this);
    rulesSheet = std::make_unique<CRulesSheetDlg>(sheetOwner.get(), productSwitchText, this);
    rulesSheet->SetOptions(&job.pages);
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

// The entry goes when the object does, not when its window does, so IsLive still answers true for
// a dialog that has ended but has not been deleted.
CQuillmarkDlg::~CQuillmarkDlg() {
    LiveDialogs().erase(this);
}

// The pointer is only looked up by value, so the address of an already deleted dialog may be
// passed. Null gives false.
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
    if (!pDX->m_bSaveAndValidate) proximityIndex = static_cast<int>(job.settings.proximityArea);
    DDX_Radio(pDX, kIdEntireDesign, proximityIndex);
    if (pDX->m_bSaveAndValidate)
        job.settings.SetProximityArea(proximityIndex == 1 ? ProximityArea::DrcWindows
                                                          : ProximityArea::EntireDesign);
    DDX_Text(pDX, kIdE2eLimit, job.settings.e2eHazardLimitText);
    DDX_Text(pDX, kIdSameNetLimit, job.settings.sameNetHazardLimitText);
}

bool CQuillmarkDlg::PreTranslateMessage(MSG* msg) {
    // The help key is caught before the base class sees it, and true tells the caller that the
    // message is used up.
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

    // Where the user left it, on the screens there are now.
    RestorePlacement(IDD);
    plainTitle = GetWindowText();
    if (!InitialiseFromJob()) {
        EndDialog(0);
        if (closeFunc) closeFunc();
    }
    ShowChangedMark();
    return 1;
}

void CQuillmarkDlg::ShowChangedMark() {
    if (!IsWindowCreated()) return;
    const std::string title = job.settings.schemeChanged ? plainTitle + " *" : plainTitle;
    if (GetWindowText() != title) SetWindowText(title);
}

bool CQuillmarkDlg::OnChildNotify(qm::CtrlEvent& event) {
    // The handler may destroy a modeless dialog, which then deletes itself. The handle is
    // therefore taken beforehand, and afterwards it is checked to still belong to this object
    // before any member is touched.
    const HWND self = GetSafeHwnd();
    const bool handled = HVXDialog::OnChildNotify(event);
    if (qm::FromHandle(self) == this) ShowChangedMark();
    return handled;
}

LRESULT CQuillmarkDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Same precaution as in OnChildNotify: WM_CLOSE can end in "delete this", so after the base
    // call only locals may be used until the handle lookup has confirmed the object.
    const HWND self = GetSafeHwnd();
    const LRESULT result = HVXDialog::WindowProc(message, wParam, lParam);
    if (qm::FromHandle(self) == this) ShowChangedMark();
    return result;
}

bool CQuillmarkDlg::InitialiseFromJob() {
    if (!LoadJobLayers()) return false;

    proximityIndex = 0;
    job.settings.proximityArea = ProximityArea::EntireDesign;
    if (creationSync) {
        Sync(*creationSync);
        if (HasEnded()) return false;
    }

    job.directories.local = GetJobDirectory(job.jobPath, kJobConfig, -1).value_or("");
    if (job.directories.local.empty()) {
        qm::ShowError(qm::FormatString(kStrDlgNoJobConfig, {qm::JobFolderOf(job.jobPath) + "/Config"}));
        return false;
    }
    const auto code = job.product.productCode();
    std::string lookedFor;
    if (code)
        job.directories.system =
            qm::GetProductDirectory(*code, kInstallConfiguration, 3, lookedFor).value_or("");
    if (job.directories.system.empty()) {
        const std::string variable = code ? qm::InstallRootVariable(*code) : "";
        if (!lookedFor.empty())
            qm::ShowError(qm::FormatString(kStrDlgNoSystemDir, {lookedFor}));
        else if (!variable.empty())
            qm::ShowError(
                qm::FormatString(kStrDlgInstallRootUnset, {job.product.text(), variable, variable}));
        else
            qm::ShowError(qm::FormatString(kStrDlgNoInstallRoot, {job.product.text()}));
        return false;
    }
    // The dialog writes schemes and the run-parameters file there: a link
    // out of the job folder (a copied or crafted job) would put them, or
    // overwrite files, elsewhere.
    const std::string realLocal = qm::ResolvedPath(job.directories.local);
    if (!qm::IsPathInside(realLocal, qm::ResolvedPath(qm::JobFolderOf(job.jobPath)))) {
        qm::ShowError(qm::FormatString(kStrDlgJobDirOutside, {job.directories.local, realLocal}));
        return false;
    }
    // One program at a time on a job: two would overwrite each other's
    // schemes and log, and hand the engine the other's job.settings.
    jobLock = std::make_unique<qm::CJobLock>();
    switch (jobLock->Take(job.directories.local, lockWaitSeconds)) {
        case qm::CJobLock::eResult::Taken:
        case qm::CJobLock::eResult::Unlocked:  // nothing can be written there anyway
            break;
        case qm::CJobLock::eResult::Held:
            qm::ShowError(qm::FormatString(kStrDlgJobInUse, {job.jobPath, jobLock->Holder()}));
            return false;
        case qm::CJobLock::eResult::Failed:
            qm::ShowError(qm::FormatString(kStrDlgJobLockFailed, {jobLock->Path(), jobLock->ErrorText()}));
            return false;
    }

    allAnalysesCheck.SetCheck(BST_UNCHECKED);

    job.SetLayers(job.ConductiveLayerCount());
    rulesSheet->SetTables(job.Tables());
    rulesSheet->BuildHeadingMaps();

    SetUpSelectionControls();
    FillSchemeList();
    RestoreLastScheme();

    if (!GetDlgItem(kIdUseDrcWindow)->IsWindowEnabled() &&
        job.settings.proximityArea == ProximityArea::DrcWindows)
        job.settings.proximityArea = ProximityArea::EntireDesign;
    ShowSettings();
    job.settings.ClearSchemeChanged();
    UpdateDeleteButton();
    initialised = true;
    return true;
}

void CQuillmarkDlg::RestoreLastScheme() {
    const std::string runParameters = job.RunParametersPath();
    const std::string defaultFile = std::string(qm::kDefaultSchemeName) + kSchemeExtension;

    if (IsRegularFile(runParameters)) {
        ReadRunParameters(runParameters);
        const std::string name = job.settings.schemeName;
        const SchemeLocation location = job.settings.schemeLocation;
        // The name becomes a file name in a scheme directory: a crafted job
        // folder must not lead the dialog outside them. A User scheme names
        // its file by full path.
        const bool usable = !name.empty() && qm::IsWritableSchemeName(name) &&
                            (location == SchemeLocation::User ? qm::SchemeJob::NamesFilePath(name, location)
                                                              : CVarnex(name).IsFileName() != 0);
        const std::string path = SchemeFileOf(name, location);
        if (usable && IsRegularFile(path)) {
            ReadNamedScheme(name, location);
            if (location == SchemeLocation::User) {
                std::string folder = GetDirectoryPart(name);
                RemoveTrailingBackslash(folder);
                job.directories.user = folder;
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

    job.settings.schemeName = qm::kDefaultSchemeName;
    job.settings.schemeLocation = SchemeLocation::Local;
    if (IsRegularFile(qm::SchemePath(job.directories.local, defaultFile))) {
        ReadScheme(defaultFile, SchemeLocation::Local);
    } else {
        LoadDefaults(job.Tables(), IsTelmo());
        WriteScheme(defaultFile, job.settings.schemeName, SchemeLocation::Local);
    }
    SelectSchemeEntry(job.settings.schemeName, SchemeLocation::Local);
}

bool CQuillmarkDlg::LoadJobLayers() {
    qm::CResourceGuard guard;
    job.jobLayers.clear();
    const std::string& jobPath = job.jobPath;

    const qm::JobStack stack = qm::ReadJobStack(job.jobPath);
    using Fault = qm::eJobStackFault;
    if (!stack.Passed(Fault::Server)) {
        qm::ShowError(qm::LoadString(stack.result == kWorvelClassNotRegistered ? kStrDlgWorvelNotRegistered
                                                                               : kStrDlgWorvelInitFailed));
        return false;
    }
    // A "\\" reads as a separator; a folder whose name holds one cannot be
    // reached through the path.
    if (jobPath.find('\\') != std::string::npos && !IsRegularFile(jobPath) && [&jobPath] {
            struct stat st {};
            return stat(jobPath.c_str(), &st) == 0;
        }()) {
        qm::ShowError(qm::FormatString(kStrDlgJobPathBackslash, {jobPath}));
        return false;
    }
    if (!stack.Passed(Fault::Load)) {
        // A lock held beyond the wait is named: the file itself is fine. A
        // file the user may not read says so: the fix is a permission.
        std::string shown = stack.result == kWorvelLocked ? stack.error : stack.path;
        if (stack.result == kWorvelCannotOpen && ::access(stack.path.c_str(), R_OK) != 0 &&
            (errno == EACCES || errno == EPERM))
            shown += " (" + std::string(std::strerror(errno)) + ")";
        qm::ShowError(qm::FormatString(kStrDlgWorvelLoadFailed, {shown}));
        return false;
    }
    // Units outside the four would give a scheme without units, which no
    // reader takes.
    if (!stack.units) {
        qm::ShowError(qm::LoadString(kStrWorvelUnitsFailed));
        return false;
    }
    switch (stack.fault) {
        case Fault::None:
            break;
        case Fault::LayerCount:
            qm::ShowError(qm::LoadString(kStrWorvelLayerCountFailed));
            return false;
        case Fault::UserLayerCount:
            qm::ShowError(qm::LoadString(kStrWorvelUserLayerCountFailed));
            return false;
        case Fault::UserLayers:
        case Fault::UserLayerName:
            qm::ShowError(qm::LoadString(kStrWorvelUserLayerNameFailed));
            return false;
        default:  // the conductive layers or one's type
            qm::ShowError(qm::LoadString(kStrWorvelLayerTypeFailed));
            return false;
    }
    job.TakeStack(stack);
    return true;
}

void CQuillmarkDlg::Sync(const DesignState& state) {
    qm::CResourceGuard guard;
    // A dialog that has ended (its opening failed, or a Sync before this one)
    // has told the user already.
    if (HasEnded() || closing) return;
    if (IsWindowCreated()) {
        CWnd* useDrcWindow = GetDlgItem(kIdUseDrcWindow);
        if (state.drcWindows == 0) {
            PushSettings();
            if (job.settings.proximityArea != ProximityArea::EntireDesign)
                qm::ShowMessage(qm::eMsgKind::Plain, qm::LoadString(kStrDrcWindowsGone));
            job.settings.SetDrcWindowsEnabled(false);
            if (useDrcWindow) useDrcWindow->EnableWindow(false);
            ShowSettings();
        } else {
            job.settings.SetDrcWindowsEnabled(true);
            if (useDrcWindow) useDrcWindow->EnableWindow(true);
        }
    }
    if (LoadJobLayers()) return;
    // During the opening, the initialisation ends the dialog itself.
    if (initialised)
        CloseWithoutSaving(0);
    else
        EndDialog(0);
}

void CQuillmarkDlg::CloseWithoutSaving(int code) {
    EndDialog(code);
    if (closeFunc) closeFunc();
    if (modeless) {
        closing = true;
        PostMessage(WM_CLOSE);
    }
}

bool CQuillmarkDlg::ShowSameNetText(const std::string& text) {
    qm::CResourceGuard guard;
    if (AnySameNetAnalysisTicked()) {
        statusSameNetResult.SetWindowText(text);
        return true;
    }
    statusSameNetResult.SetWindowText(qm::LoadString(kStrDlgRunNoneSelected));
    return false;
}

void CQuillmarkDlg::OpenRulesSheet() {
    qm::CResourceGuard guard;
    rulesSheet->layerCount = LayerCount();
    rulesSheet->layerNames = layerRowTexts;
    rulesSheet->unitsName = job.UnitsName();
    rulesSheet->designUnits = job.settings.designUnits;
    rulesSheet->baseUnits = job.settings.baseUnits;
    rulesSheet->DoModal();
}

void CQuillmarkDlg::OnProximityClicked() {
    PushSettings();
    job.settings.OnProximityClicked(job.settings.proximityArea);
    ShowSettings();
}

void CQuillmarkDlg::OnIncludeRuleAreasClicked() {
    job.settings.OnIncludeRuleAreasClicked(includeRuleAreasCheck.GetCheck() == BST_CHECKED);
}

void CQuillmarkDlg::OnE2eLimitKillFocus() {
    ValidateE2eBox();
}

void CQuillmarkDlg::OnSameNetLimitKillFocus() {
    ValidateSameNetBox();
}

qm::Status CQuillmarkDlg::ValidateLimitBox(qm::Status (DialogSettings::*validate)()) {
    PushSettings();
    const qm::Status refused = (job.settings.*validate)();
    // Told while the box still holds what was typed.
    if (!refused.Ok()) qm::ShowWarning(refused.Text());
    ShowSettings();
    return refused;
}

void CQuillmarkDlg::OnCancel() {
    qm::CResourceGuard guard;
    if (job.settings.schemeChanged &&
        qm::AskYesNo(qm::FormatString(kStrDlgSchemeSaveChanges, {job.settings.schemeName}))) {
        if (!ValidateRun()) return;
        if (IsRegularFile(SchemeFilePath()) &&
            !qm::AskYesNo(qm::FormatString(kStrDlgRunSchemeExists, {LocationWord(job.settings.schemeLocation),
                                                                    job.settings.schemeName})))
            return;
        // The changes were not kept: the dialog stays open with them.
        if (!WriteScheme(SchemeFileName(), job.settings.schemeName, job.settings.schemeLocation).Ok()) return;
    }
    if (closeFunc) closeFunc();
    if (modeless) {
        closing = true;
        PostMessage(WM_CLOSE);
    } else {
        EndDialog(IDCANCEL);
    }
}

void CQuillmarkDlg::OnClose() {
    if (closing) {
        closing = false;
        DestroyWindow();  // a modeless dialog deletes itself here
        return;
    }
    // The title bar's close goes the way of the Close button.
    PostMessage(WM_COMMAND, IDCANCEL);
}

bool CQuillmarkDlg::DestroyWindow() {
    if (rulesSheet) rulesSheet->SetTables({});
    job.ReleaseTables();
    if (rulesSheet) {
        if (rulesSheet->IsWindowCreated()) static_cast<HVXDialog&>(*rulesSheet).DestroyWindow();
        rulesSheet.reset();
    }
    job.jobLayers.clear();
    jobLock.reset();
    return HVXDialog::DestroyWindow();
}

void CQuillmarkDlg::PostNcDestroy() {
    // A modeless dialog must therefore have been created with new. A modal one belongs to whoever
    // opened it and is left alone.
    if (modeless) delete this;
}

namespace {

// The texts of a location: its word in questions ("Local") and the prefix of
// its schemes in the list ("Local: ").
struct LocationTexts {
    unsigned word;
    unsigned prefix;
};

LocationTexts TextsOf(SchemeLocation location) {
    switch (location) {
        case SchemeLocation::Local:
            return {kStrDlgRunLocationLocal, kStrDlgSchemeEntryLocal};
        case SchemeLocation::System:
            return {kStrDlgRunLocationSystem, kStrDlgSchemeEntrySystem};
        default:
            return {kStrDlgRunLocationUser, kStrDlgSchemeEntryUser};
    }
}

}  // namespace

std::string CQuillmarkDlg::LocationWord(SchemeLocation location) {
    return qm::LoadString(TextsOf(location).word);
}

std::string CQuillmarkDlg::LocationPrefix(SchemeLocation location) {
    return qm::LoadString(TextsOf(location).prefix);
}

void CQuillmarkDlg::UpdateDeleteButton() {
    const bool isDefault = qm::EqualsNoCase(job.settings.schemeName, qm::kDefaultSchemeName);
    deleteSchemeButton.EnableWindow(!isDefault);
}
