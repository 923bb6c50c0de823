// quillmark-cli: batch use of the Quillmark DFF setup component.
#include <cstdio>
#include <vector>

#include "Commands.h"
#include "res/HelpTopics.h"
#include "res/Strings.h"

namespace qmcli {
std::vector<AddCommandFunc>& RegisteredCommands() {
    static std::vector<AddCommandFunc> commands;
    return commands;
}

// Every help screen, the program's and each subcommand's, ends with where the
// user guide describes batch use; a subcommand's own footer comes first.
void PointHelpToGuide(CLI::App& app) {
    const std::string guide =
        qm::FormatString(kStrCliGuideFooter, {qm::HelpUrlForTopic(qm::HelpBatchTopic())});
    app.footer(app.get_footer().empty() ? guide : app.get_footer() + "\n\n" + guide);
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) PointHelpToGuide(*sub);
}
}  // namespace qmcli

int main(int argc, char** argv) {
    CLI::App app{"quillmark-cli: batch use of the Quillmark DFF setup component"};
    app.set_version_flag("--version", "quillmark-cli 0.1.0");
    app.require_subcommand(0, 1);

    int status = qmcli::kExitOk;
    for (qmcli::AddCommandFunc add : qmcli::RegisteredCommands()) add(app, status);
    qmcli::PointHelpToGuide(app);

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
