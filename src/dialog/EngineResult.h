// The element-to-element result line of the status area for what an engine
// run came to (the outcome as the engine kit reads it from the status).
#pragma once

#include <string>

#include "kit/EngineStatus.h"

namespace qm {

// The element-to-element result line for an outcome.
std::string EngineResultText(const EngineOutcome& outcome, int e2eHazardLimit);

}  // namespace qm
