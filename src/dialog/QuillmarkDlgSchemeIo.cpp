// Scheme files from the dialog's side: writing the current settings, reading
// a scheme into the controls, and the few settings the dialog takes from the
// run-parameters file when it opens.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dialog/CQuillmarkDlg.h"
#include "env/InstallTree.h"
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
    if (!qm::IsSymbolicLink(path)) return false;
    return !qm::IsPathInside(qm::ResolvedPath(path), qm::ResolvedPath(jobFolder));
}

}  // namespace

int CQuillmarkDlg::WriteScheme(const std::string& fileName, const std::string& schemeName,
                               SchemeLocation location) {
    qm::CResourceGuard guard;
    if (!ruleTables) return 0;
    CollectControls();
    lastWriteError_.clear();
    std::string directory = directories.For(location);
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
    const qm::SchemeSource source{settings, Tables(), Pages(), IsTelmo()};
    return qm::WriteSchemeFile(directory, file, schemeName, location, source, nullptr, &lastWriteError_);
}

int CQuillmarkDlg::ReadScheme(const std::string& fileName, SchemeLocation location) {
    qm::CResourceGuard guard;
    if (!ruleTables) return 0;
    const std::string path = qm::NativePath(qm::SchemeReadPath(fileName, location, directories));
    const qm::eSchemeReadResult result =
        qm::ReadSchemeFileDetailed(fileName, location, directories, qm::SchemeLogPath(jobPath), *this);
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
        ApplyGroups();
        CollectGroups();
        return;
    }
}

bool CQuillmarkDlg::ReadRunParameters(const std::string& path) {
    qm::CResourceGuard guard;
    settings.schemeName.clear();
    settings.schemeLocation = SchemeLocation::Local;
    std::string version;
    if (!qm::FileExists(path)) return false;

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
                if (has && qm::NodeString(node)) settings.schemeName = qm::NodeString(node);
                break;
            case qm::kKw_SCHEME_LOCATION:
                if (has && qm::NodeInt(node) >= 0 && qm::NodeInt(node) <= 2)
                    settings.schemeLocation = static_cast<SchemeLocation>(qm::NodeInt(node));
                break;
            case qm::kKw_VERSION:
                if (has && qm::NodeString(node)) version = qm::NodeString(node);
                break;
            case qm::kKw_INCLUDE_RULE_AREAS:
                if (has) SetIncludeRuleAreas(qm::NodeInt(node) != 0);
                break;
            case qm::kKw_USE_DRC_WINDOWS:
                if (has)
                    settings.SetProximityArea(qm::NodeInt(node) == 1 ? ProximityArea::DrcWindows
                                                                     : ProximityArea::EntireDesign);
                break;
            case qm::kKw_E2E_HZD_LIMIT:
                if (has) {
                    settings.e2eHazardLimit = qm::HazardLimitValue(qm::NodeReal(node));
                    settings.e2eHazardLimitText = std::to_string(settings.e2eHazardLimit);
                }
                break;
            case qm::kKw_SAMENET_HZD_LIMIT:
                if (has) {
                    settings.sameNetHazardLimit = qm::HazardLimitValue(qm::NodeReal(node));
                    settings.sameNetHazardLimitText = std::to_string(settings.sameNetHazardLimit);
                }
                break;
            default:
                break;
        }
        QxtFreeNode(&parser, node);
    }
    const bool ok = parser.errorCount == 0;
    if (ok) settings.ShowControls();
    QxtClose(&parser);
    return ok;
}
