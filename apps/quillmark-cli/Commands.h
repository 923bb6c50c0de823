// The subcommands of quillmark-cli. Each lives in its own file and adds itself
// to the program with one Add...Command function listed in main.cpp.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <string>
#include <vector>

namespace qmcli {

// Exit statuses shared by every subcommand (a subcommand may add its own above 2).
enum eExitStatus : int {
    kExitOk = 0,        // success
    kExitProblems = 1,  // the input had problems
    kExitUsage = 2,     // usage or I/O error
};

// How long a command waits for a job's lock: 0 to 86400 seconds. A range
// alone lets "nan" pass, as every comparison with it is false.
inline CLI::Validator WaitSeconds() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const double v = std::strtod(text.c_str(), nullptr);
            if (v >= 0.0 && v <= 86400.0) return {};
            return "Value " + text + " not in range " + std::to_string(0.0) + " to " +
                   std::to_string(86400.0);
        },
        "SECONDS");
}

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
