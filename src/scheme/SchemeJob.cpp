#include "scheme/SchemeJob.h"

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
