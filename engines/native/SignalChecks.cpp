#include "Checks.h"

namespace qm::native {

void CheckSignal(const Board&, const RuleSet&, const fab::FabGeometry&, Findings&) {}

}  // namespace qm::native
