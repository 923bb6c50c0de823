// quillmark-cli run, run as a CI pipeline runs it: on a job made with
// `job create`, in a Korlan installation whose engine is the demo engine.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ExecCliRunner.h"
#include "JsonSchemaCheck.h"
#include "RunTime.h"
#include "SavedEnvironment.h"
#include "env/TempTree.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using CliResult = qm::test::CliRun;
using qm::test::CheckAgainstSchema;
using qm::test::ReadAll;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class RunCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The installation: the demo engine where the Korlan lookup finds it,
        // and an empty system scheme directory.
        fs::create_directories(Engine().parent_path());
        fs::create_directories(dir_ / "kvr/etc/config/korlan");
        fs::copy_file(QM_DEMO_ENGINE_PATH, Engine());
        SaveEnv("KVR_HOME", (dir_ / "kvr").string());
        SaveEnv("XDG_CONFIG_HOME", (dir_ / "config").string());  // the dialog stores its placement there

        CliResult made = Cli({"job", "create", (dir_ / "board").string(), "--units", "mm", "--layers",
                              "S:Top,P:GND,S:Inner,S:Bottom"});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    void TearDown() override { env_.RestoreAll(); }

    void SaveEnv(const std::string& name, const std::string& value) { env_.Set(name, value); }

    fs::path Engine() const { return dir_ / "kvr/common/linux64/bin/DrcDff.exe"; }
    std::string Job() const { return (dir_ / "board/board.pcb").string(); }
    fs::path Config() const { return dir_ / "board/Config"; }
    fs::path DefaultScheme() const { return Config() / "(Final DFF).dfm"; }
    fs::path RunParameters() const { return Config() / "DrcDffParameters.dat"; }

    // Runs quillmark-cli with `args`; the shell only redirects.
    CliResult Cli(const std::vector<std::string>& args) { return Exec(QMCLI_PATH, args); }
    CliResult Exec(const std::string& program, const std::vector<std::string>& args) {
        return qm::test::ExecCaught(dir_, program, args);
    }
    CliResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"run", Job()});
        return Cli(args);
    }

    qm::test::TempTree tree_;
    fs::path dir_ = tree_.Root();
    qm::test::SavedEnvironment env_;
};

// The main path: the dialog opens on a new job (making the default scheme),
// takes the analyses and layers, saves the scheme on --yes, runs the demo
// engine on it and shows the result; the next run restores that scheme.
TEST_F(RunCommandTest, RunsTheEngineAndReportsNoHazards) {
    CliResult r = Run({"--analyses", "all", "--select", "all", "--yes"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "Scheme: " + DefaultScheme().string() + " (\"(Final DFF)\")")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Analyses ticked: 24 of 24")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Layers selected: 1, 2, 3, 4")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Units: MM")) << r.out;
    // The status area comes after the engine's own report.
    const std::string out = qm::test::WithoutRunTimes(r.out);
    const size_t status = out.find("Element to Element analyses: No hazards found!\n");
    ASSERT_NE(status, std::string::npos) << r.out;
    EXPECT_GT(status, out.find("No hazards found: the demo engine reports none."));
    EXPECT_TRUE(Contains(r.out, "             Same Net analyses:\n")) << r.out;
    EXPECT_TRUE(
        Contains(r.err, "question: Local scheme '(Final DFF)' already exists, overwrite? (answered Yes)"))
        << r.err;
    EXPECT_TRUE(fs::is_regular_file(RunParameters()));

    CliResult again = Run({});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(Contains(again.out, "Analyses ticked: 24 of 24")) << again.out;
    EXPECT_EQ(again.err, "");
}

// Every validation message of the run stops it with the dialog's own text,
// before anything is written or run.
TEST_F(RunCommandTest, ValidationMessagesEndTheRunWithStatus3) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{}, "Please select at least 1 layer"},                      // a new job selects nothing
        {{"--select", "all"}, "Please select at least 1 analyses"},  // nor ticks anything
        {{"--analyses", "SOLDERMASK_PROXIMITY", "--select", "2,3"},  // outer-layer analysis,
         "Please select either layer 1 or layer 4"},                 // inner layers only
        {{"--analyses", "1", "--select", "1", "--e2e-limit", "0"},   // limit refused on leaving
         "Enter a valid positive integer between 1 and 1000000 in the box \"Element to element "
         "analysis\"."},  // the box
        {{"--analyses", "1", "--select", "1", "--samenet-limit", "2000000"},
         "Enter a valid positive integer between 1 and 1000000 in the box \"Same net analysis\"."},
    };
    for (const Case& c : cases) {
        CliResult r = Run(c.args);
        EXPECT_EQ(r.status, 3) << c.message << "\n" << r.out << r.err;
        EXPECT_TRUE(Contains(r.err, "quillmark-cli run: " + c.message + "\n")) << r.err;
        EXPECT_FALSE(Contains(r.out, "demo engine")) << r.out;
        EXPECT_FALSE(fs::exists(RunParameters())) << c.message;
    }
}

// Exit status 4 for every way the engine does not give a result.
TEST_F(RunCommandTest, EngineProblemsEndTheRunWithStatus4) {
    struct Case {
        const char* what;
        std::function<void()> breakEngine;
        std::string expected;  // in the report
    };
    const Case cases[] = {
        {"missing", [&] { fs::remove(Engine()); }, "plain: Cannot find the Batch DRC engine executable."},
        {"not executable", [&] { fs::permissions(Engine(), fs::perms::owner_read | fs::perms::owner_write); },
         "error: Error executing the Quillmark engine."},
        {"exits 1", [&] { fs::copy_file("/bin/false", Engine(), fs::copy_options::overwrite_existing); },
         "Element to Element analyses: Cancelled!"},
        {"exits 2",
         [&] {
             fs::remove(Engine());
             std::ofstream(Engine()) << "#!/bin/sh\nexit 2\n";
             fs::permissions(Engine(), fs::perms::owner_all);
         },
         "Element to Element analyses: failed!"},
    };
    for (const Case& c : cases) {
        fs::remove(Engine());
        fs::copy_file(QM_DEMO_ENGINE_PATH, Engine());
        c.breakEngine();
        CliResult r = Run({"--analyses", "1", "--select", "1", "--no"});
        EXPECT_EQ(r.status, 4) << c.what << "\n" << r.out << r.err;
        EXPECT_TRUE(Contains(r.out + r.err, c.expected)) << c.what << "\n" << r.out << r.err;
    }
}

// Every row of the engine's exit-status contract, from a real process: the
// demo engine ends as QM_DEMO_ENGINE_RESULT asks, and the result line, the
// exit status of the run and the report's count follow the contract.
TEST_F(RunCommandTest, EngineExitStatusFollowsTheContract) {
    struct Case {
        const char* asked;
        const char* e2eLimit;
        std::string line;
        int status;
        json hazards;
    };
    const Case cases[] = {
        {"0", "10", "No hazards found!", 0, 0},
        {"1", "10", "1 hazards found!", 1, 1},
        {"10", "10", "10 hazards found!", 1, 10},  // exactly the limit
        {"11", "10", "Hazard limit exceeded!", 1, 11},
        {"127", "1000", "127 hazards found!", 1, 127},  // exit(-127), the byte 129
        {"128", "1000", "128 hazards found!", 1, 128},  // -128 and the result file
        {"5000", "10000", "5000 hazards found!", 1, 5000},
        {"5000", "4999", "Hazard limit exceeded!", 1, 5000},
        {"uncounted", "1000", "At least 128 hazards found!", 1, 128},  // -128, no file
        {"uncounted", "127", "Hazard limit exceeded!", 1, 128},        // at least 128 is above 127
        {"cancelled", "10", "Cancelled!", 4, nullptr},
        {"failed", "10", "failed!", 4, nullptr},
        {"killed", "10", "failed!", 4, nullptr},  // a signal death is never a count
    };
    const fs::path resultFile = dir_ / "board/LogFiles/DrcDffResult.txt";
    ASSERT_EQ(Run({"--analyses", "1", "--select", "1", "--yes"}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked + std::string(" with limit ") + c.e2eLimit);
        // A count left by an earlier run must never stand in for this run's.
        std::ofstream(resultFile) << "hazards 999\n";
        SaveEnv("QM_DEMO_ENGINE_RESULT", c.asked);
        CliResult r = Run({"--e2e-limit", c.e2eLimit, "--no", "--json"});
        EXPECT_EQ(r.status, c.status) << r.err;
        const json report = json::parse(r.out);
        EXPECT_EQ(qm::test::ResultText(report["statusLines"][1]["text"].get<std::string>()), c.line);
        EXPECT_EQ(report["engine"]["hazards"], c.hazards);
        EXPECT_EQ(report["engine"]["hazardsAtLeast"], std::string(c.asked) == "uncounted");
        if (std::string(c.asked) == "killed") {
            EXPECT_EQ(report["engine"]["signal"], SIGKILL);
            EXPECT_EQ(report["engine"]["exitStatus"], nullptr);
            // The text output says why the run failed.
            CliResult plain = Run({"--e2e-limit", c.e2eLimit, "--no"});
            EXPECT_EQ(plain.status, 4);
            EXPECT_NE(plain.err.find("The engine was killed by signal 9 (SIGKILL)."), std::string::npos)
                << plain.err;
        }
    }
}

// What an engine leaves in the result file is believed only as the contract
// gives it: the whole file one line "hazards N", N at least 128.
// A check that takes a while says what the command waits for; a short one
// says nothing.
TEST_F(RunCommandTest, ALongCheckSaysWhatTheRunWaitsFor) {
    ASSERT_EQ(Run({"--analyses", "1", "--select", "1", "--yes"}).status, 0);
    EXPECT_EQ(Run({"--no"}).err.find("Waiting for the check engine"), std::string::npos);
    fs::remove(Engine());
    std::ofstream(Engine()) << "#!/bin/sh\nsleep 6\nexit 0\n";
    fs::permissions(Engine(), fs::perms::owner_all);
    CliResult r = Run({"--no"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Waiting for the check engine to finish: it has run for 5 s"), std::string::npos)
        << r.err;
}

TEST_F(RunCommandTest, ResultFileIsReadOnlyInItsOwnForm) {
    ASSERT_EQ(Run({"--analyses", "1", "--select", "1", "--yes"}).status, 0);
    fs::remove(Engine());
    std::ofstream(Engine())
        << "#!/bin/sh\nprintf \"$QM_TEST_RESULT\" > \"${4%/*}/LogFiles/DrcDffResult.txt\"\nexit 128\n";
    fs::permissions(Engine(), fs::perms::owner_all);
    const std::pair<std::string, std::string> cases[] = {
        {"hazards 300\n", "300 hazards found!"},
        {"hazards 300\r\n", "300 hazards found!"},
        {"hazards 300", "300 hazards found!"},
        {"hazards 128", "128 hazards found!"},
        {"hazards 127\n", "At least 128 hazards found!"},  // contradicts the status
        {"hazards -300\n", "At least 128 hazards found!"},
        {"hazards 300\nhazards 2\n", "At least 128 hazards found!"},
        {"Hazards 300\n", "At least 128 hazards found!"},
        {"hazards  300\n", "At least 128 hazards found!"},
        {"hazards 99999999999999999999999\n", "At least 128 hazards found!"},
        {"", "At least 128 hazards found!"},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(text);
        SaveEnv("QM_TEST_RESULT", text);
        CliResult r = Run({"--e2e-limit", "1000000", "--no"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(qm::test::WithoutRunTimes(r.out), "Element to Element analyses: " + line + "\n"))
            << r.out;
    }
}

TEST_F(RunCommandTest, JsonReportFollowsItsSchema) {
    const json schema = json::parse(ReadAll(QM_RUN_SCHEMA_PATH));

    CliResult ok = Run({"--analyses", "1,2", "--select", "1,4", "--yes", "--json"});
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    const json report = json::parse(ok.out);  // one object, the engine's output inside it
    CheckAgainstSchema(report, schema, "report");
    EXPECT_EQ(report["exitCode"], 0);
    EXPECT_EQ(report["result"], "no-hazards");
    EXPECT_EQ(report["engine"]["exitStatus"], 0);
    // A job with only a Layout database: the engine is told so with -q.
    EXPECT_EQ(report["engine"]["arguments"],
              json({"-rcl", "-q", "-p", Job(), "-scheme", DefaultScheme().string()}));
    EXPECT_EQ(report["engine"]["program"], Engine().string());
    EXPECT_TRUE(Contains(report["engine"]["output"].get<std::string>(), "Layers selected: 1, 4"));
    EXPECT_EQ(report["scheme"]["path"], DefaultScheme().string());
    EXPECT_EQ(report["runParametersPath"], RunParameters().string());
    EXPECT_EQ(report["statusLines"][1]["id"], 1067);
    EXPECT_EQ(qm::test::ResultText(report["statusLines"][1]["text"].get<std::string>()), "No hazards found!");
    ASSERT_EQ(report["messages"].size(), 1u);
    EXPECT_EQ(report["messages"][0]["answer"], "yes");

    // A run that stops keeps to the same schema.
    fs::remove(Engine());
    CliResult failed = Run({"--json"});
    EXPECT_EQ(failed.status, 4) << failed.out;
    const json stopped = json::parse(failed.out);
    CheckAgainstSchema(stopped, schema, "stopped");
    EXPECT_EQ(stopped["error"], "Cannot find the Batch DRC engine executable.");
    EXPECT_EQ(stopped["engine"]["ran"], false);
}

// A run of more than a second says on a terminal which analysis the engine
// checks; its output to a pipe, or as --json, says nothing of it.
TEST_F(RunCommandTest, ProgressIsShownOnATerminalOnly) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script (util-linux) is missing";
    ASSERT_EQ(Run({"--analyses", "1,13", "--select", "all", "--yes"}).status, 0);
    SaveEnv("QM_DEMO_ENGINE_SECONDS", "1.6");
    CliResult piped = Run({"--no"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_FALSE(Contains(piped.out + piped.err, "Checking")) << piped.err;
    CliResult json = Run({"--no", "--json"});
    EXPECT_FALSE(Contains(json.out + json.err, "Checking Drill Proximity")) << json.err;

    // The same run on a terminal (script gives it one), its output in a file.
    const fs::path typescript = dir_ / "typescript";
    const std::string command = std::string("'") + QMCLI_PATH + "' run '" + Job() + "' --no";
    const std::string line =
        "script -q -e -c \"" + command + "\" '" + typescript.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
    const std::string shown = ReadAll(typescript.string());
    EXPECT_TRUE(Contains(shown, "Checking Drill Proximity: step")) << shown;
    // The result comes after the progress, as the last word of the run.
    EXPECT_LT(shown.rfind("Checking"), shown.find("Element to Element analyses: No hazards found! ("));
}

// --no answers the overwrite question No: the scheme on disk stays as it
// was and is what the engine gets; the run-parameters file still takes the
// current settings. Without --yes or --no the question stops the run first.
TEST_F(RunCommandTest, NoKeepsTheSchemeOnDiskAndAQuestionNeedsAnAnswer) {
    CliResult unanswered = Run({"--analyses", "1", "--select", "1"});
    EXPECT_EQ(unanswered.status, 2) << unanswered.out << unanswered.err;
    EXPECT_TRUE(Contains(unanswered.err,
                         "The run asks \"Local scheme '(Final DFF)' already exists, overwrite?\"; "
                         "answer it with --yes or --no."))
        << unanswered.err;
    EXPECT_FALSE(Contains(unanswered.out, "demo engine"));
    EXPECT_FALSE(fs::exists(RunParameters()));

    const std::string scheme = ReadAll(DefaultScheme());
    CliResult no = Run({"--analyses", "1", "--select", "1", "--no"});
    ASSERT_EQ(no.status, 0) << no.out << no.err;
    EXPECT_TRUE(
        Contains(no.err, "question: Local scheme '(Final DFF)' already exists, overwrite? (answered No)"));
    EXPECT_EQ(ReadAll(DefaultScheme()), scheme);
    // The engine reads the run-parameters file, which has the current settings.
    EXPECT_TRUE(Contains(no.out, "Analyses ticked: 1 of 24")) << no.out;
    EXPECT_TRUE(Contains(ReadAll(RunParameters()), ".SIGNAL_PROXIMITY YES"));
}

// Schemes reached through the scheme list and through the browse button.
TEST_F(RunCommandTest, RunsTheSchemeNamedOnTheCommandLine) {
    const fs::path system = dir_ / "kvr/etc/config/korlan/Board House.dfm";
    const fs::path user = dir_ / "mine/Custom.dfm";
    fs::create_directories(user.parent_path());
    for (auto [file, analyses] : {std::pair{system, "all"}, std::pair{user, "13,14"}}) {
        CliResult made =
            Cli({"new", "--layers", "4", "--units", "mm", "--location", "product", "--name",
                 file.stem().string(), "--analyses", analyses, "--select", "1,4", "-o", file.string()});
        ASSERT_EQ(made.status, 0) << made.err;
    }

    CliResult r =
        Run({"--scheme", "board house", "--location", "product"});  // letter case as the list finds it
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "Scheme: " + system.string())) << r.out;
    EXPECT_TRUE(Contains(r.out, "Analyses ticked: 24 of 24")) << r.out;

    CliResult u = Run({"--scheme", user.string(), "--location", "user", "--json"});
    ASSERT_EQ(u.status, 0) << u.out << u.err;
    const json report = json::parse(u.out);
    EXPECT_EQ(report["scheme"]["location"], "user");
    EXPECT_EQ(report["engine"]["arguments"][5], user.string());
    EXPECT_TRUE(Contains(report["engine"]["output"].get<std::string>(), "Analyses ticked: 2 of 24"));

    CliResult missing = Run({"--scheme", "Nowhere", "--location", "product"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_TRUE(Contains(missing.err,
                         "There is no product scheme 'Nowhere'. The scheme list holds: Local: (Final DFF), "
                         "System: Board House"))
        << missing.err;
}

// A scheme of the previous run deleted by hand: the run warns, runs the job's
// default scheme as the dialog does, and ends by the engine's result; so do
// the runs after it.
TEST_F(RunCommandTest, ASchemeOfThePreviousRunThatIsGoneFallsBackToTheDefault) {
    ASSERT_EQ(Run({"--analyses", "1", "--select", "1", "--yes"}).status, 0);  // a default that can run
    const fs::path local = Config() / "ab.dfm";
    CliResult made = Cli({"new", "--layers", "4", "--units", "mm", "--name", "ab", "--analyses", "1,2",
                          "--select", "1", "-o", local.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(Run({"--scheme", "ab"}).status, 0);
    fs::remove(local);

    const std::string warning =
        "The scheme 'Local: ab' of the previous run no longer exists.  Using defaults.";
    for (int run = 1; run <= 2; ++run) {
        CliResult r = Run({"--json"});
        ASSERT_EQ(r.status, 0) << run << r.out << r.err;
        const json report = json::parse(r.out);
        EXPECT_EQ(report["result"], "no-hazards") << run;
        EXPECT_EQ(report["scheme"]["name"], "(Final DFF)") << run;
        EXPECT_TRUE(report["engine"]["ran"].get<bool>()) << run;
        // Said once, at the first run after the scheme went.
        EXPECT_EQ(report["warnings"], run == 1 ? json::array({warning}) : json::array()) << run;
        CheckAgainstSchema(report, json::parse(ReadAll(QM_RUN_SCHEMA_PATH)), "after a gone scheme");
    }
    fs::remove(RunParameters());  // the previous run again names a scheme that is gone
    ASSERT_EQ(Run({"--scheme", "(Final DFF)"}).status, 0);
    CliResult plain = Run({});
    EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
}

// --yes answers the question of a Local scheme, never the overwrite of a
// System scheme the installation shares; that takes its own option.
TEST_F(RunCommandTest, ASystemSchemeIsOverwrittenOnlyWhenAskedByName) {
    const fs::path system = dir_ / "kvr/etc/config/korlan/KiCad Checks.dfm";
    CliResult made = Cli({"new", "--layers", "4", "--units", "mm", "--location", "product", "--name",
                          "KiCad Checks", "--analyses", "all", "--select", "all", "-o", system.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string installed = ReadAll(system);
    const std::vector<std::string> narrowed = {
        "--scheme", "KiCad Checks", "--location", "product", "--analyses", "1", "--yes"};

    CliResult refused = Run(narrowed);
    EXPECT_EQ(refused.status, 2) << refused.out << refused.err;
    EXPECT_TRUE(Contains(refused.err, "into the System scheme 'KiCad Checks' of the installation"))
        << refused.err;
    EXPECT_TRUE(Contains(refused.err, "--overwrite-system-scheme")) << refused.err;
    EXPECT_EQ(ReadAll(system), installed);
    EXPECT_FALSE(Contains(refused.out, "demo engine")) << refused.out;

    // As it is saved the scheme runs with --yes alone.
    EXPECT_EQ(Run({"--scheme", "KiCad Checks", "--location", "product", "--yes"}).status, 0);
    EXPECT_EQ(ReadAll(system), installed);

    std::vector<std::string> asked = narrowed;
    asked.push_back("--overwrite-system-scheme");
    CliResult overwritten = Run(asked);
    EXPECT_EQ(overwritten.status, 0) << overwritten.out << overwritten.err;
    EXPECT_NE(ReadAll(system), installed);
    EXPECT_TRUE(Contains(overwritten.out, "Analyses ticked: 1 of 24")) << overwritten.out;
}

// The demo engine runs only on a job and settings it can read, as every
// engine reads them; anything else is a failure (status 2) with a message
// that names the file and what is wrong with it.
TEST_F(RunCommandTest, DemoEngineRefusesWhatItCannotRead) {
    const std::string scheme = (dir_ / "s.dfm").string();
    fs::create_directories(dir_ / "bare");
    std::ofstream(dir_ / "bare/bare.pcb") << "";  // a design file without a job database
    struct Case {
        const char* content;  // nullptr: no file
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {".FILETYPE DRC_DFF_FILE\n.VERSION \"01.00\"\n", {"-rcl", "-p", Job(), "-scheme", scheme}, 0, ""},
        {nullptr,
         {"-rcl", "-q", "-p", Job(), "-scheme", scheme},
         2,
         "The settings file '" + scheme + "' does not exist."},
        {".FILETYPE DRC_DFF_FILE\n.VERSION \"01.00\"\n.NO_SUCH_RULE YES\n",
         {"-rcl", "-p", Job(), "-scheme", scheme},
         2,
         "The settings file '" + scheme +
             "' does not read cleanly: Error: Unknown keyword <.NO_SUCH_RULE> at line # 3"},
        {".FILETYPE DRC_DFF_FILE\n.VERSION \"02.00\"\n",
         {"-rcl", "-p", Job(), "-scheme", scheme},
         2,
         "\nThe settings file '" + scheme + "' does not read cleanly: Incorrect version."},
        {"", {"-rcl", "-p", (dir_ / "gone.pcb").string(), "-scheme", scheme}, 2, "does not exist"},
        {".FILETYPE DRC_DFF_FILE\n.VERSION \"01.00\"\n",
         {"-rcl", "-p", (dir_ / "bare/bare.pcb").string(), "-scheme", scheme},
         2,
         "The job settings database '" + (dir_ / "bare/Layout/Worvel.wvl").string() + "' cannot be read"},
        {"",
         {"-p", Job(), "-scheme", scheme},
         2,
         "Usage: DrcDff.exe -rcl [-q] -p JOBPATH -scheme SCHEMEPATH"},
        {"", {"-rcl", "-p", Job(), "-scheme", scheme, "extra"}, 2, "Usage:"},
    };
    for (const Case& c : cases) {
        fs::remove(scheme);
        if (c.content) std::ofstream(scheme) << c.content;
        CliResult r = Exec(Engine().string(), c.args);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        if (c.status == 0) {
            EXPECT_TRUE(Contains(r.out, "Analyses ticked: 0 of 24")) << r.out;
        }
    }
}

// What the demo engine prints is what it read into the settings: the -scheme
// file, until the job's run-parameters file is there, which then wins. The
// counts are those of the fixture, counted by hand.
TEST_F(RunCommandTest, DemoEngineShowsTheSettingsItRead) {
    const std::string scheme = (dir_ / "s.dfm").string();
    std::ofstream(scheme) << ".FILETYPE DRC_DFF_FILE\n.VERSION \"01.00\"\n.UNITS MM\n"
                             ".SCHEME_NAME \"Mine\"\n.DRILL_PROXIMITY YES\n.SIGNAL_PROXIMITY YES\n"
                             ".LAYERS_TO_CHECK\n..LAYER 2\n..LAYER 4\n"
                             ".TRACE_TO_TRACE YES\n"
                             "..LAYER 1\n...SEVERE 0.1\n...MODERATE 0.2\n...WARNING 0.3\n"
                             "..LAYER 3\n...SEVERE 0.1\n...MODERATE 0.2\n...WARNING 0.3\n";
    const std::vector<std::string> args = {"-rcl", "-p", Job(), "-scheme", scheme};
    CliResult r = Exec(Engine().string(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line :
         {"Scheme: " + scheme + " (\"Mine\")\nSettings read: " + scheme + "\nUnits: MM\n",
          std::string("Analyses ticked: 2 of 24\n   1 Signal Proximity\n  13 Drill Proximity\n"),
          std::string("Layers selected: 2, 4\n"), std::string("  Signal        1 rules,    6 values\n"),
          std::string("  Drill         0 rules,    0 values\n")})
        EXPECT_TRUE(Contains(r.out, line)) << line << "\n" << r.out;

    fs::create_directories(Config());
    std::ofstream(RunParameters()) << ".FILETYPE DRC_DFF_FILE\n.VERSION \"01.00\"\n.UNITS MM\n"
                                      ".SCHEME_NAME \"Run\"\n.SILKSCREEN_SIZES YES\n";
    CliResult run = Exec(Engine().string(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(
        run.out, "Scheme: " + scheme + " (\"Run\")\nSettings read: " + RunParameters().string() + "\n"))
        << run.out;
    EXPECT_TRUE(Contains(run.out, "Analyses ticked: 1 of 24\n  23 Silkscreen Sizes\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, "Layers selected: none\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, "  Signal        0 rules,    0 values\n")) << run.out;
}

TEST_F(RunCommandTest, UsageAndSetUpErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // on stderr
    };
    const Case cases[] = {
        {{"run", Job(), "--yes", "--no"}, 2, "excludes"},
        {{"run", Job(), "--product", "-NOBODY"}, 2, "Unknown product switch '-NOBODY'"},
        {{"run", Job(), "--location", "product"}, 2, "give --scheme too"},
        {{"run", Job(), "--scheme", "x", "--location", "attic"}, 2, "Unknown scheme location 'attic'"},
        {{"run", Job(), "--analyses", "1,99"}, 2, "Unknown analysis '99'"},
        {{"run", Job(), "--analyses", "1", "--select", "5"}, 2, "Layer position 5 is not between 1 and 4"},
        {{"run", Job(), "--base-units", "2"}, 2, "--base-units"},
        {{"run", (dir_ / "nothing.pcb").string()},
         3,
         "The job '" + (dir_ / "nothing.pcb").string() + "' does not exist."},
        {{"run", (dir_ / "board").string()}, 3, "is a folder"},
    };
    for (const Case& c : cases) {
        CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    }

    // A database the user may not read: the dialog and job show say so. As
    // root every file is readable, so the commands then run as nobody
    // (through util-linux's setpriv).
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) == 0) {
        const fs::path db = dir_ / "board/Layout/Worvel.wvl";
        std::vector<std::string> prefix;
        if (::geteuid() == 0) {
            prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", QMCLI_PATH};
            for (const auto& e : fs::recursive_directory_iterator(dir_))
                fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
            fs::permissions(dir_, fs::perms::all, fs::perm_options::add);
        }
        fs::permissions(db, fs::perms::none);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"run", (dir_ / "board/board.pcb").string(), "--yes"},
              std::vector<std::string>{"job", "show", (dir_ / "board/board.pcb").string()}}) {
            std::vector<std::string> all = prefix;
            all.insert(all.end(), args.begin(), args.end());
            CliResult r = prefix.empty() ? Cli(args) : qm::test::ExecCaught(dir_, "/usr/bin/setpriv", all);
            EXPECT_TRUE(Contains(r.err, "Worvel.wvl")) << r.err;
            EXPECT_NE(r.status, 0) << args[0];
            EXPECT_TRUE(Contains(r.err, "Permission denied")) << r.err;
        }
        fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
    }

    // No database, no installation: the dialog's own messages.
    fs::rename(dir_ / "board/Layout/Worvel.wvl", dir_ / "board/Layout/Worvel.old");
    CliResult noDatabase = Run({});
    EXPECT_EQ(noDatabase.status, 3);
    EXPECT_TRUE(Contains(noDatabase.err, "Error loading the Worvel database")) << noDatabase.err;
    fs::rename(dir_ / "board/Layout/Worvel.old", dir_ / "board/Layout/Worvel.wvl");
    fs::remove_all(dir_ / "kvr/etc");
    CliResult noInstallation = Run({});
    EXPECT_EQ(noInstallation.status, 3);
    EXPECT_TRUE(Contains(noInstallation.err, "The system scheme folder '" +
                                                 (dir_ / "kvr/etc/config/korlan").string() +
                                                 "' of the installation does not exist"))
        << noInstallation.err;
}

// The run where the job or its files let it down: each stops with the
// dialog's own message, or runs where a user's dialog would.
TEST_F(RunCommandTest, JobsAndFilesThatFailTheRun) {
    const std::vector<std::string> ready = {"--analyses", "1", "--select", "1", "--yes"};

    // A bare file name in the current folder is the job there.
    std::vector<std::string> bare = {
        "-c",       "cd \"$1\" && shift && exec \"$@\"", "sh", (dir_ / "board").string(), QMCLI_PATH, "run",
        "board.pcb"};
    bare.insert(bare.end(), ready.begin(), ready.end());
    CliResult inFolder = Exec("/bin/sh", bare);
    EXPECT_EQ(inFolder.status, 0) << inFolder.out << inFolder.err;

    // A run-parameters file that cannot be written: no engine runs on the
    // files of the run before.
    // Here a link to a file in a folder outside the job that does not exist.
    fs::remove(RunParameters());
    fs::create_symlink(dir_ / "nowhere/DrcDffParameters.dat", RunParameters());
    std::vector<std::string> args = ready;
    args.push_back("--json");
    CliResult unwritable = Run(args);
    EXPECT_EQ(unwritable.status, 3) << unwritable.out << unwritable.err;
    const json report = json::parse(unwritable.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << unwritable.out;
    EXPECT_EQ(report["result"], "setup");
    EXPECT_TRUE(report["engine"]["exitStatus"].is_null()) << unwritable.out;
    EXPECT_TRUE(
        Contains(unwritable.out,
                 "DrcDffParameters.dat' for writing.\\nIt is a link to a file outside the job folder."))
        << unwritable.out;
    EXPECT_TRUE(Contains(unwritable.out, "failed! Not saved: It is a link to a file outside the job folder."))
        << unwritable.out;
    fs::remove(RunParameters());

    // A folder name holding a backslash, which the path helpers read as a
    // separator: job create refuses it, and a job in such a folder says so.
    const std::string odd = (dir_ / "odd\\name").string();
    CliResult create = Cli({"job", "create", odd, "--units", "mm", "--layers", "S:Top"});
    EXPECT_EQ(create.status, 2);
    EXPECT_TRUE(Contains(create.err, "holds a backslash")) << create.err;
    EXPECT_FALSE(fs::exists(odd));
    fs::copy(dir_ / "board", odd, fs::copy_options::recursive);
    CliResult opened = Cli({"run", odd + "/board.pcb"});
    EXPECT_EQ(opened.status, 3);
    EXPECT_TRUE(Contains(opened.err, "The job path '" + odd + "/board.pcb' holds a backslash")) << opened.err;
}

}  // namespace
