#include "Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "res/Strings.h"

namespace qm::engine {

namespace {

constexpr int kMostAtOnce = 64;
volatile sig_atomic_t gStopSignal = 0;
// The running children, for the signal handler: 0 is a free slot.
volatile sig_atomic_t gChildren[kMostAtOnce] = {};

extern "C" void OnStopSignal(int signal) {
    gStopSignal = signal;
    for (int i = 0; i < kMostAtOnce; ++i)
        if (gChildren[i] > 0) kill(static_cast<pid_t>(gChildren[i]), SIGTERM);
}

struct Running {
    pid_t pid = 0;
    int slot = -1;
    int errPipe = -1;  // the exec failure's errno, or end of file once exec succeeded
    size_t index = 0;
    std::chrono::steady_clock::time_point start;
    bool killed = false;
};

// Forks and execs `p`; the child dies with the engine.
bool Start(const Process& p, Running& r, Outcome& out) {
    std::vector<char*> args;
    for (const std::string& a : p.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        out.how = std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        out.how = std::strerror(errno);
        close(errPipe[0]);
        close(errPipe[1]);
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        const int log = open(p.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (!p.tmpDir.empty()) setenv("TMPDIR", p.tmpDir.c_str(), 1);
        if (p.argv[0].find('/') == std::string::npos)
            execvp(args[0], args.data());
        else
            execv(args[0], args.data());
        const int e = errno;
        (void)!write(errPipe[1], &e, sizeof e);
        _exit(127);
    }
    close(errPipe[1]);
    r.pid = pid;
    r.errPipe = errPipe[0];
    r.start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMostAtOnce; ++i)
        if (gChildren[i] == 0) {
            gChildren[i] = pid;
            r.slot = i;
            break;
        }
    if (gStopSignal) kill(pid, SIGTERM);
    return true;
}

void Finish(Running& r, int status, Outcome& out) {
    int execErrno = 0;
    const bool execFailed = read(r.errPipe, &execErrno, sizeof execErrno) == sizeof execErrno;
    close(r.errPipe);
    if (r.slot >= 0) gChildren[r.slot] = 0;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.start).count();
    if (execFailed) {
        out.how = std::strerror(execErrno);
        return;
    }
    if (WIFSIGNALED(status)) {
        out.how = FormatString(kStrKicadEngineSignal, {WTERMSIG(status)});
        return;
    }
    out.status = WEXITSTATUS(status);
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignal() {
    return gStopSignal;
}

struct Background::State {
    Running r;
    bool running = false;
};

Background::Background() : state_(new State) {}

Background::~Background() {
    if (state_->running) {
        kill(state_->r.pid, SIGKILL);
        int status = 0;
        waitpid(state_->r.pid, &status, 0);
        Outcome ignored;
        Finish(state_->r, status, ignored);
    }
    delete state_;
}

bool Background::Start(const Process& p, Outcome& out) {
    state_->running = ::qm::engine::Start(p, state_->r, out);
    return state_->running;
}

bool Background::Ended(Outcome& out) {
    if (!state_->running) return true;
    int status = 0;
    if (waitpid(state_->r.pid, &status, WNOHANG) != state_->r.pid) return false;
    Finish(state_->r, status, out);
    out.timedOut = state_->r.killed;
    state_->running = false;
    return true;
}

bool Background::Wait(double timeoutSeconds, Outcome& out, bool (*ready)(const std::string&),
                      const std::string& readyArg) {
    if (!state_->running) return true;
    Running& r = state_->r;
    const auto from = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        if (waitpid(r.pid, &status, WNOHANG) == r.pid) {
            Finish(r, status, out);
            out.timedOut = r.killed;
            state_->running = false;
            return true;
        }
        if (!r.killed && ready && ready(readyArg)) return false;
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        if (!r.killed && (waited > timeoutSeconds || gStopSignal)) {
            kill(r.pid, gStopSignal ? SIGTERM : SIGKILL);
            r.killed = true;
        }
        const timespec pause{0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

std::vector<Outcome> RunAll(const std::vector<Process>& processes, int parallel, double timeoutSeconds,
                            const std::function<eGate()>& gate,
                            const std::function<void(size_t ended)>& ended) {
    std::vector<Outcome> outcomes(processes.size());
    size_t endedCount = 0;
    std::vector<Running> running;
    const size_t most = static_cast<size_t>(std::clamp(parallel, 1, kMostAtOnce));
    std::vector<size_t> waiting;  // not started yet, in order
    for (size_t i = 0; i < processes.size(); ++i) waiting.push_back(i);
    while (!waiting.empty() || !running.empty()) {
        const eGate open = gate ? gate() : eGate::Open;
        for (size_t w = 0; w < waiting.size() && running.size() < most && !gStopSignal;) {
            const size_t next = waiting[w];
            if (processes[next].gated && open != eGate::Open) {
                if (open == eGate::Closed) {
                    outcomes[next].notStarted = true;
                    waiting.erase(waiting.begin() + static_cast<long>(w));
                } else {
                    ++w;
                }
                continue;
            }
            Running r;
            r.index = next;
            if ((!processes[next].prepare || processes[next].prepare(outcomes[next].how)) &&
                Start(processes[next], r, outcomes[next]))
                running.push_back(r);
            waiting.erase(waiting.begin() + static_cast<long>(w));
        }
        if (gStopSignal) {
            for (size_t next : waiting) outcomes[next].notStarted = true;
            waiting.clear();
        }
        if (running.empty() && waiting.empty()) break;
        // Reap what ended; stop what ran out of time.
        bool reaped = false;
        for (size_t i = 0; i < running.size();) {
            Running& r = running[i];
            int status = 0;
            const pid_t done = waitpid(r.pid, &status, WNOHANG);
            if (done == r.pid) {
                Finish(r, status, outcomes[r.index]);
                outcomes[r.index].timedOut = r.killed;
                running.erase(running.begin() + static_cast<long>(i));
                reaped = true;
                if (ended) ended(++endedCount);
                continue;
            }
            const double ran =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - r.start).count();
            if (!r.killed && ran > timeoutSeconds) {
                kill(r.pid, SIGKILL);
                r.killed = true;
            }
            ++i;
        }
        if (!reaped) {
            const timespec pause{0, 20 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    return outcomes;
}

}  // namespace qm::engine
