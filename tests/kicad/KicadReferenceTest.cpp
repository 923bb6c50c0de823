// KiCad's own checker as an independent reference for the KiCad engine's
// severities: KiCad is run once at each of the Severe, Moderate and Warning
// limits (kicad_reference.py), with every violation of each track, and a
// hazard is as severe as the strictest limit at which KiCad reports it. The
// KiCad rules are written here from the mapping of scheme rules to KiCad
// constraints, not by the engine's code. Skipped where KiCad 9 is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "apps/ExecCliRunner.h"
#include "env/TempTree.h"
#include "scheme/SchemeJob.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qm::test {
namespace {

const fs::path kDemos = "/usr/share/kicad/demos";
const fs::path kData = fs::path(QM_SOURCE_DIR_TESTS) / "data";
const std::string kEngine = std::string(QM_KICAD_KVR_HOME) + "/common/linux64/bin/DrcDff.exe";
const std::string kPython = "/usr/bin/python3";  // the interpreter KiCad's module pcbnew is built for

bool HaveKicad9() {
    static const bool have = [] {
        CliRun r =
            ExecCaught(fs::temp_directory_path(), kPython,
                       {"-c", "import pcbnew, sys; sys.exit(int(pcbnew.Version().split('.')[0]) < 9)"});
        return r.status == 0 && fs::is_directory(kDemos);
    }();
    return have;
}

#define REQUIRE_KICAD9()                                                                              \
    if (!HaveKicad9())                                                                                \
    GTEST_SKIP() << "KiCad 9 (kicad-cli, its Python module pcbnew for /usr/bin/python3) or its demo " \
                    "boards are missing: run scripts/install-deps"

struct Limits {
    double severe, moderate, warning;  // mm
};

// The thresholds of one board's scheme, in mm, one triple per family of rules.
struct Scheme {
    Limits copper;                           // TRACE_TO_TRACE, TRACE_TO_PAD, PAD_TO_PAD
    Limits plane;                            // PLANE_TO_PLANE
    Limits holeToHole;                       // HOLE_TO_HOLE
    Limits holeClear;                        // PTH_TO_CONDUCTIVE, NPTH_TO_CONDUCTIVE
    Limits padRing;                          // PTH_TO_PAD_ANNULAR
    Limits viaRing;                          // VIA_TO_PAD_ANNULAR
    Limits holeSize;                         // MINIMUM_HOLE_SIZE
    Limits silkEdge;                         // SILKSCREEN_TO_CONTOUR
    Limits silkPad;                          // SILKSCREEN_TO_NPTH_PAD, _PTH_PAD, _SMD_PAD, _VIA_PAD
    double widthMin = 0.15, widthMax = 5.0;  // TRACE_WIDTHS
};

enum class Where { Layer, Side, Board };

// A scheme rule and the KiCad rule that measures it. Vias count as pads and
// copper graphics as traces. Silkscreen rules name their side in the
// condition (SILK): KiCad 9 matches no silkscreen-to-pad clearance to a rule
// limited to a silkscreen layer, and lets a rule limited to B.SilkS take
// silkscreen-to-outline clearances of F.SilkS.
struct Mapped {
    const char* keyword;
    eRulePage page;
    int column;  // Severe, or Minimum of TRACE_WIDTHS; 0: the Drill page's hole size
    Where where;
    const char* constraint;
    const char* condition;  // nullptr: none
    Limits Scheme::*limits;
};

#define TRACK(X) "(" X ".Type == 'Track' || " X ".Type == 'Graphic')"
#define PADVIA(X) "(" X ".Type == 'Pad' || " X ".Type == 'Via')"
#define ON_SILK "(A.Layer == 'SILK' || B.Layer == 'SILK') && "
#define PAD_TYPE(T) "(A.Pad_Type == '" T "' || B.Pad_Type == '" T "')"
const Mapped kMapping[] = {
    {"TRACE_TO_TRACE", kPageSignal, 2, Where::Layer, "clearance", TRACK("A") " && " TRACK("B"),
     &Scheme::copper},
    {"TRACE_TO_PAD", kPageSignal, 5, Where::Layer, "clearance",
     "(" TRACK("A") " && " PADVIA("B") ") || (" PADVIA("A") " && " TRACK("B") ")", &Scheme::copper},
    {"PAD_TO_PAD", kPageSignal, 8, Where::Layer, "clearance", PADVIA("A") " && " PADVIA("B"),
     &Scheme::copper},
    {"TRACE_WIDTHS", kPageSignal, 11, Where::Layer, "track_width", nullptr, nullptr},
    {"PLANE_TO_PLANE", kPagePlane, 2, Where::Layer, "clearance", "A.Type == 'Zone' && B.Type == 'Zone'",
     &Scheme::plane},
    {"HOLE_TO_HOLE", kPageDrill, 2, Where::Board, "hole_to_hole", nullptr, &Scheme::holeToHole},
    {"PTH_TO_CONDUCTIVE", kPageDrill, 5, Where::Layer, "hole_clearance", "!" PAD_TYPE("NPTH, mechanical"),
     &Scheme::holeClear},
    {"NPTH_TO_CONDUCTIVE", kPageDrill, 8, Where::Layer, "hole_clearance", PAD_TYPE("NPTH, mechanical"),
     &Scheme::holeClear},
    {"PTH_TO_PAD_ANNULAR", kPageDrill, 17, Where::Board, "annular_width", "A.Type == 'Pad'",
     &Scheme::padRing},
    {"VIA_TO_PAD_ANNULAR", kPageDrill, 23, Where::Board, "annular_width", "A.Type == 'Via'",
     &Scheme::viaRing},
    {"MINIMUM_HOLE_SIZE", kPageDrill, 0, Where::Board, "hole_size", nullptr, &Scheme::holeSize},
    {"SILKSCREEN_TO_CONTOUR", kPageSilkscreen, 2, Where::Side, "silk_clearance",
     ON_SILK "(A.Layer == 'Edge.Cuts' || B.Layer == 'Edge.Cuts')", &Scheme::silkEdge},
    {"SILKSCREEN_TO_NPTH_PAD", kPageSilkscreen, 14, Where::Side, "silk_clearance",
     ON_SILK PAD_TYPE("NPTH, mechanical"), &Scheme::silkPad},
    {"SILKSCREEN_TO_PTH_PAD", kPageSilkscreen, 17, Where::Side, "silk_clearance",
     ON_SILK PAD_TYPE("Through-hole"), &Scheme::silkPad},
    {"SILKSCREEN_TO_SMD_PAD", kPageSilkscreen, 20, Where::Side, "silk_clearance", ON_SILK PAD_TYPE("SMD"),
     &Scheme::silkPad},
    {"SILKSCREEN_TO_VIA_PAD", kPageSilkscreen, 29, Where::Side, "silk_clearance",
     ON_SILK "(A.Type == 'Via' || B.Type == 'Via')", &Scheme::silkPad},
};
#undef TRACK
#undef PADVIA
#undef ON_SILK
#undef PAD_TYPE

// The analyses of the rules above: every one the KiCad engine measures.
const std::vector<int> kAnalyses = {1, 2, 10, 13, 14, 15, 22};

struct Board {
    const char* name;
    fs::path path;
    std::vector<std::string> copper;  // KiCad's copper layers, top to bottom
    Scheme scheme;
};

// Ordinary fabrication limits, set per board so that no violation type
// reaches KiCad's report limit.
const Scheme kSmallBoards = {{0.2, 0.25, 0.3},  {0.2, 0.25, 0.3},   {0.4, 0.5, 0.6},
                             {0.25, 0.3, 0.35}, {0.15, 0.25, 0.35}, {0.1, 0.15, 0.2},
                             {0.4, 0.6, 0.8},   {0.2, 0.25, 0.3},   {0.1, 0.15, 0.2}};
// pic_programmer's tracks keep 0.25 mm and more from pads: a stricter scheme
// gives them every severity.
const Scheme kPicProgrammer = [] {
    Scheme s = kSmallBoards;
    s.copper = {0.26, 0.3, 0.4};
    return s;
}();
const Scheme kVideo = {{0.1, 0.15, 0.2}, {0.2, 0.25, 0.3}, {0.25, 0.4, 0.5},
                       {0.2, 0.25, 0.3}, {0.1, 0.15, 0.2}, {0.1, 0.15, 0.2},
                       {0.2, 0.3, 0.4},  {0.1, 0.2, 0.25}, {0.05, 0.1, 0.15}};
// Its three 0.25 mm tracks are under the made board's minimum width.
const Scheme kMade = {
    {0.1, 0.15, 0.2},   {0.2, 0.3, 0.4}, {0.25, 0.4, 0.5}, {0.2, 0.25, 0.3}, {0.1, 0.15, 0.2},
    {0.1, 0.125, 0.15}, {0.2, 0.3, 0.4}, {0.2, 0.25, 0.3}, {0.1, 0.15, 0.2}, 0.26};

// The larger demo boards break those limits so often that KiCad's report
// limit cuts even one rule's count short: tighter limits, and no silkscreen
// to pad rule (their silkscreen overlaps pads hundreds of times, and an
// overlap breaks any limit). Empty limits: the scheme leaves the rules
// empty, so the engine plans none and the reference writes none.
constexpr Limits kNotChecked = {-1, -1, -1};
const Scheme kLargeBoards = {{0.1, 0.125, 0.15}, {0.1, 0.15, 0.2},  {0.2, 0.25, 0.3},
                             {0.15, 0.2, 0.25},  {0.05, 0.1, 0.15}, {0.05, 0.075, 0.1},
                             {0.1, 0.15, 0.2},   {0.05, 0.1, 0.15}, kNotChecked};
// Tiny Tapeout's silkscreen crosses the board outline hundreds of times.
const Scheme kTinyTapeout = [] {
    Scheme s = kLargeBoards;
    s.silkEdge = kNotChecked;
    return s;
}();
const std::pair<const char*, const Scheme*> kLargeBoardSchemes[] = {
    {"kit-dev-coldfire-xilinx_5213", &kLargeBoards},
    {"RoyalBlue54L-Feather", &kLargeBoards},
    {"StickHub", &kLargeBoards},
    {"tinytapeout-demo", &kTinyTapeout},
    {"vme-wren", &kLargeBoards}};

const Board kBoards[] = {
    {"ecc83", kDemos / "ecc83/ecc83-pp.kicad_pcb", {"F.Cu", "B.Cu"}, kSmallBoards},
    {"pic_programmer", kDemos / "pic_programmer/pic_programmer.kicad_pcb", {"F.Cu", "B.Cu"}, kPicProgrammer},
    {"sonde_xilinx", kDemos / "sonde xilinx/sonde xilinx.kicad_pcb", {"F.Cu", "B.Cu"}, kSmallBoards},
    {"video", kDemos / "video/video.kicad_pcb", {"F.Cu", "In1.Cu", "In2.Cu", "B.Cu"}, kVideo},
};
const Board kFaults = {"faults", kData / "faults.kicad_pcb", {"F.Cu", "B.Cu"}, kMade};

// One KiCad rule: its name carries the scheme keyword and row, "qm_KEYWORD_ROW".
struct KicadRule {
    std::string name;
    std::string body;      // (layer ...) (condition ...) (constraint NAME
    const Limits* limits;  // nullptr: TRACE_WIDTHS, a minimum and a maximum
};

std::vector<KicadRule> RulesOf(const Board& b) {
    std::vector<KicadRule> rules;
    auto add = [&](const Mapped& m, const std::string& keyword, int row, const std::string& layer,
                   std::string condition) {
        std::string body;
        if (!layer.empty()) body += "(layer \"" + layer + "\") ";
        if (!condition.empty()) body += "(condition \"" + condition + "\") ";
        body += std::string("(constraint ") + m.constraint;
        rules.push_back(
            {"qm_" + keyword + "_" + std::to_string(row), body, m.limits ? &(b.scheme.*m.limits) : nullptr});
    };
    for (const Mapped& m : kMapping) {
        if (m.limits && (b.scheme.*m.limits).severe < 0) continue;
        const std::string condition = m.condition ? m.condition : "";
        switch (m.where) {
            case Where::Layer:
                for (size_t n = 0; n < b.copper.size(); ++n)
                    add(m, m.keyword, static_cast<int>(n + 1), b.copper[n], condition);
                break;
            case Where::Board:
                add(m, m.keyword, 0, "", condition);
                break;
            case Where::Side:
                for (int side = 1; side <= 2; ++side) {
                    std::string c = condition;
                    for (size_t at; (at = c.find("SILK")) != std::string::npos;)
                        c.replace(at, 4, side == 1 ? "F.SilkS" : "B.SilkS");
                    add(m, std::string(m.keyword) + (side == 1 ? "_TOP" : "_BTM"), side, "", c);
                }
                break;
        }
    }
    return rules;
}

std::string Mm(double v) {
    std::ostringstream s;
    s.precision(6);
    s << std::fixed << v << "mm";
    return s.str();
}

// The rules file with every rule at its Severe (0), Moderate (1) or Warning (2) limit.
std::string RulesFile(const Board& b, int step) {
    std::string text = "(version 1)\n";
    for (const KicadRule& r : RulesOf(b)) {
        text += "(rule \"" + r.name + "\" " + r.body;
        if (r.limits) {
            const double v[] = {r.limits->severe, r.limits->moderate, r.limits->warning};
            text += " (min " + Mm(v[step]) + ")))\n";
        } else {
            text += " (min " + Mm(b.scheme.widthMin) + ") (max " + Mm(b.scheme.widthMax) + ")))\n";
        }
    }
    return text;
}

// KiCad's hazards per "KEYWORD ROW severity", from its runs at each limit.
std::map<std::string, int> KicadAtEachLimit(const fs::path& root, const Board& b, const fs::path& board,
                                            bool asSaved = false) {
    const fs::path folder = root / "reference";
    fs::create_directories(folder);
    std::vector<std::string> args = {std::string(QM_SOURCE_DIR_TESTS) + "/kicad_reference.py"};
    if (asSaved) args.push_back("--as-saved");
    args.push_back(board.string());
    args.push_back(folder.string());
    for (int step = 0; step < 3; ++step) {
        const fs::path file = folder / ("limit" + std::to_string(step) + ".kicad_dru");
        std::ofstream(file.string()) << RulesFile(b, step);
        args.push_back(file.string());
    }
    CliRun r = ExecCaught(folder, kPython, args);
    EXPECT_EQ(r.status, 0) << r.err;
    const json out = json::parse(r.out, nullptr, false);
    std::map<std::string, int> counts;
    if (!out.is_object()) {
        ADD_FAILURE() << "kicad_reference.py printed no report: " << r.out << r.err;
        return counts;
    }
    // A count at KiCad's report limit is not complete: choose other limits or split the run.
    EXPECT_TRUE(out["capped"].empty())
        << b.name << ": a reference run reached KiCad's limit of "
        << "violations of one type, so its counts are incomplete: " << out["capped"].dump();
    for (const auto& [rule, steps] : out["counts"].items()) {
        const size_t cut = rule.rfind('_');
        for (const auto& [severity, n] : steps.items())
            if (n.get<int>() > 0)
                counts[rule.substr(3, cut - 3) + " " + rule.substr(cut + 1) + " " + severity] += n.get<int>();
    }
    return counts;
}

// The board in a job of its own, with the scheme's run-parameters file.
struct EngineJob {
    fs::path dir, board, settings;
};

EngineJob MakeJob(const fs::path& root, const Board& b) {
    EngineJob job;
    job.dir = root / "a job";
    fs::create_directories(job.dir);
    job.board = job.dir / b.path.filename();
    fs::copy_file(b.path, job.board);
    fs::path project = b.path;
    if (fs::exists(project.replace_extension(".kicad_pro"))) {
        fs::path copy = job.board;
        fs::copy_file(project, copy.replace_extension(".kicad_pro"));
    }
    // The job as a designer makes it: the engine checks the board's stack
    // against the job's, names included.
    CliRun made = ExecCaught(root, QMCLI_PATH, {"job", "import", job.board.string(), "--units", "mm"});
    EXPECT_EQ(made.status, 0) << made.err;

    const int layers = static_cast<int>(b.copper.size());
    SchemeJob scheme(layers, kDesUnitMM, kBaseUnitNanometer, "-KORLAN");
    for (int a : kAnalyses) scheme.settings.analyses[a] = true;
    for (int n = 1; n <= layers; ++n) scheme.settings.SelectLayer(n, true);
    for (const Mapped& m : kMapping) {
        if (m.column == 0) continue;
        CRuleTable* t = TableOf(scheme.tables.Set(), m.page);
        const int rows = m.where == Where::Side ? 2 : layers;
        for (int row = 1; row <= rows; ++row) {
            if (!m.limits) {
                t->Set(b.scheme.widthMin, row, m.column, true);
                t->Set(b.scheme.widthMax, row, m.column + 1, true);
                continue;
            }
            const Limits& l = b.scheme.*m.limits;
            t->Set(l.severe, row, m.column, true);
            t->Set(l.moderate, row, m.column + 1, true);
            t->Set(l.warning, row, m.column + 2, true);
        }
    }
    scheme.pages.drill.holeSevere = b.scheme.holeSize.severe;
    scheme.pages.drill.holeModerate = b.scheme.holeSize.moderate;
    scheme.pages.drill.holeWarning = b.scheme.holeSize.warning;
    job.settings = job.dir / "Config" / "DrcDffParameters.dat";
    std::ofstream(job.settings.string(), std::ios::binary) << scheme.Text("Reference", SchemeLocation::Local);
    return job;
}

json RunEngine(const EngineJob& job) {
    CliRun r =
        ExecCaught(job.dir, kEngine, {"-rcl", "-p", job.board.string(), "-scheme", job.settings.string()});
    std::ifstream in((job.dir / "LogFiles" / "DrcDffReport.json").string());
    json report = json::parse(in, nullptr, false);
    EXPECT_TRUE(report.is_object()) << "status " << r.status << ": " << r.err;
    EXPECT_NE(report.value("status", "failed"), "failed") << report.value("reason", json()).dump();
    return report;
}

// The row of an engine hazard: its layer, its side (1 top, 2 bottom) or 0.
int RowOf(const json& h) {
    if (h["layer"].is_number()) return h["layer"];
    if (h["side"].is_string()) return h["side"] == "top" ? 1 : 2;
    return 0;
}

// "KEYWORD ROW severity" of an engine hazard.
std::string KeyOf(const json& h) {
    return h["keyword"].get<std::string>() + " " + std::to_string(RowOf(h)) + " " +
           h["severity"].get<std::string>();
}

std::map<std::string, int> EngineCounts(const json& report) {
    std::map<std::string, int> out;
    for (const json& h : report.value("hazards", json::array())) ++out[KeyOf(h)];
    return out;
}

class KicadReference : public ::testing::TestWithParam<const Board*> {
protected:
    TempTree tree_;
    fs::path root_ = tree_.Root();
};

// The engine's hazards on `b` equal KiCad's at each limit, and stay so with
// a project that ignores every violation type. Returns how many KiCad found.
int ExpectKicadsHazards(const fs::path& root_, const Board& b) {
    const EngineJob job = MakeJob(root_, b);
    const json report = RunEngine(job);
    const auto reference = KicadAtEachLimit(root_, b, b.path);
    EXPECT_EQ(EngineCounts(report), reference);

    // A board project that sets every kind of violation to "ignore" (an
    // ordinary Board Setup choice) must hide nothing from the engine.
    fs::path project = job.board;
    project.replace_extension(".kicad_pro");
    json pro = json::object();
    if (fs::exists(project)) {
        std::ifstream in(project.string());
        pro = json::parse(in, nullptr, false);
        if (pro.is_discarded()) {
            ADD_FAILURE() << project << " is not JSON";
            return 0;
        }
    }
    json& severities = pro["board"]["design_settings"]["rule_severities"];
    for (const char* code : {"clearance", "track_width", "hole_clearance", "hole_to_hole", "annular_width",
                             "drill_out_of_range", "silk_overlap", "silk_over_copper", "silk_edge_clearance",
                             "copper_edge_clearance", "via_diameter", "lib_footprint_issues"})
        severities[code] = "ignore";
    for (auto& [code, severity] : severities.items()) severity = "ignore";
    std::ofstream(project.string()) << pro.dump(2);
    const json ignoring = RunEngine(job);
    EXPECT_EQ(EngineCounts(ignoring), reference) << "with a project that ignores every violation";
    int total = 0;
    for (const auto& [key, n] : reference) total += n;
    return total;
}

// On KiCad's demo boards the hazards the engine reports, per scheme rule,
// layer or side and severity, are KiCad's own at each limit.
TEST_P(KicadReference, EngineHazardsEqualKicadsRunsAtEachLimit) {
    REQUIRE_KICAD9();
    ExpectKicadsHazards(root_, *GetParam());
}

INSTANTIATE_TEST_SUITE_P(DemoBoards, KicadReference, ::testing::ValuesIn([] {
                             std::vector<const Board*> all;
                             for (const Board& b : kBoards) all.push_back(&b);
                             return all;
                         }()),
                         [](const auto& info) { return std::string(info.param->name); });

// Every board of KiCad's demos, with the ordinary limits of the small boards
// (the four above with their own). Too slow for every test run (vme-wren
// alone takes KiCad about a minute per check): disabled here, and run by
// bench/kicad-reference-every-board.sh.
class KicadReferenceEveryBoard : public ::testing::TestWithParam<std::string> {
protected:
    TempTree tree_;
    fs::path root_ = tree_.Root();
};

TEST_P(KicadReferenceEveryBoard, EngineHazardsEqualKicadsRunsAtEachLimit) {
    REQUIRE_KICAD9();
    const fs::path path = GetParam();
    for (const Board& known : kBoards)
        if (fs::equivalent(known.path, path)) {
            std::printf("[ hazards  ] %d\n", ExpectKicadsHazards(root_, known));
            return;
        }
    // The copper stack as KiCad has it, top to bottom.
    CliRun stack =
        ExecCaught(root_, kPython,
                   {"-c",
                    "import pcbnew, sys\n"
                    "b = pcbnew.LoadBoard(sys.argv[1])\n"
                    "for l in b.GetEnabledLayers().CuStack(): print(pcbnew.BOARD.GetStandardLayerName(l))",
                    path.string()});
    ASSERT_EQ(stack.status, 0) << stack.err;
    Board b{"board", path, {}, kSmallBoards};
    for (const auto& [large, scheme] : kLargeBoardSchemes)
        if (path.stem() == large) b.scheme = *scheme;
    std::istringstream lines(stack.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) b.copper.push_back(line);
    ASSERT_FALSE(b.copper.empty());
    std::printf("[ hazards  ] %d\n", ExpectKicadsHazards(root_, b));
}

std::vector<std::string> EveryDemoBoard() {
    std::vector<std::string> boards;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(kDemos, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".kicad_pcb") boards.push_back(it->path().string());
    std::sort(boards.begin(), boards.end());
    return boards;
}

INSTANTIATE_TEST_SUITE_P(DISABLED_EveryDemoBoard, KicadReferenceEveryBoard,
                         ::testing::ValuesIn(EveryDemoBoard()), [](const auto& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The board made for the purpose (data/faults.kicad_pcb, 2 copper layers,
// KiCad 9), as drawn:
//  - a via of net B, 0.6 mm across, centred (110, 109.495) on F.Cu above a
//    0.25 mm track of net A along y = 110 from x = 105 to 115;
//  - a 0.12 mm silkscreen line from (123, 110) to (127, 110) over a 1 x 1 mm
//    SMD pad of net C centred (125, 110), and a 0.2 mm copper line (no net)
//    on F.Cu from (125, 110.72) down to y = 112, below the pad;
//  - on B.Cu a 0.25 mm track of net A along y = 120 and one of net D from
//    (110, 120.3997) down to y = 125;
//  - a zone of net P on F.Cu, outline (130, 105) to (140, 115), whose saved
//    fill is that of an older outline ending at x = 135, and beyond its right
//    edge a via of net Q, 0.4 mm across with a 0.3 mm hole, at (140.32, 110).
struct Fault {
    const char* what;
    const char* key;        // "KEYWORD ROW severity"
    double measured;        // mm
    double x0, y0, x1, y1;  // the place of the fault: the segment between its two items' nearest points
    const char* footprint = nullptr;  // the footprint an item belongs to
};

const double kViaGapTop = 109.495 + 0.3, kTrackAEdge = 110 - 0.125;
const double kTrackBEdge = 120 + 0.125, kTrackDEnd = 120.3997 - 0.125;
const double kHoleEdge = 140.32 - 0.15;
const double kPadEdge = 110 + 0.5, kLineEnd = 110.72 - 0.1;
const Fault kMadeFaults[] = {
    {"via 0.08 mm from a track", "TRACE_TO_PAD 1 severe", kTrackAEdge - kViaGapTop, 110, kViaGapTop, 110,
     kTrackAEdge},
    // The line's axis inside the pad.
    {"silkscreen over a pad", "SILKSCREEN_TO_SMD_PAD_TOP 1 severe", 0, 124.5, 110, 125.5, 110, "U1"},
    // Copper graphics are traces.
    {"copper line 0.12 mm from a pad", "TRACE_TO_PAD 1 moderate", kLineEnd - kPadEdge, 125, kPadEdge, 125,
     kLineEnd, "U1"},
    // 0.3 um under the Moderate limit: inside KiCad's tolerance, so a warning.
    {"tracks 0.1497 mm apart", "TRACE_TO_TRACE 2 warning", kTrackDEnd - kTrackBEdge, 110, kTrackBEdge, 110,
     kTrackDEnd},
    // Only once the zone is refilled up to its outline.
    {"refilled zone near a via hole", "PTH_TO_CONDUCTIVE 1 severe", kHoleEdge - 140, 140, 110, kHoleEdge,
     110},
};

// The other hazards the drawing holds: the hole of via B is 0.505 - 0.15 -
// 0.125 = 0.23 mm from track A, via Q's ring is (0.4 - 0.3) / 2 = 0.05 mm,
// both vias have 0.3 mm holes, under the Warning hole size of 0.4 mm, and
// the tracks (one on F.Cu, two on B.Cu) are 0.25 mm wide.
const std::map<std::string, int> kMadeBoardHazards = {
    {"TRACE_TO_PAD 1 severe", 1},
    {"TRACE_TO_PAD 1 moderate", 1},
    {"SILKSCREEN_TO_SMD_PAD_TOP 1 severe", 1},
    {"TRACE_TO_TRACE 2 warning", 1},
    {"PTH_TO_CONDUCTIVE 1 severe", 1},
    {"PTH_TO_CONDUCTIVE 1 moderate", 1},
    {"VIA_TO_PAD_ANNULAR 0 severe", 1},
    {"MINIMUM_HOLE_SIZE 0 warning", 2},
    {"TRACE_WIDTHS 1 severe", 1},
    {"TRACE_WIDTHS 2 severe", 2},
};

// The made board shows KiCad each fault at the limit it breaks, and the
// zone's hazard only once the zone is refilled.
TEST(KicadReferenceBoard, KicadReportsEachFaultOfTheMadeBoardAtTheLimitItBreaks) {
    REQUIRE_KICAD9();
    TempTree tree;
    EXPECT_EQ(KicadAtEachLimit(fs::path(tree.Root()) / "refilled", kFaults, kFaults.path), kMadeBoardHazards);
    std::map<std::string, int> asSaved = kMadeBoardHazards;
    asSaved.erase("PTH_TO_CONDUCTIVE 1 severe");
    EXPECT_EQ(KicadAtEachLimit(fs::path(tree.Root()) / "as-saved", kFaults, kFaults.path, true), asSaved);
}

double DistanceToSegment(double px, double py, const Fault& f) {
    const double dx = f.x1 - f.x0, dy = f.y1 - f.y0;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - f.x0) * dx + (py - f.y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (f.x0 + t * dx), py - (f.y0 + t * dy));
}

// Each fault of the made board is one hazard of the engine, with its
// severity, its measured value, its position within 0.1 mm of the middle of
// the gap (of the overlap, for the silkscreen) and the footprint of its pad.
TEST(KicadReferenceBoard, EngineNamesEachFaultOfTheMadeBoardWhereItIs) {
    REQUIRE_KICAD9();
    TempTree tree;
    const EngineJob job = MakeJob(tree.Root(), kFaults);
    const json report = RunEngine(job);
    EXPECT_EQ(EngineCounts(report), kMadeBoardHazards);
    for (const Fault& f : kMadeFaults) {
        SCOPED_TRACE(f.what);
        std::vector<json> found;
        for (const json& h : report.value("hazards", json::array()))
            if (KeyOf(h) == f.key) found.push_back(h);
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " hazards " << f.key;
            continue;
        }
        EXPECT_NEAR(found[0]["measured"].get<double>(), f.measured, 0.0001);
        const double mx = (f.x0 + f.x1) / 2, my = (f.y0 + f.y1) / 2;
        const double x = found[0]["positionMm"]["x"], y = found[0]["positionMm"]["y"];
        // A gap is placed at its middle; an overlap anywhere along it.
        const bool overlap = f.measured == 0;
        EXPECT_LE(overlap ? DistanceToSegment(x, y, f) : std::hypot(x - mx, y - my), 0.1)
            << "at (" << x << ", " << y << ")";
        if (f.footprint) {
            EXPECT_NE(found[0]["items"].dump().find(f.footprint), std::string::npos)
                << found[0]["items"].dump();
        }
    }
}

}  // namespace
}  // namespace qm::test
