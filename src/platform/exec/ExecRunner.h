// The process runner behind HVXRunExecAndWait. The component never forms a
// shell command: it hands over the program and its arguments as a list, so a
// job path with blanks, quotes or ';' reaches the engine as one argument.
//
// The runner is process-wide and replaceable, so tests can record the runs
// instead of starting processes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qm {

struct ExecRequest {
    // argv[0] is the program's path (used as given, never searched on PATH);
    // the rest are its arguments, passed unchanged.
    std::vector<std::string> argv;
    std::string title;    // shown by a front end while the program runs
    std::string message;  // likewise; empty for none
    // The four run options of the caller (minimised, wait, disable parent,
    // busy cursor), handed on for front ends. The process is always awaited.
    int options[4] = {0, 1, 1, 1};

    // The program's progress channel. With `progress` set, the runner makes
    // a pipe whose writing end the program inherits (never blocking: a full
    // pipe drops a line, it does not stop the program), names its descriptor
    // in the environment variable `progressVariable`, and calls `progress`
    // about every 10 ms while the program runs, and once after it ended,
    // with the time since it started and each whole line (without its line
    // end) it wrote since the last call. Lines longer than `mostLine` bytes
    // are passed over.
    std::string progressVariable;
    size_t mostLine = 512;
    std::function<void(long long elapsedMs, const std::vector<std::string>& lines)> progress;
};

struct ExecResult {
    bool started = false;  // false: the program could not be run at all
    int status = 0;        // exit status 0..255 once started (see PosixExecRunner)
    std::string error;     // why it could not be run, for diagnostics
    int signal = 0;        // the signal that ended the program; 0 when it exited
};

class IExecRunner {
public:
    virtual ~IExecRunner() = default;
    // Runs the request and returns only when the process has ended.
    virtual ExecResult Run(const ExecRequest& request) = 0;
};

// The runner in use: the real one unless a test installed its own.
IExecRunner& GetExecRunner();
// Installs `runner` (nullptr restores the real one) and returns the one it
// replaces, or nullptr when that was the real one.
IExecRunner* SetExecRunner(IExecRunner* runner);

// Installs a runner for one scope.
class ScopedExecRunner {
public:
    explicit ScopedExecRunner(IExecRunner& runner) : previous_(SetExecRunner(&runner)) {}
    ~ScopedExecRunner() { SetExecRunner(previous_); }
    ScopedExecRunner(const ScopedExecRunner&) = delete;
    ScopedExecRunner& operator=(const ScopedExecRunner&) = delete;

private:
    IExecRunner* previous_;
};

// Called over and over while the real runner waits, so that a front end can
// keep its windows painted; an empty function (the default) makes the runner
// simply block. The pump must not start another run.
using ExecPump = std::function<void()>;
ExecPump SetExecPump(ExecPump pump);  // returns the previous pump
const ExecPump& GetExecPump();

}  // namespace qm
