#include "platform/exec/PosixExecRunner.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string_view>

#include "res/Strings.h"

extern char** environ;

namespace qm {

namespace {

ExecResult NotStarted(std::string error) {
    ExecResult r;
    r.error = std::move(error);
    return r;
}

std::string CannotRun(const std::string& program, const std::string& reason) {
    return FormatString(kStrExecCannotRun, {program, reason});
}

// The stop signals a run passes on to the engine: a user who ends the front
// end (Ctrl+C, a closed terminal, a session that logs out, `kill`) ends the
// check with it, instead of leaving an engine that later overwrites the next
// run's reports.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// How long an engine has to end after a stop signal was passed on, before
// its whole process group is killed.
constexpr int kStopGraceMilliseconds = 10 * 1000;

volatile sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal) {
    if (!g_stopSignal) g_stopSignal = signal;
}

// Catches the stop signals for the length of one run and puts the caller's
// dispositions back. A signal the caller ignores stays ignored (`nohup`).
class StopSignalCatcher {
public:
    StopSignalCatcher() {
        g_stopSignal = 0;
        for (size_t i = 0; i < std::size(kStopSignals); ++i) {
            struct sigaction current;
            installed_[i] = false;
            if (sigaction(kStopSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
            struct sigaction catcher;
            std::memset(&catcher, 0, sizeof catcher);
            catcher.sa_handler = OnStopSignal;
            sigemptyset(&catcher.sa_mask);
            catcher.sa_flags = 0;  // no SA_RESTART: a blocking wait must wake up
            installed_[i] = sigaction(kStopSignals[i], &catcher, &previous_[i]) == 0;
        }
    }
    ~StopSignalCatcher() { Restore(); }
    StopSignalCatcher(const StopSignalCatcher&) = delete;
    StopSignalCatcher& operator=(const StopSignalCatcher&) = delete;

    void Restore() {
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            if (installed_[i]) sigaction(kStopSignals[i], &previous_[i], nullptr);
        std::fill(std::begin(installed_), std::end(installed_), false);
    }

private:
    struct sigaction previous_[std::size(kStopSignals)];
    bool installed_[std::size(kStopSignals)];
};

int StatusFromWait(int wstatus) {
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    // A child killed by signal 9 gives 128 + 9 = 137.
    if (WIFSIGNALED(wstatus)) return kExecSignalBase + WTERMSIG(wstatus);
    return 255;
}

long long NowMilliseconds() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// In the child between fork and exec: only async-signal-safe calls. The
// engine leads a process group of its own, so that a stop reaches everything
// it started; it is sent SIGTERM when the front end dies; it gets the default
// signal dispositions and an empty mask, whatever the host has set for
// itself (a host that ignores SIGPIPE or blocks SIGINT must not pass that on).
[[noreturn]] void ExecChild(const char* program, char* const argv[], char* const envp[], pid_t parent,
                            int errorPipe, int progressFd) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int error = 0;
    if (getppid() != parent) _exit(127);  // the front end died before the line above
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (progressFd >= 0) fcntl(progressFd, F_SETFD, 0);  // the one descriptor the engine inherits
    execve(program, argv, envp);
    error = errno;
    ssize_t written = write(errorPipe, &error, sizeof error);
    (void)written;
    _exit(127);
}

// The reading end of a run's progress channel: whole lines, each handed on
// as it comes; a line longer than the request allows is passed over.
class ProgressReader {
public:
    ProgressReader(const ExecRequest& request, int fd)
        : request_(request), fd_(fd), start_(NowMilliseconds()) {}
    ~ProgressReader() { close(fd_); }
    ProgressReader(const ProgressReader&) = delete;
    ProgressReader& operator=(const ProgressReader&) = delete;

    // Takes what the pipe holds (a bounded amount per call, so a chatty
    // engine cannot keep the caller from its other work) and reports.
    void Poll() {
        std::vector<std::string> lines;
        char buffer[4096];
        for (int reads = 0; reads < 16; ++reads) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            Split(std::string_view(buffer, static_cast<size_t>(got)), lines);
        }
        request_.progress(NowMilliseconds() - start_, lines);
    }

private:
    void Split(std::string_view data, std::vector<std::string>& lines) {
        while (!data.empty()) {
            const size_t end = data.find('\n');
            const std::string_view piece = data.substr(0, end);
            if (!skipping_) {
                if (pending_.size() + piece.size() > request_.mostLine) {
                    pending_.clear();
                    skipping_ = true;
                } else {
                    pending_.append(piece);
                }
            }
            if (end == std::string_view::npos) return;
            if (!skipping_) {
                if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
                lines.push_back(std::move(pending_));
            }
            pending_.clear();
            skipping_ = false;
            data.remove_prefix(end + 1);
        }
    }

    const ExecRequest& request_;
    int fd_;
    long long start_;
    std::string pending_;
    bool skipping_ = false;
};

// The environment the engine gets: the front end's, with `variable` naming
// descriptor `fd` in place of any value it had.
std::vector<std::string> EnvironmentWith(const std::string& variable, int fd) {
    std::vector<std::string> env;
    const std::string prefix = variable + "=";
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, prefix.size()) != prefix) env.emplace_back(*e);
    env.push_back(prefix + std::to_string(fd));
    return env;
}

// Waits until `pid` has ended, without reaping it, so that its process group
// can still be named safely. With a pump installed, polls so the pump runs
// meanwhile. A stop signal caught meanwhile is passed on to the engine's
// group, which is killed when it has not ended within the grace period.
bool WaitForEnd(pid_t pid, ProgressReader* progress) {
    const ExecPump& pump = GetExecPump();
    int passedOn = 0;
    long long killAt = 0;
    for (;;) {
        if (g_stopSignal && !passedOn) {
            passedOn = g_stopSignal;
            kill(-pid, passedOn);
            killAt = NowMilliseconds() + kStopGraceMilliseconds;
        }
        if (passedOn && killAt && NowMilliseconds() >= killAt) {
            kill(-pid, SIGKILL);
            killAt = 0;
        }
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        const int options = WEXITED | WNOWAIT | (pump || progress || passedOn ? WNOHANG : 0);
        if (waitid(P_PID, static_cast<id_t>(pid), &info, options) != 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (info.si_pid == pid) return true;
        if (progress) progress->Poll();
        if (pump) pump();
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

ExecResult PosixExecRunner::Run(const ExecRequest& request) {
    if (request.argv.empty() || request.argv[0].empty()) return NotStarted(LoadString(kStrExecNoProgram));
    const std::string& program = request.argv[0];

    struct stat st;
    if (stat(program.c_str(), &st) != 0) return NotStarted(CannotRun(program, std::strerror(errno)));
    if (!S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0)
        return NotStarted(CannotRun(program, LoadString(kStrExecNotExecutable)));

    std::vector<char*> argv;
    argv.reserve(request.argv.size() + 1);
    for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The progress channel: both ends close on exec, the child clears that
    // for its end alone; neither end ever blocks.
    int progressPipe[2] = {-1, -1};
    std::vector<std::string> envText;
    std::vector<char*> envp;
    if (request.progress && !request.progressVariable.empty()) {
        if (pipe2(progressPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return NotStarted(CannotRun(program, std::strerror(errno)));
        envText = EnvironmentWith(request.progressVariable, progressPipe[1]);
        for (std::string& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    std::unique_ptr<ProgressReader> progress;
    if (progressPipe[0] >= 0) progress = std::make_unique<ProgressReader>(request, progressPipe[0]);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        if (progressPipe[1] >= 0) close(progressPipe[1]);
        return NotStarted(CannotRun(program, std::strerror(errno)));
    }

    StopSignalCatcher catcher;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        ExecChild(program.c_str(), argv.data(), envp.empty() ? environ : envp.data(), parent, errorPipe[1],
                  progressPipe[1]);
    const int forkError = errno;
    close(errorPipe[1]);
    if (progressPipe[1] >= 0) close(progressPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        return NotStarted(CannotRun(program, std::strerror(forkError)));
    }
    setpgid(pid, pid);  // also here, so that no stop can come before it

    // An exec that failed in the child says why through the pipe; one that
    // worked closes the pipe unwritten.
    int execError = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);

    const bool ended = WaitForEnd(pid, progress.get());
    const int waitError = errno;
    if (progress) progress->Poll();  // what the engine wrote last
    // Whatever the engine left running in its group ends with it.
    kill(-pid, SIGKILL);
    int wstatus = 0;
    pid_t reaped;
    do {
        reaped = waitpid(pid, &wstatus, 0);
    } while (reaped < 0 && errno == EINTR);
    const int reapError = ended ? errno : waitError;

    const int stopSignal = g_stopSignal;
    catcher.Restore();
    if (stopSignal) {
        // The front end was asked to stop: now that the engine and all it
        // started have ended, it stops as it was asked to, by the caller's
        // own handling of the signal.
        raise(stopSignal);
    }
    if (got == static_cast<ssize_t>(sizeof execError) && execError != 0)
        return NotStarted(CannotRun(program, std::strerror(execError)));
    if (!ended || reaped != pid) {
        // The host reaps children itself (SIGCHLD ignored) or lost this one:
        // the outcome is unknown, so the run did not succeed.
        return NotStarted(FormatString(kStrExecWaitFailed, {program, std::strerror(reapError)}));
    }
    ExecResult r;
    r.started = true;
    r.status = StatusFromWait(wstatus);
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    return r;
}

}  // namespace qm
