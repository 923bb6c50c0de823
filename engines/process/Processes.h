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
    bool gated = false;  // started only once RunAll's gate opens
    // Run just before it starts; false (the reason in its argument): it is not started.
    std::function<bool(std::string&)> prepare = {};
};

struct Outcome {
    int status = -1;          // the exit status; -1 when it did not end normally
    std::string how;          // why, when status is -1
    bool timedOut = false;    // stopped at the time limit
    double seconds = 0.0;     // how long it ran
    bool notStarted = false;  // a stop signal came, or its gate closed, before it started
};

// Catches the stop signals; after one, StopSignal() is that signal.
void CatchStopSignals();
int StopSignal();

// One process started now and waited for later, while RunAll runs others:
// stopped with them on a stop signal, and killed when it goes out of scope.
class Background {
public:
    Background();
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    // Starts `p`; false, with the reason in `out.how`, when it cannot be.
    bool Start(const Process& p, Outcome& out);
    // Waits until it ends (true, its outcome in `out`), or until `ready`
    // holds while it runs (false). After `timeoutSeconds` of waiting, or a
    // stop signal, it is killed and the outcome says so.
    bool Wait(double timeoutSeconds, Outcome& out, bool (*ready)(const std::string&) = nullptr,
              const std::string& readyArg = {});
    // Whether it has ended (its outcome then in `out`), without waiting.
    bool Ended(Outcome& out);

private:
    struct State;
    State* state_;
};

// Whether gated processes may start: not yet, now, or never (they are then
// not started, and their outcomes say so).
enum class eGate { Wait, Open, Closed };

// Runs every process, at most `parallel` at once, each stopped after
// `timeoutSeconds`; their outcomes in the same order. A gated process waits
// until `gate` opens, the others start in order meanwhile. After a stop
// signal the running ones are stopped and the rest are not started.
// `ended`, when given, is called with the number of processes that have
// ended each time one ends.
std::vector<Outcome> RunAll(const std::vector<Process>& processes, int parallel, double timeoutSeconds,
                            const std::function<eGate()>& gate = {},
                            const std::function<void(size_t ended)>& ended = {});

}  // namespace qm::engine
