// DrcDff.exe for KiCad boards: drives KiCad's design-rule checker, kicad-cli
// (see KicadEngine.h); QM_KICAD_CLI names another program.
#include <cstdlib>

#include "KicadEngine.h"

int main(int argc, char** argv) {
    qm::kicad::EngineEnvironment env;
    if (const char* cli = std::getenv("QM_KICAD_CLI"); cli && *cli) env.kicadCli = cli;
    return qm::kicad::RunKicadEngine(argc, argv, env);
}
