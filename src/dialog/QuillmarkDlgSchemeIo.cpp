// Scheme files from the dialog's side: the model writes and reads them by
// its rules; the dialog pushes its controls into the model first, asks what
// the model wants confirmed, shows the model after a reading and tells the
// user what went wrong.
#include <algorithm>

#include "dialog/CQuillmarkDlg.h"
#include "model/Catalogue.h"
#include "platform/msgbox/MessageBox.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"
#include "rules/CRulesSheetDlg.h"

qm::Status CQuillmarkDlg::WriteScheme(const std::string& fileName, const std::string& schemeName,
                                      SchemeLocation location) {
    return FinishWrite([&](bool replaceUnreadable) {
        return job.WriteSchemeChecked(fileName, schemeName, location, replaceUnreadable);
    });
}

qm::Status CQuillmarkDlg::WriteSchemeAs(const std::string& path, const std::string& name,
                                        SchemeLocation location) {
    return FinishWrite(
        [&](bool replaceUnreadable) { return job.WriteSchemeTo(path, name, location, replaceUnreadable); });
}

qm::Status CQuillmarkDlg::FinishWrite(const std::function<qm::SchemeWrite(bool replaceUnreadable)>& write) {
    qm::CResourceGuard guard;
    lastWriteError.clear();
    lastWriteFailure.clear();
    // Without its rule tables (the window is gone) a scheme would lose its rules.
    if (!job.HasTables()) return qm::Status(kStrDlgWriteDeclined);
    CollectControls();
    qm::SchemeWrite written = write(false);
    if (written.outcome == qm::SchemeWrite::eOutcome::AskFirst) {
        if (!qm::AskYesNo(written.status.Text())) {
            lastWriteError = qm::LoadString(kStrDlgWriteDeclined);
            return qm::Status(kStrDlgWriteDeclined);
        }
        written = write(true);
    }
    if (written.Written()) return qm::Status();
    lastWriteError = written.reason;
    if (written.outcome == qm::SchemeWrite::eOutcome::Failed) lastWriteFailure = written.status.Text();
    qm::ShowError(written.status.Text());
    return written.status;
}

qm::Status CQuillmarkDlg::ReadScheme(const std::string& fileName, SchemeLocation location) {
    qm::CResourceGuard guard;
    if (!job.HasTables()) return qm::Status(kStrSchemeReadFailedNoLog);
    CollectControls();
    return ShowSchemeRead(job.ReadScheme(fileName, location));
}

qm::Status CQuillmarkDlg::ReadNamedScheme(const std::string& name, SchemeLocation location) {
    qm::CResourceGuard guard;
    if (!job.HasTables()) return qm::Status(kStrSchemeReadFailedNoLog);
    CollectControls();
    return ShowSchemeRead(job.ReadNamedScheme(name, location));
}

qm::Status CQuillmarkDlg::ShowSchemeRead(qm::eSchemeReadResult result) {
    const DialogSettings& record = job.settings;
    for (int a = 1; a <= qm::kAnalysisNum; ++a)
        analysisGrid.SetItemChecked(
            a, 1, record.IsAnalysisTicked(a) ? HVXGridCtrl::kCheckTicked : HVXGridCtrl::kCheckClear);
    includeRuleAreasCheck.SetCheck(record.includeRuleAreas ? BST_CHECKED : BST_UNCHECKED);
    // Each change of the list's selection is pushed into the record as it
    // happens: the selection read is taken first.
    const std::vector<bool> selected = record.layers;
    for (int i = 0; i < layerList.GetItemCount(); ++i) {
        const bool on = i < static_cast<int>(selected.size()) && selected[static_cast<size_t>(i)];
        layerList.SetItemState(i, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    // A reading that stopped on VERSION or UNITS leaves the controls as they were.
    if (result == qm::eSchemeReadResult::Read || result == qm::eSchemeReadResult::ParseErrors) {
        ShowSettings();
        CollectGroups();
    }
    std::vector<qm::Status> reports;
    reports.swap(job.reports);
    for (const qm::Status& report : reports) qm::ShowError(report.Text());
    FollowSchemeAnalyses();
    if (result == qm::eSchemeReadResult::Read) return qm::Status();
    return reports.empty() ? qm::Status(kStrSchemeReadFailedNoLog) : reports.front();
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
        job.settings.allAnalyses = false;
        ApplyGroups();
        CollectGroups();
        return;
    }
}

bool CQuillmarkDlg::ReadRunParameters(const std::string& path) {
    qm::CResourceGuard guard;
    const bool ok = job.ReadRunParameters(path);
    includeRuleAreasCheck.SetCheck(job.settings.includeRuleAreas ? BST_CHECKED : BST_UNCHECKED);
    if (ok) ShowSettings();
    return ok;
}
