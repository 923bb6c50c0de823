#include "kit/EngineSettings.h"

#include "env/PathUtil.h"
#include "platform/jobdb/JobStack.h"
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

}  // namespace qm
