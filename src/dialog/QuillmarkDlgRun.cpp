// Process: validate the settings, let the host veto the run, write the scheme
// and the run-parameters file, find the check engine, run it and turn its
// exit status into the result line of the status area.
#include "dialog/CQuillmarkDlg.h"

#include <filesystem>

#include "dialog/EngineResult.h"
#include "env/InstallTree.h"
#include "env/PathUtil.h"
#include "model/Catalogue.h"
#include "platform/exec/HVXRunExecAndWait.h"
#include "platform/msgbox/MessageBox.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"
#include "scheme/SchemeWriter.h"

namespace {

constexpr const char* kEngineName = "DrcDff.exe";

// The command line as the user is shown it and as it is logged; the engine
// itself gets the arguments one by one, never through a shell.
std::string CommandLineText(const std::string& engine, bool quiet, const std::string& jobPath,
                            const std::string& schemePath) {
    return engine + " -rcl" + (quiet ? " -q" : "") + " -p \"" + jobPath + "\" -scheme \"" + schemePath + "\"";
}

}  // namespace

bool CQuillmarkDlg::IsUserAnalysisTicked(int analysis) const {
    if (!IsAnalysisTicked(analysis)) return false;
    const qm::AnalysisDef* def = qm::FindAnalysis(analysis);
    return !(IsTelmo() && def && def->hiddenUnderTelmo);
}

bool CQuillmarkDlg::ValidateRun() {
    qm::CResourceGuard resources;
    const int layers = layerCount;
    bool anyLayer = false;
    for (int item = 0; item < layers; ++item)
        if (layerList.GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) anyLayer = true;
    if (!anyLayer) {
        statusE2eLabel.SetWindowText(qm::LoadString(kStrDlgRunNoLayer));
        return false;
    }

    bool anyAnalysis = false;
    bool anyOuter = false;
    for (int a = 1; a <= qm::kAnalysisNum; ++a)
        if (IsUserAnalysisTicked(a)) anyAnalysis = true;
    for (int a : qm::kOuterLayerAnalyses)
        if (IsUserAnalysisTicked(a)) anyOuter = true;
    if (!anyAnalysis) {
        statusE2eLabel.SetWindowText(qm::LoadString(kStrDlgRunNoAnalysis));
        return false;
    }

    const bool outerSelected = (layerList.GetItemState(0, LVIS_SELECTED) & LVIS_SELECTED) ||
                               (layerList.GetItemState(layers - 1, LVIS_SELECTED) & LVIS_SELECTED);
    if (anyOuter && !outerSelected) {
        statusE2eLabel.SetWindowText(qm::FormatString(kStrDlgRunOuterLayer, {layers}));
        return false;
    }
    statusE2eLabel.SetWindowText(" ");
    return true;
}

void CQuillmarkDlg::StopRunOnFailedSave(const std::string& path) {
    lastRun.saveFailure = lastWriteFailure_.empty()
                              ? qm::FormatString(kStrSchemeWriteFailedReason, {path, lastWriteError_})
                              : lastWriteFailure_;
    statusE2eLabel.SetWindowText(qm::LoadString(kStrDlgRunE2eLabel));
    // The line is short: the error box has named the file.
    statusE2eResult.SetWindowText(qm::FormatString(kStrDlgRunSaveFailed, {lastWriteError_}));
}

void CQuillmarkDlg::OnOK() {
    qm::CResourceGuard resources;
    lastRun = RunRecord();

    statusSameNetResult.SetWindowText("");
    statusE2eLabel.SetWindowText("");
    statusE2eResult.SetWindowText("");
    statusE2eResult.SetColour(CStatusLine::kRed);
    statusSameNetLabel.SetWindowText("");

    // Enter in a limit box runs without leaving it: the boxes are read and
    // checked as leaving them would.
    if (!settings.ValidateE2eLimit().Ok() || !settings.ValidateSameNetLimit().Ok()) return;
    if (const qm::Status limits = settings.CheckHazardLimitsForRun(); !limits.Ok()) {
        qm::ShowWarning(limits.Text());
        return;
    }
    if (!ValidateRun()) return;
    if (preOKFunc && preOKFunc() == 0) return;

    const std::string schemeName = settings.schemeName;
    const SchemeLocation location = settings.schemeLocation;
    const std::string schemePath = SchemeFileOf(schemeName, location);
    lastRun.schemePath = schemePath;

    if (settings.schemeChanged) {
        // The question is about replacing a file: a scheme file that is gone
        // is written without one.
        const bool write =
            !IsRegularFile(schemePath) ||
            MessageBox(qm::FormatString(kStrDlgRunSchemeExists, {LocationWord(location), schemeName}), "",
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
        // A scheme that could not be written keeps its changes, and the
        // engine does not check the old file in its place.
        if (write && !WriteSchemeAs(schemePath, schemeName, location)) {
            StopRunOnFailedSave(schemePath);
            return;
        }
        settings.ClearSchemeChanged();
    }

    // The run-parameters file belongs to the job: the dialog looks for it in
    // the job directory when it opens, whatever the scheme's location.
    lastRun.runParametersPath = qm::SchemePath(directories.local, kRunParametersFile);
    if (!WriteSchemeAs(lastRun.runParametersPath, schemeName, location)) {
        StopRunOnFailedSave(lastRun.runParametersPath);
        return;
    }

    std::optional<std::string> engine;
    if (auto code = productSwitch.productCode())
        engine = FindProductFile(kEngineName, *code, kInstallExecutables);
    if (!engine) {
        MessageBox(qm::LoadString(kStrDlgRunEngineNotFound), messageCaption, MB_OK);
        return;
    }

    statusE2eLabel.SetColour(CStatusLine::kNormal);
    bool e2e = false;
    for (int a = 1; a <= qm::kAnalysisNum; ++a)
        if (!qm::IsSameNetAnalysis(a) && IsUserAnalysisTicked(a)) e2e = true;
    statusE2eLabel.SetWindowText(qm::LoadString(kStrDlgRunE2eLabel));
    statusSameNetLabel.SetWindowText(qm::LoadString(kStrDlgRunSameNetLabel));
    statusE2eResult.SetWindowText(qm::LoadString(e2e ? kStrDlgRunInProcess : kStrDlgRunNoneSelected));
    // Same-net analyses ignore DRC windows. The warning goes into the
    // same-net result line, which the run leaves to the host, so the user
    // sees it until the host reports the same-net result.
    if (settings.proximityArea == ProximityArea::DrcWindows && AnySameNetAnalysisTicked())
        statusSameNetResult.SetWindowText(qm::LoadString(kStrDlgRunSameNetDrcWindows));

    std::vector<std::string> argv = {*engine, "-rcl"};
    if (!fromWorkCopy) argv.push_back("-q");
    argv.insert(argv.end(), {"-p", jobPath, "-scheme", schemePath});
    lastRun.argv = argv;
    lastRun.commandLine = CommandLineText(*engine, !fromWorkCopy, jobPath, schemePath);

    // An engine that gives its count in the result file writes it anew; one
    // left from an earlier run must not stand in for this run's count.
    const std::optional<std::string> resultFile = qm::EngineResultFilePath(jobPath);
    if (resultFile) {
        std::error_code ec;
        std::filesystem::remove(*resultFile, ec);
    }

    HVXRunExecAndWait runner(this);
    if (!runner.RunExec(argv, messageCaption, nullptr, 0, 1, 1, 1)) {
        if (e2e) statusE2eResult.SetWindowText(qm::LoadString(kStrDlgRunFailed));
        MessageBox(qm::LoadString(kStrDlgRunEngineFailed), "", MB_OK | MB_ICONSTOP);
        return;
    }
    lastRun.engineStarted = true;
    lastRun.exitStatus = runner.GetExecStatus();
    lastRun.exitSignal = runner.GetExecSignal();
    lastRun.outcome = qm::InterpretEngineStatus(lastRun.exitStatus, lastRun.exitSignal, resultFile);
    if (e2e) statusE2eResult.SetWindowText(qm::EngineResultText(lastRun.outcome, settings.e2eHazardLimit));
    // Red is for hazards and failures; a clean run reads as plain text.
    if (e2e && lastRun.outcome.kind == qm::eEngineOutcome::NoHazards)
        statusE2eResult.SetColour(CStatusLine::kNormal);

    if (okFunc) okFunc();
    if (!modeless) HVXDialog::OnOK();
}
