// What an engine run came to, from its exit status (the engine contract):
//   0              no hazards
//   1              cancelled
//   2 .. 127       failed
//   -1 .. -127     that many hazards
//   -128           128 hazards or more; the exact count is in the job's
//                  "LogFiles/DrcDffResult.txt", one line "hazards N"
// A program ended by a signal, or one that could not be started, failed.
#pragma once

#include <optional>
#include <string>

#include "scheme/EngineResultFile.h"

namespace qm {

enum class eEngineOutcome {
    NoHazards,
    Hazards,         // `hazards` is the count
    AtLeastHazards,  // 128 or more, the exact count unknown; `hazards` is 128
    Cancelled,
    Failed,
};

struct EngineOutcome {
    eEngineOutcome kind = eEngineOutcome::Failed;
    long long hazards = 0;

    // Whether the count is above the element-to-element hazard limit. A count
    // known only to be 128 or more is above every limit below 128.
    bool ExceedsLimit(int e2eHazardLimit) const;
};

// The outcome of a run that ended with exit status `status` (as
// HVXRunExecAndWait gives it) or by signal `signal` (0 for none).
// `resultFile` is the path of the job's result file, when the job has a
// "LogFiles" folder; it is read only for status -128.
EngineOutcome InterpretEngineStatus(int status, int signal, const std::optional<std::string>& resultFile);

// The element-to-element result line for an outcome.
std::string EngineResultText(const EngineOutcome& outcome, int e2eHazardLimit);

}  // namespace qm
