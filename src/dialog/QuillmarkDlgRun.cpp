// Process: validate the settings, let the host veto the run, write the scheme
// and the run-parameters file, find the check engine, run it and turn its
// exit status into the result line of the status area.
#include "dialog/CQuillmarkDlg.h"

#include <cmath>
#include <ctime>
#include <filesystem>

#include "dialog/EngineResult.h"
#include "env/InstallTree.h"
#include "env/PathUtil.h"
#include "kit/EngineCommandLine.h"
#include "kit/EngineResultFile.h"
#include "model/Catalogue.h"
#include "platform/exec/HVXRunExecAndWait.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/toolkit/CProgressCtrl.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"
#include "scheme/SchemeWriter.h"

namespace {

// A run shows its progress once it has taken this long.
constexpr long long kProgressAfterMs = 1000;
// The bar's steps: a thousandth of the run each.
constexpr int kProgressSteps = 1000;

// The local time of day, "14:02:31".
std::string TimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[16] = "";
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace

void CQuillmarkDlg::ShowRunProgress(long long elapsedMs, const std::vector<std::string>& lines,
                                    std::optional<qm::EngineProgress>& last) {
    for (const std::string& line : lines)
        if (std::optional<qm::EngineProgress> p = qm::ParseEngineProgressLine(line)) last = std::move(p);
    auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(kIdRunProgress));
    if (!bar || elapsedMs < kProgressAfterMs) return;
    qm::CResourceGuard resources;
    // An engine that says nothing of how far it has come gets a busy bar.
    const bool known = last && last->fraction >= 0.0;
    bar->SetRange32(0, kProgressSteps);
    bar->SetMarquee(!known);
    if (known) bar->SetPos(static_cast<int>(std::lround(last->fraction * kProgressSteps)));
    bar->SetWindowText(last ? qm::EngineProgressText(*last) : qm::LoadString(kStrDlgRunInProcess));
    bar->ShowWindow(SW_SHOWNORMAL);
}

bool CQuillmarkDlg::IsUserAnalysisTicked(int analysis) const {
    if (!IsAnalysisTicked(analysis)) return false;
    const qm::AnalysisDef* def = qm::FindAnalysis(analysis);
    return !(IsTelmo() && def && def->hiddenUnderTelmo);
}

bool CQuillmarkDlg::ValidateRun() {
    qm::CResourceGuard resources;
    const int layers = LayerCount();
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
    lastRun.stop = qm::eRunStop::SaveFailed;
    lastRun.saveFailure = lastWriteFailure.empty()
                              ? qm::FormatString(kStrSchemeWriteFailedReason, {path, lastWriteError})
                              : lastWriteFailure;
    lastRun.message = lastRun.saveFailure;
    statusE2eLabel.SetWindowText(qm::LoadString(kStrDlgRunE2eLabel));
    // The line is short: the error box has named the file.
    statusE2eResult.SetWindowText(qm::FormatString(kStrDlgRunSaveFailed, {lastWriteError}));
}

qm::StatusArea CQuillmarkDlg::StatusTexts() const {
    return {statusE2eLabel.GetWindowText(), statusE2eResult.GetWindowText(),
            statusSameNetLabel.GetWindowText(), statusSameNetResult.GetWindowText()};
}

void CQuillmarkDlg::OnOK() {
    qm::CResourceGuard resources;
    lastRun = qm::RunOutcome();
    const bool ran = RunEngine();
    lastRun.status = StatusTexts();
    if (!ran) return;
    if (okFunc) okFunc();
    if (!modeless) HVXDialog::OnOK();
}

bool CQuillmarkDlg::RunEngine() {
    statusSameNetResult.SetWindowText("");
    statusE2eLabel.SetWindowText("");
    statusE2eResult.SetWindowText("");
    statusE2eResult.SetColour(CStatusLine::kRed);
    statusSameNetLabel.SetWindowText("");

    // Enter in a limit box runs without leaving it: the boxes are read and
    // checked as leaving them would.
    // A box that refuses its text has told the user; the limits that stand
    // must then be usable for a run.
    qm::Status limits = ValidateE2eBox();
    if (limits.Ok()) limits = ValidateSameNetBox();
    if (limits.Ok()) {
        limits = job.settings.CheckHazardLimitsForRun();
        if (!limits.Ok()) qm::ShowWarning(limits.Text());
    }
    if (!limits.Ok()) {
        lastRun.stop = qm::eRunStop::LimitInvalid;
        lastRun.message = limits.Text();
        return false;
    }
    if (!ValidateRun()) {
        lastRun.stop = qm::eRunStop::Invalid;
        lastRun.message = statusE2eLabel.GetWindowText();
        return false;
    }
    if (preOKFunc && preOKFunc() == 0) {
        lastRun.stop = qm::eRunStop::Vetoed;
        return false;
    }

    const std::string schemeName = job.settings.schemeName;
    const SchemeLocation location = job.settings.schemeLocation;
    const std::string schemePath = SchemeFileOf(schemeName, location);
    lastRun.schemePath = schemePath;

    if (job.settings.schemeChanged) {
        // The question is about replacing a file: a scheme file that is gone
        // is written without one.
        const bool write =
            !IsRegularFile(schemePath) ||
            MessageBox(qm::FormatString(kStrDlgRunSchemeExists, {LocationWord(location), schemeName}), "",
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
        // A scheme that could not be written keeps its changes, and the
        // engine does not check the old file in its place.
        if (write && !WriteSchemeAs(schemePath, schemeName, location).Ok()) {
            StopRunOnFailedSave(schemePath);
            return false;
        }
        job.settings.ClearSchemeChanged();
    }

    // The run-parameters file belongs to the job: the dialog looks for it in
    // the job directory when it opens, whatever the scheme's location.
    lastRun.runParametersPath = job.RunParametersPath();
    if (!WriteSchemeAs(lastRun.runParametersPath, schemeName, location).Ok()) {
        StopRunOnFailedSave(lastRun.runParametersPath);
        return false;
    }

    std::optional<std::string> engine;
    if (auto code = job.product.productCode())
        engine = FindProductFile(qm::kEngineProgram, *code, kInstallExecutables);
    if (!engine) {
        lastRun.stop = qm::eRunStop::EngineNotFound;
        lastRun.message = qm::LoadString(kStrDlgRunEngineNotFound);
        MessageBox(lastRun.message, messageCaption, MB_OK);
        return false;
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
    if (job.settings.proximityArea == ProximityArea::DrcWindows && AnySameNetAnalysisTicked())
        statusSameNetResult.SetWindowText(qm::LoadString(kStrDlgRunSameNetDrcWindows));

    const qm::EngineCommandLine line{!job.fromWorkCopy, job.jobPath, schemePath};
    const std::vector<std::string> argv = qm::EngineArgv(*engine, line);
    lastRun.argv = argv;
    lastRun.commandLine = qm::EngineCommandLineText(*engine, line);

    // An engine that gives its count in the result file writes it anew; one
    // left from an earlier run must not stand in for this run's count.
    const std::optional<std::string> resultFile = qm::EngineResultFilePath(job.jobPath);
    if (resultFile) {
        std::error_code ec;
        std::filesystem::remove(*resultFile, ec);
    }

    HVXRunExecAndWait runner(this);
    std::optional<qm::EngineProgress> progress;
    runner.SetProgressHandler(qm::kProgressFdVariable,
                              [this, &progress](long long elapsedMs, const std::vector<std::string>& lines) {
                                  ShowRunProgress(elapsedMs, lines, progress);
                              });
    const bool started = runner.RunExec(argv, messageCaption, nullptr, HVXRunExecAndWait::kShowWindow,
                                        HVXRunExecAndWait::kWait, HVXRunExecAndWait::kDisableParent,
                                        HVXRunExecAndWait::kShowBusy);
    if (CWnd* bar = GetDlgItem(kIdRunProgress)) {
        bar->ShowWindow(SW_HIDE);
        bar->SetWindowText("");
    }
    // The result line says when the run ended, so that a run again is not
    // taken for the one before.
    lastRun.endedAt = TimeOfDay();
    const std::string ended = qm::FormatString(kStrRunEndedAt, {lastRun.endedAt});
    if (!started) {
        lastRun.stop = qm::eRunStop::EngineNotStarted;
        lastRun.message = qm::LoadString(kStrDlgRunEngineFailed);
        lastRun.execError = runner.GetExecError();
        if (e2e) statusE2eResult.SetWindowText(qm::LoadString(kStrDlgRunFailed) + ended);
        MessageBox(lastRun.message, "", MB_OK | MB_ICONSTOP);
        return false;
    }
    lastRun.stop = qm::eRunStop::EngineRan;
    lastRun.engineStarted = true;
    lastRun.exitStatus = runner.GetExecStatus();
    lastRun.exitSignal = runner.GetExecSignal();
    lastRun.outcome = qm::InterpretEngineStatus(lastRun.exitStatus, lastRun.exitSignal, resultFile);
    if (e2e)
        statusE2eResult.SetWindowText(qm::EngineResultText(lastRun.outcome, job.settings.e2eHazardLimit) +
                                      ended);
    // Red is for hazards and failures; a clean run reads as plain text.
    if (e2e && lastRun.outcome.kind == qm::eEngineOutcome::NoHazards)
        statusE2eResult.SetColour(CStatusLine::kNormal);
    return true;
}
