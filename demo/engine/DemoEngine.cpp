// The demo check engine, installed as "DrcDff.exe" in the demo installation.
// It takes the engine's command line
//
//     DrcDff.exe -rcl [-q] -p JOBPATH -scheme SCHEMEPATH
//
// reads the job's stack and the run's settings as every engine of the tree
// does (the job's Config/DrcDffParameters.dat, else the -scheme file, into
// the settings model), and prints what a real engine would check: the
// analyses ticked, the layers selected and the rules per page that hold
// values. It checks nothing on the design.
//
// Exit status, by the engine contract (docs/engine-contract.md): 0 the
// settings were read; 2 a usage error, a missing job, a job database that
// cannot be read, or settings that are missing or do not read cleanly, which
// the component reports as "failed!".
//
// It finds no hazards itself, but reports what the environment variable
// QM_DEMO_ENGINE_RESULT asks for once the settings have been read, so that every
// result line can be shown with a real process:
//   N          N hazards: 0 is exit 0, 1 to 127 exit -N, 128 and more exit
//              -128 with the count in the job's LogFiles/DrcDffResult.txt
//   uncounted  exit -128 without writing the count
//   cancelled  exit 1
//   failed     exit 2
//   killed     ends itself with SIGKILL
// QM_DEMO_ENGINE_SECONDS=S makes the run take S seconds (at most 600), going
// through the ticked analyses one by one and saying so on the progress
// channel the front end named, as a real engine's long run would.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateFolder.h"
#include "kit/EngineCommandLine.h"
#include "kit/EngineProgress.h"
#include "kit/EngineResultFile.h"
#include "kit/EngineSettings.h"
#include "kit/EngineStatus.h"
#include "model/Catalogue.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "units/NumberText.h"

namespace {

using qm::kEngineCancelled;
using qm::kEngineFailed;

// What QM_DEMO_ENGINE_RESULT asks the engine to report.
struct AskedResult {
    enum Kind { Hazards, Uncounted, Cancelled, Failed, Killed } kind = Hazards;
    long long hazards = 0;
};

bool ParseAskedResult(const char* text, AskedResult& asked) {
    if (!text || !*text) return true;
    const std::string_view t(text);
    if (t == "uncounted") {
        asked.kind = AskedResult::Uncounted;
    } else if (t == "cancelled") {
        asked.kind = AskedResult::Cancelled;
    } else if (t == "failed") {
        asked.kind = AskedResult::Failed;
    } else if (t == "killed") {
        asked.kind = AskedResult::Killed;
    } else {
        long long n = 0;
        if (!qm::ParseDecimalInt(t, n) || n < 0) return false;
        asked.kind = AskedResult::Hazards;
        asked.hazards = n;
    }
    return true;
}

using EngineArgs = qm::EngineCommandLine;

void Say(FILE* to, const std::string& line) {
    std::fputs(line.c_str(), to);
    std::fputc('\n', to);
}

int Fail(const std::string& line) {
    Say(stderr, line);
    return kEngineFailed;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What one rule page of the settings holds: the rules with a value on any
// layer or side, and the values themselves.
struct PageCount {
    int rules = 0;
    int values = 0;
};

PageCount CountPage(const qm::SchemeJob& scheme, qm::eRulePage page) {
    PageCount count;
    const CRuleTable* table = qm::TableOf(scheme.TableSet(), page);
    if (!table) return count;
    for (int col = 2; col <= table->Cols(); ++col)
        for (int row = 1; row <= table->Rows(); ++row)
            if (IsFilledValue(table->Current(row, col))) ++count.values;
    for (const qm::SchemeRuleDef& rule : qm::SchemeRules()) {
        if (rule.page != page) continue;
        bool holds = false;
        for (int v = 0; v < rule.valueCount && !holds; ++v) {
            const int col = rule.values[v].column;
            if (col <= 0) continue;  // a page option, not a table column
            for (int row = 1; row <= table->Rows() && !holds; ++row)
                holds = IsFilledValue(table->Current(row, col));
        }
        if (holds) ++count.rules;
    }
    return count;
}

std::string LayerList(const DialogSettings& settings) {
    std::string text;
    for (int n = 1; n <= settings.LayerCount(); ++n) {
        if (!settings.IsLayerSelected(n)) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(n);
    }
    return text;
}

void Report(const EngineArgs& args, const qm::EngineStart& start) {
    const qm::EngineScheme& scheme = *start.scheme;
    const DialogSettings& s = scheme.settings;
    Say(stdout, qm::LoadString(kStrDemoTitle));
    Say(stdout, qm::FormatString(kStrDemoJob, {args.jobPath}));
    Say(stdout, qm::LoadString(args.fromLayout ? kStrDemoJobLayout : kStrDemoJobWorkCopy));
    Say(stdout, qm::FormatString(kStrDemoScheme, {args.schemePath, s.schemeName}));
    Say(stdout, qm::FormatString(kStrDemoSettings, {start.settingsFile}));
    const char* units = qm::SchemeUnitsWord(s.designUnits);
    Say(stdout, qm::FormatString(kStrDemoUnits,
                                 {*units ? std::string(units) : qm::LoadString(kStrDemoUnknownUnits)}));
    int ticked = 0;
    for (int a = 1; a <= qm::kAnalysisNum; ++a) ticked += s.IsAnalysisTicked(a) ? 1 : 0;
    Say(stdout, qm::FormatString(kStrDemoAnalyses, {ticked, qm::kAnalysisNum}));
    for (const qm::AnalysisDef& a : qm::kAnalyses)
        if (s.IsAnalysisTicked(a.row))
            Say(stdout, qm::FormatString(kStrDemoAnalysis, {a.row, qm::LoadString(a.stringId)}));
    const std::string layers = LayerList(s);
    if (layers.empty())
        Say(stdout, qm::LoadString(kStrDemoLayersNone));
    else
        Say(stdout, qm::FormatString(kStrDemoLayers, {layers}));
    Say(stdout, qm::LoadString(kStrDemoRulesHeading));
    for (const qm::RulePageDef& p : qm::kRulePages) {
        const PageCount c = CountPage(scheme, p.page);
        Say(stdout, qm::FormatString(kStrDemoRulePage, {qm::LoadString(p.titleId), c.rules, c.values}));
    }
}

}  // namespace

// The job's folder for the result file: "LogFiles" beside the design file,
// made when the job has none yet.
static std::string LogFilesOf(const std::string& jobPath) {
    const size_t slash = jobPath.find_last_of("/\\");
    const std::string logs =
        (slash == std::string::npos ? std::string(".") : jobPath.substr(0, slash)) + "/LogFiles";
    ::mkdir(logs.c_str(), 0777);
    return logs;
}

// A slow run, as QM_DEMO_ENGINE_SECONDS asks: each ticked analysis in turn
// for an equal part of the time, said on the progress channel.
static void SlowRun(const DialogSettings& settings, double seconds) {
    qm::ProgressChannel progress;
    std::vector<int> ticked;
    for (int a = 1; a <= qm::kAnalysisNum; ++a)
        if (settings.IsAnalysisTicked(a)) ticked.push_back(a);
    if (ticked.empty()) ticked.push_back(0);
    const int steps = 10;  // per analysis
    const double pause = seconds / static_cast<double>(ticked.size() * steps);
    for (size_t i = 0; i < ticked.size(); ++i)
        for (int step = 0; step < steps; ++step) {
            const double done =
                (static_cast<double>(i) * steps + step) / static_cast<double>(ticked.size() * steps);
            progress.Report({done, ticked[i], qm::FormatString(kStrDemoProgressStep, {step + 1, steps})});
            struct timespec wait;
            wait.tv_sec = static_cast<time_t>(pause);
            wait.tv_nsec = static_cast<long>((pause - static_cast<double>(wait.tv_sec)) * 1e9);
            while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
            }
        }
    progress.Report({1.0, 0, qm::LoadString(kStrDemoProgressDone)});
}

// The exit of a run that read its settings, as QM_DEMO_ENGINE_RESULT asks.
static int ReportOutcome(const EngineArgs& args, const AskedResult& asked) {
    switch (asked.kind) {
        case AskedResult::Cancelled:
            Say(stdout, qm::LoadString(kStrDemoReportsCancelled));
            return kEngineCancelled;
        case AskedResult::Failed:
            return Fail(qm::LoadString(kStrDemoReportsFailed));
        case AskedResult::Killed:
            Say(stdout, qm::LoadString(kStrDemoReportsKilled));
            std::fflush(stdout);
            std::raise(SIGKILL);
            return kEngineFailed;
        case AskedResult::Uncounted:
            Say(stdout, qm::LoadString(kStrDemoReportsUncounted));
            return qm::kEngineManyHazards;
        case AskedResult::Hazards:
            break;
    }
    if (asked.hazards == 0) {
        Say(stdout, qm::LoadString(kStrDemoDone));
        return qm::EngineExitStatus(0);
    }
    Say(stdout, qm::FormatString(kStrDemoReportsHazards, {asked.hazards}));
    if (asked.hazards >= qm::kFirstUncountedHazard) {
        const std::string logs = LogFilesOf(args.jobPath);
        if (!qm::SetEngineResultFile(logs, asked.hazards))
            return Fail(qm::FormatString(kStrDemoResultFileFailed, {logs + "/" + qm::kEngineResultFile}));
    }
    return qm::EngineExitStatus(asked.hazards);
}

int main(int argc, char** argv) {
    EngineArgs args;
    if (!qm::ParseEngineCommandLine(argc, argv, args)) return Fail(qm::LoadString(kStrDemoUsage));
    AskedResult asked;
    const char* askedText = std::getenv("QM_DEMO_ENGINE_RESULT");
    if (!ParseAskedResult(askedText, asked)) return Fail(qm::FormatString(kStrDemoBadResult, {askedText}));
    double seconds = 0;
    if (const char* slow = std::getenv("QM_DEMO_ENGINE_SECONDS"))
        if (!qm::ParseDecimalReal(slow, seconds) || !(seconds >= 0 && seconds <= 600))
            return Fail(qm::FormatString(kStrDemoBadSeconds, {slow}));
    if (!IsRegularFile(args.jobPath)) return Fail(qm::FormatString(kStrDemoNoJob, {args.jobPath}));

    // The job's stack and the settings the run was started with, read as
    // every engine reads them. The reader's diagnostics go to a log of the
    // engine's own (the job's error log is the dialog's); what stops the
    // read is also written to stderr.
    qm::engine::PrivateFolder folder("quillmark-demo");
    if (folder.Path().empty()) return Fail(qm::FormatString(kStrDemoNoPrivateFolder, {std::strerror(errno)}));
    qm::EngineStart start;
    const std::string failed =
        qm::ReadEngineStart(args.jobPath, args.schemePath, folder.Path() + "/settings.log", start);
    if (!failed.empty()) return Fail(failed);
    // The name the settings file gives its scheme; the tables and ticks
    // above are already read, so a second look can only add the name.
    start.scheme->ReadRunParameters(start.settingsFile);

    Report(args, start);
    if (seconds > 0) SlowRun(start.scheme->settings, seconds);
    const int status = ReportOutcome(args, asked);
    if (std::fflush(stdout) != 0) return kEngineFailed;
    return status;
}
