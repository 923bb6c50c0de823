// The subcommands of quillmark-cli. Each lives in its own file and adds itself
// to the program with one Add...Command function listed in main.cpp.
#pragma once

#include <CLI/CLI.hpp>
#include <vector>

namespace qmcli {

// Exit statuses shared by every subcommand (a subcommand may add its own above 2).
enum eExitStatus : int {
    kExitOk = 0,        // success
    kExitProblems = 1,  // the input had problems
    kExitUsage = 2,     // usage or I/O error
};

// Adds one subcommand to `app`; when the subcommand runs it stores its exit
// status in `status`.
using AddCommandFunc = void (*)(CLI::App& app, int& status);

// Each subcommand file registers itself with QMCLI_COMMAND(AddFooCommand);
// main() adds every registered subcommand.
std::vector<AddCommandFunc>& RegisteredCommands();
struct CommandRegistration {
    explicit CommandRegistration(AddCommandFunc add) { RegisteredCommands().push_back(add); }
};
#define QMCLI_COMMAND(func) static const ::qmcli::CommandRegistration qmcli_registration_##func(func)

}  // namespace qmcli
