#include "scheme/SchemeJob.h"

#include <algorithm>

#include "env/PathUtil.h"
#include "model/ProductSwitch.h"

namespace qm {

SchemeJob::SchemeJob(int layers, eDesignUnits designUnits, eBaseUnits baseUnits,
                     std::string_view productSwitch)
    : tables(layers, designUnits, baseUnits, ::IsTelmo(productSwitch)), telmo_(::IsTelmo(productSwitch)) {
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

namespace {

bool NamesFile(const std::string& name, SchemeLocation location) {
    return location == SchemeLocation::User && std::any_of(name.begin(), name.end(), IsPathSeparator);
}

}  // namespace

std::string SchemeJob::SchemeFileOf(const std::string& name, SchemeLocation location) const {
    if (location == SchemeLocation::User && !name.empty() && IsPathSeparator(name.front())) return name;
    return SchemePath(directories.For(location), name + kSchemeExtension);
}

std::string SchemeJob::SchemeFileName() const {
    // A User scheme picked from the list is named by its file's full path.
    const std::string& name = settings.schemeName;
    if (NamesFile(name, settings.schemeLocation)) return name;
    return name + kSchemeExtension;
}

std::string SchemeJob::SchemeFilePath() const {
    const std::string fileName = SchemeFileName();
    if (NamesFile(fileName, settings.schemeLocation)) return fileName;
    return SchemePath(directories.For(settings.schemeLocation), fileName);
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
    Status status;
    const int written = WriteSchemeFile(directories.For(location), fileName, schemeName, location, Source(),
                                        nullptr, &status);
    if (!written) Report(status);
    return written;
}

}  // namespace qm
