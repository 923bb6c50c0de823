#include "kit/EngineStatus.h"

#include "kit/EngineResultFile.h"

namespace qm {

int EngineExitStatus(long long hazards) {
    if (hazards <= 0) return kEngineNoHazards;
    const int signedByte = hazards >= kFirstUncountedHazard ? kEngineManyHazards : static_cast<int>(-hazards);
    return signedByte & 0xff;
}

bool EngineOutcome::ExceedsLimit(int e2eHazardLimit) const {
    if (kind == eEngineOutcome::Hazards) return hazards > e2eHazardLimit;
    if (kind == eEngineOutcome::AtLeastHazards) return kFirstUncountedHazard > e2eHazardLimit;
    return false;
}

EngineOutcome InterpretEngineStatus(int status, int signal, const std::optional<std::string>& resultFile) {
    EngineOutcome o;
    if (signal != 0 || status >= kEngineFailed) {
        o.kind = eEngineOutcome::Failed;
    } else if (status == kEngineNoHazards) {
        o.kind = eEngineOutcome::NoHazards;
    } else if (status == kEngineCancelled) {
        o.kind = eEngineOutcome::Cancelled;
    } else if (status == kEngineManyHazards) {
        std::optional<long long> exact;
        if (resultFile) exact = ReadEngineResultFile(*resultFile);
        o.kind = exact ? eEngineOutcome::Hazards : eEngineOutcome::AtLeastHazards;
        o.hazards = exact ? *exact : kFirstUncountedHazard;
    } else {
        // -1 to -127 from a real process; a replaced runner may hand over
        // any negative count, which is taken as it is.
        o.kind = eEngineOutcome::Hazards;
        o.hazards = -static_cast<long long>(status);
    }
    return o;
}

}  // namespace qm
