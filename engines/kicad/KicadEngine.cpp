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

using engine::CatchStopSignals;
using engine::LastLogLine;
using engine::Outcome;
using engine::PrivateFolder;
using engine::Process;
using engine::ReadKicadVersion;
using engine::RunAll;
using engine::StopSignal;

namespace {

using EngineArgs = EngineCommandLine;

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
    // Refills the zones of `master` (unless they are checked as saved); 0, or the failure's status.
    int RefillZones(const fs::path& master, const fs::path& project, const std::string& projectText,
                    const std::string& folder, double timeout);
    // KiCad's checks at each limit level, split where KiCad's report limit
    // would cut a count short; 0, or the failure's status.
    int CheckAtEachLevel(const RulePlan& plan, const fs::path& board, const fs::path& master,
                         const std::string& folder, const std::string& projectText, double timeout,
                         std::vector<CheckResult>& results);
    // Places the hazards of two items at their closest approach on `board`.
    void PlaceHazards(const std::string& board, const std::string& folder, double timeout,
                      std::vector<Hazard>& hazards);

    EngineArgs args_;
    const EngineEnvironment& env_;
    RunFacts facts_;
    std::string logDir_;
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

void Run::PlaceHazards(const std::string& board, const std::string& folder, double timeout,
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
                      log = folder + "/places.log";
    if (!ReplaceFileContent(in, requests.dump())) return;
    const Outcome o =
        RunAll({{{env_.python, env_.positions, board, in, out}, log, folder}}, 1, timeout).front();
    const nlohmann::json answers = nlohmann::json::parse(ReadWholeFile(out), nullptr, false);
    if (o.status != 0 || !answers.is_array() || answers.size() != asked.size()) {
        std::string why = o.status < 0 ? o.how : LastLogLine(ReadWholeFile(log));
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

// Refills every zone of the board named by the first argument, in place,
// with KiCad's own zone filler. Exit status 3: no pcbnew, 4: KiCad cannot
// load the board, 5: it cannot save it; the reason on standard error.
constexpr const char* kRefillZones =
    "import sys\n"
    "try:\n"
    "    import pcbnew\n"
    "except Exception as e:\n"
    "    sys.stderr.write(\"KiCad's Python module pcbnew cannot be loaded (%s)\\n\" % e)\n"
    "    sys.exit(3)\n"
    "try:\n"
    "    board = pcbnew.LoadBoard(sys.argv[1])\n"
    "except Exception as e:\n"
    "    board = None\n"
    "if board is None:\n"
    "    sys.exit(4)\n"
    "pcbnew.ZONE_FILLER(board).Fill(board.Zones())\n"
    "if not board.Save(sys.argv[1]):\n"
    "    sys.stderr.write('the refilled board cannot be saved\\n')\n"
    "    sys.exit(5)\n";

// KiCad's report limit: it stops reporting a violation type after this
// many in one check, so a count that reaches it may be short.
constexpr int kReportLimit = 199;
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
// kBandsPerCut of equal width over the part of it where the checks so far
// saw items (`seenLo` to `seenHi`, mm), its open ends kept. Empty when that
// part is too narrow to cut.
std::vector<Region> CutRegion(const Region& region, double seenLo, double seenHi) {
    const double lo = region.bounded ? region.lo : -kOpenEnd, hi = region.bounded ? region.hi : kOpenEnd;
    const double from = std::max(lo, seenLo), to = std::min(hi, seenHi);
    if (!(to - from > kNarrowestBand)) return {};
    std::vector<Region> bands;
    double start = lo;
    for (int k = 1; k < kBandsPerCut; ++k) {
        const double cut = from + (to - from) * k / kBandsPerCut;
        bands.push_back({true, start, cut});
        start = cut;
    }
    bands.push_back({true, start, hi});
    return bands;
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

int Run::RefillZones(const fs::path& master, const fs::path& project, const std::string& projectText,
                     const std::string& folder, double timeout) {
    // Zones are checked as KiCad's Design Rules Checker dialog checks them:
    // refilled first (its Python module's zone filler, on the copy), unless
    // the engine is told to check them as saved.
    facts_.zonesRefilled = !env_.zonesAsSaved;
    if (facts_.zonesRefilled) {
        // With the project as KiCad's checks get it: one that cannot be used
        // is no more given to the zone filler than to the checker.
        fs::path masterProject = master;
        masterProject.replace_extension(".kicad_pro");
        if (!ReplaceFileContent(masterProject.string(), projectText))
            return Fail(FormatString(kStrKicadEngineCannotCopy, {project.string(), std::strerror(errno)}));
        const std::string fillLog = folder + "/refill.log";
        progress_.Report({kProgressRefill, 0, LoadString(kStrKicadProgressRefill)});
        const Outcome fill =
            RunAll({{{env_.python, "-c", kRefillZones, master.string()}, fillLog, folder}}, 1, timeout)
                .front();
        if (StopSignal()) return Fail(FormatString(kStrKicadEngineStopped, {StopSignal()}));
        if (fill.timedOut) return Fail(FormatString(kStrKicadEngineTimedOut, {static_cast<int>(timeout)}));
        if (fill.status == 4)
            return Fail(FormatString(kStrKicadEngineFailed, {LoadString(kStrKicadEngineCannotLoad)}));
        if (fill.status != 0) {
            std::string why = fill.status < 0 ? fill.how : LastLogLine(ReadWholeFile(fillLog));
            if (why.empty()) why = FormatString(kStrKicadEngineExitStatus, {fill.status});
            return Fail(FormatString(kStrKicadEngineCannotRefill, {env_.python, why}));
        }
    }

    return 0;
}

int Run::CheckAtEachLevel(const RulePlan& plan, const fs::path& board, const fs::path& master,
                          const std::string& folder, const std::string& projectText, double timeout,
                          std::vector<CheckResult>& results) {
    std::error_code ec;
    const int parallel = static_cast<int>(
        EnvNumber("QM_KICAD_JOBS", static_cast<double>(ChecksAtOnce(fs::file_size(board, ec)))));
    std::vector<Check> pending;
    for (int level = 0; level < kLevels; ++level) {
        Check c;
        c.level = level;
        for (const PlannedRule& r : plan.rules)
            if (InLevel(r, level)) c.rules.push_back(&r);
        if (!c.rules.empty()) pending.push_back(c);
    }
    double seenLo = kOpenEnd, seenHi = -kOpenEnd;  // where the checks saw items (mm)
    for (int round = 0; !pending.empty(); ++round) {
        std::vector<Process> processes;
        std::vector<fs::path> dirs;
        for (size_t i = 0; i < pending.size(); ++i) {
            const fs::path dir =
                fs::path(folder) / ("check-" + std::to_string(round) + "-" + std::to_string(i));
            fs::create_directory(dir, ec);
            const fs::path copy = dir / board.filename();
            if (!ec) fs::create_hard_link(master, copy, ec);
            if (ec) {
                ec.clear();
                fs::copy_file(master, copy, ec);
            }
            if (ec) return Fail(FormatString(kStrKicadEngineCannotCopy, {board.string(), ec.message()}));
            fs::path rules = copy, projectCopy = copy;
            rules.replace_extension(".kicad_dru");
            projectCopy.replace_extension(".kicad_pro");
            if (!ReplaceFileContent(projectCopy.string(), projectText) ||
                !ReplaceFileContent(rules.string(), FormatKicadRules(pending[i].rules, facts_.units,
                                                                     pending[i].level, pending[i].region)))
                return Fail(FormatString(kStrKicadEngineCannotCopy, {board.string(), std::strerror(errno)}));
            processes.push_back(
                {{env_.kicadCli, "pcb", "drc", "--format", "json", "--severity-all", "--units", "mm",
                  "--all-track-errors", "-o", (dir / "report.json").string(), copy.string()},
                 (dir / "kicad.log").string(),
                 folder});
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
        const std::vector<Outcome> outcomes = RunAll(processes, parallel, timeout, ended);
        facts_.checks += static_cast<int>(processes.size());
        std::vector<Check> next;
        for (size_t i = 0; i < pending.size(); ++i) {
            const Outcome& o = outcomes[i];
            facts_.kicadCheckSeconds += o.seconds;
            if (StopSignal()) return Fail(FormatString(kStrKicadEngineStopped, {StopSignal()}));
            if (o.timedOut) return Fail(FormatString(kStrKicadEngineTimedOut, {static_cast<int>(timeout)}));
            if (o.status < 0) return Fail(FormatString(kStrKicadEngineCannotRun, {env_.kicadCli, o.how}));
            const std::string copy = (dirs[i] / board.filename()).string();
            if (o.status != 0) {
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
            std::set<std::string> cut;  // codes KiCad may have cut short
            for (const auto& [code, n] : report.perCode)
                if (n >= kReportLimit) cut.insert(code);
            for (DrcViolation& v : report.violations)
                if (!cut.count(v.code)) result.violations.push_back(std::move(v));
            results.push_back(std::move(result));
            // The rules of a code that reached the limit are checked again:
            // each on its own, and a rule that reaches it alone on each half
            // of its band of the board.
            for (const std::string& code : cut) {
                std::vector<const PlannedRule*> rules;
                for (const PlannedRule* r : check.rules)
                    if (RaisesCode(*r->def, code)) rules.push_back(r);
                if (rules.size() > 1) {
                    for (const PlannedRule* r : rules)
                        next.push_back({check.level, {r}, check.region, check.cuts});
                    continue;
                }
                if (rules.empty()) continue;  // not the engine's
                const std::vector<Region> bands = CutRegion(check.region, seenLo, seenHi);
                if (check.cuts >= kMostCuts || bands.empty()) {
                    const double width =
                        check.region.bounded ? check.region.hi - check.region.lo : 2 * kOpenEnd;
                    return Fail(FormatString(kStrKicadEngineIncomplete,
                                             {kReportLimit, rules[0]->name, FormatG(width)}));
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
    if (const int failed = RefillZones(master, project, projectText, folder.Path(), timeout)) return failed;

    std::vector<CheckResult> results;
    const auto kicadStart = std::chrono::steady_clock::now();
    if (const int failed =
            CheckAtEachLevel(plan, board, master, folder.Path(), projectText, timeout, results))
        return failed;
    facts_.kicadSeconds = Seconds(kicadStart);
    std::vector<Hazard> hazards = CollectHazards(plan, results, facts_.units, shownLayers);
    progress_.Report({kProgressPlace, 0, LoadString(kStrKicadProgressPlace)});
    PlaceHazards(master.string(), folder.Path(), timeout, hazards);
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
