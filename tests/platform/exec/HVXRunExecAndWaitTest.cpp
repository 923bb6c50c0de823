#include "platform/exec/HVXRunExecAndWait.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "env/TempTree.h"
#include "platform/exec/ExecRunner.h"
#include "platform/exec/PosixExecRunner.h"

namespace fs = std::filesystem;

namespace {

class RunExecTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // mode is set and before anything runs the file. The mode is set explicitly because a newly
    // created file is not executable; `executable = false` gives a valid script that still cannot
    // be run.
    std::string WriteScript(const std::string& name, const std::string& text, bool executable = true) {
        std::string p = Path(name);
        std::ofstream(p) << text;
        ::chmod(p.c_str(), executable ? 0755 : 0644);
        return p;
    }

    static std::string Slurp(const std::string& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // A nonzero result means the program was started, whatever its exit status; 0 means it was
    // not.
    static int Run(HVXRunExecAndWait& runner, const std::vector<std::string>& argv) {
        return runner.RunExec(argv, "", nullptr, 0, 1, 1, 1);
    }

    qm::test::TempTree tree_;
    // Initialised from `tree_`, so it must stay declared after it.
    fs::path dir_ = tree_.Root();
};

// Every argument must reach the program exactly as given, one argument each,
// and nothing in it may be run as a command.
TEST_F(RunExecTest, ArgumentsReachTheProgramUnchanged) {
    const std::vector<std::string> args = {
        "/jobs/my board/board.pcb",           // blanks
        "it's a \"quoted\" name",             // both kinds of quotes
        "a; touch " + Path("injected"),       // a command separator
        "$(touch " + Path("injected") + ")",  // command substitution
        "",                                   // an empty argument stays an argument
        "back\\slash and * glob",
    };
    // The `sh` after the script text becomes `$0` and the output path `$1`, which `shift` drops,
    // so the loop sees just the arguments under test. The brackets make an empty argument visible
    // as `[]`.
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "out=$1; shift; for a; do printf '[%s]\\n' \"$a\"; done > \"$out\"",
                                     "sh", Path("args.txt")};
    argv.insert(argv.end(), args.begin(), args.end());

    HVXRunExecAndWait runner;
    ASSERT_NE(Run(runner, argv), 0) << runner.GetExecError();
    EXPECT_EQ(runner.GetExecStatus(), 0);

    std::string expected;
    for (const std::string& a : args) expected += "[" + a + "]\n";
    EXPECT_EQ(Slurp(Path("args.txt")), expected);
    // This file would exist if a shell had interpreted the separator or the substitution.
    EXPECT_FALSE(fs::exists(Path("injected")));
}

TEST_F(RunExecTest, ExitStatusIsReported) {
    // Statuses up to 127 come back as they are; from 128 on, 256 is subtracted, so 251 reads as
    // 251 - 256 = -5.
    struct Case {
        const char* script;
        int status;
    } cases[] = {
        {"exit 0", 0},
        {"exit 1", 1},  // the engine's "cancelled"
        {"exit 2", 2},
        {"exit 127", 127},  // a program that exits 127 itself did run
        // The byte exit(-n) leaves reads as the signed byte again.
        {"exit 128", -128},
        {"exit 251", -5},
        {"exit 255", -1},
    };
    for (const Case& c : cases) {
        HVXRunExecAndWait runner;
        EXPECT_NE(Run(runner, {"/bin/sh", "-c", c.script}), 0) << c.script;
        EXPECT_EQ(runner.GetExecStatus(), c.status) << c.script;
        EXPECT_EQ(runner.GetExecSignal(), 0) << c.script;
    }
}

// A killed engine ran, but must count as a failure (a status above every
// exit status, and the signal named) even when the host itself ignores the
// signal: the child gets default handling.
TEST_F(RunExecTest, ProgramEndedBySignalIsAFailureStatus) {
    // An ignored signal stays ignored across fork and exec, so the child would inherit this
    // setting unless it is reset there.
    void (*previous)(int) = std::signal(SIGTERM, SIG_IGN);
    HVXRunExecAndWait runner;
    // If the signal were still ignored, the shell would go on to `exit 0` and the run would look
    // like a success.
    int ran = Run(runner, {"/bin/sh", "-c", "kill -TERM $$; exit 0"});
    std::signal(SIGTERM, previous);

    EXPECT_NE(ran, 0);
    EXPECT_EQ(runner.GetExecStatus(), qm::kExecSignalBase + SIGTERM);
    EXPECT_EQ(runner.GetExecSignal(), SIGTERM);

    // A later run that exits clears the signal.
    EXPECT_NE(Run(runner, {"/bin/sh", "-c", "exit 3"}), 0);
    EXPECT_EQ(runner.GetExecStatus(), 3);
    EXPECT_EQ(runner.GetExecSignal(), 0);
}

TEST_F(RunExecTest, ProgramThatCannotBeRunIsNotStarted) {
    std::string plain = WriteScript("plain.sh", "#!/bin/sh\nexit 0\n", false);
    // This file exists and is executable, so looking at the file alone does not reveal the
    // problem; the exec fails because the interpreter is missing.
    std::string badInterpreter = WriteScript("bad.sh", "#!/nonexistent/interpreter\nexit 0\n");
    struct Case {
        std::string program;
        const char* why;
    } cases[] = {
        {Path("missing"), "does not exist"}, {plain, "not executable"},
        {dir_.string(), "a directory"},      {badInterpreter, "exec fails in the child"},
        {"", "no program at all"},
    };
    for (const Case& c : cases) {
        HVXRunExecAndWait runner;
        Run(runner, {"/bin/sh", "-c", "exit 3"});  // a status left over from an earlier run
        EXPECT_EQ(Run(runner, {c.program, "-rcl"}), 0) << c.why;
        // Status 0 is also what a successful program gives, so a caller has to look at the return
        // value first.
        EXPECT_EQ(runner.GetExecStatus(), 0) << c.why;
        EXPECT_FALSE(runner.GetExecError().empty()) << c.why;
    }
}

TEST_F(RunExecTest, PumpRunsWhileWaiting) {
    int pumped = 0;
    // The pump holds a reference to the local counter, so the previous pump must be back before
    // this test returns.
    qm::ExecPump previous = qm::SetExecPump([&pumped] { ++pumped; });
    HVXRunExecAndWait runner;
    // The sleep keeps the child alive long enough to be waited for. How often the pump runs
    // depends on timing, so the test asks just for more than zero.
    EXPECT_NE(Run(runner, {"/bin/sh", "-c", "sleep 0.2; exit 4"}), 0);
    qm::SetExecPump(previous);

    EXPECT_EQ(runner.GetExecStatus(), 4);
    EXPECT_GT(pumped, 0);
}

class RecordingRunner : public qm::IExecRunner {
public:
    // Keeps a copy of the request and answers with whatever `result` holds at that moment, so a
    // test changes `result` between calls.
    qm::ExecResult Run(const qm::ExecRequest& request) override {
        requests.push_back(request);
        return result;
    }
    std::vector<qm::ExecRequest> requests;
    qm::ExecResult result;
};

TEST_F(RunExecTest, TestsCanReplaceTheRunner) {
    RecordingRunner fake;
    {
        qm::ScopedExecRunner scoped(fake);
        fake.result.started = true;
        fake.result.status = 7;
        HVXRunExecAndWait runner;
        EXPECT_EQ(runner.RunExec({"/opt/DrcDff.exe", "-rcl", "-p", "a b"}, "title", "busy", 0, 1, 1, 1), 1);
        EXPECT_EQ(runner.GetExecStatus(), 7);

        // Not started, yet carrying status 9: the runner must report 0 here instead of passing the
        // 9 on.
        fake.result = qm::ExecResult{false, 9, "refused"};
        EXPECT_EQ(runner.RunExec({"/opt/DrcDff.exe"}, "", nullptr, 5, 6, 7, 8), 0);
        EXPECT_EQ(runner.GetExecStatus(), 0);
        EXPECT_EQ(runner.GetExecError(), "refused");
    }
    ASSERT_EQ(fake.requests.size(), 2u);
    EXPECT_EQ(fake.requests[0].argv, (std::vector<std::string>{"/opt/DrcDff.exe", "-rcl", "-p", "a b"}));
    EXPECT_EQ(fake.requests[0].title, "title");
    EXPECT_EQ(fake.requests[0].message, "busy");
    // The null message of the second call arrives as an empty string.
    EXPECT_EQ(fake.requests[1].message, "");
    EXPECT_EQ((std::vector<int>(fake.requests[1].options, fake.requests[1].options + 4)),
              (std::vector<int>{5, 6, 7, 8}));

    // Out of scope the real runner is back.
    HVXRunExecAndWait runner;
    EXPECT_NE(Run(runner, {"/bin/sh", "-c", "exit 5"}), 0);
    EXPECT_EQ(runner.GetExecStatus(), 5);
    // The count is still 2, so the last run did not go through the fake.
    EXPECT_EQ(fake.requests.size(), 2u);
}

}  // namespace

namespace {

// A run with a progress channel: the program finds its descriptor in the
// variable, what it writes arrives as whole lines in order, however it is
// split, and a line too long is passed over.
TEST_F(RunExecTest, ProgressLinesArriveWholeAndInOrder) {
    const std::string script =
        WriteScript("engine.sh",
                    "#!/bin/sh\n"
                    "fd=$QM_PROGRESS_FD\n"
                    "printf 'progress 0.25 1 first\\n' >&$fd\n"
                    "printf 'progress 0.5 2 sec' >&$fd; sleep 0.05; printf 'ond\\r\\n' >&$fd\n"
                    "head -c 3000 /dev/zero | tr '\\\\0' x >&$fd\n"
                    "printf '\\nlast\\n' >&$fd\n"
                    "exit 0\n");
    std::vector<std::string> lines;
    long long lastMs = -1;
    bool ordered = true;
    HVXRunExecAndWait runner;
    runner.SetProgressHandler("QM_PROGRESS_FD", [&](long long ms, const std::vector<std::string>& got) {
        ordered = ordered && ms >= lastMs;
        lastMs = ms;
        lines.insert(lines.end(), got.begin(), got.end());
    });
    ASSERT_EQ(Run(runner, {script}), 1) << runner.GetExecError();
    EXPECT_EQ(runner.GetExecStatus(), 0);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(lines, (std::vector<std::string>{"progress 0.25 1 first", "progress 0.5 2 second", "last"}));
}

// An engine that never reads the variable runs as before, and one that
// writes far more than the pipe holds is never held up by it.
TEST_F(RunExecTest, ProgressChannelNeverHoldsTheProgramUp) {
    HVXRunExecAndWait runner;
    int calls = 0;
    runner.SetProgressHandler("QM_PROGRESS_FD", [&](long long, const std::vector<std::string>&) {
        ++calls;
        // A front end that is slow to read.
        struct timespec pause = {0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    });
    const std::string script = WriteScript(
        "flood.sh",
        "#!/bin/sh\n"
        "i=0; while [ $i -lt 20000 ]; do echo 'progress 0.5 1 flood' >&$QM_PROGRESS_FD; i=$((i+1)); "
        "done 2>/dev/null\nexit 3\n");
    ASSERT_EQ(Run(runner, {script}), 1);
    EXPECT_EQ(runner.GetExecStatus(), 3);
    EXPECT_GE(calls, 1);
}

}  // namespace
