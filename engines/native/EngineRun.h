// One run of the native engine: the command line
//
//     DrcDff.exe -rcl [-q] -p JOBPATH -scheme SCHEMEPATH
//
// where JOBPATH is a job made from fabrication data (its "<folder>.fabjob")
// or a KiCad board made a job (".kicad_pcb", whose fabrication data
// kicad-cli exports into a private folder first); the settings the user
// pressed Process with (the job's Config/DrcDffParameters.dat, else the
// scheme); every ticked analysis checked on the data; and the reports in the
// job's LogFiles folder. The result is the process exit status.
#pragma once

#include <string>

namespace qm::native {

// What a run takes from outside; tests point these elsewhere.
struct EngineEnvironment {
    std::string kicadCli = "kicad-cli";  // QM_KICAD_CLI: exports a KiCad board's fabrication data
    double timeoutSeconds = 1800;        // QM_NATIVE_TIMEOUT: how long each of KiCad's exports may take
    int threads = 0;  // QM_NATIVE_JOBS: threads of the reading and the checks (0: one per core)
};

// The environment as the engine's variables set it.
EngineEnvironment EnvironmentFromVariables();

int RunNativeEngine(int argc, char** argv, const EngineEnvironment& env);

}  // namespace qm::native
