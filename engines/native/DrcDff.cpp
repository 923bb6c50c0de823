// DrcDff.exe on fabrication data: checks every analysis on a job's Gerber
// and drill files, or on those KiCad exports for a KiCad board (see
// EngineRun.h). QM_KICAD_CLI, QM_NATIVE_TIMEOUT and QM_NATIVE_JOBS set what
// the run takes from outside.
#include "EngineRun.h"

int main(int argc, char** argv) {
    return qm::native::RunNativeEngine(argc, argv, qm::native::EnvironmentFromVariables());
}
