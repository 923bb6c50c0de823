// quillmark-cli check: reads scheme-format files through the keyword parser
// and reports what the parser reports, as the component's readers would see it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "keyword/Qxt.h"
#include "scheme/SchemeTables.h"

namespace qmcli {
namespace {

struct CheckOptions {
    std::vector<std::string> files;
    bool dump = false;
};

// Parses one file; diagnostics go to stderr exactly as the parser writes
// them. Returns the exit status for this file.
int CheckFile(const std::string& path, bool dump) {
    QxtParser parser;
    int status = QxtOpen(&parser, path.c_str(), stderr, kSchemeKeywordTable, kSchemeConstTable);
    if (status == QXT_OK) {
        while (QxtNode* node = QxtParseNext(&parser, nullptr)) {
            // Aliases take effect before the next construct is read, as in
            // the run-parameters reader.
            if (node->id == qm::kKw_ALIAS) QxtApplyAlias(&parser, node);
            if (dump) QxtDumpNode(&parser, node, stdout);
            QxtFreeNode(&parser, node);
        }
    }
    const int errors = parser.errorCount;
    QxtClose(&parser);
    if (status != QXT_OK) return kExitUsage;
    return errors > 0 ? kExitProblems : kExitOk;
}

void AddCheckCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* cmd =
        app.add_subcommand("check", "Parse scheme files and report every problem the parser finds");
    cmd->add_option("FILE", options->files, "Scheme (.dfm) or run-parameters files")->required();
    cmd->add_flag("--dump", options->dump,
                  "Write every top-level construct to standard output as it is read");
    cmd->callback([options, &status] {
        int worst = kExitOk;
        for (const std::string& file : options->files) {
            int result = CheckFile(file, options->dump);
            // An unreadable file outranks problems found in another.
            if (result == kExitUsage || (result == kExitProblems && worst == kExitOk)) worst = result;
        }
        std::fflush(stdout);
        status = worst;
    });
}

}  // namespace

QMCLI_COMMAND(AddCheckCommand);

}  // namespace qmcli
