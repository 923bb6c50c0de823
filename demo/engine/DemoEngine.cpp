// The demo check engine, installed as "DrcDff.exe" in the demo installation.
// It takes the engine's command line
//
//     DrcDff.exe -rcl [-q] -p JOBPATH -scheme SCHEMEPATH
//
// reads the scheme with the component's own keyword parser and scheme tables,
// and prints what a real engine would check: the analyses ticked, the layers
// selected and the rules per page. It checks nothing on the design.
//
// Exit status, by the engine contract (docs/engine-contract.md): 0 the scheme
// was readable; 2 a usage error, a missing job, or a scheme that is missing or
// does not read cleanly, which the component reports as "failed!".
//
// It finds no hazards itself, but reports what the environment variable
// QM_DEMO_ENGINE_RESULT asks for once the scheme has been read, so that every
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

#include "keyword/Qxt.h"
#include "kit/EngineCommandLine.h"
#include "kit/EngineProgress.h"
#include "kit/EngineResultFile.h"
#include "kit/EngineStatus.h"
#include "model/Catalogue.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "scheme/SchemeTables.h"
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

// What one rule page of the scheme carries.
struct PageCount {
    std::vector<const qm::SchemeRuleDef*> rules;  // distinct rules present
    std::vector<const qm::SchemeRuleDef*> ticked;
    int values = 0;  // value lines (SEVERE, MINIMUM, RATIO, ...) under the page's blocks
};

bool Contains(const std::vector<const qm::SchemeRuleDef*>& list, const qm::SchemeRuleDef* def) {
    for (const qm::SchemeRuleDef* d : list)
        if (d == def) return true;
    return false;
}

int CountValueLines(const QxtNode* node) {
    int n = 0;
    for (const QxtNode* c = node; c; c = c->next) {
        if (c->valueType == QXT_TYPE_DOUBLE || c->valueType == QXT_TYPE_INT) {
            // A LAYER line holds a layer number, not a rule value.
            if (c->id != qm::kKw_LAYER) ++n;
        }
        n += CountValueLines(c->child);
    }
    return n;
}

bool IsYes(const QxtNode* node) {
    return node->valueType == QXT_TYPE_CONST && node->count > 0 &&
           static_cast<const int32_t*>(node->values)[0] == 1;
}

// What the scheme asks for, gathered while it is read.
struct SchemeSummary {
    bool hasFileType = false;
    std::string version;
    bool hasVersion = false;
    int units = -1;
    std::string name;
    bool ticked[qm::kAnalysisNum + 1] = {};
    std::vector<int> layers;
    PageCount pages[qm::kRulePageNum];
};

void Take(const QxtNode* node, SchemeSummary& s) {
    switch (node->id) {
        case qm::kKw_FILETYPE:
            s.hasFileType = node->count > 0;
            return;
        case qm::kKw_VERSION:
            s.hasVersion = node->count > 0;
            if (s.hasVersion) s.version = static_cast<char* const*>(node->values)[0];
            return;
        case qm::kKw_UNITS:
            if (node->count > 0) s.units = static_cast<const int32_t*>(node->values)[0];
            return;
        case qm::kKw_SCHEME_NAME:
            if (node->count > 0) s.name = static_cast<char* const*>(node->values)[0];
            return;
        case qm::kKw_LAYERS_TO_CHECK:
            for (const QxtNode* c = node->child; c; c = c->next)
                if (c->id == qm::kKw_LAYER && c->count > 0)
                    s.layers.push_back(static_cast<const int32_t*>(c->values)[0]);
            return;
        default:
            break;
    }
    if (int analysis = qm::AnalysisOfKeywordId(node->id)) {
        s.ticked[analysis] = IsYes(node);
        return;
    }
    int sideRow = 0;
    if (const qm::SchemeRuleDef* def = qm::FindSchemeRule(node->id, &sideRow)) {
        PageCount& page = s.pages[def->page];
        if (!Contains(page.rules, def)) page.rules.push_back(def);
        if (IsYes(node) && !Contains(page.ticked, def)) page.ticked.push_back(def);
        page.values += CountValueLines(node->child);
    }
}

std::string LayerList(const std::vector<int>& layers) {
    std::string text;
    for (int n : layers) {
        if (!text.empty()) text += ", ";
        text += std::to_string(n);
    }
    return text;
}

void Report(const EngineArgs& args, const SchemeSummary& s) {
    static constexpr const char* kUnitWords[] = {"IN", "MM", "UM", "TH"};
    Say(stdout, qm::LoadString(kStrDemoTitle));
    Say(stdout, qm::FormatString(kStrDemoJob, {args.jobPath}));
    Say(stdout, qm::LoadString(args.fromLayout ? kStrDemoJobLayout : kStrDemoJobWorkCopy));
    Say(stdout, qm::FormatString(kStrDemoScheme, {args.schemePath, s.name}));
    Say(stdout, qm::FormatString(kStrDemoUnits,
                                 {s.units >= 0 && s.units < 4 ? std::string(kUnitWords[s.units])
                                                              : qm::LoadString(kStrDemoUnknownUnits)}));
    int ticked = 0;
    for (int a = 1; a <= qm::kAnalysisNum; ++a) ticked += s.ticked[a] ? 1 : 0;
    Say(stdout, qm::FormatString(kStrDemoAnalyses, {ticked, qm::kAnalysisNum}));
    for (const qm::AnalysisDef& a : qm::kAnalyses)
        if (s.ticked[a.row])
            Say(stdout, qm::FormatString(kStrDemoAnalysis, {a.row, qm::LoadString(a.stringId)}));
    if (s.layers.empty())
        Say(stdout, qm::LoadString(kStrDemoLayersNone));
    else
        Say(stdout, qm::FormatString(kStrDemoLayers, {LayerList(s.layers)}));
    Say(stdout, qm::LoadString(kStrDemoRulesHeading));
    for (const qm::RulePageDef& p : qm::kRulePages) {
        const PageCount& c = s.pages[p.page];
        Say(stdout,
            qm::FormatString(kStrDemoRulePage, {qm::LoadString(p.titleId), static_cast<int>(c.rules.size()),
                                                static_cast<int>(c.ticked.size()), c.values}));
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
static void SlowRun(const SchemeSummary& summary, double seconds) {
    qm::ProgressChannel progress;
    std::vector<int> ticked;
    for (int a = 1; a <= qm::kAnalysisNum; ++a)
        if (summary.ticked[a]) ticked.push_back(a);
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

// The exit of a run that read its scheme, as QM_DEMO_ENGINE_RESULT asks.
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
    if (!IsRegularFile(args.schemePath)) return Fail(qm::FormatString(kStrDemoNoScheme, {args.schemePath}));

    // The parser writes its own messages (with line numbers) to stderr.
    QxtParser parser;
    SchemeSummary summary;
    const int open =
        QxtOpen(&parser, args.schemePath.c_str(), stderr, kSchemeKeywordTable, kSchemeConstTable);
    if (open == QXT_OK) {
        while (QxtNode* node = QxtParseNext(&parser, nullptr)) {
            if (node->id == qm::kKw_ALIAS)
                QxtApplyAlias(&parser, node);
            else
                Take(node, summary);
            QxtFreeNode(&parser, node);
        }
    }
    const int errors = parser.errorCount;
    QxtClose(&parser);

    if (open != QXT_OK) return Fail(qm::FormatString(kStrDemoSchemeUnreadable, {args.schemePath}));
    if (errors > 0) return Fail(qm::FormatString(kStrDemoSchemeErrors, {args.schemePath, errors}));
    if (!summary.hasFileType) return Fail(qm::FormatString(kStrDemoNotScheme, {args.schemePath}));
    if (!summary.hasVersion || summary.version != "01.00")
        return Fail(qm::FormatString(kStrDemoBadVersion, {args.schemePath, summary.version}));

    Report(args, summary);
    if (seconds > 0) SlowRun(summary, seconds);
    const int status = ReportOutcome(args, asked);
    if (std::fflush(stdout) != 0) return kEngineFailed;
    return status;
}
