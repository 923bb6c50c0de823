// A stopped front end stops everything its run started: the engine leads a
// process group of its own, stop signals are passed on to it, and nothing the
// engine started outlives the run. The front end is a forked copy of this
// test, so that it can be signalled and killed like quillmark-cli.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "env/TempTree.h"
#include "platform/exec/PosixExecRunner.h"

namespace {

using namespace std::chrono_literals;

// A process has ended when it is gone or only a zombie is left of it.
bool Ended(pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool EndsWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!Ended(pid)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The pid a script wrote into `path`, once it is there.
pid_t PidFrom(const std::string& path) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(path);
        long pid = 0;
        if (in >> pid && pid > 0) return static_cast<pid_t>(pid);
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

class StopSignalTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return tree_.Root() + "/" + name; }

    // An engine that starts a long-running child of its own (as the KiCad
    // engine starts KiCad) and waits for it; `trap` is shell to run first.
    std::vector<std::string> Engine(const std::string& trap = "") const {
        return {"/bin/sh", "-c",
                trap + "sleep 300 & c=$!; echo $c > '" + Path("child.pid") + "'; echo $$ > '" +
                    Path("engine.pid") + "'; wait"};
    }

    // Forks a front end that runs `argv` through the real runner.
    pid_t StartFrontEnd(const std::vector<std::string>& argv) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            qm::PosixExecRunner runner;
            qm::ExecRequest request;
            request.argv = argv;
            const qm::ExecResult r = runner.Run(request);
            _exit(r.started ? 0 : 99);
        }
        return pid;
    }

    // Nothing of a failed case may run on into the next test.
    void TearDown() override {
        for (const char* name : {"engine.pid", "child.pid"}) {
            std::ifstream in(Path(name));
            long pid = 0;
            if (in >> pid && pid > 0 && !Ended(static_cast<pid_t>(pid)))
                kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }

    qm::test::TempTree tree_;
};

// Ctrl+C, a closed terminal or `kill`: the engine and its child end, then
// the front end ends by the signal it was sent.
TEST_F(StopSignalTest, AStopSignalEndsTheEngineItsChildrenAndThenTheFrontEnd) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        std::remove(Path("engine.pid").c_str());
        std::remove(Path("child.pid").c_str());
        const pid_t frontEnd = StartFrontEnd(Engine());
        const pid_t engine = PidFrom(Path("engine.pid"));
        const pid_t child = PidFrom(Path("child.pid"));
        ASSERT_GT(engine, 0);
        ASSERT_GT(child, 0);
        EXPECT_EQ(getpgid(engine), engine) << "the engine leads a process group of its own";

        kill(frontEnd, signal);
        int status = 0;
        ASSERT_EQ(waitpid(frontEnd, &status, 0), frontEnd);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_TRUE(EndsWithin(engine, 5s));
        EXPECT_TRUE(EndsWithin(child, 5s));
    }
}

// A front end killed outright cannot pass anything on: the engine is sent
// SIGTERM by the system, and ends what it started as a stopped engine does.
TEST_F(StopSignalTest, AFrontEndKilledOutrightStopsItsEngine) {
    const pid_t frontEnd = StartFrontEnd(Engine("trap 'kill $c 2>/dev/null; exit 1' TERM; "));
    const pid_t engine = PidFrom(Path("engine.pid"));
    ASSERT_GT(engine, 0);
    kill(frontEnd, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(frontEnd, &status, 0), frontEnd);
    EXPECT_TRUE(EndsWithin(engine, 5s));
    EXPECT_TRUE(EndsWithin(PidFrom(Path("child.pid")), 5s));
}

// An engine that is itself killed leaves nothing running: its child would
// otherwise run on and write into the next run's reports.
TEST_F(StopSignalTest, AKilledEngineLeavesNothingRunning) {
    qm::PosixExecRunner runner;
    qm::ExecRequest request;
    request.argv = {"/bin/sh", "-c", "sleep 300 & echo $! > '" + Path("child.pid") + "'; kill -KILL $$"};
    const qm::ExecResult r = runner.Run(request);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.signal, SIGKILL);
    const pid_t child = PidFrom(Path("child.pid"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(EndsWithin(child, 5s));
}

int g_handled = 0;
void CountStop(int) {
    ++g_handled;
}

// A host with a stop handler of its own gets the signal once the engine has
// ended, and the run still reports how the engine ended.
TEST_F(StopSignalTest, TheCallersOwnHandlerRunsAfterTheEngineEnded) {
    struct sigaction mine, previous;
    std::memset(&mine, 0, sizeof mine);
    mine.sa_handler = CountStop;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &mine, &previous), 0);
    g_handled = 0;

    qm::PosixExecRunner runner;
    qm::ExecRequest request;
    // The engine stops its own front end, then waits to be stopped in turn.
    request.argv = {"/bin/sh", "-c", "kill -TERM $PPID; sleep 30; exit 0"};
    const qm::ExecResult r = runner.Run(request);
    sigaction(SIGTERM, &previous, nullptr);

    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.signal, SIGTERM) << "the stop was passed on to the engine";
    EXPECT_EQ(g_handled, 1);
}

}  // namespace
