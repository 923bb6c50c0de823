// Whole runs of the built KiCad engine on KiCad's demo boards: the hazards
// it reports per analysis, layer and severity equal what KiCad's DRC finds
// when run directly with the same constraints at each threshold, and the
// exit status, the result file and the dialog's result line follow the
// engine contract. Skipped where KiCad's kicad-cli is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "JsonSchemaCheck.h"
#include "SavedEnvironment.h"
#include "apps/ExecCliRunner.h"
#include "env/TempTree.h"
#include "scheme/SchemeJob.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qm::test {
namespace {

const std::string kDemos = "/usr/share/kicad/demos";
constexpr const char* kUnitWords[] = {"in", "mm", "um", "th"};
const std::string kEngine = std::string(QM_KICAD_KVR_HOME) + "/common/linux64/bin/DrcDff.exe";

// docs/hazard-report.schema.json, with the fields this engine always gives
// required.
const json& Schema() {
    static const json schema = [] {
        json s = json::parse(ReadAll(QM_KICAD_SCHEMA_PATH));
        s["properties"]["engine"]["const"] = "DrcDff.exe (KiCad)";
        for (const char* k : {"kicadVersion", "zones"}) s["required"].push_back(k);
        json& hazard = s["properties"]["hazards"]["items"];
        for (const char* k : {"kicadCode", "kicadRule", "kicadText"}) hazard["required"].push_back(k);
        for (const char* k : {"xMm", "yMm"}) hazard["properties"]["items"]["items"]["required"].push_back(k);
        for (const char* k : {"kicadSeconds", "kicadCheckSeconds", "kicadChecks"})
            s["properties"]["timing"]["required"].push_back(k);
        return s;
    }();
    return schema;
}

bool HaveKicad() {
    static const bool have = [] {
        // In a TMPDIR of its own: KiCad leaves its instance lock there.
        const fs::path dir = fs::temp_directory_path();
        CliRun r = ExecCaught(dir, "/bin/sh",
                              {"-c",
                               "d=$(mktemp -d) && TMPDIR=$d /usr/bin/kicad-cli version; s=$?; rm -rf \"$d\"; "
                               "exit $s"});
        return r.status == 0 && fs::is_directory(kDemos);
    }();
    return have;
}

#define REQUIRE_KICAD()                                                                                 \
    if (!HaveKicad())                                                                                   \
    GTEST_SKIP() << "KiCad 9's kicad-cli (/usr/bin/kicad-cli) or the demo boards are missing: install " \
                    "the Debian packages kicad and kicad-demos (on Debian 12 from bookworm-backports)"

// The violation types of the rules these tests write.
constexpr const char* kCodes[] = {"clearance",     "track_width",        "hole_to_hole", "hole_clearance",
                                  "annular_width", "drill_out_of_range", "silk_overlap"};

// One rule of a test scheme and the KiCad rule the test writes for it by
// hand: the reference the engine's own translation is compared with.
struct TestRule {
    const char* keyword;  // scheme keyword (per side with _TOP/_BTM)
    eRulePage page;
    int column;  // Severe column
    int row;     // layer or side row
    double severe, moderate, warning;
    const char* kicad;       // "(layer ...) (condition ...) (constraint NAME" without the limit
    bool allLayers = false;  // a hole rule: one for the board, reported without a layer
};

struct Board {
    std::string path;  // under kDemos
    eDesignUnits units;
    std::vector<int> analyses;
    std::vector<TestRule> rules;
    double holeSevere = -1, holeModerate = -1, holeWarning = -1;  // MINIMUM_HOLE_SIZE
    // The board's project beside it tells KiCad to ignore every kind of
    // violation the engine's rules raise.
    bool projectIgnoresAll = false;
};

// The demo board in a job of its own: job database, Config, LogFiles.
class KicadJob {
public:
    KicadJob(const fs::path& root, const Board& b, int layers) : board_(b), layers_(layers) {
        dir_ = root / "job";
        fs::create_directories(dir_);
        const fs::path src = fs::path(kDemos) / b.path;
        boardPath_ = dir_ / src.filename();
        fs::copy_file(src, boardPath_);
        CliRun made = ExecCaught(root, QMCLI_PATH,
                                 {"job", "import", boardPath_.string(), "--units", kUnitWords[b.units]});
        EXPECT_EQ(made.status, 0) << made.err;
        fs::create_directories(dir_ / "Config");
        fs::create_directories(dir_ / "LogFiles");
        if (b.projectIgnoresAll) {
            fs::path project = src;
            json pro = json::parse(ReadAll(project.replace_extension(".kicad_pro").string()));
            for (auto& [code, severity] : pro["board"]["design_settings"]["rule_severities"].items())
                severity = "ignore";
            for (const char* code : kCodes)
                pro["board"]["design_settings"]["rule_severities"][code] = "ignore";
            fs::path copy = boardPath_;
            std::ofstream(copy.replace_extension(".kicad_pro").string()) << pro.dump(2);
            projectText_ = pro.dump(2);
        }
    }

    // The project beside the board as the test wrote it; empty for none.
    const std::string& ProjectText() const { return projectText_; }

    const fs::path& BoardPath() const { return boardPath_; }
    fs::path LogFile(const char* name) const { return dir_ / "LogFiles" / name; }

    // Writes the run-parameters file of the test scheme, every layer selected.
    std::string WriteSettings() const {
        SchemeJob job(layers_, board_.units, kBaseUnitNanometer, "-KORLAN");
        for (int a : board_.analyses) job.settings.analyses[a] = true;
        for (int n = 1; n <= layers_; ++n) job.settings.SelectLayer(n, true);
        for (const TestRule& r : board_.rules) {
            CRuleTable* t = TableOf(job.tables.Set(), r.page);
            t->Set(r.severe, r.row, r.column, true);
            t->Set(r.moderate, r.row, r.column + 1, true);
            t->Set(r.warning, r.row, r.column + 2, true);
        }
        job.pages.drill.holeSevere = board_.holeSevere;
        job.pages.drill.holeModerate = board_.holeModerate;
        job.pages.drill.holeWarning = board_.holeWarning;
        const std::string path = (dir_ / "Config" / "DrcDffParameters.dat").string();
        std::ofstream(path, std::ios::binary) << job.Text("Test", SchemeLocation::Local);
        return path;
    }

    CliRun RunEngine(const std::string& scheme) const {
        return ExecCaught(dir_, kEngine, {"-rcl", "-p", boardPath_.string(), "-scheme", scheme});
    }

    json Report() const {
        std::ifstream in(LogFile("DrcDffReport.json"));
        return json::parse(in, nullptr, false);
    }

private:
    Board board_;
    int layers_;
    fs::path dir_;
    fs::path boardPath_;
    std::string projectText_;
};

std::string Mm(double v, eDesignUnits units) {
    return std::to_string(ConvertDesignUnits(v, units, kDesUnitMM, kBaseUnitNanometer)) + "mm";
}

// KiCad's report limit of one violation type in one check.
constexpr int kKicadReportLimit = 199;

// kicad-cli's JSON report of a copy of `board` checked with the rules `dru`
// and the demo's own project, every type these tests use at "error".
json KicadReport(const fs::path& folder, const fs::path& board, const std::string& dru) {
    fs::create_directories(folder);
    const fs::path copy = folder / board.filename();
    fs::copy_file(board, copy, fs::copy_options::overwrite_existing);
    fs::path rules = copy, project = copy,
             demoProject = fs::path(kDemos) / board.parent_path().filename() / board.filename();
    std::ofstream(rules.replace_extension(".kicad_dru").string()) << dru;
    json pro = json::object();
    if (fs::exists(demoProject.replace_extension(".kicad_pro")))
        pro = json::parse(ReadAll(demoProject.string()));
    for (const char* code : kCodes) pro["board"]["design_settings"]["rule_severities"][code] = "error";
    pro["board"]["design_settings"]["drc_exclusions"] = json::array();
    std::ofstream(project.replace_extension(".kicad_pro").string()) << pro.dump(2);
    // KiCad leaves its instance lock in TMPDIR: the reference's own.
    CliRun r = ExecCaught(folder, "/usr/bin/env",
                          {"TMPDIR=" + folder.string(), "/usr/bin/kicad-cli", "pcb", "drc", "--format",
                           "json", "--severity-all", "--units", "mm", "--all-track-errors", "-o",
                           (folder / "report.json").string(), copy.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(ReadAll((folder / "report.json").string()), nullptr, false);
}

// The rule named in a violation's description: "(rule 'r3' ..." or
// "(r3 clearance ...".
std::string RuleNamed(const std::string& description) {
    static const std::regex named(R"(\((?:rule ')?(r[0-9]+|hole)['\s])");
    std::smatch m;
    return std::regex_search(description, m, named) ? m[1].str() : std::string();
}

// Hazards per "KEYWORD row severity" as KiCad finds them in direct runs
// with the same constraints, one run per threshold: what the Severe run
// finds is severe, what the Moderate run finds beyond it moderate, what
// the Warning run finds beyond that a warning. No count of a run may reach
// KiCad's report limit, or the reference itself would be short.
std::map<std::string, int> ReferenceCounts(const fs::path& root, const Board& b, const fs::path& board) {
    // "KEYWORD row" per rule name, and the rule counts of each run.
    std::map<std::string, std::string> keyOf;
    std::map<std::string, int> perRun[3];
    for (int level = 0; level < 3; ++level) {
        // The board's own limits of these constraints are silenced, so that
        // they neither count nor use up KiCad's report limit.
        std::string dru = "(version 1)\n";
        for (const char* c : {"clearance", "track_width", "hole_to_hole", "hole_clearance", "annular_width",
                              "hole_size", "silk_clearance"})
            dru += std::string("(rule \"board_") + c + "\" (severity ignore) (constraint " + c +
                   " (min 0mm)))\n";
        int i = 0;
        for (const TestRule& r : b.rules) {
            // Appended, not "r" + ...: GCC 12 at -O3 warns falsely on that form.
            std::string name = "r";
            name += std::to_string(i++);
            keyOf[name] = std::string(r.keyword) + " " + std::to_string(r.allLayers ? 0 : r.row);
            const double limit = level == 0 ? r.severe : level == 1 ? r.moderate : r.warning;
            dru += "(rule \"" + name + "\" " + r.kicad + " (min " + Mm(limit, b.units) + ")))\n";
        }
        if (b.holeSevere >= 0) {
            keyOf["hole"] = "MINIMUM_HOLE_SIZE 0";
            const double limit = level == 0 ? b.holeSevere : level == 1 ? b.holeModerate : b.holeWarning;
            dru += "(rule \"hole\" (constraint hole_size (min " + Mm(limit, b.units) + ")))\n";
        }
        const json report = KicadReport(root / ("reference-" + std::to_string(level)), board, dru);
        std::map<std::string, int> perType;
        for (const json& v : report["violations"]) {
            ++perType[v["type"].get<std::string>()];
            // The hole rule is the only one of its type (KiCad names a via's
            // hole minimum after the board, not the rule).
            const std::string rule =
                v["type"] == "drill_out_of_range" ? std::string("hole") : RuleNamed(v["description"]);
            if (!rule.empty()) ++perRun[level][rule];
        }
        for (const auto& [type, n] : perType)
            EXPECT_LT(n, kKicadReportLimit) << type << " in the reference run";
    }
    std::map<std::string, int> out;
    for (const auto& [rule, key] : keyOf) {
        const int severe = perRun[0][rule], moderate = perRun[1][rule], warning = perRun[2][rule];
        if (severe) out[key + " severe"] += severe;
        if (moderate > severe) out[key + " moderate"] += moderate - severe;
        if (warning > std::max(severe, moderate))
            out[key + " warning"] += warning - std::max(severe, moderate);
    }
    return out;
}

std::map<std::string, int> EngineCounts(const json& report) {
    std::map<std::string, int> out;
    for (const json& h : report["hazards"]) {
        std::string keyword = h["keyword"];
        int row = 0;
        if (h["layer"].is_number()) row = h["layer"];
        if (h["side"].is_string()) row = h["side"] == "top" ? 1 : 2;
        ++out[keyword + " " + std::to_string(row) + " " + std::string(h["severity"])];
    }
    return out;
}

int Total(const std::map<std::string, int>& counts) {
    int n = 0;
    for (const auto& [k, v] : counts) n += v;
    return n;
}

// The straight tracks of a board file by uuid: start, end and width (mm).
struct Segment {
    double x0, y0, x1, y1, width;
};
std::map<std::string, Segment> Segments(const std::string& board) {
    static const std::regex segment(
        R"(\(segment\s+\(start ([-0-9.]+) ([-0-9.]+)\)\s+\(end ([-0-9.]+) ([-0-9.]+)\)\s+\(width ([0-9.]+)\)[^]*?\(uuid \"([^"]+)\"\))");
    std::map<std::string, Segment> out;
    const std::string text = ReadAll(board);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), segment); m != std::sregex_iterator(); ++m)
        out[(*m)[6]] = {std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]), std::stod((*m)[4]),
                        std::stod((*m)[5])};
    return out;
}

// How far a point is from a track's copper: from its centre line, less
// half its width.
double FromCopper(double x, double y, const Segment& s) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy)) - s.width / 2;
}

// Small demo boards with thresholds chosen so that every severity occurs.
const Board kEcc83 = {
    "ecc83/ecc83-pp.kicad_pcb",
    kDesUnitMM,
    {1, 2, 13, 14, 22},
    {
        {"TRACE_TO_TRACE", kPageSignal, 2, 2, 1.0, 1.1, 1.2,
         "(layer \"B.Cu\") (condition \"(A.Type == 'Track' || A.Type == 'Graphic') && (B.Type == 'Track' || "
         "B.Type == 'Graphic')\") (constraint clearance"},
        {"HOLE_TO_HOLE", kPageDrill, 2, 1, 2.5, 2.7, 3.0, "(constraint hole_to_hole", true},
        {"PTH_TO_PAD_ANNULAR", kPageDrill, 17, 1, 0.45, 0.502, 0.6,
         "(condition \"A.Type == 'Pad'\") (constraint annular_width", true},
        {"SILKSCREEN_TO_PTH_PAD_TOP", kPageSilkscreen, 17, 1, 0.1, 0.2, 0.3,
         "(condition \"(A.Layer == 'F.Silkscreen' || B.Layer == 'F.Silkscreen') && "
         "(A.Pad_Type == 'Through-hole' || B.Pad_Type == 'Through-hole')\") (constraint silk_clearance"},
    },
};
const Board kColdfire = {
    "kit-dev-coldfire-xilinx_5213/kit-dev-coldfire-xilinx_5213.kicad_pcb",
    kDesUnitTh,
    {1, 14, 22},
    {
        {"TRACE_TO_TRACE", kPageSignal, 2, 1, 6, 7, 8,
         "(layer \"F.Cu\") (condition \"(A.Type == 'Track' || A.Type == 'Graphic') && (B.Type == 'Track' || "
         "B.Type == 'Graphic')\") (constraint clearance"},
        {"TRACE_TO_TRACE", kPageSignal, 2, 4, 6, 7, 8,
         "(layer \"B.Cu\") (condition \"(A.Type == 'Track' || A.Type == 'Graphic') && (B.Type == 'Track' || "
         "B.Type == 'Graphic')\") (constraint clearance"},
        {"TRACE_TO_PAD", kPageSignal, 5, 1, 6, 7, 8,
         "(layer \"F.Cu\") (condition \"(A.Type == 'Track' || A.Type == 'Graphic') && (B.Type == 'Pad' || "
         "B.Type == 'Via')\") (constraint clearance"},
        {"VIA_TO_PAD_ANNULAR", kPageDrill, 23, 1, 5, 6, 8,
         "(condition \"A.Type == 'Via'\") (constraint annular_width", true},
        {"SILKSCREEN_TO_SMD_PAD_TOP", kPageSilkscreen, 20, 1, 2, 3, 4,
         "(condition \"(A.Layer == 'F.Silkscreen' || B.Layer == 'F.Silkscreen') && "
         "(A.Pad_Type == 'SMD' || B.Pad_Type == 'SMD')\") (constraint silk_clearance"},
    },
};

// A folder and board name with a blank, in microns.
const Board kSonde = {
    "sonde xilinx/sonde xilinx.kicad_pcb",
    kDesUnitMicron,
    {1, 13, 14},
    {
        {"TRACE_TO_TRACE", kPageSignal, 2, 2, 500, 535, 600,
         "(layer \"B.Cu\") (condition \"(A.Type == 'Track' || A.Type == 'Graphic') && (B.Type == 'Track' || "
         "B.Type == 'Graphic')\") (constraint clearance"},
        {"TRACE_TO_PAD", kPageSignal, 5, 1, 500, 535, 600,
         "(layer \"F.Cu\") (condition \"(A.Type == 'Track' || A.Type == 'Graphic') && (B.Type == 'Pad' || "
         "B.Type == 'Via')\") (constraint clearance"},
        {"PTH_TO_CONDUCTIVE", kPageDrill, 5, 2, 500, 550, 600,
         "(layer \"B.Cu\") (condition \"!(A.Pad_Type == 'NPTH, mechanical' || B.Pad_Type == 'NPTH, "
         "mechanical')\") "
         "(constraint hole_clearance"},
        {"PTH_TO_PAD_ANNULAR", kPageDrill, 17, 1, 370, 420, 500,
         "(condition \"A.Type == 'Pad'\") (constraint annular_width", true},
    },
};

Board EccWithIgnoringProject() {
    Board b = kEcc83;
    b.projectIgnoresAll = true;
    return b;
}
const Board kEcc83Ignoring = EccWithIgnoringProject();

class KicadEngineRun : public ::testing::TestWithParam<const Board*> {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "tmp");
        env_.Set("TMPDIR", (root_ / "tmp").string());
    }
    qm::test::TempTree tree_;
    fs::path root_ = tree_.Root();
    SavedEnvironment env_;
};

TEST_P(KicadEngineRun, HazardsEqualKicadsOwnCountsAndTheStatusSaysHowMany) {
    REQUIRE_KICAD();
    const Board& b = *GetParam();
    const int layers = b.path.find("coldfire") != std::string::npos ? 4 : 2;
    KicadJob job(root_, b, layers);
    const std::string settings = job.WriteSettings();
    const std::string before = ReadAll(job.BoardPath().string());

    CliRun run = job.RunEngine(settings);
    const json report = job.Report();
    ASSERT_TRUE(report.is_object()) << run.err;
    CheckAgainstSchema(report, Schema(), "report");
    EXPECT_EQ(report["status"], "hazards") << report["reason"];

    const std::map<std::string, int> engine = EngineCounts(report);
    const std::map<std::string, int> reference = ReferenceCounts(root_, b, job.BoardPath());
    EXPECT_EQ(engine, reference);
    // Every severity occurs, so the classification is tested on each.
    for (const char* s : {" severe", " moderate", " warning"})
        EXPECT_TRUE(std::any_of(engine.begin(), engine.end(), [s](const auto& e) {
            return e.first.find(s) != std::string::npos;
        })) << s;

    const int total = Total(engine);
    EXPECT_EQ(report["hazardCount"], total);
    if (total < 128) {
        EXPECT_EQ(run.status, -total);
        EXPECT_FALSE(fs::exists(job.LogFile("DrcDffResult.txt")));
    } else {
        EXPECT_EQ(run.status, -128);
        EXPECT_EQ(ReadAll(job.LogFile("DrcDffResult.txt").string()),
                  "hazards " + std::to_string(total) + "\n");
    }
    // A gap between two straight tracks is placed at its middle, within 0.1 mm.
    const std::map<std::string, Segment> segments = Segments(job.BoardPath().string());
    int placed = 0;
    for (const json& h : report["hazards"]) {
        if (h["keyword"] != "TRACE_TO_TRACE" || h["items"].size() != 2) continue;
        const auto first = segments.find(h["items"][0]["uuid"].get<std::string>());
        const auto second = segments.find(h["items"][1]["uuid"].get<std::string>());
        if (first == segments.end() || second == segments.end()) continue;  // an arc or a copper graphic
        // In the middle of the gap: as far from either copper, the two
        // distances together the gap KiCad measured (within 0.1 mm).
        const double x = h["positionMm"]["x"], y = h["positionMm"]["y"];
        const double da = FromCopper(x, y, first->second), db = FromCopper(x, y, second->second);
        const double gap =
            ConvertDesignUnits(h["measured"].get<double>(), b.units, kDesUnitMM, kBaseUnitNanometer);
        EXPECT_LE(std::abs(da - db), 0.1) << h["kicadText"] << " at " << h["positionMm"];
        EXPECT_NEAR(da + db, gap, 0.1) << h["kicadText"] << " at " << h["positionMm"];
        ++placed;
    }
    if (std::string(b.rules[0].keyword) == "TRACE_TO_TRACE") {
        EXPECT_GT(placed, 0);
    }
    // Positions in mm and items come with each hazard; the readable report lists them all.
    for (const json& h : report["hazards"]) {
        ASSERT_FALSE(h["items"].empty());
        EXPECT_TRUE(h["positionMm"]["x"].is_number());
        EXPECT_LT(h["measured"].get<double>(), h["limit"].get<double>());
    }
    const std::string text = ReadAll(job.LogFile("DrcDffReport.txt").string());
    EXPECT_NE(text.find("Hazards: " + std::to_string(total)), std::string::npos);
    EXPECT_NE(text.find(std::to_string(total) + ". "), std::string::npos);

    // The user's board is left as it was, nothing is added beside it, and the
    // private copy is gone.
    EXPECT_EQ(ReadAll(job.BoardPath().string()), before);
    if (b.projectIgnoresAll) {
        fs::path project = job.BoardPath();
        EXPECT_EQ(ReadAll(project.replace_extension(".kicad_pro").string()), job.ProjectText());
    }
    fs::path rules = job.BoardPath();
    EXPECT_FALSE(fs::exists(rules.replace_extension(".kicad_dru")));
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(DemoBoards, KicadEngineRun,
                         ::testing::Values(&kEcc83, &kColdfire, &kSonde, &kEcc83Ignoring),
                         [](const auto& info) {
                             return info.param == &kEcc83      ? "ecc83"
                                    : info.param == &kColdfire ? "coldfire"
                                    : info.param == &kSonde    ? "sonde_xilinx"
                                                               : "ecc83_project_ignores_all";
                         });

// KiCad reports at most 199 violations of one type in one check: a board
// with more holes than that under the limit gets every one, counted here
// from the board file itself.
TEST_F(KicadEngineRun, EveryHoleUnderTheLimitBeyondKicadsReportLimit) {
    REQUIRE_KICAD();
    Board b{"pic_programmer/pic_programmer.kicad_pcb", kDesUnitMM, {15}, {}, 10, 11, 12};
    KicadJob job(root_, b, 2);
    const std::string settings = job.WriteSettings();
    CliRun run = job.RunEngine(settings);
    const json report = job.Report();
    ASSERT_EQ(report["status"], "hazards") << report["reason"];
    const std::string text = ReadAll(job.BoardPath().string());
    const std::regex drill(R"(\(drill )");
    const int holes = static_cast<int>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), drill), std::sregex_iterator()));
    ASSERT_GT(holes, kKicadReportLimit);
    EXPECT_EQ(EngineCounts(report), (std::map<std::string, int>{{"MINIMUM_HOLE_SIZE 0 severe", holes}}));
    EXPECT_EQ(run.status, -128);
}

// Thresholds nothing on the board breaks: status 0, a report that lists what
// was checked, and no result file left from an earlier run.
TEST_F(KicadEngineRun, NoHazardsIsStatusZero) {
    REQUIRE_KICAD();
    Board b = kEcc83;
    for (TestRule& r : b.rules) r.severe = 0.001, r.moderate = 0.002, r.warning = 0.003;
    KicadJob job(root_, b, 2);
    const std::string settings = job.WriteSettings();
    std::ofstream(job.LogFile("DrcDffResult.txt").string()) << "hazards 500\n";
    CliRun r = job.RunEngine(settings);
    EXPECT_EQ(r.status, 0) << r.err;
    const json report = job.Report();
    CheckAgainstSchema(report, Schema(), "report");
    EXPECT_EQ(report["status"], "no-hazards");
    EXPECT_EQ(report["hazardCount"], 0);
    // Trace widths is ticked but this scheme sets no width: not checked, not passed.
    EXPECT_EQ(report["checked"].size(), b.analyses.size() - 1);
    // Drill proximity is checked in part: KiCad has no measure for a
    // non-plated hole's gap to a trace or to the outline.
    std::map<int, std::vector<std::string>> notChecked;
    for (const json& n : report["notChecked"]) notChecked[n["analysis"]] = n["rules"];
    EXPECT_EQ(notChecked[2], std::vector<std::string>{});
    EXPECT_EQ(notChecked[13], (std::vector<std::string>{"NPTH_TO_TRACE", "NPTH_TO_CONTOUR"}));
    EXPECT_TRUE(notChecked.count(22));
    for (const json& c : report["checked"]) EXPECT_EQ(c["inPart"], notChecked.count(c["analysis"]) == 1) << c;
    const std::string text = ReadAll(job.LogFile("DrcDffReport.txt").string());
    EXPECT_NE(text.find("13 Drill Proximity (checked in part)"), std::string::npos) << text;
    EXPECT_NE(text.find("NPTH_TO_TRACE, NPTH_TO_CONTOUR"), std::string::npos) << text;
    ASSERT_EQ(report["counts"].size(), report["checked"].size());
    EXPECT_EQ(report["counts"][0]["severe"], 0);
    EXPECT_FALSE(fs::exists(job.LogFile("DrcDffResult.txt")));
}

// A project KiCad could not be given (nested beyond any KiCad writes) is
// left out of the check, and the report says so.
TEST_F(KicadEngineRun, AnUnusableProjectIsLeftOutWithANote) {
    REQUIRE_KICAD();
    KicadJob job(root_, kEcc83, 2);
    const std::string settings = job.WriteSettings();
    fs::path project = job.BoardPath();
    std::ofstream(project.replace_extension(".kicad_pro").string())
        << "{\"a\": " << std::string(100000, '[') << std::string(100000, ']') << "}";
    job.RunEngine(settings);
    const json report = job.Report();
    CheckAgainstSchema(report, Schema(), "report");
    EXPECT_EQ(report["status"], "hazards") << report["reason"];
    ASSERT_EQ(report["notes"].size(), 1u);
    EXPECT_NE(report["notes"][0].get<std::string>().find("cannot be used (it is not a JSON object"),
              std::string::npos)
        << report["notes"][0];
}

// A named pipe in the project's place is left out like any unusable
// project; the run neither waits on it nor stops.
TEST_F(KicadEngineRun, AProjectThatIsAPipeIsLeftOutWithoutWaiting) {
    REQUIRE_KICAD();
    KicadJob job(root_, kEcc83, 2);
    const std::string settings = job.WriteSettings();
    fs::path project = job.BoardPath();
    project.replace_extension(".kicad_pro");
    fs::remove(project);
    ASSERT_EQ(::mkfifo(project.c_str(), 0644), 0);
    job.RunEngine(settings);
    const json report = job.Report();
    EXPECT_EQ(report["status"], "hazards") << report["reason"];
    ASSERT_EQ(report["notes"].size(), 1u);
    EXPECT_NE(report["notes"][0].get<std::string>().find("it is not a regular file"), std::string::npos)
        << report["notes"][0];
}

// KiCad may log lines of its own around its version (a warning that starts
// with the time of day): the engine still finds the version and runs.
TEST_F(KicadEngineRun, KicadsVersionIsFoundAmongItsLogLines) {
    REQUIRE_KICAD();
    KicadJob job(root_, kEcc83, 2);
    const std::string settings = job.WriteSettings();
    const fs::path fake = root_ / "chatty-kicad-cli";
    std::ofstream(fake.string()) << "#!/bin/sh\n[ \"$1\" = version ] && { echo '01:49:24: Warning: a font is "
                                    "missing'; echo 9.0.8; exit 0; }\nexec /usr/bin/kicad-cli \"$@\"\n";
    fs::permissions(fake, fs::perms::owner_all);
    env_.Set("QM_KICAD_CLI", fake.string());
    job.RunEngine(settings);
    const json report = job.Report();
    EXPECT_EQ(report["status"], "hazards") << report["reason"];
}

// A LogFiles that links out of the job is refused before anything is
// written or removed through it.
TEST_F(KicadEngineRun, ALogFilesThatLinksOutOfTheJobIsRefused) {
    KicadJob job(root_, kEcc83, 2);
    const std::string settings = job.WriteSettings();
    const fs::path logFiles = job.BoardPath().parent_path() / "LogFiles";
    const fs::path outside = root_ / "elsewhere";
    fs::create_directories(outside);
    std::ofstream((outside / "DrcDffResult.txt").string()) << "someone else's file\n";
    fs::remove_all(logFiles);
    fs::create_directory_symlink(outside, logFiles);
    CliRun r = job.RunEngine(settings);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("links out of the job's folder"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll((outside / "DrcDffResult.txt").string()), "someone else's file\n");
    EXPECT_FALSE(fs::exists(outside / "DrcDffReport.json"));
    EXPECT_FALSE(fs::exists(outside / "DrcDffReport.txt"));
}

// The dialog's result line from a real run: "N hazards found!" under the
// hazard limit, "Hazard limit exceeded!" above it.
TEST_F(KicadEngineRun, TheDialogShowsTheCountOrTheLimit) {
    REQUIRE_KICAD();
    KicadJob job(root_, kEcc83, 2);
    job.WriteSettings();
    // The run writes the run-parameters file from this scheme.
    fs::copy_file(job.BoardPath().parent_path() / "Config" / "DrcDffParameters.dat",
                  job.BoardPath().parent_path() / "Config" / "Test.dfm");
    env_.Set("KVR_HOME", QM_KICAD_KVR_HOME);
    CliRun r = ExecCaught(root_, QMCLI_PATH,
                          {"run", job.BoardPath().string(), "--product", "-KORLAN", "--scheme", "Test"});
    const int total = job.Report()["hazardCount"];
    ASSERT_GT(total, 1);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("Element to Element analyses: " + std::to_string(total) + " hazards found!"),
              std::string::npos)
        << r.out;
    r = ExecCaught(root_, QMCLI_PATH,
                   {"run", job.BoardPath().string(), "--product", "-KORLAN", "--scheme", "Test",
                    "--e2e-limit", std::to_string(total - 1)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Hazard limit exceeded!"), std::string::npos) << r.out;
}

// An engine asked to stop while KiCad checks (a signal, as a shutdown or a
// batch system sends it) stops KiCad and fails in order: the report says
// so and the private copy is gone.
TEST_F(KicadEngineRun, AStopWhileKicadChecksFailsInOrder) {
    REQUIRE_KICAD();
    Board video = kColdfire;  // the largest demo board, so that KiCad is still at work
    video.path = "video/video.kicad_pcb";
    KicadJob job(root_, video, 4);
    const std::string settings = job.WriteSettings();
    CliRun r = ExecCaught(root_, "/bin/sh",
                          {"-c", "\"$0\" \"$@\" & pid=$!; sleep 0.8; kill -TERM $pid; wait $pid", kEngine,
                           "-rcl", "-p", job.BoardPath().string(), "-scheme", settings});
    EXPECT_EQ(r.status, 2) << r.err;
    const json report = job.Report();
    EXPECT_EQ(report["status"], "failed");
    EXPECT_NE(report["reason"].get<std::string>().find("stopped by signal 15"), std::string::npos)
        << report["reason"];
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
}

// Each way a run can fail is "failed" (status 2) with the reason on
// standard error and in the report.
TEST_F(KicadEngineRun, FailuresAreFailedWithTheirReason) {
    KicadJob job(root_, kEcc83, 2);
    const std::string settings = job.WriteSettings();
    auto replaceInBoard = [&](const std::string& from, const std::string& to) {
        std::string text = ReadAll(job.BoardPath().string());
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        std::ofstream(job.BoardPath().string()) << text.replace(at, from.size(), to);
    };
    // A kicad-cli of KiCad 9 for its version, that then runs `check`.
    auto fakeKicad = [&](const std::string& check) {
        const fs::path fake = root_ / "fake-kicad-cli";
        std::ofstream(fake.string()) << "#!/bin/sh\n[ \"$1\" = version ] && [ \"" << check
                                     << "\" != 'echo 7.0.11' ] && { echo 9.0.8; exit 0; }\n"
                                     << check << "\n";
        fs::permissions(fake, fs::perms::owner_all);
        env_.Set("QM_KICAD_CLI", fake.string());
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"KiCad missing", [&] { env_.Set("QM_KICAD_CLI", "/nonexistent/kicad-cli"); },
         "KiCad's checker '/nonexistent/kicad-cli' cannot be run (No such file or directory): install KiCad "
         "9 "
         "(Debian package kicad"},
        {"KiCad too old", [&] { fakeKicad("echo 7.0.11"); },
         "is KiCad 7.0.11: this engine needs kicad-cli of KiCad 8"},
        {"KiCad killed", [&] { fakeKicad("kill -9 $$"); }, "ended by signal 9"},
        {"KiCad hangs",
         [&] {
             fakeKicad("exec sleep 30");
             env_.Set("QM_KICAD_TIMEOUT", "1");
         },
         "KiCad's check did not finish in 1 s"},
        {"KiCad leaves no report", [&] { fakeKicad("exit 0"); }, "it left no readable report"},
        {"zones cannot be refilled", [&] { env_.Set("QM_KICAD_PYTHON", "/nonexistent/python3"); },
         "KiCad's zone refill with '/nonexistent/python3' failed: No such file or directory"},
        {"board whose layer list is cut short",
         [&] {
             std::ofstream(job.BoardPath().string())
                 << "(kicad_pcb (version 20211014) (generator pcbnew)\n  (layers\n";
         },
         "ecc83-pp.kicad_pcb:2: "},
        {"board KiCad cannot load",
         [&] {
             std::string text = ReadAll(job.BoardPath().string());
             text = text.substr(0, text.find_last_of(')')) + "  (bogus_item 1)\n)\n";
             std::ofstream(job.BoardPath().string()) << text;
         },
         "KiCad's check failed: KiCad cannot load the board"},
        {"board layers differ from the job",
         [&] {
             fs::copy_file(fs::path(kDemos) / kColdfire.path, job.BoardPath(),
                           fs::copy_options::overwrite_existing);
         },
         "The job has 2 conductive layers but the board has 4"},
        {"a layer renamed since the import",
         [&] { replaceInBoard("(2 \"B.Cu\" signal \"bottom_cu\")", "(2 \"B.Cu\" signal \"GND_layer\")"); },
         "layer 2 is 'GND_layer' (signal) on the board but 'bottom_cu' (signal) in the job; import the board "
         "again"},
        {"a layer made a plane since the import",
         [&] { replaceInBoard("(2 \"B.Cu\" signal \"bottom_cu\")", "(2 \"B.Cu\" power \"bottom_cu\")"); },
         "layer 2 is 'bottom_cu' (plane) on the board but 'bottom_cu' (signal) in the job"},
        {"settings unreadable",
         [&] { std::ofstream(settings) << ".VERSION \"01.00\"\n.NOT_A_KEYWORD YES\n"; },
         "does not read cleanly"},
        {"nothing checkable",
         [&] {
             std::ofstream(settings)
                 << ".FILETYPE DRC_DFF_FILE\n.VERSION \"01.00\"\n.UNITS MM\n.SIGNAL_TRACE_LENGTHS YES\n"
                    ".LAYERS_TO_CHECK\n..LAYER 1\n";
         },
         "nothing was checked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the sound job.
        env_.Set("QM_KICAD_CLI", "/usr/bin/kicad-cli");
        env_.Set("QM_KICAD_TIMEOUT", "");
        env_.Set("QM_KICAD_PYTHON", "");
        fs::copy_file(fs::path(kDemos) / kEcc83.path, job.BoardPath(), fs::copy_options::overwrite_existing);
        job.WriteSettings();
        const bool needsKicad = std::string(c.name).find("KiCad cannot") != std::string::npos;
        c.arrange();
        if (needsKicad && !HaveKicad()) continue;
        CliRun r = job.RunEngine(settings);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        const json report = job.Report();
        CheckAgainstSchema(report, Schema(), "report");
        EXPECT_EQ(report["status"], "failed");
        EXPECT_NE(report["reason"].get<std::string>().find(c.reason), std::string::npos) << report["reason"];
        EXPECT_EQ(report["reason"].get<std::string>().find("quillmark-kicad-"), std::string::npos)
            << "the reason names the private copy: " << report["reason"];
        EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
    }
    // No job at all, and a usage error: failed, nothing written.
    EXPECT_EQ(
        ExecCaught(root_, kEngine, {"-rcl", "-p", (root_ / "none.kicad_pcb").string(), "-scheme", settings})
            .status,
        2);
    EXPECT_EQ(ExecCaught(root_, kEngine, {"-p", "x"}).status, 2);
}

}  // namespace
}  // namespace qm::test
