// Scheme files from the dialog's side: writing the current settings, reading
// a scheme into the controls, and applying the few settings of the
// run-parameters file when it opens.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dialog/CQuillmarkDlg.h"
#include "env/InstallTree.h"
#include "env/PathUtil.h"
#include "model/Catalogue.h"
#include "platform/msgbox/MessageBox.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"
#include "rules/CRulesSheetDlg.h"
#include "scheme/SchemeWriter.h"

namespace {

// Whether the file `path` of the job's scheme directory, when it is a link,
// leads to a file outside the job folder `jobFolder`: a run would replace
// someone else's file through it.
bool LinksOutOf(const std::string& path, const std::string& jobFolder) {
    if (!qm::IsSymbolicLink(path)) return false;
    return !qm::IsPathInside(qm::ResolvedPath(path), qm::ResolvedPath(jobFolder));
}

}  // namespace

int CQuillmarkDlg::WriteScheme(const std::string& fileName, const std::string& schemeName,
                               SchemeLocation location) {
    qm::CResourceGuard guard;
    if (!job_.HasTables()) return 0;
    CollectControls();
    lastWriteError_.clear();
    lastWriteFailure_.clear();
    std::string directory = job_.directories.For(location);
    std::string file = fileName;
    // A User scheme picked from the list is named by its file's full path.
    if (location == SchemeLocation::User && std::any_of(file.begin(), file.end(), qm::IsPathSeparator)) {
        directory = GetDirectoryPart(fileName);
        RemoveTrailingBackslash(directory);
        file = GetFileNamePart(fileName);
    }
    if (location == SchemeLocation::Local) {
        const std::string jobFolder = qm::JobFolderOf(jobPath);
        const std::string path = qm::SchemePath(directory, file);
        if (LinksOutOf(path, jobFolder)) {
            lastWriteError_ = qm::LoadString(kStrDlgWriteLinkOutside);
            qm::ShowError(qm::FormatString(kStrSchemeWriteFailedReason, {path, lastWriteError_}));
            return 0;
        }
    }
    // A file the dialog could not read may hold what no setting shows: it is
    // replaced only when the user says so, told what is lost.
    const std::string target = qm::NativePath(qm::SchemePath(directory, file));
    if (unreadableSchemeFiles.count(target)) {
        if (!qm::AskYesNo(qm::FormatString(kStrSchemeUnreadableOverwrite, {target}))) {
            lastWriteError_ = qm::LoadString(kStrDlgWriteDeclined);
            return 0;
        }
        unreadableSchemeFiles.erase(target);
    }
    const qm::SchemeSource source = job_.Source();
    qm::Status status;
    if (qm::WriteSchemeFile(directory, file, schemeName, location, source, nullptr, &status)) return 1;
    // The status line gives the system's reason, or the message when the
    // file was refused for what it would hold.
    lastWriteError_ = status.SystemError() != 0 ? qm::SystemErrorText(status.SystemError()) : status.Text();
    lastWriteFailure_ = status.Text();
    qm::ShowError(lastWriteFailure_);
    return 0;
}

void CQuillmarkDlg::Report(const qm::Status& status) {
    qm::ShowError(status.Text());
}

int CQuillmarkDlg::ReadScheme(const std::string& fileName, SchemeLocation location) {
    qm::CResourceGuard guard;
    if (!job_.HasTables()) return 0;
    const std::string path = qm::NativePath(qm::SchemeReadPath(fileName, location, job_.directories));
    const qm::eSchemeReadResult result =
        qm::ReadSchemeFileDetailed(fileName, location, job_.directories, qm::SchemeLogPath(jobPath), *this);
    if (result == qm::eSchemeReadResult::ParserOpenFailed || result == qm::eSchemeReadResult::Stopped)
        unreadableSchemeFiles.insert(path);
    else
        unreadableSchemeFiles.erase(path);
    FollowSchemeAnalyses();
    return result == qm::eSchemeReadResult::Read ? 1 : 0;
}

void CQuillmarkDlg::FollowSchemeAnalyses() {
    if (allAnalysesCheck.GetCheck() != BST_CHECKED) return;
    for (int a = 1; a <= qm::kAnalysisNum; ++a) {
        const qm::AnalysisDef* def = qm::FindAnalysis(a);
        if (IsTelmo() && def && def->hiddenUnderTelmo) continue;
        if (IsAnalysisTicked(a)) continue;
        // The scheme leaves analyses out: the box no longer says what runs,
        // and the grid is the user's again.
        allAnalysesCheck.SetCheck(BST_UNCHECKED);
        job_.settings.allAnalyses = false;
        ApplyGroups();
        CollectGroups();
        return;
    }
}

bool CQuillmarkDlg::ReadRunParameters(const std::string& path) {
    qm::CResourceGuard guard;
    qm::RunParameters read;
    const bool ok = qm::ReadRunParametersFile(path, read);
    job_.settings.schemeName = read.schemeName;
    job_.settings.schemeLocation = read.schemeLocation;
    if (read.includeRuleAreas) SetIncludeRuleAreas(*read.includeRuleAreas);
    if (read.proximityArea) job_.settings.SetProximityArea(*read.proximityArea);
    if (read.e2eHazardLimit) {
        job_.settings.e2eHazardLimit = *read.e2eHazardLimit;
        job_.settings.e2eHazardLimitText = std::to_string(*read.e2eHazardLimit);
    }
    if (read.sameNetHazardLimit) {
        job_.settings.sameNetHazardLimit = *read.sameNetHazardLimit;
        job_.settings.sameNetHazardLimitText = std::to_string(*read.sameNetHazardLimit);
    }
    if (ok) job_.settings.ShowControls();
    return ok;
}
