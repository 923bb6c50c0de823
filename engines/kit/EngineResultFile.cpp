#include "kit/EngineResultFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "env/FileReplace.h"
#include "env/InstallTree.h"
#include "env/PathUtil.h"
#include "kit/EngineStatus.h"
#include "units/NumberText.h"

namespace qm {

namespace {

constexpr std::string_view kHazardsKey = "hazards ";
// Longer than any line of the format; a larger file is not a result file.
constexpr std::streamsize kResultFileMax = 64;

}  // namespace

std::optional<std::string> EngineResultFilePath(const std::string& jobPath) {
    std::optional<std::string> logs = GetJobDirectory(jobPath, kJobLogFiles, -1);
    if (!logs) return std::nullopt;
    AppendBackslash(*logs);
    return *logs + kEngineResultFile;
}

eEngineLogFilesFault MakeEngineLogFiles(const std::string& jobFolder, std::string& path,
                                        std::string& linkTarget) {
    path = jobFolder;
    AppendBackslash(path);
    path += "LogFiles";
    // A link out of the job would have the reports, and the removal of an
    // old result file, happen elsewhere.
    if (const std::optional<std::string> target = LinkOutOfFolder(path, jobFolder)) {
        linkTarget = *target;
        return eEngineLogFilesFault::LinksOutside;
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return ec ? eEngineLogFilesFault::CannotMake : eEngineLogFilesFault::None;
}

std::optional<long long> ReadEngineResultFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(static_cast<size_t>(kResultFileMax) + 1, '\0');
    in.read(text.data(), kResultFileMax + 1);
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > static_cast<size_t>(kResultFileMax)) return std::nullopt;

    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.compare(0, kHazardsKey.size(), kHazardsKey) != 0) return std::nullopt;
    const std::string_view number = std::string_view(text).substr(kHazardsKey.size());
    // Digits only: no sign, no blanks, no second line.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    long long n = 0;
    if (!ParseDecimalInt(number, n) || n < -kEngineManyHazards) return std::nullopt;
    return n;
}

bool WriteEngineResultFile(const std::string& path, long long hazards) {
    return ReplaceFileContent(path, std::string(kHazardsKey) + std::to_string(hazards) + "\n");
}

bool SetEngineResultFile(const std::string& logFiles, long long hazards) {
    const std::string path = logFiles + "/" + kEngineResultFile;
    if (hazards >= kFirstUncountedHazard && WriteEngineResultFile(path, hazards)) return true;
    std::remove(path.c_str());
    return hazards < kFirstUncountedHazard;
}

}  // namespace qm
