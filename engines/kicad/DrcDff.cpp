// DrcDff.exe for KiCad boards: drives KiCad's design-rule checker, kicad-cli
// (see KicadEngine.h); QM_KICAD_CLI names another program.
#include <cstdlib>
#include <string>

#include "KicadEngine.h"

int main(int argc, char** argv) {
    qm::kicad::EngineEnvironment env;
    if (const char* cli = std::getenv("QM_KICAD_CLI"); cli && *cli) env.kicadCli = cli;
    if (const char* python = std::getenv("QM_KICAD_PYTHON"); python && *python) env.python = python;
    if (const char* zones = std::getenv("QM_KICAD_ZONES"))
        env.zonesAsSaved = std::string(zones) == "as-saved";
    return qm::kicad::RunKicadEngine(argc, argv, env);
}
