// DrcDff.exe for KiCad boards: drives KiCad's design-rule checker, kicad-cli
// (see KicadEngine.h); QM_KICAD_CLI names another program.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "KicadEngine.h"

int main(int argc, char** argv) {
    qm::kicad::EngineEnvironment env;
    if (const char* cli = std::getenv("QM_KICAD_CLI"); cli && *cli) env.kicadCli = cli;
    if (const char* python = std::getenv("QM_KICAD_PYTHON"); python && *python) env.python = python;
    if (const char* zones = std::getenv("QM_KICAD_ZONES"))
        env.zonesAsSaved = std::string(zones) == "as-saved";
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    env.positions =
        ((ec ? std::filesystem::path(argv[0]) : self).parent_path() / "kicad_positions.py").string();
    return qm::kicad::RunKicadEngine(argc, argv, env);
}
