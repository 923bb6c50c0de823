#include "scheme/SchemeJob.h"

#include <algorithm>
#include <cerrno>

#include "env/InstallTree.h"
#include "env/PathUtil.h"
#include "res/Strings.h"

namespace qm {

SchemeJob::SchemeJob(int layers, eDesignUnits designUnits, eBaseUnits baseUnits,
                     std::string_view productSwitch)
    : product(productSwitch),
      tables(layers, designUnits, baseUnits, ::IsTelmo(productSwitch)),
      telmo_(::IsTelmo(productSwitch)) {
    settings.designUnits = designUnits;
    settings.baseUnits = baseUnits;
    settings.SetLayerCount(layers);
    settings.SetTelmo(telmo_);
    for (int i = 1; i <= kAnalysisNum; ++i)
        rememberedTick[static_cast<size_t>(i)] = settings.IsAnalysisTicked(i);
}

SchemeJob::SchemeJob(eBaseUnits baseUnits, std::string_view productSwitch)
    : SchemeJob(0, kDesUnitTh, baseUnits, productSwitch) {
    hasTables_ = false;
}

void SchemeJob::SetLayers(int layers) {
    tables = RuleTables(layers, settings.designUnits, settings.baseUnits, telmo_);
    settings.SetLayerCount(layers);
    hasTables_ = true;
}

void SchemeJob::TakeStack(const JobStack& stack) {
    if (stack.units) settings.designUnits = *stack.units;
    jobLayers = stack.layers;
    fromWorkCopy = stack.fromWorkCopy;
}

int SchemeJob::ConductiveLayerCount() const {
    return static_cast<int>(std::count_if(jobLayers.begin(), jobLayers.end(),
                                          [](const JobStackLayer& l) { return l.IsConductive(); }));
}

std::string SchemeJob::UnitsName() const {
    switch (settings.designUnits) {
        case kDesUnitInch:
            return LoadString(kStrDlgUnitsInch);
        case kDesUnitMM:
            return LoadString(kStrDlgUnitsMM);
        case kDesUnitMicron:
            return LoadString(kStrDlgUnitsMicron);
        case kDesUnitTh:
            return LoadString(kStrDlgUnitsTh);
        default:
            return LoadString(kStrDlgUnitsUnknown);
    }
}

bool SchemeJob::NamesFilePath(const std::string& name, SchemeLocation location) {
    return location == SchemeLocation::User && !name.empty() && IsPathSeparator(name.front());
}

std::string SchemeJob::SchemeFileOf(const std::string& name, SchemeLocation location) const {
    if (NamesFilePath(name, location)) return name;
    return SchemePath(directories.For(location), name + kSchemeExtension);
}

std::string SchemeJob::SchemeFileName() const {
    const std::string& name = settings.schemeName;
    return NamesFilePath(name, settings.schemeLocation) ? name : name + kSchemeExtension;
}

std::string SchemeJob::SchemeFilePath() const {
    return SchemeFileOf(settings.schemeName, settings.schemeLocation);
}

void SchemeJob::SetAnalysisTick(int analysis, bool ticked) {
    if (analysis < 1 || analysis > kAnalysisNum) return;
    // The grid takes the file's tick even on a row held for "-TELMO".
    settings.analyses[static_cast<size_t>(analysis)] = ticked;
    rememberedTick[static_cast<size_t>(analysis)] = ticked ? 1 : 0;
}

void SchemeJob::CollectGroups() {
    settings.RecomputeGroups();
    settings.schemeChanged = true;
}

int SchemeJob::WriteScheme(const std::string& fileName, const std::string& schemeName,
                           SchemeLocation location) {
    const SchemeWrite write = WriteSchemeChecked(fileName, schemeName, location);
    if (!write.Written()) Report(write.status);
    return write.Written() ? 1 : 0;
}

SchemeWrite SchemeJob::WriteSchemeChecked(const std::string& fileName, const std::string& schemeName,
                                          SchemeLocation location, bool replaceUnreadable) {
    std::string directory = directories.For(location);
    std::string file = fileName;
    if (NamesFilePath(fileName, location)) {
        directory = GetDirectoryPart(fileName);
        RemoveTrailingBackslash(directory);
        file = GetFileNamePart(fileName);
    }
    SchemeWrite result;
    const std::string path = SchemePath(directory, file);
    const std::string jobFolder = JobFolderOf(jobPath);
    const bool inJob =
        location == SchemeLocation::Local ||
        IsPathInside(ResolvedPath(directory.empty() ? "." : directory), ResolvedPath(jobFolder));
    if (inJob && LinkOutOfFolder(path, jobFolder)) {
        result.outcome = SchemeWrite::eOutcome::Refused;
        result.reason = LoadString(kStrDlgWriteLinkOutside);
        result.status = Status(kStrSchemeWriteFailedReason, {path, result.reason}).InFile(path);
        return result;
    }
    // A file that has gone since it could not be read loses nothing.
    const std::string target = NativePath(path);
    if (unreadableFiles_.count(target) && FileExists(target) && !replaceUnreadable) {
        result.outcome = SchemeWrite::eOutcome::AskFirst;
        result.status = Status(kStrSchemeUnreadableOverwrite, {target}).InFile(target);
        return result;
    }
    unreadableFiles_.erase(target);
    Status status;
    if (WriteSchemeFile(directory, file, schemeName, location, Source(), nullptr, &status)) return result;
    // A line of the status area gives the system's reason, or the message
    // when the file was refused for what it would hold.
    result.outcome = SchemeWrite::eOutcome::Failed;
    result.reason = status.SystemError() != 0 ? SystemErrorText(status.SystemError()) : status.Text();
    result.status = status;
    return result;
}

SchemeWrite SchemeJob::WriteSchemeTo(const std::string& path, const std::string& schemeName,
                                     SchemeLocation location, bool replaceUnreadable) {
    // The text written does not depend on the directory: the file's own
    // directory stands in for the location's while it is written.
    std::string directory = GetDirectoryPart(path);
    RemoveTrailingBackslash(directory);
    std::string& slot = directories.Slot(location);
    const std::string saved = slot;
    slot = directory;
    SchemeWrite write = WriteSchemeChecked(GetFileNamePart(path), schemeName, location, replaceUnreadable);
    slot = saved;
    return write;
}

eSchemeReadResult SchemeJob::ReadScheme(const std::string& fileName, SchemeLocation location) {
    const std::string path = NativePath(SchemeReadPath(fileName, location, directories));
    const eSchemeReadResult result =
        ReadSchemeFileDetailed(fileName, location, directories, SchemeLogPath(jobPath), *this);
    if (result == eSchemeReadResult::ParserOpenFailed || result == eSchemeReadResult::Stopped)
        unreadableFiles_.insert(path);
    else
        unreadableFiles_.erase(path);
    return result;
}

eSchemeReadResult SchemeJob::ReadNamedScheme(const std::string& name, SchemeLocation location) {
    if (!NamesFilePath(name, location)) return ReadScheme(name + kSchemeExtension, location);
    // Something there that is no regular file is reported by the reader and
    // left alone: only a file that has gone is made anew.
    if (FileExists(name)) return ReadScheme(name, location);
    Report(Status(kStrSchemeReadOpenFailed, {name}).InFile(name).WithSystemError(ENOENT));
    LoadDefaults(TableSet(), telmo_);
    const SchemeWrite write = WriteSchemeTo(name, name, location);
    if (!write.Written()) Report(write.status);
    return eSchemeReadResult::Missing;
}

bool SchemeJob::ReadRunParameters(const std::string& path) {
    RunParameters read;
    const bool ok = ReadRunParametersFile(path, read);
    settings.schemeName = read.schemeName;
    settings.schemeLocation = read.schemeLocation;
    if (read.includeRuleAreas) settings.includeRuleAreas = *read.includeRuleAreas;
    if (read.proximityArea) settings.SetProximityArea(*read.proximityArea);
    if (read.e2eHazardLimit) {
        settings.e2eHazardLimit = *read.e2eHazardLimit;
        settings.e2eHazardLimitText = std::to_string(*read.e2eHazardLimit);
    }
    if (read.sameNetHazardLimit) {
        settings.sameNetHazardLimit = *read.sameNetHazardLimit;
        settings.sameNetHazardLimitText = std::to_string(*read.sameNetHazardLimit);
    }
    return ok;
}

}  // namespace qm
