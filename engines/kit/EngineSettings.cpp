#include "kit/EngineSettings.h"

#include "env/PathUtil.h"
#include "platform/jobdb/JobDatabaseRead.h"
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
    // A count the stored layers do not reach would have the stack read past them.
    if (!units || contents.layerCount < 1 ||
        contents.layers.size() != static_cast<size_t>(contents.layerCount))
        return eEngineJobFault::Invalid;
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

}  // namespace qm
