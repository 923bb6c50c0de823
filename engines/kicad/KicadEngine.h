// One run of the KiCad engine: the command line
//
//     DrcDff.exe -rcl [-q] -p JOBPATH -scheme SCHEMEPATH
//
// where JOBPATH is a KiCad board (".kicad_pcb") made a job, the settings the
// user pressed Process with (the job's Config/DrcDffParameters.dat, else the
// scheme), KiCad's check on a private copy of the board, and the reports in
// the job's LogFiles folder. The result is the process exit status.
//
// KiCad's checker is kicad-cli (KiCad 8 or later), run for each limit level
// that needs a check of its own, side by side (QM_KICAD_JOBS at once, by
// default one per core as far as the memory available holds them), each
// run stopped after QM_KICAD_TIMEOUT seconds (by default
// kDefaultTimeoutSeconds). One load of the board through KiCad's Python
// module (QM_KICAD_PYTHON names the interpreter) measures the track widths,
// refills the zones into a copy of the private copy, as KiCad's Design Rules
// Checker dialog does, and places the hazards; QM_KICAD_ZONES=as-saved
// checks the zones as saved.
#pragma once

#include <string>

namespace qm::kicad {

// What a run needs from outside; tests point these elsewhere.
struct EngineEnvironment {
    std::string kicadCli = "kicad-cli";       // KiCad's command-line program; looked up on PATH without a '/'
    std::string python = "/usr/bin/python3";  // the interpreter that has KiCad's module pcbnew
    bool zonesAsSaved = false;                // check zones as saved instead of refilled
    std::string positions;                    // kicad_positions.py: the run's load of the board
};

inline constexpr double kDefaultTimeoutSeconds = 1800;

// The exit status of the engine contract (the engine kit's EngineExitStatus
// for the hazards found; 2 for a failed run).
int RunKicadEngine(int argc, char** argv, const EngineEnvironment& env);

}  // namespace qm::kicad
