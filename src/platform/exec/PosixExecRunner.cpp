/*
 * Runs one program to its end and reports how it ended. Run turns away an unusable program before
 * any process exists, spawns it with the signal settings built by SpawnAttributes, blocks in
 * WaitFor until the child has ended, and lets StatusFromWait turn the raw wait status into one
 * number. A failure on the way comes back as a result that carries an error text and is not marked
 * as started.
 */
#include "platform/exec/PosixExecRunner.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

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

// Restores default dispositions and an empty mask in the child: a host that
// ignores SIGPIPE or blocks SIGINT must not pass that on to the engine.
class SpawnAttributes {
public:
    SpawnAttributes() {
        ok_ = posix_spawnattr_init(&attr_) == 0;
        if (!ok_) return;
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        // posix_spawn looks at the two sets only because the flags name them; without the flags
        // the child would inherit the host's settings.
        ok_ = posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
              posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
              posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    bool ok() const { return ok_; }
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
    bool ok_ = false;
};

int StatusFromWait(int wstatus) {
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    // A child killed by signal 9 gives 128 + 9 = 137.
    if (WIFSIGNALED(wstatus)) return kExecSignalBase + WTERMSIG(wstatus);
    return 255;
}

// Waits for `pid`; with a pump installed, polls so the pump runs meanwhile.
bool WaitFor(pid_t pid, int& wstatus) {
    const ExecPump& pump = GetExecPump();
    for (;;) {
        pid_t r = waitpid(pid, &wstatus, pump ? WNOHANG : 0);
        if (r == pid) return true;
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Reached only when waitpid returned 0, which takes WNOHANG and so an installed pump; an
        // empty pump is not called here.
        pump();
        // The 10 ms pause keeps the polling from using a whole processor.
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
    // The pointers refer to the strings inside `request`, which must stay unchanged until
    // posix_spawn returns. The list has to end with a null pointer.
    for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    SpawnAttributes attr;
    if (!attr.ok()) return NotStarted(CannotRun(program, std::strerror(ENOMEM)));

    pid_t pid = 0;
    // posix_spawn does not search PATH, so it opens the same path that stat and access have
    // checked. It returns its error code instead of setting errno.
    int err = posix_spawn(&pid, program.c_str(), nullptr, attr.get(), argv.data(), environ);
    if (err != 0) return NotStarted(CannotRun(program, std::strerror(err)));

    int wstatus = 0;
    if (!WaitFor(pid, wstatus)) {
        // The host reaps children itself (SIGCHLD ignored) or lost this one:
        // the outcome is unknown, so the run did not succeed.
        return NotStarted(FormatString(kStrExecWaitFailed, {program, std::strerror(errno)}));
    }
    ExecResult r;
    r.started = true;
    r.status = StatusFromWait(wstatus);
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    return r;
}

}  // namespace qm
