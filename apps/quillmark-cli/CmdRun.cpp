// quillmark-cli run: the batch form of a user at work in the setup dialog.
//
//   run JOBPATH [--product SWITCH] [--scheme NAME] [--location
//   job|product|user]
//       [--base-units 0|1] [--yes|--no] [--overwrite-system-scheme]
//       [--analyses all|LIST] [--select
//       all|LIST]
//       [--e2e-limit N] [--samenet-limit N] [--json] [--wait SECONDS]
//
// Opens the main dialog on the job with the headless backend and drives it
// through the same controls a user touches: picks the scheme in the scheme
// list (a user scheme through the browse button and its file dialog), ticks
// analyses in the analyses grid, selects items of the layer list, types the
// hazard limits and leaves their boxes, and clicks Process. The dialog
// itself writes the files, finds and runs the engine and fills the status
// area; the tool's exit status and report come from what the dialog says the
// run came to (its RunOutcome), and the status area is printed at the end.
//
// Exit status:
//   0 the engine ran and found no hazards
//   1 hazards found or the hazard limit exceeded
//   2 usage error, including a question of the dialog that neither --yes nor
//     --no answers (the run stops before the question is asked)
//   3 set-up or validation error: job, database, installation, scheme, or a
//     validation message of the run, reported with the dialog's own text;
//     also a job that another program still has open after --wait seconds
//   4 the engine was cancelled, failed (an exit status of 2 to 127, or ended
//     by a signal), could not be found or could not be run
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CliText.h"
#include "Commands.h"
#include "dialog/CQuillmarkDlg.h"
#include "env/InstallTree.h"
#include "kicad-board/JobImport.h"
#include "model/Catalogue.h"
#include "platform/exec/ExecRunner.h"
#include "platform/grid/GridDriver.h"
#include "platform/headless/DialogDriver.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/toolkit/CEdit.h"
#include "platform/toolkit/CProgressCtrl.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "units/NumberText.h"

namespace qmcli {
namespace {

enum eRunExit : int {
    kRunNoHazards = 0,
    kRunHazards = 1,
    kRunUsage = 2,
    kRunSetup = 3,
    kRunEngine = 4,
};

const char* ResultWord(int exitCode) {
    switch (exitCode) {
        case kRunNoHazards:
            return "no-hazards";
        case kRunHazards:
            return "hazards";
        case kRunUsage:
            return "usage";
        case kRunSetup:
            return "setup";
        default:
            return "engine";
    }
}

enum class eAnswers { Ask, Yes, No };

struct RunOptions {
    std::string jobPath;
    std::string product = std::string(kSwitchKorlan);
    std::string scheme;
    std::string location;
    int baseUnits = 0;
    bool yes = false;
    bool no = false;
    // --yes alone never overwrites a System scheme, which every user's runs
    // start from.
    bool overwriteSystemScheme = false;
    std::string analyses;
    std::string select;
    std::string e2eLimit;
    std::string sameNetLimit;
    bool json = false;
    double wait = 0;  // seconds to wait for the job's lock
    // Whether the limit options were given at all (an empty text is a text to
    // type).
    CLI::Option* e2eLimitOption = nullptr;
    CLI::Option* sameNetLimitOption = nullptr;
};

// A control of the dialog by id, as the user's input finds it.
template <class T>
T& Control(CQuillmarkDlg& dlg, int id) {
    return *qm::CDialogDriver(dlg).Find<T>(id);
}

// --analyses: all, or analysis numbers and scheme keywords. The result ticks
// exactly the listed analyses.
bool ParseAnalyses(const std::string& list, std::array<bool, qm::kAnalysisNum + 1>& wanted,
                   std::string& error) {
    std::string bad;
    if (ParseAnalysisList(list, wanted, bad)) return true;
    error = qm::FormatString(kStrRunBadAnalysis, {bad});
    return false;
}

// --select: all, or layer positions. Positions are checked against the job's
// layer count once the dialog knows it.
bool ParseSelection(const std::string& list, std::vector<int>& positions, bool& all, std::string& error) {
    std::string bad;
    if (ParsePositionList(list, 1000000, positions, all, bad)) return true;
    error = qm::FormatString(kStrRunBadLayerPosition, {bad});
    return false;
}

const char* LocationOption(SchemeLocation location) {
    switch (location) {
        case SchemeLocation::System:
            return "product";
        case SchemeLocation::User:
            return "user";
        default:
            return "job";
    }
}

// The backend of the run: headless, with the dialog's questions answered as
// the command line says. Without --yes or --no a question is answered No and
// noted, and the run ends with a usage error that names it.
class RunBackend : public qm::CHeadlessBackend {
public:
    explicit RunBackend(eAnswers answers) : answers_(answers) {
        SetFailureHandler([this](const std::string& what) { unexpected_.push_back(what); });
    }

    int Show(qm::eMsgKind kind, const std::string& text, const std::string& caption) override {
        if (kind == qm::eMsgKind::Question) {
            if (answers_ == eAnswers::Ask) unanswered_.push_back(text);
            AnswerQuestion(answers_ == eAnswers::Yes);
        }
        return CHeadlessBackend::Show(kind, text, caption);
    }

    eAnswers Answers() const { return answers_; }
    const std::vector<std::string>& Unanswered() const { return unanswered_; }
    const std::vector<std::string>& Unexpected() const { return unexpected_; }

private:
    eAnswers answers_;
    std::vector<std::string> unanswered_;
    std::vector<std::string> unexpected_;
};

// Hands every run to the real runner and keeps what it was asked and what
// came of it. With `capture` the engine's standard output goes into a
// temporary file instead of ours, so that a JSON report stays one object.
class RecordingRunner : public qm::IExecRunner {
public:
    RecordingRunner(qm::IExecRunner& real, bool capture) : real_(real), capture_(capture) {}

    qm::ExecResult Run(const qm::ExecRequest& request) override {
        called = true;
        argv = request.argv;
        std::fflush(stdout);
        FILE* sink = capture_ ? std::tmpfile() : nullptr;
        int saved = -1;
        if (sink) {
            saved = ::dup(STDOUT_FILENO);
            if (saved < 0 || ::dup2(::fileno(sink), STDOUT_FILENO) < 0) {
                if (saved >= 0) ::close(saved);
                saved = -1;
            }
        }
        result = real_.Run(request);
        if (saved >= 0) {
            ::dup2(saved, STDOUT_FILENO);
            ::close(saved);
        }
        if (sink) {
            std::rewind(sink);
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0) output.append(buffer, n);
            std::fclose(sink);
        }
        return result;
    }

    bool called = false;
    std::vector<std::string> argv;
    qm::ExecResult result;
    std::string output;

private:
    qm::IExecRunner& real_;
    bool capture_;
};

// What a run showed and how it ended.
struct RunReport {
    int exitCode = kRunNoHazards;
    std::optional<std::string> error;
    bool dialogOpened = false;
    std::string schemeName;
    SchemeLocation schemeLocation = SchemeLocation::Local;
    std::string schemePath;
    std::optional<std::string> runParametersPath;
    std::string commandLine;  // the dialog's text form of the engine's command line
    int exitStatus = 0;       // the engine's status as the dialog read it
    int exitSignal = 0;
    qm::EngineOutcome outcome;
    std::vector<std::pair<int, std::string>> statusLines;
    std::vector<std::string> notes;  // the tool's own remarks beside the dialog's messages
    // What the dialog warned of as it opened and went on past, as a user
    // would: a scheme of the previous run that is gone, for one.
    std::vector<std::string> warnings;
};

// One run: the dialog, its backend and the recording runner.
class RunSession {
public:
    RunSession(const RunOptions& o, RunBackend& backend) : o_(o), backend_(backend) {}

    RunReport& Report() { return report_; }

    void Drive(CQuillmarkDlg& dlg);

    // The host's pre-OK callback: a question the command line does not
    // answer stops the run here, before anything is written.
    static int PreOK() {
        RunSession* s = current_;
        if (!s || !s->dlg_) return 1;
        const DialogSettings& settings = s->dlg_->Settings();
        if (!settings.schemeChanged) return 1;
        if (s->backend_.Answers() == eAnswers::Ask) {
            s->vetoedQuestion_ =
                qm::FormatString(kStrDlgRunSchemeExists,
                                 {CQuillmarkDlg::LocationWord(settings.schemeLocation), settings.schemeName});
            return 0;
        }
        if (s->backend_.Answers() == eAnswers::Yes && settings.schemeLocation == SchemeLocation::System &&
            !s->o_.overwriteSystemScheme) {
            s->vetoedSystemScheme_ = qm::FormatString(kStrRunSystemSchemeOverwrite, {settings.schemeName});
            return 0;
        }
        return 1;
    }

    static RunSession* current_;
    std::optional<std::string> vetoedQuestion_;
    std::optional<std::string> vetoedSystemScheme_;

private:
    bool Stop(int exitCode, const std::string& error) {
        report_.exitCode = exitCode;
        report_.error = error;
        return false;
    }
    // Error boxes, and warning boxes unless `errorsOnly`, shown from
    // transcript entry `from` on.
    std::optional<std::string> FirstProblemSince(size_t from, bool errorsOnly = false) const {
        const auto& t = backend_.Transcript();
        for (size_t i = from; i < t.size(); ++i)
            if (t[i].kind == qm::eMsgKind::Error || (!errorsOnly && t[i].kind == qm::eMsgKind::Warning))
                return t[i].text;
        return std::nullopt;
    }
    bool LoadScheme(CQuillmarkDlg& dlg);
    bool ApplyAnalyses(CQuillmarkDlg& dlg);
    bool ApplySelection(CQuillmarkDlg& dlg);
    bool TypeLimit(CQuillmarkDlg& dlg, int ctrlId, const std::string& text);
    void Judge(const qm::RunOutcome& run);
    // `processed`: Process was clicked, and the status area is the run's.
    void Capture(CQuillmarkDlg& dlg, bool processed = false);

    const RunOptions& o_;
    RunBackend& backend_;
    CQuillmarkDlg* dlg_ = nullptr;
    RunReport report_;
};

RunSession* RunSession::current_ = nullptr;

bool RunSession::LoadScheme(CQuillmarkDlg& dlg) {
    SchemeLocation location = SchemeLocation::Local;
    if (!o_.location.empty()) qm::ParseLocationWord(o_.location, location);

    if (location == SchemeLocation::User) {
        std::error_code ec;
        const std::filesystem::path file = std::filesystem::absolute(o_.scheme, ec);
        if (ec || !std::filesystem::is_regular_file(file, ec))
            return Stop(kRunSetup, qm::FormatString(kStrRunNoUserScheme, {o_.scheme}));
        backend_.AnswerFileDialog(file.lexically_normal().string());
        if (!Control<CButton>(dlg, CQuillmarkDlg::kIdBrowseScheme).UserClick())
            return Stop(kRunSetup, qm::FormatString(kStrRunControlRefused, {CQuillmarkDlg::kIdBrowseScheme}));
        // A file in the job directory becomes a Local scheme, anything else a
        // User scheme; either way the dialog must now use that very file.
        if (!std::filesystem::equivalent(dlg.SchemeFilePath(), file, ec) || ec)
            return Stop(kRunSetup, qm::FormatString(kStrRunSchemeNotLoaded, {o_.scheme}));
        return true;
    }

    const std::string entry = CQuillmarkDlg::LocationPrefix(location) + o_.scheme;
    int index = -1;
    std::string listed;
    CComboBox& combo = Control<CComboBox>(dlg, CQuillmarkDlg::kIdSchemeCombo);
    for (int i = 0; i < combo.GetCount(); ++i) {
        const std::string text = combo.GetLBText(i);
        if (EqualsNoCase(text, entry)) index = i;
        listed += (listed.empty() ? "" : ", ") + text;
    }
    if (index < 0)
        return Stop(kRunSetup,
                    qm::FormatString(kStrRunNoSuchScheme,
                                     {LocationOption(location), o_.scheme,
                                      listed.empty() ? qm::LoadString(kStrRunNoSchemesListed) : listed}));
    if (combo.GetCurSel() != index && !combo.UserPick(index))
        return Stop(kRunSetup, qm::FormatString(kStrRunControlRefused, {CQuillmarkDlg::kIdSchemeCombo}));
    if (!EqualsNoCase(dlg.Settings().schemeName, o_.scheme) || dlg.Settings().schemeLocation != location)
        return Stop(kRunSetup, qm::FormatString(kStrRunSchemeNotLoaded, {o_.scheme}));
    return true;
}

bool RunSession::ApplyAnalyses(CQuillmarkDlg& dlg) {
    std::array<bool, qm::kAnalysisNum + 1> wanted{};
    std::string error;
    ParseAnalyses(o_.analyses, wanted, error);  // checked before the dialog opened
    const bool telmo = dlg.IsTelmo();
    bool all = true;
    for (const qm::AnalysisDef& a : qm::kAnalyses)
        if (!wanted[a.row] && !(telmo && a.hiddenUnderTelmo)) all = false;

    // "All analyses performed" locks the grid; a partial list needs it off.
    CButton& allAnalyses = Control<CButton>(dlg, CQuillmarkDlg::kIdAllAnalyses);
    if (allAnalyses.GetCheck() == BST_CHECKED && !all && !allAnalyses.UserClick())
        return Stop(kRunSetup, qm::FormatString(kStrRunControlRefused, {CQuillmarkDlg::kIdAllAnalyses}));

    qm::GridDriver grid = qm::GridDriver::In(dlg, CQuillmarkDlg::kIdAnalysisGrid);
    for (const qm::AnalysisDef& a : qm::kAnalyses) {
        if (telmo && a.hiddenUnderTelmo) continue;  // held ticked by the product
        const bool ticked = grid.Grid().IsItemChecked(a.row, 1) != 0;
        if (ticked == wanted[a.row]) continue;
        if (grid.Tick(a.row, 1) != qm::eGridAction::Done ||
            (grid.Grid().IsItemChecked(a.row, 1) != 0) != wanted[a.row])
            return Stop(kRunSetup,
                        qm::FormatString(kStrRunAnalysisRefused, {a.row, qm::LoadString(a.stringId)}));
    }
    return true;
}

bool RunSession::ApplySelection(CQuillmarkDlg& dlg) {
    std::vector<int> positions;
    bool all = false;
    std::string error;
    // The list was checked before the dialog opened; only the range is left.
    ParseSelection(o_.select, positions, all, error);
    HVXListCtrl& layerList = Control<HVXListCtrl>(dlg, CQuillmarkDlg::kIdLayerList);
    const int count = layerList.GetItemCount();
    std::vector<int> items;
    if (all) {
        for (int i = 0; i < count; ++i) items.push_back(i);
    } else {
        for (int p : positions) {
            if (p > count) {
                report_.exitCode = kRunUsage;
                report_.error = qm::FormatString(kStrRunLayerOutOfRange, {p, count});
                return false;
            }
            items.push_back(p - 1);
        }
    }
    if (!layerList.UserSelectItems(items))
        return Stop(kRunSetup, qm::FormatString(kStrRunControlRefused, {CQuillmarkDlg::kIdLayerList}));
    return true;
}

bool RunSession::TypeLimit(CQuillmarkDlg& dlg, int ctrlId, const std::string& text) {
    auto* edit = dynamic_cast<CEdit*>(dlg.GetDlgItem(ctrlId));
    if (!edit || !edit->UserType(text))
        return Stop(kRunSetup, qm::FormatString(kStrRunControlRefused, {ctrlId}));
    CWnd::ReleaseFocus();  // leaving the box is what validates it
    return true;
}

void RunSession::Capture(CQuillmarkDlg& dlg, bool processed) {
    report_.dialogOpened = true;
    report_.schemeName = dlg.Settings().schemeName;
    report_.schemeLocation = dlg.Settings().schemeLocation;
    const qm::RunOutcome& last = dlg.LastRun();
    report_.schemePath = last.schemePath.empty() ? dlg.SchemeFilePath() : last.schemePath;
    std::error_code ec;
    if (!last.runParametersPath.empty() && std::filesystem::is_regular_file(last.runParametersPath, ec))
        report_.runParametersPath = last.runParametersPath;
    report_.commandLine = last.commandLine;
    report_.exitStatus = last.exitStatus;
    report_.exitSignal = last.exitSignal;
    report_.outcome = last.outcome;
    const qm::StatusArea status = processed ? last.status : dlg.StatusTexts();
    report_.statusLines = {
        {CQuillmarkDlg::kIdStatusE2eLabel, status.e2eLabel},
        {CQuillmarkDlg::kIdStatusE2eResult, status.e2eResult},
        {CQuillmarkDlg::kIdStatusSameNetLabel, status.sameNetLabel},
        {CQuillmarkDlg::kIdStatusSameNetResult, status.sameNetResult},
    };
}

// How the click on Process ended, from what the dialog says it came to.
void RunSession::Judge(const qm::RunOutcome& run) {
    switch (run.stop) {
        case qm::eRunStop::EngineRan:
            switch (run.outcome.kind) {
                case qm::eEngineOutcome::NoHazards:
                    report_.exitCode = kRunNoHazards;
                    break;
                case qm::eEngineOutcome::Hazards:
                case qm::eEngineOutcome::AtLeastHazards:
                    report_.exitCode = kRunHazards;
                    break;
                default:
                    report_.exitCode = kRunEngine;
                    if (run.exitSignal) {
                        const char* name = sigabbrev_np(run.exitSignal);
                        report_.notes.push_back(qm::FormatString(
                            kStrRunEngineKilled,
                            {run.exitSignal, std::string(name ? "SIG" : "") + (name ? name : "?")}));
                    }
                    break;
            }
            return;
        case qm::eRunStop::EngineNotStarted:
            Stop(kRunEngine, run.message + (run.execError.empty() ? "" : " " + run.execError));
            return;
        case qm::eRunStop::EngineNotFound:
            report_.notes.push_back(qm::LoadString(kStrRunEngineLookupHint));
            Stop(kRunEngine, run.message);
            return;
        case qm::eRunStop::Vetoed:
            if (vetoedSystemScheme_) {
                Stop(kRunUsage, *vetoedSystemScheme_);
                return;
            }
            if (vetoedQuestion_) {
                Stop(kRunUsage, qm::FormatString(kStrRunQuestion, {*vetoedQuestion_}));
                return;
            }
            break;
        case qm::eRunStop::SaveFailed:    // a file of the run was not written
        case qm::eRunStop::Invalid:       // a validation message of the run
        case qm::eRunStop::LimitInvalid:  // a hazard limit out of range
            Stop(kRunSetup, run.message);
            return;
        case qm::eRunStop::NotRun:
            break;
    }
    Stop(kRunSetup, qm::LoadString(kStrRunNoResult));
}

// The run's progress on a terminal, from what the dialog's bar shows: a line
// each time the engine turns to another analysis or step, or has come
// another tenth of the way. Whole lines, never rewritten in place, since the
// engine writes to the same terminal.
class TerminalProgress {
public:
    explicit TerminalProgress(CQuillmarkDlg& dlg) : dlg_(dlg) {}

    void Show() {
        auto* bar = dynamic_cast<CProgressCtrl*>(dlg_.GetDlgItem(CQuillmarkDlg::kIdRunProgress));
        if (!bar || !bar->IsWindowVisible()) return;
        int lower = 0, upper = 0;
        bar->GetRange(lower, upper);
        const int percent = upper > lower ? (bar->GetPos() - lower) * 100 / (upper - lower) : 0;
        // The step without what the engine says within it ("Checking Drill
        // Proximity", not each layer it names after the colon).
        const std::string text = bar->GetWindowText();
        const std::string step = text.substr(0, text.find(": "));
        if (step == step_ && percent / 10 == tenth_) return;
        step_ = step;
        tenth_ = percent / 10;
        const std::string line = bar->IsMarquee()
                                     ? qm::FormatString(kStrRunProgressTerminalUnknown, {text})
                                     : qm::FormatString(kStrRunProgressTerminal, {percent, text});
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }

private:
    CQuillmarkDlg& dlg_;
    std::string step_;
    int tenth_ = -1;
};

void RunSession::Drive(CQuillmarkDlg& dlg) {
    dlg_ = &dlg;
    // Without --scheme the run uses the scheme the dialog restored, so an
    // error in restoring it is a problem of the run. What it only warned of
    // (a scheme that is gone, replaced by the job's default) it went on
    // past, as it does for a user: so does the run.
    if (o_.scheme.empty()) {
        if (auto problem = FirstProblemSince(0, true)) {
            Stop(kRunSetup, *problem);
            Capture(dlg);
            return;
        }
    }
    const size_t setUpFrom = backend_.Transcript().size();
    for (size_t i = 0; i < setUpFrom; ++i)
        if (backend_.Transcript()[i].kind == qm::eMsgKind::Warning)
            report_.warnings.push_back(backend_.Transcript()[i].text);
    bool ok = o_.scheme.empty() || LoadScheme(dlg);
    if (ok && !o_.analyses.empty()) ok = ApplyAnalyses(dlg);
    if (ok && !o_.select.empty()) ok = ApplySelection(dlg);
    if (ok && o_.e2eLimitOption->count()) ok = TypeLimit(dlg, CQuillmarkDlg::kIdE2eLimit, o_.e2eLimit);
    if (ok && o_.sameNetLimitOption->count())
        ok = TypeLimit(dlg, CQuillmarkDlg::kIdSameNetLimit, o_.sameNetLimit);
    if (ok) {
        if (auto problem = FirstProblemSince(setUpFrom)) ok = Stop(kRunSetup, *problem);
    }
    if (ok && !backend_.Unexpected().empty())
        ok = Stop(kRunSetup, qm::FormatString(kStrRunUnexpected, {backend_.Unexpected().front()}));
    if (!ok) {
        Capture(dlg);
        return;
    }

    auto* process = dynamic_cast<CButton*>(dlg.GetDlgItem(CQuillmarkDlg::kIdProcess));
    // A long check says what the command is waiting for, a few seconds in
    // and then every minute, so that a run that seems stuck is not taken
    // for a hang of its own.
    const auto started = std::chrono::steady_clock::now();
    long long nextNote = 5;
    // On a terminal the run says how far it has come; the output of a pipe
    // or of --json gets none of it.
    const bool showProgress = !o_.json && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
    TerminalProgress progress(dlg);
    const qm::ExecPump oldPump = qm::SetExecPump([&] {
        if (showProgress) progress.Show();
        const long long seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
                .count();
        if (seconds < nextNote) return;
        std::fprintf(stderr, "%s\n", qm::FormatString(kStrRunEngineWaiting, {seconds}).c_str());
        std::fflush(stderr);
        nextNote = seconds < 60 ? 60 : seconds + 60;
    });
    const bool clicked = process && process->UserClick();
    qm::SetExecPump(oldPump);
    if (!clicked) {
        Stop(kRunSetup, qm::FormatString(kStrRunControlRefused, {CQuillmarkDlg::kIdProcess}));
        Capture(dlg);
        return;
    }
    Capture(dlg, true);
    Judge(dlg.LastRun());
}

const char* AnswerWord(int answer) {
    return answer == qm::kMsgYes ? "yes" : answer == qm::kMsgNo ? "no" : "ok";
}

void PrintLine(FILE* to, const std::string& text) {
    std::fputs(text.c_str(), to);
    std::fputc('\n', to);
}

void PrintPlain(const RunReport& r, const RunBackend& backend) {
    for (const qm::MessageRecord& m : backend.Transcript()) {
        if (m.kind == qm::eMsgKind::Question)
            PrintLine(
                stderr,
                qm::FormatString(kStrRunShownQuestion,
                                 {m.text, qm::LoadString(m.answer == qm::kMsgYes ? kStrRunYes : kStrRunNo)}));
        else
            PrintLine(stderr, qm::FormatString(kStrRunShownMessage, {qm::MsgKindName(m.kind), m.text}));
    }
    for (const std::string& note : r.notes) PrintLine(stderr, note);
    // The status area as the dialog lays it out: each label with its result.
    for (size_t i = 0; i + 1 < r.statusLines.size(); i += 2) {
        std::string row = r.statusLines[i].second;
        const std::string& result = r.statusLines[i + 1].second;
        if (!result.empty()) row += (row.empty() || row.back() == ' ' ? "" : " ") + result;
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) PrintLine(stdout, row);
    }
    std::fflush(stdout);
    if (r.error) PrintLine(stderr, qm::FormatString(kStrRunFailedLine, {*r.error}));
}

void PrintJson(const RunOptions& o, const RunReport& r, const RunBackend& backend,
               const RecordingRunner& runner) {
    using json = nlohmann::ordered_json;
    json report;
    report["exitCode"] = r.exitCode;
    report["result"] = ResultWord(r.exitCode);
    report["error"] = r.error ? json(*r.error) : json(nullptr);
    report["job"] = o.jobPath;
    report["product"] = o.product;
    if (r.dialogOpened)
        report["scheme"] = {
            {"name", r.schemeName}, {"location", LocationOption(r.schemeLocation)}, {"path", r.schemePath}};
    else
        report["scheme"] = nullptr;
    report["runParametersPath"] = r.runParametersPath ? json(*r.runParametersPath) : json(nullptr);
    json lines = json::array();
    for (const auto& [id, text] : r.statusLines) lines.push_back({{"id", id}, {"text", text}});
    report["statusLines"] = lines;

    json engine;
    const bool ran = runner.called && runner.result.started;
    engine["ran"] = ran;
    engine["program"] = runner.called && !runner.argv.empty() ? json(runner.argv.front()) : json(nullptr);
    json args = json::array();
    for (size_t i = 1; i < runner.argv.size(); ++i) args.push_back(runner.argv[i]);
    engine["arguments"] = args;
    engine["commandLine"] = !r.commandLine.empty() ? json(r.commandLine) : json(nullptr);
    engine["exitStatus"] = ran && !r.exitSignal ? json(r.exitStatus) : json(nullptr);
    engine["signal"] = ran && r.exitSignal ? json(r.exitSignal) : json(nullptr);
    const bool counted = ran && (r.outcome.kind == qm::eEngineOutcome::Hazards ||
                                 r.outcome.kind == qm::eEngineOutcome::AtLeastHazards);
    engine["hazards"] = counted                                                  ? json(r.outcome.hazards)
                        : ran && r.outcome.kind == qm::eEngineOutcome::NoHazards ? json(0)
                                                                                 : json(nullptr);
    engine["hazardsAtLeast"] = ran && r.outcome.kind == qm::eEngineOutcome::AtLeastHazards;
    engine["output"] = ran ? json(runner.output) : json(nullptr);
    report["engine"] = engine;

    json messages = json::array();
    for (const qm::MessageRecord& m : backend.Transcript())
        messages.push_back(
            {{"kind", qm::MsgKindName(m.kind)}, {"text", m.text}, {"answer", AnswerWord(m.answer)}});
    report["messages"] = messages;
    report["warnings"] = r.warnings;

    // Texts from job folders and schemes are 8-bit; replace what is not UTF-8.
    PrintLine(stdout, report.dump(2, ' ', false, json::error_handler_t::replace));
    std::fflush(stdout);
}

// A missing folder that made the dialog fail, with the hint a command-line
// user needs; nothing when the folders are there.
std::optional<std::string> DiagnoseMissingFolder(const RunOptions& o) {
    if (!GetJobDirectory(o.jobPath, kJobConfig, -1)) return qm::FormatString(kStrRunNoConfigDir, {o.jobPath});
    const std::optional<std::int32_t> code = productCode(o.product);
    if (code && !GetProductDirectory(*code, kInstallConfiguration, 3))
        return qm::FormatString(kStrRunNoSystemDir, {o.product});
    return std::nullopt;
}

// A KiCad board is checked as the job it was imported as, and only then.
std::optional<std::string> KicadBoardProblem(const std::string& jobPath) {
    if (std::filesystem::path(jobPath).extension() != ".kicad_pcb") return std::nullopt;
    return qm::kicad::BoardJobProblem(jobPath);
}

int UsageError(const std::string& text) {
    PrintLine(stderr, text);
    return kRunUsage;
}

int Run(const RunOptions& o) {
    // Everything the command line can get wrong is refused before the dialog
    // opens.
    if (!productCode(o.product)) return UsageError(qm::FormatString(kStrRunBadProduct, {o.product}));
    SchemeLocation location = SchemeLocation::Local;
    if (!o.location.empty() && !qm::ParseLocationWord(o.location, location))
        return UsageError(qm::FormatString(kStrRunBadLocation, {o.location}));
    if (!o.location.empty() && o.scheme.empty())
        return UsageError(qm::LoadString(kStrRunLocationWithoutScheme));
    std::string error;
    std::array<bool, qm::kAnalysisNum + 1> analyses{};
    if (!o.analyses.empty() && !ParseAnalyses(o.analyses, analyses, error)) return UsageError(error);
    std::vector<int> positions;
    bool all = false;
    if (!o.select.empty() && !ParseSelection(o.select, positions, all, error)) return UsageError(error);

    RunBackend backend(o.yes ? eAnswers::Yes : o.no ? eAnswers::No : eAnswers::Ask);
    RecordingRunner runner(qm::GetExecRunner(), o.json);
    RunSession session(o, backend);
    RunReport& report = session.Report();

    std::error_code ec;
    const auto status = std::filesystem::status(o.jobPath, ec);
    if (!std::filesystem::exists(status)) {
        report.exitCode = kRunSetup;
        report.error = qm::FormatString(kStrRunNoJob, {o.jobPath});
    } else if (!std::filesystem::is_regular_file(status)) {
        report.exitCode = kRunSetup;
        report.error = qm::FormatString(kStrRunJobIsFolder, {o.jobPath});
    } else if (std::optional<std::string> problem = KicadBoardProblem(o.jobPath)) {
        report.exitCode = kRunSetup;
        report.error = *problem;
    } else {
        qm::IToolkitBackend* oldBackend = qm::SetToolkitBackend(&backend);
        qm::IMessageService* oldService = qm::SetMessageService(&backend);
        qm::ScopedExecRunner scopedRunner(runner);
        qm::CResourceGuard resources;
        RunSession::current_ = &session;

        int code = -1;
        {
            CQuillmarkDlg dlg(o.product, static_cast<eBaseUnits>(o.baseUnits));
            dlg.SetJobPath(o.jobPath);
            dlg.SetLockWait(o.wait);
            dlg.SetPreOKFunc(&RunSession::PreOK);
            backend.OnModal(CQuillmarkDlg::IDD, [&session](HVXDialog& d) {
                auto& main = static_cast<CQuillmarkDlg&>(d);
                session.Drive(main);
                // A run that stopped leaves the dialog open, as it would for
                // a user; a batch run then ends it without the closing
                // questions, so nothing more is written.
                if (!main.HasEnded()) main.EndDialog(IDCANCEL);
            });
            code = dlg.DoModal();
        }
        qm::DiscardMessages();
        RunSession::current_ = nullptr;
        qm::SetMessageService(oldService);
        qm::SetToolkitBackend(oldBackend);

        if (code == 0 || code == -1) {
            // The initialisation failed: the dialog's own error, or our diagnosis.
            std::optional<std::string> shown;
            for (const qm::MessageRecord& m : backend.Transcript())
                if (!shown && m.kind == qm::eMsgKind::Error) shown = m.text;
            report.exitCode = kRunSetup;
            if (std::optional<std::string> folder = DiagnoseMissingFolder(o))
                report.error = *folder;
            else
                report.error = shown ? *shown : qm::FormatString(kStrRunInitFailed, {o.jobPath});
        } else if (!backend.Unanswered().empty() && report.exitCode != kRunUsage) {
            report.exitCode = kRunUsage;
            report.error = qm::FormatString(kStrRunQuestion, {backend.Unanswered().front()});
        } else if (!backend.Unexpected().empty() && report.exitCode == kRunNoHazards) {
            report.exitCode = kRunSetup;
            report.error = qm::FormatString(kStrRunUnexpected, {backend.Unexpected().front()});
        }
    }

    if (o.json)
        PrintJson(o, report, backend, runner);
    else
        PrintPlain(report, backend);
    return report.exitCode;
}

void AddRunCommand(CLI::App& app, int& status) {
    auto o = std::make_shared<RunOptions>();
    CLI::App* c = app.add_subcommand("run", qm::LoadString(kStrRunCmdHelp));
    c->add_option("JOBPATH", o->jobPath, qm::LoadString(kStrRunJobHelp))->required();
    c->add_option("--product", o->product, qm::LoadString(kStrRunProductHelp))->capture_default_str();
    c->add_option("--scheme", o->scheme, qm::LoadString(kStrRunSchemeHelp));
    c->add_option("--location", o->location, qm::LoadString(kStrRunLocationHelp));
    c->add_option("--base-units", o->baseUnits, qm::LoadString(kStrRunBaseUnitsHelp))
        ->check(CLI::IsMember({0, 1}))
        ->capture_default_str();
    CLI::Option* yes = c->add_flag("--yes", o->yes, qm::LoadString(kStrRunYesHelp));
    CLI::Option* no = c->add_flag("--no", o->no, qm::LoadString(kStrRunNoHelp));
    yes->excludes(no);
    c->add_flag("--overwrite-system-scheme", o->overwriteSystemScheme,
                qm::LoadString(kStrRunOverwriteSystemHelp));
    c->add_option("--analyses", o->analyses, qm::LoadString(kStrRunAnalysesHelp));
    c->add_option("--select", o->select, qm::LoadString(kStrRunSelectHelp));
    o->e2eLimitOption = c->add_option("--e2e-limit", o->e2eLimit, qm::LoadString(kStrRunE2eLimitHelp));
    o->sameNetLimitOption =
        c->add_option("--samenet-limit", o->sameNetLimit, qm::LoadString(kStrRunSameNetLimitHelp));
    c->add_flag("--json", o->json, qm::LoadString(kStrRunJsonHelp));
    c->add_option("--wait", o->wait, qm::LoadString(kStrRunWaitHelp))
        ->check(WaitSeconds())
        ->capture_default_str();
    c->footer(qm::LoadString(kStrRunExitCodes));
    c->callback([o, &status] { status = Run(*o); });
}

}  // namespace

QMCLI_COMMAND(AddRunCommand);

}  // namespace qmcli
