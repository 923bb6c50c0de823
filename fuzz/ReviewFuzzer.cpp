// Fuzzes the review subcommands of quillmark-cli (diff, export, convert) as a
// user calls them, through the program's own command line, on a scheme file.
// The first byte of an input picks the command and its options, the rest is
// the file:
//
//   bits 0-1  0 diff A A (and A with an empty scheme), 1 export --format csv, 2 export --format json,
//             3 convert (and convert what it wrote)
//   bits 2-3  the units word (in, mm, um, th)
//   bit 4     diff and export: leave --units out (the file's own units)
//   bit 5     diff: --json; convert: --product -TELMO
//   bit 6     --layers 3 in place of the file's highest layer
//   bit 7     convert: --base-units 1
//
// Beyond the sanitizers (and an exception that escapes a command, which ends
// the program) it checks what a user relies on: a file compared with itself
// is never "different"; export writes valid JSON or RFC 4180 CSV with the
// same number of fields in every record; what convert writes reads without
// error and, from its second conversion on, converts again to the same text.
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commands.h"
#include "FuzzFiles.h"

namespace qmcli {
std::vector<AddCommandFunc>& RegisteredCommands() {
    static std::vector<AddCommandFunc> commands;
    return commands;
}
}  // namespace qmcli

namespace {

using qm::fuzz::MakeScratchDir;
using qm::fuzz::ReadFile;
using qm::fuzz::WriteFile;

const std::string& ScratchDir() {
    static const std::string dir = MakeScratchDir("review");
    return dir;
}

// Standard output goes to a scratch file, so that what diff prints can be
// checked; the commands' messages on standard error are dropped while they
// run.
std::FILE* Output() {
    static std::FILE* out = [] {
        std::FILE* f = std::freopen((ScratchDir() + "/stdout").c_str(), "w+", stdout);
        if (!f) std::abort();
        return f;
    }();
    return out;
}

struct Run {
    int status;
    std::string out;  // what went to standard output
};

// Runs `quillmark-cli args...` as main() does.
Run Cli(std::vector<std::string> args) {
    std::FILE* out = Output();
    if (ftruncate(fileno(out), 0) != 0) std::abort();
    std::rewind(out);

    CLI::App app{"quillmark-cli"};
    app.require_subcommand(0, 1);
    int status = qmcli::kExitOk;
    for (qmcli::AddCommandFunc add : qmcli::RegisteredCommands()) add(app, status);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        qm::fuzz::QuietStderr quiet;
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "command line refused: %s\n", e.what());
        std::abort();
    } catch (const std::exception& e) {
        // quillmark-cli catches nothing else: the program would end here.
        std::fprintf(stderr, "exception escapes the command: %s\n", e.what());
        std::abort();
    }
    std::fflush(out);
    return {status, ReadFile(ScratchDir() + "/stdout")};
}

[[noreturn]] void Fail(const std::string& what, const std::string& text) {
    std::fprintf(stderr, "%s\n%s\n", what.c_str(), text.c_str());
    std::abort();
}

// RFC 4180: every record ends in CR LF; a quoted field doubles its quotes and
// may hold commas and line breaks; an unquoted one holds none of them.
void CheckCsv(const std::string& text) {
    size_t fields = 0, expected = 0, i = 0;
    bool firstRecord = true;
    while (i < text.size()) {
        ++fields;
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) Fail("CSV: quoted field not closed", text);
                if (text[i] != '"') continue;
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') Fail("CSV: quote inside an unquoted field", text);
                ++i;
            }
        }
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (text.compare(i, 2, "\r\n") != 0) Fail("CSV: record not ended by CR LF", text);
        i += 2;
        if (firstRecord) expected = fields;
        if (fields != expected) Fail("CSV: records of different lengths", text);
        firstRecord = false;
        fields = 0;
    }
    if (firstRecord) Fail("CSV: no header record", text);
}

nlohmann::json ParseJson(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) Fail("output is not a JSON object", text);
    return j;
}

const char* const kUnits[] = {"in", "mm", "um", "th"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const std::string dir = ScratchDir();
    const std::string a = dir + "/a.dfm";
    if (!WriteFile(a, data + 1, size - 1)) std::abort();

    std::vector<std::string> options;
    if (!(pick & 0x10) || (pick & 3) == 3) options = {"--units", kUnits[(pick >> 2) & 3]};
    if (pick & 0x40) options.insert(options.end(), {"--layers", "3"});

    switch (pick & 3) {
        case 0: {
            std::vector<std::string> args{"diff", a, a};
            args.insert(args.end(), options.begin(), options.end());
            const bool json = pick & 0x20;
            if (json) args.push_back("--json");
            const Run r = Cli(args);
            if (r.status == qmcli::kExitProblems) Fail("diff A A reports differences:", r.out);
            if (json && r.status == qmcli::kExitOk && !ParseJson(r.out).value("equal", false))
                Fail("diff --json A A is not equal:", r.out);
            // Against an empty scheme every value of A is listed, names and
            // texts from the file included.
            const std::string empty = dir + "/empty.dfm";
            if (!WriteFile(empty, nullptr, 0)) std::abort();
            args[2] = empty;
            const Run d = Cli(args);
            if (json && d.status != qmcli::kExitUsage &&
                ParseJson(d.out).value("equal", true) != (d.status == qmcli::kExitOk))
                Fail("diff --json says equal where its status does not:", d.out);
            break;
        }
        case 1:
        case 2: {
            const bool json = (pick & 3) == 2;
            const std::string out = dir + "/export.out";
            std::remove(out.c_str());
            std::vector<std::string> args{"export", a, "--format", json ? "json" : "csv", "-o", out};
            args.insert(args.end(), options.begin(), options.end());
            // A reading that stopped early writes nothing; one that went to
            // the end writes its table, errors or not.
            const Run r = Cli(args);
            if (access(out.c_str(), F_OK) != 0) {
                if (r.status == qmcli::kExitOk) Fail("export succeeded without its table", "");
                break;
            }
            const std::string text = ReadFile(out);
            if (json) {
                if (!ParseJson(text)["rules"].is_array()) Fail("export JSON without its rules", text);
            } else {
                CheckCsv(text);
            }
            break;
        }
        case 3: {
            // The first conversion may drop what the format cannot carry, as
            // the first save in the dialog does (a hazard limit of 0 or below,
            // the analyses "-TELMO" holds, values of a layer without its
            // parameter); what it wrote must read cleanly, and from the
            // second conversion on the text must not change.
            const std::string b = dir + "/b.dfm", c = dir + "/c.dfm", d = dir + "/d.dfm";
            for (const std::string& f : {b, c, d}) std::remove(f.c_str());
            if (pick & 0x20) options.insert(options.end(), {"--product", "-TELMO"});
            if (pick & 0x80) options.insert(options.end(), {"--base-units", "1"});
            auto convert = [&options](const std::string& from, const std::string& to) {
                std::vector<std::string> args{"convert", from, "-o", to};
                args.insert(args.end(), options.begin(), options.end());
                return Cli(args).status;
            };
            if (convert(a, b) == qmcli::kExitUsage || access(b.c_str(), F_OK) != 0) break;
            if (convert(b, c) != qmcli::kExitOk)
                Fail("what convert wrote does not convert cleanly:", ReadFile(b));
            const std::string converted = ReadFile(c);
            if (convert(c, d) != qmcli::kExitOk || ReadFile(d) != converted)
                Fail("a converted file changes when converted again:", converted);
            break;
        }
    }
    return 0;
}
