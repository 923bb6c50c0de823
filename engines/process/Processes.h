// The processes of one engine run (KiCad's programs): started side by side
// up to a number at once, each with standard output and error into a log
// of its own, each given a time limit, and all stopped when the engine is
// asked to stop (SIGTERM, SIGINT, SIGHUP) or dies.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qm::engine {

struct Process {
    std::vector<std::string> argv;  // argv[0] without a '/' is looked up on PATH
    std::string logPath;
    std::string tmpDir;  // TMPDIR for it (KiCad leaves its instance lock there); empty: the engine's
};

struct Outcome {
    int status = -1;        // the exit status; -1 when it did not end normally
    std::string how;        // why, when status is -1
    bool timedOut = false;  // stopped at the time limit
    double seconds = 0.0;   // how long it ran
};

// Catches the stop signals; after one, StopSignal() is that signal.
void CatchStopSignals();
int StopSignal();

// Runs every process, at most `parallel` at once, each stopped after
// `timeoutSeconds`; their outcomes in the same order. After a stop signal
// the running ones are stopped and the rest are not started. `ended`, when
// given, is called with the number of processes that have ended each time
// one ends.
std::vector<Outcome> RunAll(const std::vector<Process>& processes, int parallel, double timeoutSeconds,
                            const std::function<void(size_t ended)>& ended = {});

}  // namespace qm::engine
