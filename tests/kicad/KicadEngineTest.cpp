// Whole runs of the built KiCad engine on KiCad's demo boards: the hazards
// it reports per analysis, layer and severity equal what KiCad's DRC finds
// when run directly with the same constraints at each threshold, and the
// exit status, the result file and the dialog's result line follow the
// engine contract. Skipped where KiCad's Python module is missing.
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

// docs/kicad-report.schema.json
const json& Schema() {
    static const json schema = json::parse(ReadAll(QM_KICAD_SCHEMA_PATH));
    return schema;
}

bool HaveKicad() {
    static const bool have = [] {
        const fs::path dir = fs::temp_directory_path();
        CliRun r = ExecCaught(dir, "/usr/bin/python3", {"-c", "import pcbnew"});
        return r.status == 0 && fs::is_directory(kDemos);
    }();
    return have;
}

#define REQUIRE_KICAD()                                                                                  \
    if (!HaveKicad())                                                                                    \
    GTEST_SKIP() << "KiCad 6's Python module pcbnew (/usr/bin/python3) or the demo boards are missing: " \
                    "install the Debian packages kicad and kicad-demos"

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
        std::string spec;
        for (int n = 1; n <= layers; ++n)
            spec += std::string(spec.empty() ? "" : ",") + "S:L" + std::to_string(n);
        CliRun made =
            ExecCaught(root, QMCLI_PATH,
                       {"job", "create", dir_.string(), "--units", kUnitWords[b.units], "--layers", spec});
        EXPECT_EQ(made.status, 0) << made.err;
        fs::remove(dir_ / "job.pcb");
        const fs::path src = fs::path(kDemos) / b.path;
        boardPath_ = dir_ / src.filename();
        fs::copy_file(src, boardPath_);
        if (b.projectIgnoresAll) {
            fs::path project = src;
            json pro = json::parse(ReadAll(project.replace_extension(".kicad_pro").string()));
            for (const char* code : {"clearance", "hole_near_hole", "annular_width", "silk_over_copper",
                                     "track_width", "hole_clearance", "drill_out_of_range"})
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

// Hazards per "KEYWORD row severity" as KiCad finds them in a direct run
// with the same constraints at the loosest thresholds, each measured value
// classified here: below Severe severe, below Moderate moderate, below
// Warning a warning, compared at the report's 0.1 micrometre.
std::map<std::string, int> ReferenceCounts(const fs::path& root, const Board& b, const fs::path& board) {
    auto steps = [&](double v, eDesignUnits u) {
        return std::llround(ConvertDesignUnits(v, u, kDesUnitMM, kBaseUnitNanometer) * 10000);
    };
    std::string dru = "(version 1)\n";
    int i = 0;
    for (const TestRule& r : b.rules) {
        std::ostringstream rule;
        rule << "(rule \"r" << i++ << "\" " << r.kicad << " (min " << Mm(r.warning, b.units) << ")))\n";
        dru += rule.str();
    }
    if (b.holeSevere >= 0) {
        std::ostringstream rule;
        rule << "(rule \"hole\" (constraint hole_size (min " << Mm(b.holeWarning, b.units) << ")))\n";
        dru += rule.str();
    }
    const fs::path folder = root / "reference";
    fs::create_directories(folder);
    std::ofstream((folder / "rules.txt").string()) << dru;
    CliRun r = ExecCaught(folder, "/usr/bin/python3",
                          {std::string(QM_SOURCE_DIR_TESTS) + "/kicad_oracle.py", board.string(),
                           (folder / "rules.txt").string(), folder.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const json values = json::parse(r.out, nullptr, false);
    std::map<std::string, int> out;
    auto classify = [&](const std::string& key, const char* rule, double s, double m, double w) {
        if (!values.contains(rule)) return;
        for (double v : values[rule]) {
            const long long x = std::llround(v * 10000);
            const char* severity = x < steps(s, b.units)   ? "severe"
                                   : x < steps(m, b.units) ? "moderate"
                                   : x < steps(w, b.units) ? "warning"
                                                           : nullptr;
            if (severity) ++out[key + " " + severity];
        }
    };
    i = 0;
    for (const TestRule& t : b.rules) {
        const std::string rule = std::string("r").append(std::to_string(i++));
        classify(std::string(t.keyword) + " " + std::to_string(t.allLayers ? 0 : t.row), rule.c_str(),
                 t.severe, t.moderate, t.warning);
    }
    if (b.holeSevere >= 0)
        classify("MINIMUM_HOLE_SIZE 0", "hole", b.holeSevere, b.holeModerate, b.holeWarning);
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

// Small demo boards with thresholds chosen so that every severity occurs.
const Board kEcc83 = {
    "ecc83/ecc83-pp.kicad_pcb",
    kDesUnitMM,
    {1, 2, 13, 14, 22},
    {
        {"TRACE_TO_TRACE", kPageSignal, 2, 2, 1.0, 1.1, 1.2,
         "(layer \"B.Cu\") (condition \"A.Type == 'Track' && B.Type == 'Track'\") (constraint clearance"},
        {"HOLE_TO_HOLE", kPageDrill, 2, 1, 2.5, 2.7, 3.0, "(constraint hole_to_hole", true},
        {"PTH_TO_PAD_ANNULAR", kPageDrill, 17, 1, 0.45, 0.502, 0.6,
         "(condition \"A.Type == 'Pad'\") (constraint annular_width", true},
        {"SILKSCREEN_TO_PTH_PAD_TOP", kPageSilkscreen, 17, 1, 0.1, 0.2, 0.3,
         "(layer \"F.SilkS\") (condition \"A.Pad_Type == 'Through-hole' || B.Pad_Type == 'Through-hole'\") "
         "(constraint silk_clearance"},
    },
};
const Board kColdfire = {
    "kit-dev-coldfire-xilinx_5213/kit-dev-coldfire-xilinx_5213.kicad_pcb",
    kDesUnitTh,
    {1, 14, 15, 22},
    {
        {"TRACE_TO_TRACE", kPageSignal, 2, 1, 7, 9, 10.5,
         "(layer \"F.Cu\") (condition \"A.Type == 'Track' && B.Type == 'Track'\") (constraint clearance"},
        {"TRACE_TO_TRACE", kPageSignal, 2, 4, 7, 9, 10.5,
         "(layer \"B.Cu\") (condition \"A.Type == 'Track' && B.Type == 'Track'\") (constraint clearance"},
        {"TRACE_TO_PAD", kPageSignal, 5, 1, 7, 9, 10.5,
         "(layer \"F.Cu\") (condition \"A.Type == 'Track' && B.Type == 'Pad'\") (constraint clearance"},
        {"VIA_TO_PAD_ANNULAR", kPageDrill, 23, 1, 5, 8, 10,
         "(condition \"A.Type == 'Via'\") (constraint annular_width", true},
        {"SILKSCREEN_TO_SMD_PAD_TOP", kPageSilkscreen, 20, 1, 3, 6, 8.5,
         "(layer \"F.SilkS\") (condition \"A.Pad_Type == 'SMD' || B.Pad_Type == 'SMD'\") (constraint "
         "silk_clearance"},
    },
    20,
    30,
    35,
};

// A folder and board name with a blank, in microns.
const Board kSonde = {
    "sonde xilinx/sonde xilinx.kicad_pcb",
    kDesUnitMicron,
    {1, 13, 14},
    {
        {"TRACE_TO_TRACE", kPageSignal, 2, 2, 500, 535, 600,
         "(layer \"B.Cu\") (condition \"A.Type == 'Track' && B.Type == 'Track'\") (constraint clearance"},
        {"TRACE_TO_PAD", kPageSignal, 5, 1, 500, 535, 600,
         "(layer \"F.Cu\") (condition \"A.Type == 'Track' && B.Type == 'Pad'\") (constraint clearance"},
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
    ASSERT_EQ(report["notChecked"].size(), 1u);
    EXPECT_EQ(report["notChecked"][0]["analysis"], 2);
    EXPECT_FALSE(fs::exists(job.LogFile("DrcDffResult.txt")));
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
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"KiCad missing", [&] { env_.Set("QM_KICAD_PYTHON", "/nonexistent/python3"); },
         "KiCad's check cannot be run with '/nonexistent/python3'"},
        {"pcbnew missing",
         [&] {
             const fs::path fake = root_ / "python-without-pcbnew";
             std::ofstream(fake.string())
                 << "#!/bin/sh\nexec /usr/bin/python3 -c \"import sys; sys.modules['pcbnew'] = None; "
                    "sys.argv = sys.argv[1:]; exec(open(sys.argv[0]).read())\" \"$@\"\n";
             fs::permissions(fake, fs::perms::owner_all);
             env_.Set("QM_KICAD_PYTHON", fake.string());
         },
         "pcbnew cannot be loaded"},
        {"KiCad killed",
         [&] {
             const fs::path fake = root_ / "python-killed";
             std::ofstream(fake.string()) << "#!/bin/sh\nkill -9 $$\n";
             fs::permissions(fake, fs::perms::owner_all);
             env_.Set("QM_KICAD_PYTHON", fake.string());
         },
         "ended by signal 9"},
        {"board our reader refuses",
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
         "KiCad cannot load the board: Unknown token 'bogus_item'"},
        {"board layers differ from the job",
         [&] {
             fs::copy_file(fs::path(kDemos) / kColdfire.path, job.BoardPath(),
                           fs::copy_options::overwrite_existing);
         },
         "The job has 2 conductive layers but the board has 4"},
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
        env_.Set("QM_KICAD_PYTHON", "/usr/bin/python3");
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
