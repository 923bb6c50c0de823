// quillmark-cli: batch use of the Quillmark DFF setup component.
#include <cstdio>
#include <vector>

#include "Commands.h"

namespace qmcli {
// Subcommands: declare each here and list it in kCommands below.
}  // namespace qmcli

int main(int argc, char** argv) {
    CLI::App app{"quillmark-cli: batch use of the Quillmark DFF setup component"};
    app.set_version_flag("--version", "quillmark-cli 0.1.0");
    app.require_subcommand(0, 1);

    const std::vector<qmcli::AddCommandFunc> kCommands = {};
    int status = qmcli::kExitOk;
    for (qmcli::AddCommandFunc add : kCommands) add(app, status);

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
