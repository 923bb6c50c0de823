#include "scheme/EngineCommandLine.h"

#include <cstring>

namespace qm {

bool ParseEngineCommandLine(int argc, char** argv, EngineCommandLine& line) {
    int i = 1;
    auto is = [&](const char* flag) { return i < argc && std::strcmp(argv[i], flag) == 0; };
    if (!is("-rcl")) return false;
    ++i;
    if (is("-q")) {
        line.fromLayout = true;
        ++i;
    }
    if (!is("-p") || i + 1 >= argc) return false;
    line.jobPath = argv[i + 1];
    i += 2;
    if (!is("-scheme") || i + 1 >= argc) return false;
    line.schemePath = argv[i + 1];
    i += 2;
    return i == argc && !line.jobPath.empty() && !line.schemePath.empty();
}

}  // namespace qm
