// What a click on Process came to, as a value: how far the run got, the text
// that told the user why it stopped, what the engine was started with and
// what it found, and the status area as the run left it. The main dialog
// fills it and shows it; a batch front end reports from it.
#pragma once

#include <string>
#include <vector>

#include "dialog/EngineResult.h"

namespace qm {

// How a run ended, in the order of its steps.
enum class eRunStop {
    NotRun,            // Process has not been clicked
    LimitInvalid,      // a hazard limit is not a usable number (a warning said so)
    Invalid,           // the selection cannot be run (the status line says why)
    Vetoed,            // the host's pre-run callback refused the run
    SaveFailed,        // the scheme or the run-parameters file could not be written
    EngineNotFound,    // no engine in the installation
    EngineNotStarted,  // the engine could not be started
    EngineRan,         // the engine ran to its end: `outcome` says what it found
};

// The four lines of the main dialog's status area.
struct StatusArea {
    std::string e2eLabel;
    std::string e2eResult;
    std::string sameNetLabel;
    std::string sameNetResult;
};

struct RunOutcome {
    eRunStop stop = eRunStop::NotRun;
    // The text the user was shown for a run that stopped: the warning, the
    // status line's message, the file that was not written, the box of an
    // engine not found or not started. Empty for a run that reached the end.
    std::string message;
    std::string schemePath;         // the scheme file handed to the engine
    std::string runParametersPath;  // "DrcDffParameters.dat" in the job directory
    std::string commandLine;        // the command line as it is shown and logged
    std::vector<std::string> argv;  // what the engine was started with, program first
    bool engineStarted = false;     // the engine ran to its end
    int exitStatus = 0;             // its exit status, when it ran (HVXRunExecAndWait)
    int exitSignal = 0;             // the signal that ended it; 0 when it exited
    std::string execError;          // why the engine could not be started
    EngineOutcome outcome;          // what the status (and result file) came to
    std::string saveFailure;        // why the run stopped before the engine: a file not written
    StatusArea status;              // the status area when the run ended
    std::string endedAt;            // the local time the engine ended, "14:02:31", shown after the result

    bool Ran() const { return stop == eRunStop::EngineRan; }
};

}  // namespace qm
