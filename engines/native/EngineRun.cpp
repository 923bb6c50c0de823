#include "EngineRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "EngineExport.h"
#include "EngineReport.h"
#include "KicadCli.h"
#include "LoadBoard.h"
#include "PrivateFolder.h"
#include "Processes.h"
#include "RunChecks.h"
#include "env/FileReplace.h"
#include "env/PathUtil.h"
#include "fabdata/Excellon.h"
#include "kicad-board/KicadBoard.h"
#include "kit/EngineCommandLine.h"
#include "kit/EngineResultFile.h"
#include "kit/EngineSettings.h"
#include "kit/EngineStatus.h"
#include "model/Catalogue.h"
#include "res/Strings.h"

namespace fs = std::filesystem;

namespace qm::native {

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// A positive number from the environment, `fallback` when unset or not one.
double EnvNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    return end && *end == '\0' && d > 0 && d < 1e9 ? d : fallback;
}

enum class eJobKind { kFabData, kKicadBoard };

class Run {
public:
    Run(const EngineCommandLine& args, const EngineEnvironment& env) : args_(args), env_(env) {
        facts_.job = args.jobPath;
        facts_.threads = env.threads > 0 ? env.threads : EngineThreads();
    }
    int Execute();

private:
    int Fail(const std::string& reason);
    bool WriteReports(const std::string& failure);
    void SetResultFile(long long hazards);
    // The job's fabrication data: its own files, or KiCad's export of the board.
    int DataOf(eJobKind kind, const std::vector<EngineLayer>& layers, const std::string& privateFolder,
               fab::FabJob& data);
    int CheckBoard(const RuleSet& rules);
    void DrillNotes(const fab::FabJob& data);

    EngineCommandLine args_;
    const EngineEnvironment& env_;
    RunFacts facts_;
    std::string logDir_;
    Board board_;
    std::optional<Findings> findings_;
    std::unique_ptr<engine::PrivateFolder> folder_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

bool Run::WriteReports(const std::string& failure) {
    if (logDir_.empty()) return false;
    facts_.engineSeconds = Seconds(start_);
    const Board* board = board_.layers.empty() ? nullptr : &board_;
    const Findings* findings = findings_ ? &*findings_ : nullptr;
    return report::WriteHazardReports(logDir_, MakeReport(facts_, board, findings, failure), ReportTitle(),
                                      ReportFacts(facts_, board));
}

void Run::SetResultFile(long long hazards) {
    // A count that cannot be written leaves status -128 alone: "128 or more".
    if (!logDir_.empty()) SetEngineResultFile(logDir_, hazards);
}

int Run::Fail(const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    SetResultFile(0);
    WriteReports(reason);
    return kEngineFailed;
}

int Run::DataOf(eJobKind kind, const std::vector<EngineLayer>& layers, const std::string& privateFolder,
                fab::FabJob& data) {
    const int layerCount = static_cast<int>(layers.size());
    if (kind == eJobKind::kFabData) {
        if (const Status st = fab::LoadFabJob(args_.jobPath, data); !st.Ok())
            return Fail(FormatString(kStrNativeCannotLoad, {st.Located()}));
        facts_.dataFolder = data.dataFolder;
    } else {
        // The board's own copper stack, read from its head: it must be the job's.
        kicad::KicadBoard stack;
        kicad::BoardError error;
        if (!kicad::ReadKicadBoardFile(args_.jobPath, stack, error, kicad::eBoardRead::Stack))
            return Fail(FormatString(kStrKicadEngineBoardUnreadable, {error.Text()}));
        if (static_cast<int>(stack.copper.size()) != layerCount)
            return Fail(FormatString(kStrKicadEngineLayerMismatch,
                                     {layerCount, static_cast<int>(stack.copper.size()), args_.jobPath}));
        // Layer by layer the board's name and kind (signal or plane) must be
        // the job's: the settings of a renamed or changed layer are not its own.
        const auto words = [](const std::string& name, bool plane) {
            return "'" + name + "' (" +
                   LoadString(plane ? kStrKicadEngineWordPlane : kStrKicadEngineWordSignal) + ")";
        };
        for (size_t n = 0; n < layers.size(); ++n)
            if (stack.copper[n].name != layers[n].name || stack.copper[n].IsPlane() != layers[n].plane)
                return Fail(FormatString(
                    kStrKicadEngineStackDiffers,
                    {static_cast<int>(n + 1), words(stack.copper[n].name, stack.copper[n].IsPlane()),
                     words(layers[n].name, layers[n].plane)}));
        ExportRequest request{args_.jobPath,      {}, facts_.layerNames, privateFolder, env_.kicadCli,
                              env_.timeoutSeconds};
        for (const kicad::BoardLayer& l : stack.copper) request.copper.push_back(l.canonical);
        ExportResult exported = ExportKicadBoard(request);
        facts_.kicadVersion = exported.kicadVersion;
        facts_.exportSeconds = exported.seconds;
        if (engine::StopSignal()) return Fail(FormatString(kStrKicadEngineStopped, {engine::StopSignal()}));
        if (!exported.failure.empty()) return Fail(exported.failure);
        data = std::move(exported.job);
        facts_.boardFrame = true;
        data.unitsName = DesignUnitSuffix(facts_.units);
    }
    int copper = 0;
    for (const fab::FabLayerFile& f : data.files) {
        if (f.copperIndex == 0) continue;
        ++copper;
        if (f.copperIndex <= layerCount &&
            f.name != facts_.layerNames[static_cast<size_t>(f.copperIndex - 1)])
            return Fail(FormatString(
                kStrNativeCopperNameDiffers,
                {f.copperIndex, facts_.layerNames[static_cast<size_t>(f.copperIndex - 1)], f.name}));
    }
    if (copper != layerCount) return Fail(FormatString(kStrNativeCopperMismatch, {layerCount, copper}));
    return 0;
}

void Run::DrillNotes(const fab::FabJob& data) {
    // What the drill reader remarks on (a tool of diameter 0, no units
    // stated) is the data's fault and goes into the report, named by file.
    for (const fab::FabLayerFile& f : data.files) {
        if (!f.drill) continue;
        fab::ExcellonFile drill;
        if (!fab::ReadExcellonFile(f.path, drill).Ok()) continue;  // a Gerber drill file
        for (const std::string& n : drill.notes)
            facts_.notes.push_back(fs::path(f.path).filename().string() + ": " + n);
    }
}

int Run::CheckBoard(const RuleSet& rules) {
    // The checks run on threads of their own; this one watches for a stop
    // signal, so that a stop ends the run at once, in order, whatever the
    // checks are doing.
    std::atomic<bool> done{false}, stop{false};
    Findings found;
    std::thread worker([&] {
        found = RunChecks(board_, rules, facts_.threads, &stop);
        done = true;
    });
    while (!done) {
        if (engine::StopSignal()) {
            stop = true;
            const int status = Fail(FormatString(kStrKicadEngineStopped, {engine::StopSignal()}));
            if (folder_) folder_->Remove();
            std::fflush(nullptr);
            std::_Exit(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    findings_ = std::move(found);
    return 0;
}

int Run::Execute() {
    if (!::IsRegularFile(args_.jobPath)) return Fail(FormatString(kStrKicadEngineNoBoard, {args_.jobPath}));
    const fs::path job = fs::absolute(args_.jobPath);
    args_.jobPath = job.string();
    eJobKind kind;
    if (job.extension() == fab::kFabJobExtension)
        kind = eJobKind::kFabData;
    else if (job.extension() == ".kicad_pcb")
        kind = eJobKind::kKicadBoard;
    else
        return Fail(FormatString(kStrNativeNotJob, {args_.jobPath}));
    // Only a job of this engine has its reports written: a LogFiles is never made beside another file.
    if (const std::string failed = PrepareLogFiles(job.parent_path().string(), logDir_); !failed.empty())
        return Fail(failed);

    // The job's design units and conductive layers, and the settings. The
    // reader's diagnostics go to a log of the engine's own: the job's error
    // log belongs to the dialog.
    folder_ = std::make_unique<engine::PrivateFolder>("quillmark-native");
    if (folder_->Path().empty()) return Fail(FormatString(kStrNativeNoPrivateFolder, {std::strerror(errno)}));
    EngineStart start;
    const std::string failed =
        ReadEngineStart(args_.jobPath, args_.schemePath, folder_->Path() + "/settings.log", start);
    facts_.settingsFile = start.settingsFile;
    if (!failed.empty()) return Fail(failed);
    for (const EngineLayer& layer : start.job.layers) facts_.layerNames.push_back(layer.name);
    facts_.units = start.job.units;
    const EngineScheme& scheme = *start.scheme;
    bool ticked = false;
    for (int a = 1; a <= kAnalysisNum; ++a) ticked = ticked || scheme.settings.IsAnalysisTicked(a);
    if (!ticked) return Fail(LoadString(kStrNativeNothingTicked));
    fab::FabJob data;
    if (const int status = DataOf(kind, start.job.layers, folder_->Path(), data)) return status;

    const auto loadStart = std::chrono::steady_clock::now();
    if (const Status st = LoadBoard(data, board_, facts_.threads); !st.Ok())
        return Fail(FormatString(kStrNativeCannotLoad, {st.Located()}));
    facts_.loadSeconds = Seconds(loadStart);
    facts_.notes.insert(facts_.notes.end(), board_.notes.begin(), board_.notes.end());
    DrillNotes(data);
    // The exported files are read: what is left of them goes now.
    folder_->Remove();
    if (engine::StopSignal()) return Fail(FormatString(kStrKicadEngineStopped, {engine::StopSignal()}));

    const RuleSet rules(scheme.settings, scheme.tables.Set(), scheme.pages, facts_.units);
    const auto checkStart = std::chrono::steady_clock::now();
    CheckBoard(rules);
    facts_.checkSeconds = Seconds(checkStart);
    if (findings_->checked.empty()) {
        // Nothing measured is no pass: the run fails, saying why each was not.
        std::string why;
        for (const Unchecked& u : findings_->notChecked)
            why += (why.empty() ? "" : "; ") + std::to_string(u.analysis) + " " +
                   report::AnalysisName(u.analysis) + ": " + u.reason;
        findings_.reset();
        return Fail(FormatString(kStrNativeNothingChecked, {why}));
    }
    // The run's count is of the element-to-element hazards; the same-net
    // ones are reported beside them and counted apart.
    CountHazards(*findings_, facts_);
    const long long count = facts_.elementHazards;
    SetResultFile(count);
    if (!WriteReports(std::string())) {
        findings_.reset();
        return Fail(FormatString(kStrKicadEngineCannotWriteReport, {logDir_}));
    }
    const std::string text = logDir_ + "/" + report::kHazardReportText;
    if (facts_.sameNetHazards > 0)
        std::printf("%s\n",
                    FormatString(kStrNativeDoneSameNet, {count, facts_.sameNetHazards, text}).c_str());
    else
        std::printf("%s\n", FormatString(kStrNativeDone, {count, text}).c_str());
    return EngineExitStatus(count);
}

}  // namespace

EngineEnvironment EnvironmentFromVariables() {
    EngineEnvironment env;
    if (const char* cli = std::getenv("QM_KICAD_CLI"); cli && *cli) env.kicadCli = cli;
    env.timeoutSeconds = EnvNumber("QM_NATIVE_TIMEOUT", env.timeoutSeconds);
    env.threads = EngineThreads();
    return env;
}

int RunNativeEngine(int argc, char** argv, const EngineEnvironment& env) {
    EngineCommandLine args;
    if (!ReadEngineArguments(argc, argv, LoadString(kStrNativeUsage), args)) return kEngineFailed;
    engine::CatchStopSignals();
    return Run(args, env).Execute();
}

}  // namespace qm::native
