#include "kit/EngineCommandLine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qm {

namespace {

constexpr const char* kRunFlag = "-rcl";
constexpr const char* kLayoutFlag = "-q";
constexpr const char* kJobFlag = "-p";
constexpr const char* kSchemeFlag = "-scheme";

}  // namespace

std::vector<std::string> EngineArgv(const std::string& engine, const EngineCommandLine& line) {
    std::vector<std::string> argv = {engine, kRunFlag};
    if (line.fromLayout) argv.push_back(kLayoutFlag);
    argv.insert(argv.end(), {kJobFlag, line.jobPath, kSchemeFlag, line.schemePath});
    return argv;
}

std::string EngineCommandLineText(const std::string& engine, const EngineCommandLine& line) {
    std::string text = engine + " " + kRunFlag;
    if (line.fromLayout) text += std::string(" ") + kLayoutFlag;
    return text + " " + kJobFlag + " \"" + line.jobPath + "\" " + kSchemeFlag + " \"" + line.schemePath +
           "\"";
}

bool ParseEngineCommandLine(int argc, char** argv, EngineCommandLine& line) {
    int i = 1;
    auto is = [&](const char* flag) { return i < argc && std::strcmp(argv[i], flag) == 0; };
    if (!is(kRunFlag)) return false;
    ++i;
    if (is(kLayoutFlag)) {
        line.fromLayout = true;
        ++i;
    }
    if (!is(kJobFlag) || i + 1 >= argc) return false;
    line.jobPath = argv[i + 1];
    i += 2;
    if (!is(kSchemeFlag) || i + 1 >= argc) return false;
    line.schemePath = argv[i + 1];
    i += 2;
    return i == argc && !line.jobPath.empty() && !line.schemePath.empty();
}

bool ReadEngineArguments(int argc, char** argv, const std::string& usage, EngineCommandLine& line) {
    if (!ParseEngineCommandLine(argc, argv, line)) {
        std::fprintf(stderr, "%s\n", usage.c_str());
        return false;
    }
    std::replace(line.jobPath.begin(), line.jobPath.end(), '\\', '/');
    std::replace(line.schemePath.begin(), line.schemePath.end(), '\\', '/');
    return true;
}

}  // namespace qm
