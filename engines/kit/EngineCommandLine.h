// The command line the dialog starts the check engine with,
//
//     DrcDff.exe -rcl [-q] -p JOBPATH -scheme SCHEMEPATH
//
// built for the run, shown to the user and read back by the engine, all here.
#pragma once

#include <string>
#include <vector>

namespace qm {

// The engine's file name in an installation's executables.
inline constexpr const char* kEngineProgram = "DrcDff.exe";

struct EngineCommandLine {
    bool fromLayout = false;  // -q: the job database came from "Layout", not the work copy
    std::string jobPath;
    std::string schemePath;
};

// The program `engine` and its arguments, one by one, as they are handed to
// the process (no shell, nothing quoted).
std::vector<std::string> EngineArgv(const std::string& engine, const EngineCommandLine& line);

// The command line as the user is shown it and as it is logged, the paths
// in double quotes: ENGINE -rcl [-q] -p "JOBPATH" -scheme "SCHEMEPATH".
std::string EngineCommandLineText(const std::string& engine, const EngineCommandLine& line);

// Reads `argv` (argv[0] is the program); false unless it is exactly that
// form with a non-empty job path and scheme path.
bool ParseEngineCommandLine(int argc, char** argv, EngineCommandLine& line);

// Reads `argv` as an engine does (ParseEngineCommandLine), the paths'
// separators made "/" (either is taken, as by the component's path
// helpers); false after `usage` is printed on standard error.
bool ReadEngineArguments(int argc, char** argv, const std::string& usage, EngineCommandLine& line);

}  // namespace qm
