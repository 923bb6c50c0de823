#include "kit/EngineSettings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "KicadCli.h"
#include "env/PathUtil.h"
#include "platform/jobdb/JobDatabaseRead.h"
#include "res/Strings.h"
#include "scheme/SchemeReader.h"

namespace qm {

eEngineJobFault ReadEngineJob(const std::string& jobPath, EngineJob& job, std::string& error) {
    const JobDatabaseContents contents = ReadJobDatabase(jobPath);
    job = EngineJob();
    job.database = contents.path;
    if (!contents.Passed(eJobDbStep::Layers)) {
        error = contents.error;
        return eEngineJobFault::Unreadable;
    }
    const std::optional<eDesignUnits> units = contents.DesignUnits();
    if (!units || contents.layerCount < 1) return eEngineJobFault::Invalid;
    job.units = *units;
    for (const CWorvelLayer& stored : contents.layers) {
        EngineLayer layer;
        stored.GetName(layer.name);
        int type = -1;
        stored.GetType(type);
        layer.plane = type == kWorvelLayerPlane;
        job.layers.push_back(std::move(layer));
    }
    return eEngineJobFault::None;
}

EngineScheme::EngineScheme(const EngineJob& job, std::string_view productSwitch)
    : SchemeJob(job.LayerCount(), job.units, kBaseUnitNanometer, productSwitch) {
    settings.schemeLocation = SchemeLocation::User;
}

std::string EngineSettingsFile(const std::string& jobFolder, const std::string& schemePath) {
    std::string parameters = jobFolder;
    AppendBackslash(parameters);
    parameters += std::string("Config") + kPathSeparator + kRunParametersFile;
    return ::IsRegularFile(parameters) ? parameters : schemePath;
}

eEngineSettingsFault ReadEngineSettings(const std::string& file, const std::string& logPath,
                                        EngineScheme& scheme) {
    if (!::IsRegularFile(file)) return eEngineSettingsFault::Missing;
    const eSchemeReadResult read =
        ReadSchemeFileDetailed(file, SchemeLocation::User, SchemeDirectories{}, logPath, scheme);
    return read == eSchemeReadResult::Read ? eEngineSettingsFault::None : eEngineSettingsFault::Unreadable;
}

std::string PrepareLogFiles(const std::string& jobFolder, std::string& logDir) {
    logDir.clear();
    const std::string logFiles = (std::filesystem::path(jobFolder) / "LogFiles").string();
    if (const std::optional<std::string> target = LinkOutOfFolder(logFiles, jobFolder))
        return FormatString(kStrKicadEngineLogFilesOutside, {logFiles, *target});
    std::error_code ec;
    std::filesystem::create_directories(logFiles, ec);
    if (ec) return FormatString(kStrKicadEngineCannotWriteReport, {logFiles});
    logDir = logFiles;
    return std::string();
}

std::string ReadEngineStart(const std::string& jobPath, const std::string& schemePath,
                            const std::string& logPath, EngineStart& out) {
    std::string error;
    switch (ReadEngineJob(jobPath, out.job, error)) {
        case eEngineJobFault::Unreadable:
            return FormatString(kStrKicadEngineNoJobDatabase, {out.job.database, error});
        case eEngineJobFault::Invalid:
            return FormatString(kStrKicadEngineBadJobDatabase, {out.job.database});
        case eEngineJobFault::None:
            break;
    }
    // What the user pressed Process with; the scheme when that is missing.
    std::string folder = jobPath;
    const size_t slash = folder.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    out.settingsFile = EngineSettingsFile(folder, schemePath);
    out.scheme.emplace(out.job, "-KORLAN");
    switch (ReadEngineSettings(out.settingsFile, logPath, *out.scheme)) {
        case eEngineSettingsFault::Missing:
            out.scheme.reset();
            return FormatString(kStrKicadEngineNoSettings, {out.settingsFile});
        case eEngineSettingsFault::Unreadable: {
            out.scheme.reset();
            std::ifstream in(logPath, std::ios::binary);
            std::ostringstream log;
            log << in.rdbuf();
            std::fputs(log.str().c_str(), stderr);
            return FormatString(kStrKicadEngineBadSettings,
                                {out.settingsFile, engine::LastLogLine(log.str())});
        }
        case eEngineSettingsFault::None:
            break;
    }
    return std::string();
}

}  // namespace qm
