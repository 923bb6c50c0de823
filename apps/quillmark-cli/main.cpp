// quillmark-cli: batch use of the Quillmark DFF setup component.
#include <cstdio>
#include <vector>

#include "Commands.h"

namespace qmcli {
std::vector<AddCommandFunc>& RegisteredCommands() {
    static std::vector<AddCommandFunc> commands;
    return commands;
}
}  // namespace qmcli

int main(int argc, char** argv) {
    CLI::App app{"quillmark-cli: batch use of the Quillmark DFF setup component"};
    app.set_version_flag("--version", "quillmark-cli 0.1.0");
    app.require_subcommand(0, 1);

    int status = qmcli::kExitOk;
    for (qmcli::AddCommandFunc add : qmcli::RegisteredCommands()) add(app, status);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int rc = app.exit(e);
        return rc == 0 ? qmcli::kExitOk : qmcli::kExitUsage;
    }
    if (app.get_subcommands().empty()) {
        std::fputs(app.help().c_str(), stdout);
        return qmcli::kExitUsage;
    }
    return status;
}
