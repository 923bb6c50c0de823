/*
 * Turns an engine's exit status and signal into an EngineOutcome, then that outcome into one line
 * of text, with ExceedsLimit deciding whether the limit message replaces the count.
 */
#include "dialog/EngineResult.h"

#include "res/Strings.h"

namespace qm {

namespace {

constexpr long long kFirstUncountedHazard = -kEngineManyHazards;

}  // namespace

bool EngineOutcome::ExceedsLimit(int e2eHazardLimit) const {
    if (kind == eEngineOutcome::Hazards) return hazards > e2eHazardLimit;
    // The lower bound stands in for the unknown count: 128 exceeds a limit of 127, but at 128 or
    // above the answer is false although the real count may be higher.
    if (kind == eEngineOutcome::AtLeastHazards) return kFirstUncountedHazard > e2eHazardLimit;
    return false;
}

EngineOutcome InterpretEngineStatus(int status, int signal, const std::optional<std::string>& resultFile) {
    EngineOutcome o;
    // The signal is tested first, so a killed engine counts as failed even with status 0.
    if (signal != 0 || status >= 2) {
        o.kind = eEngineOutcome::Failed;
    } else if (status == 0) {
        o.kind = eEngineOutcome::NoHazards;
    } else if (status == 1) {
        o.kind = eEngineOutcome::Cancelled;
    } else if (status == kEngineManyHazards) {
        std::optional<long long> exact;
        // An empty result falls back to the lower bound.
        if (resultFile) exact = ReadEngineResultFile(*resultFile);
        o.kind = exact ? eEngineOutcome::Hazards : eEngineOutcome::AtLeastHazards;
        o.hazards = exact ? *exact : kFirstUncountedHazard;
    } else {
        // -1 to -127 from a real process; a replaced runner may hand over
        // any negative count, which is taken as it is.
        o.kind = eEngineOutcome::Hazards;
        // Widened before negating, since the lowest int has no positive int counterpart.
        o.hazards = -static_cast<long long>(status);
    }
    return o;
}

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
