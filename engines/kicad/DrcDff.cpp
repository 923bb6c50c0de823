// DrcDff.exe for KiCad boards: drives KiCad's design-rule checker through its
// Python module (see KicadEngine.h).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "KicadEngine.h"

int main(int argc, char** argv) {
    qm::kicad::EngineEnvironment env;
    if (const char* python = std::getenv("QM_KICAD_PYTHON"); python && *python) env.python = python;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    env.driver = (ec ? std::filesystem::path(argv[0]) : self).parent_path() / "kicad_drc.py";
    return qm::kicad::RunKicadEngine(argc, argv, env);
}
