/*
 * Runs one check of a KiCad board, from command line to exit status. RunKicadEngine parses the
 * arguments, catches stop signals and hands over to Run::Execute, which reads the job, the
 * settings and the board's layers, plans the rules, runs the Python driver on a private copy of
 * the board and turns its report into hazards. Execute ends in Fail or Finish, which write the
 * reports and settle the result file. The signal handler reaches the run through gStopSignal and
 * gChild. Until the LogFiles folder exists, a failure is told on standard error alone.
 */
#include "KicadEngine.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <vector>

#include "DrcReport.h"
#include "Hazards.h"
#include "KicadRules.h"
#include "env/FileReplace.h"
#include "env/PathUtil.h"
#include "kicad-board/KicadBoard.h"
#include "platform/jobdb/JobDatabaseRead.h"
#include "res/Strings.h"
#include "scheme/EngineCommandLine.h"
#include "scheme/EngineResultFile.h"
#include "scheme/SchemeJob.h"

namespace fs = std::filesystem;

namespace qm::kicad {

namespace {

constexpr int kStatusFailed = 2;

using EngineArgs = EngineCommandLine;

// A file that cannot be opened reads as an empty string, not as an error. Callers count on it: an
// empty log has no last line, and an empty summary does not parse as JSON.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The scheme state the engine reads into: it never writes a scheme; the
// reader's log gives the failure reason.
class EngineScheme : public SchemeJob {
public:
    using SchemeJob::SchemeJob;
    int WriteScheme(const std::string&, const std::string&, SchemeLocation) override { return 0; }
};

// A private folder under $TMPDIR (or /tmp), removed with everything in it.
class PrivateFolder {
public:
    // mkdtemp rewrites the XXXXXX in place, so the pattern goes into a writable, terminated
    // buffer. On failure path_ stays empty, which Execute tests before using the folder.
    PrivateFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillmark-kicad-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A stop asked for by a signal (SIGTERM, SIGINT, SIGHUP) while KiCad runs:
// KiCad is stopped and the run fails in order, its private folder removed.
volatile sig_atomic_t gStopSignal = 0;
// The process id of the running KiCad, 0 while there is none. The handler has to test it, since
// kill with 0 would signal the engine's whole process group.
volatile sig_atomic_t gChild = 0;

// Stores a number and calls kill, both allowed in a signal handler. Cleanup is left to the normal
// path: the child ends, RunAndWait returns, and Execute sees gStopSignal and fails.
extern "C" void OnStopSignal(int signal) {
    gStopSignal = signal;
    if (gChild > 0) kill(static_cast<pid_t>(gChild), SIGTERM);
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Runs `argv` with standard output and error into `logPath` and waits.
// The exit status, or -1 when the process could not be started or did not
// end normally (`how` then tells which).
int RunAndWait(const std::vector<std::string>& argv, const std::string& logPath, std::string& how) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // This pipe tells a failed execv from a program that ran and exited with 127. Both ends close
    // on exec, so after a good start the parent reads end of file, and after a failed one the
    // child's errno.
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        how = std::strerror(errno);
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        how = std::strerror(errno);
        close(errPipe[0]);
        close(errPipe[1]);
        return -1;
    }
    if (pid == 0) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        execv(args[0], args.data());
        const int e = errno;
        (void)!write(errPipe[1], &e, sizeof e);
        // _exit rather than exit: the child holds a copy of the parent's stdio buffers and must
        // not flush them a second time.
        _exit(127);
    }
    // A signal that comes between fork and this assignment finds gChild still 0 and is merely
    // recorded. Testing gStopSignal after the assignment passes such a stop on to KiCad, as well
    // as one from before the fork.
    gChild = pid;
    if (gStopSignal) kill(pid, SIGTERM);
    // The parent has to drop its own write end first, or the read below would never see end of
    // file. That read waits until execv has succeeded or failed.
    close(errPipe[1]);
    int execErrno = 0;
    const bool execFailed = read(errPipe[0], &execErrno, sizeof execErrno) == sizeof execErrno;
    close(errPipe[0]);
    int status = 0;
    // The stop signals are caught without SA_RESTART, so one of them can interrupt the wait. The
    // child must still be reaped before the run goes on to clean up.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    gChild = 0;
    if (execFailed) {
        how = std::strerror(execErrno);
        return -1;
    }
    if (WIFSIGNALED(status)) {
        how = FormatString(kStrKicadEngineSignal, {WTERMSIG(status)});
        return -1;
    }
    return WEXITSTATUS(status);
}

// The last non-empty line of a log: Python's own last word on a failure.
std::string LastLine(const std::string& text) {
    // For the text "a", newline, "bc", newline, end is 3 and the newline before it is at 1, so
    // substr(2, 2) gives "bc". Text with no earlier newline is taken from 0.
    size_t end = text.find_last_not_of("\r\n ");
    if (end == std::string::npos) return std::string();
    size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

class Run {
public:
    Run(const EngineArgs& args, const EngineEnvironment& env) : args_(args), env_(env) {
        facts_.job = args.jobPath;
        facts_.board = args.jobPath;
    }

    int Execute();

private:
    int Fail(const std::string& reason);
    int Finish(const RulePlan& plan, const std::vector<Hazard>& hazards);
    bool WriteReports(const RulePlan* plan, const std::vector<Hazard>& hazards, const std::string& failure);
    void SetResultFile(long long hazards);

    EngineArgs args_;
    const EngineEnvironment& env_;
    RunFacts facts_;
    std::string logDir_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Both files are attempted before the results are combined, so a JSON report that cannot be
// written does not cost the user the text one. Fail passes a null plan and a reason, Finish a plan
// and an empty string.
bool Run::WriteReports(const RulePlan* plan, const std::vector<Hazard>& hazards, const std::string& failure) {
    if (logDir_.empty()) return false;
    facts_.engineSeconds = Seconds(start_);
    const bool json =
        ReplaceFileContent(logDir_ + "/DrcDffReport.json", FormatJsonReport(facts_, plan, hazards, failure));
    const bool text =
        ReplaceFileContent(logDir_ + "/DrcDffReport.txt", FormatTextReport(facts_, plan, hazards, failure));
    return json && text;
}

void Run::SetResultFile(long long hazards) {
    if (logDir_.empty()) return;
    const std::string path = logDir_ + "/" + kEngineResultFile;
    // A count only completes status -128; any older file would mislead.
    if (hazards < 128 || !WriteEngineResultFile(path, hazards)) std::remove(path.c_str());
}

// Removes the result file of an earlier run and tries to leave a report with the reason. Whether
// that report gets written is ignored, as the status is already failure; Finish comes here too
// when its own reports could not be written.
int Run::Fail(const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    SetResultFile(0);
    WriteReports(nullptr, {}, reason);
    return kStatusFailed;
}

// A stop that arrives after KiCad has ended, while its output is being read, still fails the run
// here. The count is written before the reports; if those fail, Fail removes it again.
int Run::Finish(const RulePlan& plan, const std::vector<Hazard>& hazards) {
    if (gStopSignal) return Fail(FormatString(kStrKicadEngineStopped, {static_cast<int>(gStopSignal)}));
    const long long count = static_cast<long long>(hazards.size());
    SetResultFile(count);
    if (!WriteReports(&plan, hazards, std::string()))
        return Fail(FormatString(kStrKicadEngineCannotWriteReport, {logDir_}));
    std::printf(
        "%s\n",
        FormatString(kStrKicadEngineDone, {static_cast<int>(count), logDir_ + "/DrcDffReport.txt"}).c_str());
    return StatusForHazards(count);
}

int Run::Execute() {
    if (!::IsRegularFile(args_.jobPath)) return Fail(FormatString(kStrKicadEngineNoBoard, {args_.jobPath}));
    const fs::path board = fs::absolute(args_.jobPath);
    facts_.board = board.string();
    if (board.extension() != ".kicad_pcb")
        return Fail(FormatString(kStrKicadEngineNotBoard, {args_.jobPath}));
    // Nothing is created beside the input until it is known to be a regular file with the board's
    // extension, so a mistyped path gets no LogFiles folder.
    const fs::path jobDir = board.parent_path();
    {
        std::error_code ec;
        fs::create_directories(jobDir / "LogFiles", ec);
        if (!ec) logDir_ = (jobDir / "LogFiles").string();
    }
    if (logDir_.empty())
        return Fail(FormatString(kStrKicadEngineCannotWriteReport, {(jobDir / "LogFiles").string()}));

    // The job: design units and conductive layers.
    const JobDatabaseContents job = ReadJobDatabase(board.string());
    const std::string& database = job.path;
    if (!job.Passed(eJobDbStep::Layers))
        return Fail(FormatString(kStrKicadEngineNoJobDatabase, {database, job.error}));
    const int units = job.units;
    const int layerCount = job.layerCount;
    // The range is tested before units is cast to eDesignUnits further down.
    if (units < 0 || units >= kDesUnitNum || layerCount < 1)
        return Fail(FormatString(kStrKicadEngineBadJobDatabase, {database}));
    for (const CWorvelLayer& layer : job.layers) {
        std::string name;
        layer.GetName(name);
        facts_.layerNames.push_back(name);
    }
    facts_.units = static_cast<eDesignUnits>(units);

    // What the user pressed Process with; the scheme when that is missing.
    const std::string parameters = (jobDir / "Config" / kRunParametersFile).string();
    facts_.settingsFile = ::IsRegularFile(parameters) ? parameters : args_.schemePath;
    if (!::IsRegularFile(facts_.settingsFile))
        return Fail(FormatString(kStrKicadEngineNoSettings, {facts_.settingsFile}));
    // The reader's diagnostics go to a log of the engine's own: the job's
    // error log belongs to the dialog.
    PrivateFolder folder;
    // The folder is a local of Execute, so the returns from here on remove it. What has to outlast
    // the run goes to LogFiles.
    if (folder.Path().empty())
        return Fail(FormatString(kStrKicadEngineNoPrivateFolder, {std::strerror(errno)}));
    const std::string readerLog = folder.Path() + "/settings.log";
    EngineScheme scheme(layerCount, facts_.units, kBaseUnitNanometer, "-KORLAN");
    scheme.settings.schemeLocation = SchemeLocation::User;
    const eSchemeReadResult read = ReadSchemeFileDetailed(facts_.settingsFile, SchemeLocation::User,
                                                          SchemeDirectories{}, readerLog, scheme);
    if (read != eSchemeReadResult::Read) {
        const std::string log = ReadWholeFile(readerLog);
        std::fputs(log.c_str(), stderr);
        return Fail(FormatString(kStrKicadEngineBadSettings, {facts_.settingsFile, LastLine(log)}));
    }

    // The board's own layer stack, read without KiCad: it must be the job's.
    KicadBoard stack;
    BoardError boardError;
    if (!ReadKicadBoardFile(board.string(), stack, boardError))
        return Fail(FormatString(kStrKicadEngineBoardUnreadable, {boardError.Text()}));
    // Rules take their thresholds by the job's layer number and their layer name from the board.
    // With differing counts a threshold could land on the wrong layer.
    if (static_cast<int>(stack.copper.size()) != layerCount)
        return Fail(FormatString(kStrKicadEngineLayerMismatch,
                                 {layerCount, static_cast<int>(stack.copper.size()), board.string()}));
    std::vector<std::string> copperLayers;
    for (const BoardLayer& layer : stack.copper) copperLayers.push_back(layer.canonical);

    const RulePlan plan = PlanRules({scheme.settings, scheme.tables.Set(), scheme.pages, copperLayers});
    // An empty plan is a failure, because checking nothing would end with 0 hazards and look like
    // a passed board.
    if (plan.rules.empty()) return Fail(LoadString(kStrKicadEngineNothingToCheck));

    // KiCad checks a private copy of the board, with the engine's rules beside it.
    const fs::path copy = fs::path(folder.Path()) / board.filename();
    std::error_code ec;
    fs::copy_file(board, copy, ec);
    if (ec) return Fail(FormatString(kStrKicadEngineCannotCopy, {board.string(), ec.message()}));
    // The project carries the board's net classes; its severities and
    // exclusions are set so that none of the engine's violations is dropped.
    // A project KiCad could not read either is left out.
    fs::path project = board, projectCopy = copy;
    project.replace_extension(".kicad_pro");
    projectCopy.replace_extension(".kicad_pro");
    if (fs::is_regular_file(project)) {
        if (std::optional<std::string> text = ProjectForCheck(ReadWholeFile(project.string()), plan)) {
            if (!ReplaceFileContent(projectCopy.string(), *text))
                return Fail(
                    FormatString(kStrKicadEngineCannotCopy, {project.string(), std::strerror(errno)}));
        }
    }
    fs::path rules = copy;
    rules.replace_extension(".kicad_dru");
    if (!ReplaceFileContent(rules.string(), FormatKicadRules(plan, facts_.units)))
        return Fail(FormatString(kStrKicadEngineCannotCopy, {rules.string(), std::strerror(errno)}));

    const std::string report = folder.Path() + "/drc-report.txt";
    const std::string summary = folder.Path() + "/drc-summary.json";
    const std::string log = folder.Path() + "/kicad.log";
    std::string how;
    const auto kicadStart = std::chrono::steady_clock::now();
    const int status = RunAndWait({env_.python, env_.driver, copy.string(), report, summary}, log, how);
    facts_.kicadSeconds = Seconds(kicadStart);
    // Tested before the status: a KiCad ended by the forwarded SIGTERM also gives -1, and the user
    // should read that the run was stopped, not that KiCad could not be run.
    if (gStopSignal) return Fail(FormatString(kStrKicadEngineStopped, {static_cast<int>(gStopSignal)}));
    if (status < 0) return Fail(FormatString(kStrKicadEngineCannotRun, {env_.python, how}));
    if (status != 0) {
        // After each replacement the search resumes behind the inserted board path, so a board
        // path that contains the copy's path cannot make the loop endless.
        std::string why = LastLine(ReadWholeFile(log));
        if (why.empty()) why = FormatString(kStrKicadEngineExitStatus, {status});
        // KiCad names the file it was given: the user knows their own board.
        for (size_t at = why.find(copy.string()); at != std::string::npos;
             at = why.find(copy.string(), at + board.string().size()))
            why.replace(at, copy.string().size(), board.string());
        return Fail(FormatString(kStrKicadEngineFailed, {why}));
    }

    // Bad text gives a discarded value instead of an exception. is_object has to come before the
    // lookup, which throws on an array, string or number; a missing key becomes null, which
    // is_array refuses.
    nlohmann::json facts = nlohmann::json::parse(ReadWholeFile(summary), nullptr, false);
    if (facts.is_discarded() || !facts.is_object() || !facts["copperLayers"].is_array())
        return Fail(FormatString(kStrKicadEngineFailed, {LoadString(kStrKicadEngineNoSummary)}));
    facts_.kicadVersion = facts.value("kicadVersion", std::string());
    facts_.kicadLoadSeconds = facts.value("loadSeconds", 0.0);
    facts_.kicadCheckSeconds = facts.value("checkSeconds", 0.0);
    const int boardLayers = static_cast<int>(facts["copperLayers"].size());
    if (boardLayers != layerCount)
        return Fail(FormatString(kStrKicadEngineLayerMismatch, {layerCount, boardLayers, board.string()}));

    std::vector<DrcViolation> violations;
    if (!ParseDrcReport(ReadWholeFile(report), violations))
        return Fail(FormatString(kStrKicadEngineFailed, {LoadString(kStrKicadEngineNoReport)}));
    // Hazards point into plan.rules, so plan has to stay alive and unchanged until Finish has
    // written the reports.
    return Finish(plan, CollectHazards(plan, violations, facts_.units));
}

}  // namespace

// 3 hazards give -3, and -3 & 0xff is 253; 127 give 129. A failed run's 2 therefore cannot be
// mistaken for a count. From 128 on the status is fixed and SetResultFile leaves the number in the
// result file.
int StatusForHazards(long long hazards) {
    if (hazards <= 0) return 0;
    const int signedByte = hazards >= 128 ? kEngineManyHazards : static_cast<int>(-hazards);
    return signedByte & 0xff;
}

int RunKicadEngine(int argc, char** argv, const EngineEnvironment& env) {
    EngineArgs args;
    if (!ParseEngineCommandLine(argc, argv, args)) {
        std::fprintf(stderr, "%s\n", LoadString(kStrKicadEngineUsage).c_str());
        return kStatusFailed;
    }
    // Like the component's path helpers, either separator is taken.
    std::replace(args.jobPath.begin(), args.jobPath.end(), '\\', '/');
    std::replace(args.schemePath.begin(), args.schemePath.end(), '\\', '/');
    // The handlers have to be in place before Run makes its private folder: the default action of
    // these signals ends the process without running destructors.
    CatchStopSignals();
    return Run(args, env).Execute();
}

}  // namespace qm::kicad
