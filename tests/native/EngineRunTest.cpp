// Whole runs of the built native engine, as the dialog starts it: on a job
// made from hand-written fabrication data by `quillmark-cli job import`, and
// on a KiCad board whose data kicad-cli exports. The exit status, the result
// line, the report (against docs/hazard-report.schema.json) and every way a
// run can fail, each failed with its reason and nothing left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

#include "JsonSchemaCheck.h"
#include "NativeFixture.h"
#include "SavedEnvironment.h"
#include "apps/ExecCliRunner.h"
#include "env/TempTree.h"
#include "model/Catalogue.h"
#include "model/RuleTable.h"
#include "scheme/SchemeJob.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qm::native {
namespace {

using qm::test::CliRun;
using qm::test::ExecCaught;
using qm::test::ReadAll;
using test::ExcellonText;
using test::GerberWriter;

const std::string kEngine = std::string(QM_NATIVE_NVR_HOME) + "/common/linux64/bin/DrcDff.exe";

const json& Schema() {
    static const json schema = json::parse(ReadAll(QM_HAZARD_SCHEMA_PATH));
    return schema;
}

// A set of fabrication data: two copper layers, the top mask, a plated
// drill file and the outline. On the top, traces A and B 0.1 mm apart (the
// gap of their edges); at the bottom one trace of C.
void WriteFabData(const fs::path& folder, bool withMask = true, bool withDrill = true) {
    fs::create_directories(folder);
    GerberWriter top("Copper,L1,Top"), bottom("Copper,L2,Bot"), mask("Soldermask,Top", "Negative"),
        edge("Profile,NP");
    top.Aperture(10, "C,0.2", "Conductor").Aperture(11, "C,1.2", "ComponentPad");
    top.Net("A").Line(10, {1, 1}, {9, 1});
    top.Net("B").Line(10, {1, 1.3}, {9, 1.3});
    top.Net("A").Component("J1").Pin("J1,1").Flash(11, {5, 5});
    bottom.Aperture(10, "C,0.2", "Conductor").Net("C").Line(10, {1, 8}, {9, 8});
    mask.Aperture(10, "C,1.4").Flash(10, {5, 5});
    edge.Aperture(10, "C,0.05", "Profile").Line(10, {0, 0}, {10, 0}).Line(10, {10, 0}, {10, 10});
    std::ofstream(folder / "board-F_Cu.gbr") << top.Text();
    std::ofstream(folder / "board-B_Cu.gbr") << bottom.Text();
    std::ofstream(folder / "board-Edge_Cuts.gbr") << edge.Text();
    if (withMask) std::ofstream(folder / "board-F_Mask.gbr") << mask.Text();
    if (withDrill)
        std::ofstream(folder / "board-PTH.drl")
            << ExcellonText({{1, 0.8, "Plated,PTH,ComponentDrill"}}, {{1, {5, 5}}}, "Plated,1,2,PTH");
}

class EngineRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "tmp");
        env_.Set("TMPDIR", (root_ / "tmp").string());
        env_.Set("QM_KICAD_CLI", "");
        env_.Set("QM_NATIVE_TIMEOUT", "");
    }

    // Makes `folder` a job (its units `units`) and returns the job path.
    std::string Import(const fs::path& folder, const char* units = "th") {
        const CliRun r = ExecCaught(root_, QMCLI_PATH, {"job", "import", folder.string(), "--units", units});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return (folder / (folder.filename().string() + ".fabjob")).string();
    }

    // The run-parameters file of the job: `analyses` ticked, every layer
    // selected, TRACE_TO_TRACE at 0.15/0.2/0.25 mm on layer 1, every other
    // rule a new scheme's; written in the job's units.
    // `more` gives further rules of layer 1, each its columns' values in the job's units.
    using MoreRules = std::vector<std::pair<std::string, std::vector<double>>>;
    std::string WriteSettings(const std::string& jobPath, const std::vector<int>& analyses,
                              eDesignUnits units, int layers = 2, const MoreRules& more = {}) {
        SchemeJob job(layers, units, kBaseUnitNanometer, "-KORLAN");
        for (int a : analyses) job.settings.analyses[static_cast<size_t>(a)] = true;
        for (int n = 1; n <= layers; ++n) job.settings.SelectLayer(n, true);
        const std::optional<RuleKeywordSpan> span = FindRuleKeyword("TRACE_TO_TRACE");
        CRuleTable* t = TableOf(job.tables.Set(), span->page);
        const double mm[3] = {0.15, 0.2, 0.25};
        for (int i = 0; i < 3; ++i)
            t->Set(ConvertDesignUnits(mm[i], kDesUnitMM, units, kBaseUnitNanometer), 1, span->firstColumn + i,
                   true);
        for (const auto& [keyword, values] : more) {
            const std::optional<RuleKeywordSpan> rule = FindRuleKeyword(keyword);
            int column = rule->firstColumn;
            for (double v : values) TableOf(job.tables.Set(), rule->page)->Set(v, 1, column++, true);
        }
        const fs::path config = fs::path(jobPath).parent_path() / "Config";
        fs::create_directories(config);
        const std::string path = (config / "DrcDffParameters.dat").string();
        std::ofstream(path, std::ios::binary) << job.Text("Test", SchemeLocation::Local);
        return path;
    }

    CliRun Run(const std::string& jobPath, const std::string& scheme) {
        return ExecCaught(root_, kEngine, {"-rcl", "-p", jobPath, "-scheme", scheme});
    }
    json Report(const std::string& jobPath) {
        return json::parse(
            ReadAll((fs::path(jobPath).parent_path() / "LogFiles" / "DrcDffReport.json").string()), nullptr,
            false);
    }

    qm::test::TempTree tree_;
    fs::path root_ = tree_.Root();
    qm::test::SavedEnvironment env_;
};

TEST_F(EngineRun, AJobOfFabricationDataIsCheckedOnItsFiles) {
    const fs::path data = root_ / "board";
    WriteFabData(data);
    const std::string job = Import(data);
    const std::string settings = WriteSettings(job, {1}, kDesUnitTh);
    const CliRun r = Run(job, settings);
    EXPECT_EQ(r.status, -1) << r.err;  // one hazard
    EXPECT_NE(r.out.find("1 hazards; report: "), std::string::npos) << r.out;
    const json report = Report(job);
    qm::test::CheckAgainstSchema(report, Schema(), "report");
    EXPECT_EQ(report["engine"], "DrcDff.exe (native)");
    EXPECT_EQ(report["status"], "hazards");
    EXPECT_EQ(report["units"], "TH");
    EXPECT_EQ(report["fabData"]["source"], "fabrication-data");
    EXPECT_EQ(report["fabData"]["frame"], "gerber");  // the files' own places, Y up
    EXPECT_EQ(report["fabData"]["files"], 5);
    ASSERT_EQ(report["hazards"].size(), 1u);
    const json& h = report["hazards"][0];
    EXPECT_EQ(h["keyword"], "TRACE_TO_TRACE");
    EXPECT_EQ(h["severity"], "severe");
    EXPECT_EQ(h["layer"], 1);
    // 0.1 mm and the 0.15 mm limit in thousandths of an inch.
    EXPECT_NEAR(h["measured"].get<double>(), 0.1 / 0.0254, 1e-3);
    EXPECT_NEAR(h["limit"].get<double>(), 0.15 / 0.0254, 1e-5);  // as the scheme file keeps it
    EXPECT_NEAR(h["positionMm"]["y"].get<double>(), 1.15, 1e-4);
    ASSERT_EQ(h["items"].size(), 2u);
    for (const json& item : h["items"]) {
        EXPECT_EQ(item["file"], "board-F_Cu.gbr");
        EXPECT_GT(item["line"].get<int>(), 5);
        EXPECT_EQ(item["kind"], "trace");
    }
    EXPECT_EQ(h["items"][0]["net"].get<std::string>() + h["items"][1]["net"].get<std::string>(), "AB");
    const std::string text = ReadAll((data / "LogFiles" / "DrcDffReport.txt").string());
    EXPECT_NE(text.find("board-F_Cu.gbr:"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(data / "LogFiles" / "DrcDffResult.txt"));
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
}

// Names are the data's bytes: a net that is not UTF-8 still makes a report
// (the byte written as U+FFFD), not a crash.
// A same-net hazard (two traces of net N meeting at 10 degrees) beside the
// element-to-element one: the run's count, its exit status and its result
// line are of the element-to-element hazards; the report lists both and
// says how many of each.
TEST_F(EngineRun, SameNetHazardsAreCountedApart) {
    const fs::path folder = root_ / "samenet";
    WriteFabData(folder);
    GerberWriter top("Copper,L1,Top");
    top.Aperture(10, "C,0.2", "Conductor");
    top.Net("A").Line(10, {1, 1}, {9, 1});
    top.Net("B").Line(10, {1, 1.3}, {9, 1.3});
    const double a = 10 * std::numbers::pi / 180;
    top.Net("N").Line(10, {2, 4}, {6, 4}).Line(10, {2, 4}, {2 + 4 * std::cos(a), 4 + 4 * std::sin(a)});
    std::ofstream(folder / "board-F_Cu.gbr") << top.Text();
    const std::string job = Import(folder, "mm");
    const CliRun r =
        Run(job, WriteSettings(job, {1, 8}, kDesUnitMM, 2, {{"SLIVERS_ACUTE_ANGLE", {0.05, 15, 20, 30}}}));
    EXPECT_EQ(r.status, -1) << r.out << r.err;  // one element-to-element hazard
    EXPECT_NE(r.out.find("1 element-to-element hazards and 1 same-net hazards"), std::string::npos) << r.out;
    const json report = Report(job);
    qm::test::CheckAgainstSchema(report, Schema(), "report");
    std::vector<std::string> keywords;
    for (const json& h : report["hazards"]) keywords.push_back(h["keyword"]);
    std::sort(keywords.begin(), keywords.end());
    EXPECT_EQ(keywords, (std::vector<std::string>{"SLIVERS_ACUTE_ANGLE", "TRACE_TO_TRACE"}));
    const std::string text =
        ReadAll((fs::path(job).parent_path() / "LogFiles" / "DrcDffReport.txt").string());
    EXPECT_NE(text.find("Hazards: 1 element-to-element"), std::string::npos) << text;
    EXPECT_NE(text.find("1 same-net"), std::string::npos) << text;
}

// A drill tool of diameter 0 (KiCad 9 writes one for some boards' vias):
// the job is imported and checked, and the report names the tool.
TEST_F(EngineRun, AToolOfDiameterZeroIsNamedNotRefused) {
    const fs::path folder = root_ / "zero";
    WriteFabData(folder);
    std::ofstream(folder / "board-PTH.drl")
        << ExcellonText({{1, 0.8, "Plated,PTH,ComponentDrill"}, {2, 0.0, "Plated,PTH,ViaDrill"}},
                        {{1, {5, 5}}, {2, {3, 3}}}, "Plated,1,2,PTH");
    const std::string job = Import(folder, "mm");
    const CliRun r = Run(job, WriteSettings(job, {1, 15}, kDesUnitMM));
    EXPECT_EQ(r.status, -1) << r.out << r.err;
    const json report = Report(job);
    qm::test::CheckAgainstSchema(report, Schema(), "report");
    std::string notes;
    for (const json& n : report["notes"]) notes += n.get<std::string>() + "\n";
    EXPECT_NE(notes.find("board-PTH.drl: Tool T2"), std::string::npos) << notes;
    EXPECT_NE(notes.find("diameter of 0"), std::string::npos) << notes;
}

TEST_F(EngineRun, NamesThatAreNotUtf8StillMakeAReport) {
    const fs::path data = root_ / "latin1";
    fs::create_directories(data);
    GerberWriter top("Copper,L1,Top"), bottom("Copper,L2,Bot");
    top.Aperture(10, "C,0.2", "Conductor");
    top.Net(
           "M\xfc"
           "de")
        .Line(10, {1, 1}, {9, 1});
    top.Net("B").Line(10, {1, 1.3}, {9, 1.3});
    bottom.Aperture(10, "C,0.2", "Conductor").Net("C").Line(10, {1, 8}, {9, 8});
    std::ofstream(data / "latin1-F_Cu.gbr") << top.Text();
    std::ofstream(data / "latin1-B_Cu.gbr") << bottom.Text();
    const std::string job = Import(data, "mm");
    const CliRun r = Run(job, WriteSettings(job, {1}, kDesUnitMM));
    EXPECT_EQ(r.status, -1) << r.err;
    const json report = Report(job);
    ASSERT_FALSE(report.is_discarded());
    ASSERT_EQ(report["hazards"].size(), 1u);
    EXPECT_EQ(report["hazards"][0]["items"][0]["net"],
              "M\xef\xbf\xbd"
              "de");
}

// Ticked analyses whose data is missing are listed with the reason, never
// passed; a run where nothing could be checked fails, saying why.
TEST_F(EngineRun, MissingDataIsNotCheckedWithTheReasonNeverPassed) {
    const fs::path data = root_ / "bare";
    WriteFabData(data, false, false);
    const std::string job = Import(data);
    const std::string settings = WriteSettings(job, {1, 13, 17}, kDesUnitMM);
    CliRun r = Run(job, settings);
    EXPECT_EQ(r.status, -1) << r.err;
    json report = Report(job);
    qm::test::CheckAgainstSchema(report, Schema(), "report");
    std::map<int, std::string> reasons;
    for (const json& n : report["notChecked"])
        reasons[n["analysis"].get<int>()] += n["reason"].get<std::string>();
    ASSERT_TRUE(reasons.count(13)) << report["notChecked"];
    ASSERT_TRUE(reasons.count(17)) << report["notChecked"];
    EXPECT_NE(reasons[13].find("drill"), std::string::npos) << reasons[13];
    EXPECT_NE(reasons[17].find("mask"), std::string::npos) << reasons[17];
    for (const json& c : report["checked"]) EXPECT_NE(c["analysis"], 17);

    // Only what cannot be checked: failed, each reason named.
    WriteSettings(job, {17}, kDesUnitMM);
    r = Run(job, settings);
    EXPECT_EQ(r.status, 2);
    report = Report(job);
    qm::test::CheckAgainstSchema(report, Schema(), "report");
    EXPECT_EQ(report["status"], "failed");
    const std::string reason = report["reason"].get<std::string>();
    EXPECT_NE(reason.find("None of the ticked analyses could be checked: 17 Soldermask Proximity: "),
              std::string::npos)
        << reason;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
}

// Copper without nets: the report says how the same-net analyses take it.
TEST_F(EngineRun, DataWithoutNetsSaysSo) {
    const fs::path data = root_ / "plain";
    fs::create_directories(data);
    GerberWriter top("Copper,L1,Top"), bottom("Copper,L2,Bot");
    top.Aperture(10, "C,0.2").Line(10, {1, 1}, {9, 1}).Line(10, {1, 1.3}, {9, 1.3});
    bottom.Aperture(10, "C,0.2").Line(10, {1, 8}, {9, 8});
    std::ofstream(data / "plain-F_Cu.gbr") << top.Text();
    std::ofstream(data / "plain-B_Cu.gbr") << bottom.Text();
    const std::string job = Import(data);
    const std::string settings = WriteSettings(job, {1}, kDesUnitMM);
    const CliRun r = Run(job, settings);
    EXPECT_EQ(r.status, -1) << r.err;
    const json report = Report(job);
    std::string notes;
    for (const json& n : report["notes"]) notes += n.get<std::string>() + "\n";
    EXPECT_NE(notes.find("F.Cu carries no nets (.N attributes): copper that touches is taken as one net."),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("carries no aperture functions"), std::string::npos) << notes;
}

// Each way a run can fail is "failed" (status 2) with the reason on
// standard error and in the report, and the private folder is gone.
TEST_F(EngineRun, FailuresAreFailedWithTheirReason) {
    const fs::path data = root_ / "job";
    WriteFabData(data);
    const std::string job = Import(data, "mm");
    const std::string settings = WriteSettings(job, {1}, kDesUnitMM);
    const fs::path logFiles = data / "LogFiles";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"settings unreadable",
         [&] { std::ofstream(settings) << ".VERSION \"01.00\"\n.NOT_A_KEYWORD YES\n"; },
         "does not read cleanly"},
        {"settings missing", [&] { fs::remove(settings); }, "does not exist"},
        {"nothing ticked", [&] { WriteSettings(job, {}, kDesUnitMM); }, "No analysis is ticked"},
        {"a file of the data gone", [&] { fs::remove(data / "board-B_Cu.gbr"); }, "board-B_Cu.gbr"},
        {"a damaged Gerber file",
         [&] { std::ofstream(data / "board-F_Cu.gbr") << "%FSLAX46Y46*%\n%MOMM*%\nD11*\nX0Y0D03*\nM02*\n"; },
         "board-F_Cu.gbr"},
        {"the job database gone", [&] { fs::remove(data / "Layout" / "Worvel.wvl"); },
         "The job settings database"},
    };
    const fs::path saved = root_ / "saved";
    fs::copy(data, saved, fs::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the sound job.
        fs::remove_all(data);
        fs::copy(saved, data, fs::copy_options::recursive);
        c.arrange();
        const CliRun r = Run(job, settings);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        const json report = json::parse(ReadAll((logFiles / "DrcDffReport.json").string()), nullptr, false);
        qm::test::CheckAgainstSchema(report, Schema(), "report");
        EXPECT_EQ(report["status"], "failed");
        EXPECT_NE(report["reason"].get<std::string>().find(c.reason), std::string::npos) << report["reason"];
        EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
    }
    // No job at all, or a file that is no job: failed, and nothing is written where no job is.
    std::ofstream(root_ / "notes.txt") << "x";
    CliRun other = Run((root_ / "notes.txt").string(), settings);
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find(
                  "is neither a KiCad board (.kicad_pcb) nor a job made from fabrication data (.fabjob)"),
              std::string::npos)
        << other.err;
    EXPECT_FALSE(fs::exists(root_ / "LogFiles"));
    CliRun none = Run((root_ / "none" / "none.fabjob").string(), settings);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("does not exist"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(root_ / "none"));
    // A LogFiles the engine cannot write into (a full or read-only one): failed, saying where.
    fs::remove_all(data);
    fs::copy(saved, data, fs::copy_options::recursive);
    if (geteuid() != 0) {
        fs::permissions(logFiles, fs::perms::owner_read | fs::perms::owner_exec);
        const CliRun r = Run(job, settings);
        fs::permissions(logFiles, fs::perms::owner_all);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("The reports cannot be written into"), std::string::npos) << r.err;
    }
    // A LogFiles that is a file: nothing can be written, failed.
    fs::remove_all(logFiles);
    std::ofstream(logFiles.string()) << "x";
    EXPECT_EQ(Run(job, settings).status, 2);
    EXPECT_EQ(ExecCaught(root_, kEngine, {"-p", job}).status, 2);  // a usage error
}

// The fabrication data of a KiCad board come from kicad-cli: a kicad-cli
// that cannot run, is too old, is killed, hangs or is stopped fails the run.
TEST_F(EngineRun, KicadsExportFailsInOrder) {
    const fs::path dir = root_ / "kicad";
    fs::create_directories(dir);
    const fs::path board = dir / "ecc83-pp.kicad_pcb";
    if (!fs::exists("/usr/share/kicad/demos/ecc83/ecc83-pp.kicad_pcb"))
        GTEST_SKIP() << "kicad-demos is missing";
    fs::copy_file("/usr/share/kicad/demos/ecc83/ecc83-pp.kicad_pcb", board);
    ASSERT_EQ(ExecCaught(root_, QMCLI_PATH, {"job", "import", board.string(), "--units", "mm"}).status, 0);
    const std::string settings = WriteSettings(board.string(), {1}, kDesUnitMM);
    const auto fake = [&](const std::string& script) {
        const fs::path path = root_ / "fake-kicad-cli";
        std::ofstream(path.string()) << "#!/bin/sh\n[ \"$1\" = version ] && { echo 9.0.8; exit 0; }\n"
                                     << script << "\n";
        fs::permissions(path, fs::perms::owner_all);
        env_.Set("QM_KICAD_CLI", path.string());
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"kicad-cli missing", [&] { env_.Set("QM_KICAD_CLI", "/nonexistent/kicad-cli"); },
         "KiCad's '/nonexistent/kicad-cli' cannot be run (No such file or directory): the native engine has "
         "kicad-cli export"},
        {"kicad-cli too old",
         [&] {
             const fs::path path = root_ / "old-kicad-cli";
             std::ofstream(path.string()) << "#!/bin/sh\necho 7.0.11\n";
             fs::permissions(path, fs::perms::owner_all);
             env_.Set("QM_KICAD_CLI", path.string());
         },
         "is KiCad 7.0.11: the export of fabrication data needs kicad-cli of KiCad 8 or later"},
        {"kicad-cli killed", [&] { fake("kill -9 $$"); }, "ended by signal 9"},
        {"kicad-cli fails", [&] { fake("echo 'Failed to load board' >&2; exit 3"); }, "Failed to load board"},
        {"kicad-cli hangs",
         [&] {
             fake("exec sleep 30");
             env_.Set("QM_NATIVE_TIMEOUT", "1");
         },
         "did not finish in 1 s (set QM_NATIVE_TIMEOUT to allow more)"},
        {"kicad-cli writes nothing", [&] { fake("exit 0"); }, "left out copper layer 1"},
    };
    const std::string before = ReadAll(board.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env_.Set("QM_NATIVE_TIMEOUT", "");
        c.arrange();
        const CliRun r = Run(board.string(), settings);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        const json report = Report(board.string());
        qm::test::CheckAgainstSchema(report, Schema(), "report");
        EXPECT_NE(report["reason"].get<std::string>().find(c.reason), std::string::npos) << report["reason"];
        EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
    }
    // A stop signal while kicad-cli works: the export is stopped, the run fails in order.
    fake("exec sleep 30");
    const CliRun r = ExecCaught(root_, "/bin/sh",
                                {"-c", "\"$0\" \"$@\" & pid=$!; sleep 0.5; kill -TERM $pid; wait $pid",
                                 kEngine, "-rcl", "-p", board.string(), "-scheme", settings});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(Report(board.string())["reason"].get<std::string>().find("stopped by signal 15"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
    EXPECT_EQ(ReadAll(board.string()), before);  // the board is only read
}

// With KiCad's own kicad-cli: the board's data exported, checked, the
// export removed, the board unchanged.
TEST_F(EngineRun, AKicadBoardIsCheckedOnWhatKicadExports) {
    const fs::path dir = root_ / "kicad";
    fs::create_directories(dir);
    const fs::path board = dir / "ecc83-pp.kicad_pcb";
    if (!fs::exists("/usr/share/kicad/demos/ecc83/ecc83-pp.kicad_pcb") || !fs::exists("/usr/bin/kicad-cli"))
        GTEST_SKIP() << "KiCad 9 (kicad, kicad-demos) is missing";
    fs::copy_file("/usr/share/kicad/demos/ecc83/ecc83-pp.kicad_pcb", board);
    ASSERT_EQ(ExecCaught(root_, QMCLI_PATH, {"job", "import", board.string(), "--units", "mm"}).status, 0);
    const std::string before = ReadAll(board.string());
    const std::string settings = WriteSettings(board.string(), {1, 13, 17}, kDesUnitMM);
    const CliRun r = Run(board.string(), settings);
    EXPECT_TRUE(r.status == 0 || r.status < 0) << r.err;
    const json report = Report(board.string());
    qm::test::CheckAgainstSchema(report, Schema(), "report");
    EXPECT_EQ(report["fabData"]["source"], "kicad-export");
    EXPECT_GE(report["fabData"]["files"].get<int>(), 9);  // 2 copper, masks, silk, paste, outline, holes
    EXPECT_GT(report["fabData"]["features"].get<int>(), 100);
    std::vector<int> checked;
    for (const json& c : report["checked"]) checked.push_back(c["analysis"].get<int>());
    // The test scheme sets thresholds for signal proximity alone: the others are listed, not passed.
    EXPECT_EQ(checked, (std::vector<int>{1}));
    std::vector<int> notChecked;
    for (const json& n : report["notChecked"])
        if (n["rules"].empty()) notChecked.push_back(n["analysis"].get<int>());
    EXPECT_EQ(notChecked, (std::vector<int>{13, 17}));
    EXPECT_EQ(ReadAll(board.string()), before);
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        EXPECT_FALSE(e.path().extension() == ".gbr" || e.path().extension() == ".drl") << e.path();
}

// A board written for the purpose: traces of nets A and B 0.1 mm apart at
// y = 20 and 20.3 mm of KiCad's frame (Y down). The report gives the
// hazard's place, its box and its items where KiCad's own checker puts them
// ("@(10.0000 mm, 20.0000 mm): Track [A] on F.Cu"), not mirrored to the
// exported files' negated Y.
const char* kTwoTraces =
    R"((kicad_pcb (version 20240108) (generator "quillmark-test") (generator_version "8.0")
  (general (thickness 1.6) (legacy_teardrops no))
  (paper "A4")
  (layers (0 "F.Cu" signal) (31 "B.Cu" signal) (36 "B.SilkS" user "B.Silkscreen") (37 "F.SilkS" user "F.Silkscreen")
    (38 "B.Mask" user) (39 "F.Mask" user) (34 "B.Paste" user) (35 "F.Paste" user) (44 "Edge.Cuts" user))
  (setup (pad_to_mask_clearance 0))
  (net 0 "") (net 1 "A") (net 2 "B")
  (segment (start 10 20) (end 30 20) (width 0.2) (layer "F.Cu") (net 1) (uuid "00000000-0000-0000-0000-000000000001"))
  (segment (start 10 20.3) (end 30 20.3) (width 0.2) (layer "F.Cu") (net 2) (uuid "00000000-0000-0000-0000-000000000002"))
  (gr_rect (start 0 0) (end 40 40) (stroke (width 0.05) (type default)) (fill none) (layer "Edge.Cuts")
    (uuid "00000000-0000-0000-0000-000000000004"))
))";

TEST_F(EngineRun, AKicadBoardsPlacesAreInTheBoardsFrame) {
    if (!fs::exists("/usr/bin/kicad-cli")) GTEST_SKIP() << "KiCad 9 is missing";
    const fs::path dir = root_ / "two";
    fs::create_directories(dir);
    const fs::path board = dir / "two.kicad_pcb";
    std::ofstream(board) << kTwoTraces;
    ASSERT_EQ(ExecCaught(root_, QMCLI_PATH, {"job", "import", board.string(), "--units", "mm"}).status, 0);
    const CliRun r = Run(board.string(), WriteSettings(board.string(), {1}, kDesUnitMM));
    EXPECT_EQ(r.status, -1) << r.out << r.err;  // one hazard
    const json report = Report(board.string());
    qm::test::CheckAgainstSchema(report, Schema(), "report");
    EXPECT_EQ(report["fabData"]["frame"], "board");
    ASSERT_EQ(report["hazards"].size(), 1u) << report.dump(1);
    const json& h = report["hazards"][0];
    EXPECT_EQ(h["keyword"], "TRACE_TO_TRACE");
    const double y = h["positionMm"]["y"].get<double>();
    EXPECT_GE(y, 20.0 - 1e-6);
    EXPECT_LE(y, 20.3 + 1e-6);
    EXPECT_LE(h["boxMm"]["minY"].get<double>(), y);
    EXPECT_GE(h["boxMm"]["maxY"].get<double>(), y);
    EXPECT_GT(h["boxMm"]["minY"].get<double>(), 19.0);
    std::vector<std::pair<std::string, double>> items;
    for (const json& i : h["items"]) items.emplace_back(i["net"], i["yMm"].get<double>());
    std::sort(items.begin(), items.end());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, "A");
    EXPECT_NEAR(items[0].second, 20.0, 1e-6);
    EXPECT_EQ(items[1].first, "B");
    EXPECT_NEAR(items[1].second, 20.3, 1e-6);
}

// A board whose layer was renamed or made a plane since the import is not
// checked with the job's settings: the run fails, naming the layer.
TEST_F(EngineRun, AKicadBoardsStackMustBeTheJobsLayerByLayer) {
    if (!fs::exists("/usr/bin/kicad-cli")) GTEST_SKIP() << "KiCad 9 is missing";
    const struct {
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        {"(31 \"B.Cu\" signal)", "(31 \"B.Cu\" signal \"Bottom\")", "layer 2 is 'Bottom'"},
        {"(31 \"B.Cu\" signal)", "(31 \"B.Cu\" power)", "layer 2 is 'B.Cu'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const fs::path dir = root_ / "stack" / std::to_string(&c - cases);
        fs::create_directories(dir);
        const fs::path board = dir / "two.kicad_pcb";
        std::ofstream(board) << kTwoTraces;
        ASSERT_EQ(ExecCaught(root_, QMCLI_PATH, {"job", "import", board.string(), "--units", "mm"}).status,
                  0);
        const std::string settings = WriteSettings(board.string(), {1}, kDesUnitMM);
        std::string text = kTwoTraces;
        text.replace(text.find(c.from), std::strlen(c.from), c.to);
        std::ofstream(board, std::ios::trunc) << text;
        const CliRun r = Run(board.string(), settings);
        EXPECT_GE(r.status, 2) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("import the board again"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace qm::native
