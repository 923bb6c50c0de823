#include "kit/EngineSettings.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "KicadCli.h"
#include "env/PathUtil.h"
#include "kit/EngineResultFile.h"
#include "platform/jobdb/JobStack.h"
#include "res/Strings.h"
#include "scheme/SchemeReader.h"

namespace qm {

eEngineJobFault ReadEngineJob(const std::string& jobPath, EngineJob& job, std::string& error) {
    const JobStack stack = ReadJobStack(jobPath);
    job = EngineJob();
    job.database = stack.path;
    // The user layers are not the engine's: a fault in them does not stop it.
    if (!stack.Passed(eJobStackFault::Layers)) {
        error = stack.error;
        return eEngineJobFault::Unreadable;
    }
    if (!stack.units || stack.fault == eJobStackFault::LayerType) return eEngineJobFault::Invalid;
    job.units = *stack.units;
    for (const JobStackLayer& layer : stack.layers)
        if (layer.IsConductive()) job.layers.push_back({layer.name, layer.IsPlane()});
    if (job.layers.empty()) return eEngineJobFault::Invalid;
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
    std::string logFiles, target;
    switch (MakeEngineLogFiles(jobFolder, logFiles, target)) {
        case eEngineLogFilesFault::LinksOutside:
            return FormatString(kStrKicadEngineLogFilesOutside, {logFiles, target});
        case eEngineLogFilesFault::CannotMake:
            return FormatString(kStrKicadEngineCannotWriteReport, {logFiles});
        case eEngineLogFilesFault::None:
            break;
    }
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
            const std::string text = log.str();
            std::fputs(text.c_str(), stderr);
            // The engine's own message follows on a line of its own.
            if (!text.empty() && text.back() != '\n') std::fputc('\n', stderr);
            return FormatString(kStrKicadEngineBadSettings,
                                {out.settingsFile, engine::LastLogLine(text)});
        }
        case eEngineSettingsFault::None:
            break;
    }
    return std::string();
}

}  // namespace qm
