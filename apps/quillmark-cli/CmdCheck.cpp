// quillmark-cli check: reads scheme-format files through the keyword parser
// and reports what the parser reports, as the component's readers would see it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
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

// The line number at the end of one of the parser's lines ("... at line #
// 12", "... above line # 12"), or 0.
int TrailingLineNumber(std::string_view line) {
    constexpr std::string_view kMark = "line # ";
    size_t digits = line.size();
    while (digits > 0 && line[digits - 1] >= '0' && line[digits - 1] <= '9') --digits;
    if (digits == line.size() || digits < kMark.size() ||
        line.substr(digits - kMark.size(), kMark.size()) != kMark)
        return 0;
    int number = 0;
    for (const char c : line.substr(digits)) {
        if (number > 100000000) return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Puts the file's name in front of every line of the parser's diagnostics, as
// compilers do: "FILE:LINE: " with the line the diagnostic names, "FILE: "
// for one that names none. A diagnostic starts with its "Error:" line and
// runs to the next one; blank lines stay blank. The parser writes into a
// memory stream, which is passed on after every construct, so diagnostics
// and a --dump keep their order.
class NamedDiagnostics {
public:
    explicit NamedDiagnostics(std::string name) : name_(std::move(name)) {
        stream_ = open_memstream(&buffer_, &size_);
    }
    ~NamedDiagnostics() {
        PassOn();
        if (stream_) std::fclose(stream_);
        std::free(buffer_);
    }
    NamedDiagnostics(const NamedDiagnostics&) = delete;
    NamedDiagnostics& operator=(const NamedDiagnostics&) = delete;

    // The parser's diagnostic stream; standard error when no memory stream
    // could be made (the lines are then not named).
    std::FILE* Stream() const { return stream_ ? stream_ : stderr; }

    // Writes what the parser wrote since the last call.
    void PassOn() {
        if (!stream_ || std::fflush(stream_) != 0 || size_ <= done_) return;
        const std::string_view text(buffer_ + done_, size_ - done_);
        done_ = size_;
        std::vector<std::string_view> lines;
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        for (size_t first = 0; first < lines.size();) {
            size_t last = first + 1;
            while (last < lines.size() && !IsStart(lines[last])) ++last;
            int line = 0;
            for (size_t i = first; i < last && line == 0; ++i) line = TrailingLineNumber(lines[i]);
            const std::string prefix = line > 0 ? name_ + ":" + std::to_string(line) + ": " : name_ + ": ";
            for (size_t i = first; i < last; ++i) {
                if (!lines[i].empty()) std::fputs(prefix.c_str(), stderr);
                std::fwrite(lines[i].data(), 1, lines[i].size(), stderr);
                std::fputc('\n', stderr);
            }
            first = last;
        }
    }

private:
    static bool IsStart(std::string_view line) { return line.substr(0, 6) == "Error:"; }

    std::string name_;
    char* buffer_ = nullptr;
    size_t size_ = 0;
    size_t done_ = 0;
    std::FILE* stream_ = nullptr;
};

// Parses one file; diagnostics go to stderr exactly as the parser writes
// them, or, when `named`, with the file and line in front of each
// line. Returns the exit status for this file.
int CheckFile(const std::string& path, bool dump, bool named) {
    std::unique_ptr<NamedDiagnostics> diagnostics;
    if (named) diagnostics = std::make_unique<NamedDiagnostics>(path);
    QxtParser parser;
    int status = QxtOpen(&parser, path.c_str(), diagnostics ? diagnostics->Stream() : stderr,
                         kSchemeKeywordTable, kSchemeConstTable);
    if (status == QXT_OK) {
        while (QxtNode* node = QxtParseNext(&parser, nullptr)) {
            if (diagnostics) diagnostics->PassOn();
            // Aliases take effect before the next construct is read, as in
            // the run-parameters reader.
            if (node->id == qm::kKw_ALIAS) QxtApplyAlias(&parser, node);
            if (dump) {
                QxtDumpNode(&parser, node, stdout);
                if (diagnostics) std::fflush(stdout);
            }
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
            // With several files each diagnostic line names its file.
            int result = CheckFile(file, options->dump, options->files.size() > 1);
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
