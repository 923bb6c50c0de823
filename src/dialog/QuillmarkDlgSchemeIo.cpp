// Scheme files from the dialog's side: writing the current settings, reading
// a scheme into the controls, and the few settings the dialog takes from the
// run-parameters file when it opens.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dialog/CQuillmarkDlg.h"
#include "env/PathUtil.h"
#include "keyword/Qxt.h"
#include "model/Catalogue.h"
#include "platform/msgbox/MessageBox.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"
#include "rules/CRulesSheetDlg.h"
#include "scheme/NodeValues.h"
#include "scheme/SchemeTables.h"
#include "scheme/SchemeWriter.h"

namespace {

// Whether the file `path` of the job's scheme directory, when it is a link,
// leads to a file outside the job folder `jobFolder`: a run would replace
// someone else's file through it.
bool LinksOutOf(const std::string& path, const std::string& jobFolder) {
    struct stat st {};
    if (lstat(qm::NativePath(path).c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    char* target = realpath(qm::NativePath(path).c_str(), nullptr);
    char* folder = realpath(qm::NativePath(jobFolder.empty() ? "." : jobFolder).c_str(), nullptr);
    bool outside = true;
    if (target && folder) {
        const std::string prefix = std::string(folder) + (std::string(folder) == "/" ? "" : "/");
        outside = std::string(target).compare(0, prefix.size(), prefix) != 0;
    }
    std::free(target);
    std::free(folder);
    return outside;
}

}  // namespace

int CQuillmarkDlg::WriteScheme(const std::string& fileName, const std::string& schemeName,
                               SchemeLocation location) {
    qm::CResourceGuard guard;
    if (!job_.HasTables()) return 0;
    CollectControls();
    lastWriteError_.clear();
    std::string directory = job_.directories.For(location);
    std::string file = fileName;
    // A User scheme picked from the list is named by its file's full path.
    if (location == SchemeLocation::User && std::any_of(file.begin(), file.end(), qm::IsPathSeparator)) {
        directory = GetDirectoryPart(fileName);
        RemoveTrailingBackslash(directory);
        file = GetFileNamePart(fileName);
    }
    if (location == SchemeLocation::Local) {
        std::string jobFolder = GetDirectoryPart(jobPath);
        RemoveTrailingBackslash(jobFolder);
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
    return qm::WriteSchemeFile(directory, file, schemeName, location, source, nullptr, &lastWriteError_);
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
    job_.settings.schemeName.clear();
    job_.settings.schemeLocation = SchemeLocation::Local;
    std::string version;
    struct stat st {};
    if (stat(qm::NativePath(path).c_str(), &st) != 0) return false;

    QxtParser parser;
    if (QxtOpen(&parser, qm::NativePath(path).c_str(), nullptr, kSchemeKeywordTable, kSchemeConstTable) !=
        QXT_OK) {
        QxtClose(&parser);
        return false;
    }
    while (QxtNode* node = QxtParseNext(&parser, nullptr)) {
        const bool has = qm::HasNodeValue(node);
        switch (node->id) {
            case qm::kKw_ALIAS:
                QxtApplyAlias(&parser, node);
                break;
            case qm::kKw_SCHEME_NAME:
                if (has && qm::NodeString(node)) job_.settings.schemeName = qm::NodeString(node);
                break;
            case qm::kKw_SCHEME_LOCATION:
                if (has && qm::NodeInt(node) >= 0 && qm::NodeInt(node) <= 2)
                    job_.settings.schemeLocation = static_cast<SchemeLocation>(qm::NodeInt(node));
                break;
            case qm::kKw_VERSION:
                if (has && qm::NodeString(node)) version = qm::NodeString(node);
                break;
            case qm::kKw_INCLUDE_RULE_AREAS:
                if (has) SetIncludeRuleAreas(qm::NodeInt(node) != 0);
                break;
            case qm::kKw_USE_DRC_WINDOWS:
                if (has)
                    job_.settings.SetProximityArea(qm::NodeInt(node) == 1 ? ProximityArea::DrcWindows
                                                                          : ProximityArea::EntireDesign);
                break;
            case qm::kKw_E2E_HZD_LIMIT:
                if (has) {
                    job_.settings.e2eHazardLimit = qm::HazardLimitValue(qm::NodeReal(node));
                    job_.settings.e2eHazardLimitText = std::to_string(job_.settings.e2eHazardLimit);
                }
                break;
            case qm::kKw_SAMENET_HZD_LIMIT:
                if (has) {
                    job_.settings.sameNetHazardLimit = qm::HazardLimitValue(qm::NodeReal(node));
                    job_.settings.sameNetHazardLimitText = std::to_string(job_.settings.sameNetHazardLimit);
                }
                break;
            default:
                break;
        }
        QxtFreeNode(&parser, node);
    }
    const bool ok = parser.errorCount == 0;
    if (ok) job_.settings.ShowControls();
    QxtClose(&parser);
    return ok;
}
