#include "dialog/EngineResult.h"

#include "res/Strings.h"

namespace qm {

std::string EngineResultText(const EngineOutcome& outcome, int e2eHazardLimit) {
    switch (outcome.kind) {
        case eEngineOutcome::NoHazards:
            return LoadString(kStrDlgRunNoHazards);
        case eEngineOutcome::Cancelled:
            return LoadString(kStrDlgRunCancelled);
        case eEngineOutcome::Failed:
            return LoadString(kStrDlgRunFailed);
        case eEngineOutcome::Hazards:
        case eEngineOutcome::AtLeastHazards:
            break;
    }
    // Tested before either count text: 5 hazards with limit 4 give the limit message, with limit 5
    // the count.
    if (outcome.ExceedsLimit(e2eHazardLimit)) return LoadString(kStrDlgRunHazardLimitExceeded);
    if (outcome.kind == eEngineOutcome::AtLeastHazards) return LoadString(kStrDlgRunAtLeastHazards);
    return FormatString(kStrDlgRunHazardsFound, {outcome.hazards});
}

}  // namespace qm
