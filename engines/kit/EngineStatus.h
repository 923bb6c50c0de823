// The engine's exit status, both ways: the status an engine ends with for
// its hazard count, and what a front end reads from the status it got:
//   0              no hazards
//   1              cancelled
//   2 .. 127       failed
//   -1 .. -127     that many hazards (the bytes 255 to 129)
//   -128           128 hazards or more (the byte 128); the exact count is in
//                  the job's "LogFiles/DrcDffResult.txt", one line "hazards N"
// A program ended by a signal, or one that could not be started, failed.
#pragma once

#include <optional>
#include <string>

namespace qm {

inline constexpr int kEngineNoHazards = 0;
inline constexpr int kEngineCancelled = 1;
inline constexpr int kEngineFailed = 2;
// The exit status that stands for "128 hazards or more".
inline constexpr int kEngineManyHazards = -128;
// The first count that does not fit the status: it needs the result file.
inline constexpr long long kFirstUncountedHazard = -kEngineManyHazards;

// The status an engine returns from main for `hazards` hazards, as the
// process leaves it (0 to 255): 0, the byte of -N, or that of -128 from 128
// on. A count of 128 or more also needs the result file (EngineResultFile.h).
int EngineExitStatus(long long hazards);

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

// The outcome of a run that ended with exit status `status` (the signed
// byte, -128 to 127, as HVXRunExecAndWait gives it) or by signal `signal`
// (0 for none). `resultFile` is the path of the job's result file, when the
// job has a "LogFiles" folder; it is read only for status -128.
EngineOutcome InterpretEngineStatus(int status, int signal, const std::optional<std::string>& resultFile);

}  // namespace qm
