#include "KicadEngine.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "DrcReport.h"
#include "Hazards.h"
#include "KicadCli.h"
#include "KicadRules.h"
#include "PrivateFolder.h"
#include "Processes.h"
#include "env/FileReplace.h"
#include "env/PathUtil.h"
#include "kicad-board/KicadBoard.h"
#include "kit/EngineCommandLine.h"
#include "kit/EngineProgress.h"
#include "kit/EngineResultFile.h"
#include "kit/EngineSettings.h"
#include "kit/EngineStatus.h"
#include "res/Strings.h"
#include "units/NumberText.h"

namespace fs = std::filesystem;

namespace qm::kicad {

using engine::Background;
using engine::CatchStopSignals;
using engine::eGate;
using engine::LastLogLine;
using engine::Outcome;
using engine::PrivateFolder;
using engine::Process;
using engine::ReadKicadVersion;
using engine::RunAll;
using engine::StopSignal;

namespace {

using EngineArgs = EngineCommandLine;

// A file that cannot be opened reads as an empty string, not as an error. Callers count on it: an
// empty log has no last line, and an empty summary does not parse as JSON.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A number from the environment, `fallback` when unset or not a positive number.
double EnvNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    return end && *end == '\0' && d > 0 && d < 1e9 ? d : fallback;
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
    // The board's project as KiCad's checks get it (notes for one left out).
    std::string ProjectText(const fs::path& project, const RulePlan& plan);
    // Starts KiCad's Python module on `master` for the whole run: it
    // refills the zones into a copy of its own (unless they are checked as
    // saved), then waits to place the hazards. 0, or the failure's status.
    int StartBoardProcess(Background& process, const RulePlan& plan, const fs::path& master,
                          const fs::path& project, const std::string& projectText, const std::string& folder);
    // The track widths that the board's Python process measured; 0, or the failure's status.
    int ReadWidths(const RulePlan& plan, double timeout, std::vector<CheckResult>& results);
    // Waits until the zones are refilled: 0, or the failure's status.
    int AwaitRefill(double timeout);
    // Whether the board's Python process has ended (its outcome in boardOutcome_).
    bool BoardProcessEnded();
    // KiCad's checks at each limit level that needs one, split where
    // KiCad's report limit would cut a count short; 0, or the failure's status.
    int CheckAtEachLevel(const RulePlan& plan, const fs::path& board, const fs::path& master,
                         const std::string& folder, const std::string& projectText, double timeout,
                         const std::map<std::string, std::string>& shownLayers,
                         std::vector<CheckResult>& results);
    // Places the hazards of two items at their closest approach, from the
    // board that `process` holds.
    void PlaceHazards(Background& process, const std::string& folder, double timeout,
                      std::vector<Hazard>& hazards);

    EngineArgs args_;
    const EngineEnvironment& env_;
    RunFacts facts_;
    std::string logDir_;
    std::string boardProcessFailure_;  // why the board's Python process is not running; empty while it is
    Background* boardProcess_ = nullptr;
    Outcome boardOutcome_;
    bool boardEnded_ = false;
    std::string refilled_;  // the board with its zones refilled; empty: zones as saved
    std::string ready_;     // there once the refilled board is saved
    bool refillReady_ = false;
    std::string boardLog_;
    std::chrono::steady_clock::time_point refillStart_;
    std::string widths_;  // the track widths the board's Python process measures; empty: KiCad checks them
    int parallel_ = 1;    // how many of KiCad's checks run at once
    // Where the run has come, for a front end that asked (kit/EngineProgress.h):
    // the zones, KiCad's checks, then placing the hazards.
    ProgressChannel progress_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

bool Run::WriteReports(const RulePlan* plan, const std::vector<Hazard>& hazards, const std::string& failure) {
    if (logDir_.empty()) return false;
    facts_.engineSeconds = Seconds(start_);
    return report::WriteHazardReports(logDir_, MakeReport(facts_, plan, hazards, failure),
                                      LoadString(kStrKicadEngineTextTitle), KicadFactLines(facts_));
}

void Run::SetResultFile(long long hazards) {
    // A count that cannot be written leaves status -128 alone: "128 or more".
    if (!logDir_.empty()) SetEngineResultFile(logDir_, hazards);
}

void Run::PlaceHazards(Background& process, const std::string& folder, double timeout,
                       std::vector<Hazard>& hazards) {
    // Of two items: the closest approach, from the board's geometry.
    nlohmann::json requests = nlohmann::json::array();
    std::vector<Hazard*> asked;
    for (Hazard& h : hazards) {
        const std::vector<DrcItem>& items = h.violation.items;
        if (items.size() != 2 || items[0].uuid.empty() || items[1].uuid.empty()) continue;
        const KicadCheckDef& def = *h.rule->def;
        const bool holes = std::string_view(def.constraint).find("hole") != std::string_view::npos;
        requests.push_back(
            {items[0].uuid, items[1].uuid,
             def.scope == eScope::Layer ? nlohmann::json(h.rule->kicadLayer) : nlohmann::json(nullptr),
             holes});
        asked.push_back(&h);
    }
    if (asked.empty()) return;
    const std::string in = folder + "/places.json", out = folder + "/placed.json",
                      log = folder + "/board.log";
    Outcome o;
    if (boardProcessFailure_.empty()) {
        // Renamed into place whole: the process reads it once it appears.
        if (!ReplaceFileContent(in, requests.dump())) return;
        if (!boardEnded_) boardEnded_ = process.Wait(timeout, boardOutcome_);
        o = boardOutcome_;
    }
    const nlohmann::json answers = nlohmann::json::parse(ReadWholeFile(out), nullptr, false);
    if (!boardProcessFailure_.empty() || o.status != 0 || !answers.is_array() ||
        answers.size() != asked.size()) {
        std::string why = !boardProcessFailure_.empty() ? boardProcessFailure_
                          : o.status < 0                ? o.how
                                                        : LastLogLine(ReadWholeFile(log));
        if (why.empty()) why = FormatString(kStrKicadEngineExitStatus, {o.status});
        facts_.notes.push_back(FormatString(kStrKicadEngineNotPlaced, {why}));
        return;
    }
    for (size_t i = 0; i < asked.size(); ++i) {
        const nlohmann::json& a = answers[i];
        if (!a.is_array() || a.size() != 2 || !a[0].is_number() || !a[1].is_number()) continue;
        asked[i]->placed = true;
        asked[i]->x = a[0].get<double>();
        asked[i]->y = a[1].get<double>();
    }
}

int Run::Fail(const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    SetResultFile(0);
    WriteReports(nullptr, {}, reason);
    return kEngineFailed;
}

int Run::Finish(const RulePlan& plan, const std::vector<Hazard>& hazards) {
    if (StopSignal()) return Fail(FormatString(kStrKicadEngineStopped, {StopSignal()}));
    const long long count = static_cast<long long>(hazards.size());
    SetResultFile(count);
    if (!WriteReports(&plan, hazards, std::string()))
        return Fail(FormatString(kStrKicadEngineCannotWriteReport, {logDir_}));
    std::printf("%s\n", FormatString(kStrKicadEngineDone,
                                     {static_cast<int>(count), logDir_ + "/" + report::kHazardReportText})
                            .c_str());
    return EngineExitStatus(count);
}

// KiCad's report limit: it stops reporting a violation type after this
// many in one check (after kClearanceReportLimit for clearances), so a
// count that reaches it may be short.
constexpr int kReportLimit = 199;
constexpr int kClearanceReportLimit = 499;
int ReportLimit(const std::string& code) {
    return code == "clearance" ? kClearanceReportLimit : kReportLimit;
}
// How often a rule's band of the board is cut before the engine gives up,
// into how many bands, and the narrowest band it cuts (mm).
constexpr int kMostCuts = 8;
constexpr int kBandsPerCut = 4;
constexpr double kNarrowestBand = 0.01;
constexpr double kOpenEnd = 1.0e6;  // mm: a band's open end

// The parts of a run the progress channel reports, as fractions of it.
constexpr double kProgressRefill = 0.02;
constexpr double kProgressChecks = 0.1;
constexpr double kProgressPlace = 0.9;

// One of KiCad's checks: some rules at one limit level on a band of the board.
struct Check {
    int level = 0;
    std::vector<const PlannedRule*> rules;
    Region region;
    int cuts = 0;
};

// The bands `region` is cut into for a rule that reached the limit in it:
// kBandsPerCut with as many of `places` (mm, the items of the violations
// KiCad reported before it stopped) each, or where those are too few to
// part, of equal width over the part of it where the checks so far saw
// items (`seenLo` to `seenHi`); its open ends kept. Empty when that part is
// too narrow to cut.
std::vector<Region> CutRegion(const Region& region, double seenLo, double seenHi,
                              std::vector<double> places) {
    const double lo = region.bounded ? region.lo : -kOpenEnd, hi = region.bounded ? region.hi : kOpenEnd;
    std::sort(places.begin(), places.end());
    std::vector<double> cuts;
    for (int k = 1; k < kBandsPerCut && !places.empty(); ++k) {
        const double cut = places[places.size() * static_cast<size_t>(k) / kBandsPerCut];
        if (cut - (cuts.empty() ? lo : cuts.back()) > kNarrowestBand && hi - cut > kNarrowestBand)
            cuts.push_back(cut);
    }
    std::vector<Region> bands;
    double start = lo;
    if (!cuts.empty()) {
        for (double cut : cuts) {
            bands.push_back({true, start, cut});
            start = cut;
        }
        bands.push_back({true, start, hi});
        return bands;
    }
    const double from = std::max(lo, seenLo), to = std::min(hi, seenHi);
    if (!(to - from > kNarrowestBand)) return {};
    for (int k = 1; k < kBandsPerCut; ++k) {
        const double cut = from + (to - from) * k / kBandsPerCut;
        bands.push_back({true, start, cut});
        start = cut;
    }
    bands.push_back({true, start, hi});
    return bands;
}

// Whether two rules are one scheme rule on different layers (a silkscreen
// rule: on the same side): KiCad reports a pair of items that meet on
// several layers once, on the first layer whose rule it breaks, so the
// layers of one rule are always checked together.
bool SameFamily(const PlannedRule& a, const PlannedRule& b) {
    return a.def == b.def && (a.def->scope != eScope::Side || a.layer == b.layer);
}

// How many of KiCad's checks run at once by default: one per core, as many
// as the memory available holds (KiCad takes about 40 times the board
// file's size, seen with the largest demo board), at least one.
long ChecksAtOnce(std::uintmax_t boardBytes) {
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        long long kb = 0;
        if (std::sscanf(line.c_str(), "MemAvailable: %lld kB", &kb) == 1) {
            const double perCheck = 40.0 * static_cast<double>(boardBytes) + 200.0 * 1024 * 1024;
            const long fit = static_cast<long>(static_cast<double>(kb) * 1024 / perCheck);
            return std::clamp(fit, 1L, cores);
        }
    }
    return cores;
}

// A layer in words: "'top_cu' (signal)".
std::string LayerWords(const std::string& name, bool plane) {
    return "'" + name + "' (" + LoadString(plane ? kStrKicadEngineWordPlane : kStrKicadEngineWordSignal) +
           ")";
}

std::string Run::ProjectText(const fs::path& project, const RulePlan& plan) {
    KicadProject read = ReadKicadProject(project.string());
    if (read.found && !read.json)
        facts_.notes.push_back(FormatString(kStrKicadEngineProjectLeftOut, {project.string(), read.why}));
    return ProjectJsonForCheck(read.json ? std::move(*read.json) : nlohmann::ordered_json::object(), plan);
}

int Run::StartBoardProcess(Background& process, const RulePlan& plan, const fs::path& master,
                           const fs::path& project, const std::string& projectText,
                           const std::string& folder) {
    // Zones are checked as KiCad's Design Rules Checker dialog checks them:
    // refilled first (its Python module's zone filler, into a copy of the
    // copy), unless the engine is told to check them as saved. The same load
    // of the board then places the hazards.
    facts_.zonesRefilled = !env_.zonesAsSaved;
    boardProcess_ = &process;
    // With the project as KiCad's checks get it: one that cannot be used is
    // no more given to the zone filler than to the checker.
    fs::path masterProject = master;
    masterProject.replace_extension(".kicad_pro");
    if (!ReplaceFileContent(masterProject.string(), projectText))
        return Fail(FormatString(kStrKicadEngineCannotCopy, {project.string(), std::strerror(errno)}));
    ready_ = folder + "/ready";
    boardLog_ = folder + "/board.log";
    std::vector<std::string> argv = {env_.python, env_.positions};
    // Track widths are measured from the board itself: the exact width of
    // every track, with no report limit to split a check for.
    nlohmann::json widthRules = nlohmann::json::array();
    auto mm = [this](double v) {
        return IsFilledValue(v)
                   ? nlohmann::json(ConvertDesignUnits(v, facts_.units, kDesUnitMM, kBaseUnitNanometer))
                   : nlohmann::json(nullptr);
    };
    for (const PlannedRule& r : plan.rules)
        if (MeasuredByBoard(r))
            widthRules.push_back({r.name, r.kicadLayer, mm(r.limits.minimum), mm(r.limits.maximum)});
    const std::string widthRulesFile = folder + "/width-rules.json";
    if (!widthRules.empty() && ReplaceFileContent(widthRulesFile, widthRules.dump())) {
        widths_ = folder + "/widths.json";
        for (const std::string& a : {std::string("--widths"), widthRulesFile, widths_}) argv.push_back(a);
    }
    if (facts_.zonesRefilled) {
        std::error_code ec;
        fs::create_directory(fs::path(folder) / "refilled", ec);
        refilled_ = (fs::path(folder) / "refilled" / master.filename()).string();
        argv.push_back("--refill");
        argv.push_back(refilled_);
    }
    for (const std::string& a : {master.string(), ready_, folder + "/places.json", folder + "/placed.json"})
        argv.push_back(a);
    refillStart_ = std::chrono::steady_clock::now();
    if (facts_.zonesRefilled) progress_.Report({kProgressRefill, 0, LoadString(kStrKicadProgressRefill)});
    Outcome o;
    if (!process.Start({argv, boardLog_, folder}, o)) {
        if (facts_.zonesRefilled)
            return Fail(FormatString(kStrKicadEngineCannotRefill, {env_.python, o.how}));
        boardProcessFailure_ = o.how;
        widths_.clear();  // KiCad checks them
    }
    return 0;
}

int Run::ReadWidths(const RulePlan& plan, double timeout, std::vector<CheckResult>& results) {
    if (widths_.empty()) return 0;
    // Written before the board is ready.
    if (!::IsRegularFile(widths_) && !BoardProcessEnded())
        boardEnded_ = boardProcess_->Wait(
            timeout, boardOutcome_, [](const std::string& path) { return ::IsRegularFile(path); }, widths_);
    DrcReport report;
    if (!::IsRegularFile(widths_) || !ParseDrcReport(ReadWholeFile(widths_), report)) {
        if (StopSignal()) return Fail(FormatString(kStrKicadEngineStopped, {StopSignal()}));
        std::string why =
            boardOutcome_.status < 0 ? boardOutcome_.how : LastLogLine(ReadWholeFile(boardLog_));
        if (why.empty()) why = LoadString(kStrKicadEngineNoReport);
        return Fail(FormatString(kStrKicadEngineFailed, {why}));
    }
    CheckResult measured;
    measured.violations = std::move(report.violations);
    for (const PlannedRule& r : plan.rules)
        if (MeasuredByBoard(r)) measured.rules.push_back(&r);
    results.push_back(std::move(measured));
    return 0;
}

bool Run::BoardProcessEnded() {
    if (!boardEnded_ && boardProcess_) boardEnded_ = boardProcess_->Ended(boardOutcome_);
    return boardEnded_;
}

int Run::AwaitRefill(double timeout) {
    if (refilled_.empty() || refillReady_) return 0;
    if (!::IsRegularFile(ready_) && !boardEnded_) {
        const double left = std::max(0.1, timeout - Seconds(refillStart_));
        boardEnded_ = boardProcess_->Wait(
            left, boardOutcome_, [](const std::string& path) { return ::IsRegularFile(path); }, ready_);
    }
    if (::IsRegularFile(ready_)) {
        refillReady_ = true;
        return 0;
    }
    // It ended before the copy was refilled.
    const Outcome& o = boardOutcome_;
    if (StopSignal()) return Fail(FormatString(kStrKicadEngineStopped, {StopSignal()}));
    if (o.timedOut) return Fail(FormatString(kStrKicadEngineTimedOut, {static_cast<int>(timeout)}));
    if (o.status == 4)
        return Fail(FormatString(kStrKicadEngineFailed, {LoadString(kStrKicadEngineCannotLoad)}));
    std::string why = o.status < 0 ? o.how : LastLogLine(ReadWholeFile(boardLog_));
    if (why.empty()) why = FormatString(kStrKicadEngineExitStatus, {o.status});
    return Fail(FormatString(kStrKicadEngineCannotRefill, {env_.python, why}));
}

int Run::CheckAtEachLevel(const RulePlan& plan, const fs::path& board, const fs::path& master,
                          const std::string& folder, const std::string& projectText, double timeout,
                          const std::map<std::string, std::string>& shownLayers,
                          std::vector<CheckResult>& results) {
    std::error_code ec;
    const int parallel = parallel_;
    // A rule whose reported value is exact is checked once, at its loosest
    // limit: the values found there grade it at the stricter ones. The
    // others are checked at every level they set.
    std::set<std::pair<const PlannedRule*, int>> taken;  // rule and level of a check
    std::vector<Check> pending;
    // With cores to spare, the rules that need no zones are checked on the
    // copy as it is while the zones are refilled, the others after.
    const bool apart = parallel > 1 && !refilled_.empty();
    for (int level = 0; level < kLevels; ++level) {
        Check c[2];
        for (const PlannedRule& r : plan.rules)
            if (InLevel(r, level) && (!ValueIsExact(*r.def) || LoosestLevel(r) == level) &&
                (widths_.empty() || !MeasuredByBoard(r))) {
                c[apart && NeedsZones(*r.def) ? 1 : 0].rules.push_back(&r);
                taken.insert({&r, level});
            }
        for (Check& part : c)
            if (!part.rules.empty()) {
                part.level = level;
                pending.push_back(part);
            }
    }
    // Gated checks start once the zones are refilled.
    auto gate = [this, timeout] {
        if (refilled_.empty() || ::IsRegularFile(ready_)) return eGate::Open;
        return BoardProcessEnded() || Seconds(refillStart_) > timeout ? eGate::Closed : eGate::Wait;
    };
    double seenLo = kOpenEnd, seenHi = -kOpenEnd;  // where the checks saw items (mm)
    for (int round = 0; !pending.empty(); ++round) {
        std::vector<Process> processes;
        std::vector<fs::path> dirs;
        std::vector<std::string> copyFailures(pending.size());
        for (size_t i = 0; i < pending.size(); ++i) {
            const fs::path dir =
                fs::path(folder) / ("check-" + std::to_string(round) + "-" + std::to_string(i));
            fs::create_directory(dir, ec);
            const fs::path copy = dir / board.filename();
            const bool zones =
                !refilled_.empty() && std::any_of(pending[i].rules.begin(), pending[i].rules.end(),
                                                  [](const PlannedRule* r) { return NeedsZones(*r->def); });
            const fs::path source = zones ? fs::path(refilled_) : master;
            // The board, linked (else copied) in when the check starts.
            auto link = [source, copy, &failure = copyFailures[i]](std::string& why) {
                std::error_code e;
                fs::create_hard_link(source, copy, e);
                if (e) {
                    e.clear();
                    fs::copy_file(source, copy, e);
                }
                if (e) why = failure = e.message();
                return !e;
            };
            const bool gated = zones && !refillReady_;
            std::string why;
            if (ec || (!gated && !link(why)))
                return Fail(
                    FormatString(kStrKicadEngineCannotCopy, {board.string(), ec ? ec.message() : why}));
            fs::path rules = copy, projectCopy = copy;
            rules.replace_extension(".kicad_dru");
            projectCopy.replace_extension(".kicad_pro");
            if (!ReplaceFileContent(projectCopy.string(), ProjectForRules(projectText, pending[i].rules)) ||
                !ReplaceFileContent(rules.string(), FormatKicadRules(pending[i].rules, facts_.units,
                                                                     pending[i].level, pending[i].region)))
                return Fail(FormatString(kStrKicadEngineCannotCopy, {board.string(), std::strerror(errno)}));
            processes.push_back(
                {{env_.kicadCli, "pcb", "drc", "--format", "json", "--severity-all", "--units", "mm",
                  "--all-track-errors", "-o", (dir / "report.json").string(), copy.string()},
                 (dir / "kicad.log").string(),
                 folder,
                 gated,
                 gated ? std::function<bool(std::string&)>(link) : nullptr});
            dirs.push_back(dir);
        }
        // The first round's checks are the run; later ones check again
        // where KiCad's report limit cut a check short.
        const auto ended = [&](size_t done) {
            const double part = static_cast<double>(done) / static_cast<double>(processes.size());
            const int total = static_cast<int>(processes.size());
            if (round == 0)
                progress_.Report({kProgressChecks + (kProgressPlace - kProgressChecks) * part, 0,
                                  FormatString(kStrKicadProgressChecks, {static_cast<int>(done), total})});
            else
                progress_.Report({kProgressPlace, 0,
                                  FormatString(kStrKicadProgressAgain, {static_cast<int>(done), total})});
        };
        ended(0);
        const std::vector<Outcome> outcomes = RunAll(processes, parallel, timeout, gate, ended);
        facts_.checks += static_cast<int>(processes.size());
        std::vector<Check> next;
        for (size_t i = 0; i < pending.size(); ++i) {
            const Outcome& o = outcomes[i];
            facts_.kicadCheckSeconds += o.seconds;
            if (StopSignal()) return Fail(FormatString(kStrKicadEngineStopped, {StopSignal()}));
            // Not started: the zones could not be refilled.
            if (o.notStarted)
                if (const int failed = AwaitRefill(timeout)) return failed;
            if (!copyFailures[i].empty())
                return Fail(FormatString(kStrKicadEngineCannotCopy, {board.string(), copyFailures[i]}));
            if (o.timedOut) return Fail(FormatString(kStrKicadEngineTimedOut, {static_cast<int>(timeout)}));
            if (o.status < 0) return Fail(FormatString(kStrKicadEngineCannotRun, {env_.kicadCli, o.how}));
            const std::string copy = (dirs[i] / board.filename()).string();
            if (o.status != 0) {
                // The refill's load of the same board says why first, in its own words.
                if (const int failed = AwaitRefill(timeout)) return failed;
                std::string why = LastLogLine(ReadWholeFile((dirs[i] / "kicad.log").string()));
                if (why.empty()) why = FormatString(kStrKicadEngineExitStatus, {o.status});
                // KiCad names the file it was given: the user knows their own board.
                for (size_t at = why.find(copy); at != std::string::npos;
                     at = why.find(copy, at + board.string().size()))
                    why.replace(at, copy.size(), board.string());
                return Fail(FormatString(kStrKicadEngineFailed, {why}));
            }
            DrcReport report;
            if (!ParseDrcReport(ReadWholeFile((dirs[i] / "report.json").string()), report))
                return Fail(FormatString(kStrKicadEngineFailed, {LoadString(kStrKicadEngineNoReport)}));
            for (const DrcViolation& v : report.violations)
                for (const DrcItem& item : v.items) {
                    seenLo = std::min(seenLo, item.x);
                    seenHi = std::max(seenHi, item.x);
                }
            fs::remove_all(dirs[i], ec);
            const Check& check = pending[i];
            CheckResult result;
            result.level = check.level;
            result.rules = check.rules;
            std::set<std::string> cut;  // codes KiCad may have cut short
            for (const auto& [code, n] : report.perCode)
                if (n >= ReportLimit(code)) cut.insert(code);
            for (DrcViolation& v : report.violations) {
                if (cut.count(v.code)) continue;
                // A value too near a stricter level's limit for the report's
                // four decimals to grade: KiCad checks that rule there too,
                // on all its layers (see the families below).
                const PlannedRule* rule = v.hasActual ? RuleOf(plan, v, shownLayers) : nullptr;
                if (rule && ValueIsExact(*rule->def))
                    for (int level = 0; level < kLevels; ++level)
                        if (!taken.count({rule, level}) &&
                            UndecidedAtLevel(*rule, level, v.actual, facts_.units)) {
                            Check again{level, {}, Region{}, 0};
                            for (const PlannedRule& r : plan.rules)
                                if (SameFamily(r, *rule) && InLevel(r, level) &&
                                    taken.insert({&r, level}).second)
                                    again.rules.push_back(&r);
                            next.push_back(again);
                        }
                result.violations.push_back(std::move(v));
            }
            results.push_back(std::move(result));
            // The rules of a code that reached the limit are checked again:
            // their families in two halves, and a family that reaches it
            // alone on each part of its band of the board. A family is a
            // scheme rule on every layer (on one side, for silkscreen): KiCad
            // reports a pair of items that meet on several layers once, on
            // the first layer whose rule it breaks, so the layers of one rule
            // are never checked apart.
            for (const std::string& code : cut) {
                std::vector<std::vector<const PlannedRule*>> families;
                for (const PlannedRule* r : check.rules) {
                    if (!RaisesCode(*r->def, code)) continue;
                    auto same = [r](const std::vector<const PlannedRule*>& f) {
                        return SameFamily(*f[0], *r);
                    };
                    const auto family = std::find_if(families.begin(), families.end(), same);
                    if (family == families.end())
                        families.push_back({r});
                    else
                        family->push_back(r);
                }
                if (families.empty()) continue;  // not the engine's
                if (families.size() > 1) {
                    Check halves[2] = {{check.level, {}, check.region, check.cuts},
                                       {check.level, {}, check.region, check.cuts}};
                    for (size_t f = 0; f < families.size(); ++f)
                        for (const PlannedRule* r : families[f])
                            halves[f < families.size() / 2 ? 0 : 1].rules.push_back(r);
                    next.push_back(halves[0]);
                    next.push_back(halves[1]);
                    continue;
                }
                const std::vector<const PlannedRule*>& rules = families[0];
                std::vector<double> places;
                for (const DrcViolation& v : report.violations)
                    if (v.code == code &&
                        std::find(rules.begin(), rules.end(), RuleOf(plan, v, shownLayers)) != rules.end())
                        for (const DrcItem& item : v.items)
                            if (item.x >= (check.region.bounded ? check.region.lo : -kOpenEnd) &&
                                item.x < (check.region.bounded ? check.region.hi : kOpenEnd))
                                places.push_back(item.x);
                const std::vector<Region> bands = CutRegion(check.region, seenLo, seenHi, std::move(places));
                if (check.cuts >= kMostCuts || bands.empty()) {
                    const double width =
                        check.region.bounded ? check.region.hi - check.region.lo : 2 * kOpenEnd;
                    const std::string name = rules.size() == 1 ? rules[0]->name : rules[0]->def->keyword;
                    return Fail(
                        FormatString(kStrKicadEngineIncomplete, {ReportLimit(code), name, FormatG(width)}));
                }
                for (const Region& band : bands) next.push_back({check.level, rules, band, check.cuts + 1});
            }
        }
        pending = std::move(next);
    }
    return 0;
}

int Run::Execute() {
    if (!::IsRegularFile(args_.jobPath)) return Fail(FormatString(kStrKicadEngineNoBoard, {args_.jobPath}));
    const fs::path board = fs::absolute(args_.jobPath);
    facts_.board = board.string();
    if (board.extension() != ".kicad_pcb")
        return Fail(FormatString(kStrKicadEngineNotBoard, {args_.jobPath}));
    const fs::path jobDir = board.parent_path();
    if (const std::string failed = PrepareLogFiles(jobDir.string(), logDir_); !failed.empty())
        return Fail(failed);

    // The job's design units and conductive layers, and the settings. The
    // reader's diagnostics go to a log of the engine's own: the job's error
    // log belongs to the dialog.
    PrivateFolder folder("quillmark-kicad");
    if (folder.Path().empty())
        return Fail(FormatString(kStrKicadEngineNoPrivateFolder, {std::strerror(errno)}));
    EngineStart start;
    const std::string failed =
        ReadEngineStart(board.string(), args_.schemePath, folder.Path() + "/settings.log", start);
    facts_.settingsFile = start.settingsFile;
    if (!failed.empty()) return Fail(failed);
    const EngineJob& job = start.job;
    const EngineScheme& scheme = *start.scheme;
    const int layerCount = job.LayerCount();
    for (const EngineLayer& layer : job.layers) facts_.layerNames.push_back(layer.name);
    facts_.units = job.units;

    // The board's own copper stack, read from its head: it must be the job's.
    KicadBoard stack;
    BoardError boardError;
    if (!ReadKicadBoardFile(board.string(), stack, boardError, eBoardRead::Stack))
        return Fail(FormatString(kStrKicadEngineBoardUnreadable, {boardError.Text()}));
    if (static_cast<int>(stack.copper.size()) != layerCount)
        return Fail(FormatString(kStrKicadEngineLayerMismatch,
                                 {layerCount, static_cast<int>(stack.copper.size()), board.string()}));
    // Layer by layer, the job's name and kind are the board's: a board whose
    // layers were renamed, reordered or changed between signal and plane
    // since the import is not checked with the job's settings.
    for (int n = 1; n <= layerCount; ++n) {
        const BoardLayer& onBoard = stack.copper[static_cast<size_t>(n - 1)];
        const bool jobPlane = job.layers[static_cast<size_t>(n - 1)].plane;
        const std::string& jobName = job.layers[static_cast<size_t>(n - 1)].name;
        if (onBoard.name != jobName || onBoard.IsPlane() != jobPlane)
            return Fail(FormatString(
                kStrKicadEngineStackDiffers,
                {n, LayerWords(onBoard.name, onBoard.IsPlane()), LayerWords(jobName, jobPlane)}));
    }
    std::vector<std::string> copperLayers;
    std::map<std::string, std::string> shownLayers;  // the name KiCad shows: the canonical one
    for (const BoardLayer& layer : stack.copper) {
        copperLayers.push_back(layer.canonical);
        shownLayers[layer.name] = layer.canonical;
    }

    const RulePlan plan = PlanRules({scheme.settings, scheme.tables.Set(), scheme.pages, copperLayers});
    if (plan.rules.empty()) return Fail(LoadString(kStrKicadEngineNothingToCheck));

    // KiCad's checker: kicad-cli of KiCad 8 or later.
    const std::string versionLog = folder.Path() + "/version.log";
    const Outcome version = RunAll({{{env_.kicadCli, "version"}, versionLog, folder.Path()}}, 1, 60).front();
    if (StopSignal()) return Fail(FormatString(kStrKicadEngineStopped, {StopSignal()}));
    int major = 0;
    if (version.status != 0 || !ReadKicadVersion(ReadWholeFile(versionLog), facts_.kicadVersion, major)) {
        std::string why = version.status < 0 ? version.how : LastLogLine(ReadWholeFile(versionLog));
        if (why.empty()) why = FormatString(kStrKicadEngineExitStatus, {version.status});
        return Fail(FormatString(kStrKicadEngineNoCli, {env_.kicadCli, why}));
    }
    if (major < 8) return Fail(FormatString(kStrKicadEngineOldCli, {env_.kicadCli, facts_.kicadVersion}));

    // KiCad checks private copies of the board, with the engine's rules and
    // the board's project beside each. The project carries the board's net
    // classes; its severities and exclusions are set so that none of the
    // engine's violations is dropped. A board without one gets one.
    std::error_code ec;
    const double timeout = EnvNumber("QM_KICAD_TIMEOUT", kDefaultTimeoutSeconds);
    const fs::path master = fs::path(folder.Path()) / board.filename();
    fs::copy_file(board, master, ec);
    if (ec) return Fail(FormatString(kStrKicadEngineCannotCopy, {board.string(), ec.message()}));
    fs::path project = board;
    project.replace_extension(".kicad_pro");
    const std::string projectText = ProjectText(project, plan);
    Background boardProcess;
    if (const int failed = StartBoardProcess(boardProcess, plan, master, project, projectText, folder.Path()))
        return failed;
    // On one core the checks wait for the refill; else only those that need zones.
    parallel_ = static_cast<int>(
        EnvNumber("QM_KICAD_JOBS", static_cast<double>(ChecksAtOnce(fs::file_size(board, ec)))));
    if (parallel_ <= 1)
        if (const int failed = AwaitRefill(timeout)) return failed;

    std::vector<CheckResult> results;
    const auto kicadStart = std::chrono::steady_clock::now();
    if (const int failed =
            CheckAtEachLevel(plan, board, master, folder.Path(), projectText, timeout, shownLayers, results))
        return failed;
    if (const int failed = AwaitRefill(timeout)) return failed;
    if (const int failed = ReadWidths(plan, timeout, results)) return failed;
    facts_.kicadSeconds = Seconds(kicadStart);
    std::vector<Hazard> hazards = CollectHazards(plan, results, facts_.units, shownLayers);
    progress_.Report({kProgressPlace, 0, LoadString(kStrKicadProgressPlace)});
    PlaceHazards(boardProcess, folder.Path(), timeout, hazards);
    return Finish(plan, hazards);
}

}  // namespace

int RunKicadEngine(int argc, char** argv, const EngineEnvironment& env) {
    EngineArgs args;
    if (!ReadEngineArguments(argc, argv, LoadString(kStrKicadEngineUsage), args)) return kEngineFailed;
    CatchStopSignals();
    return Run(args, env).Execute();
}

}  // namespace qm::kicad
