// The command line the dialog starts the check engine with,
//
//     DrcDff.exe -rcl [-q] -p JOBPATH -scheme SCHEMEPATH
//
// as an engine beside the component reads it back.
#pragma once

#include <string>

namespace qm {

struct EngineCommandLine {
    bool fromLayout = false;  // -q: the job database came from "Layout", not the work copy
    std::string jobPath;
    std::string schemePath;
};

// Reads `argv` (argv[0] is the program); false unless it is exactly that
// form with a non-empty job path and scheme path.
bool ParseEngineCommandLine(int argc, char** argv, EngineCommandLine& line);

}  // namespace qm
