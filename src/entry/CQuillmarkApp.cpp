// The host's entry to the component. Every member makes the component's
// resources current for its duration and throws nothing.
#include <cstdio>
#include <exception>
#include <memory>

#include "dialog/CQuillmarkDlg.h"
#include "entry/LibraryStartup.h"
#include "entry/QuillmarkDialog.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"

namespace {

// Nothing may leave an exported member as an exception: the host was not
// built to catch ours.
template <class F, class R>
R Guarded(F&& body, R onFailure) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Quillmark: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Quillmark: unexpected failure\n");
    }
    return onFailure;
}

// The open modeless dialog of `dialog`, or null; a dialog that has closed
// and deleted itself is never touched again.
CQuillmarkDlg* OpenDialog(HVXDialog* dialog) {
    return CQuillmarkDlg::IsLive(dialog) ? static_cast<CQuillmarkDlg*>(dialog) : nullptr;
}

bool Started() {
    if (qm::IsExtensionModuleRegistered()) return true;
    std::fprintf(stderr, "%s\n", qm::LoadString(kStrEntryNotStarted).c_str());
    return false;
}

}  // namespace

CQuillmarkApp::CQuillmarkApp(CWnd* parent)
    : preOKFunc_(nullptr), okFunc_(nullptr), closeFunc_(nullptr), dialog_(nullptr), parent_(parent) {}

CQuillmarkApp::~CQuillmarkApp() = default;

void CQuillmarkApp::SetPreOKFunc(PreOKFunc func) {
    preOKFunc_ = func;
}

void CQuillmarkApp::SetOKFunc(OKFunc func) {
    okFunc_ = func;
}

void CQuillmarkApp::SetCloseFunc(CloseFunc func) {
    closeFunc_ = func;
}

HVXDialog* CQuillmarkApp::Create(const char* jobPath, const char* productSwitch, eBaseUnits baseUnits,
                                 syncData data) {
    return Guarded(
        [&]() -> HVXDialog* {
            if (!Started()) return nullptr;
            CQuillmarkDlg* dlg = nullptr;
            {
                qm::CResourceGuard guard;
                auto owned = std::make_unique<CQuillmarkDlg>(productSwitch ? productSwitch : "", baseUnits);
                owned->SetJobPath(jobPath ? jobPath : "");
                owned->SetCreationSync(CQuillmarkDlg::DesignState{data.nDrcWindows});
                owned->SetModeless(true);
                if (!owned->Create(CQuillmarkDlg::IDD, parent_)) return nullptr;
                dlg = owned.release();  // from here on the dialog deletes itself
                dlg->SetCreationSync(std::nullopt);
            }
            // Copied only now, so a failed initialisation calls none of them.
            if (closeFunc_) dlg->SetCloseFunc(closeFunc_);
            if (okFunc_) dlg->SetOKFunc(okFunc_);
            if (preOKFunc_) dlg->SetPreOKFunc(preOKFunc_);
            // A dialog whose initialisation failed stays hidden.
            if (!dlg->HasEnded()) dlg->ShowWindow(SW_SHOW);
            dialog_ = dlg;
            return dlg;
        },
        static_cast<HVXDialog*>(nullptr));
}

int CQuillmarkApp::DoModal(const char* jobPath, const char* productSwitch, eBaseUnits baseUnits,
                           syncData data) {
    return Guarded(
        [&]() -> int {
            if (!Started()) return -1;
            qm::CResourceGuard guard;
            auto dlg = std::make_unique<CQuillmarkDlg>(productSwitch ? productSwitch : "", baseUnits);
            dlg->SetJobPath(jobPath ? jobPath : "");
            dlg->SetCreationSync(CQuillmarkDlg::DesignState{data.nDrcWindows});
            if (closeFunc_) dlg->SetCloseFunc(closeFunc_);
            if (okFunc_) dlg->SetOKFunc(okFunc_);
            if (preOKFunc_) dlg->SetPreOKFunc(preOKFunc_);
            return dlg->DoModal();
        },
        -1);
}

void CQuillmarkApp::Sync(syncData& data) {
    Guarded(
        [&]() -> int {
            if (CQuillmarkDlg* dlg = OpenDialog(dialog_)) {
                qm::CResourceGuard guard;
                dlg->Sync(CQuillmarkDlg::DesignState{data.nDrcWindows});
            }
            return 0;
        },
        0);
}

void CQuillmarkApp::PopToFront() {
    Guarded(
        [&]() -> int {
            if (CQuillmarkDlg* dlg = OpenDialog(dialog_)) {
                qm::CResourceGuard guard;
                dlg->BringWindowToTop();
            }
            return 0;
        },
        0);
}

int CQuillmarkApp::SetDisplayText(std::string text) {
    return Guarded(
        [&]() -> int {
            CQuillmarkDlg* dlg = OpenDialog(dialog_);
            if (!dlg) return 0;
            qm::CResourceGuard guard;
            return dlg->ShowSameNetText(text) ? 1 : 0;
        },
        0);
}
