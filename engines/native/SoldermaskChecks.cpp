#include "Checks.h"

namespace qm::native {

void CheckSoldermask(const Board&, const RuleSet&, const fab::FabGeometry&, Findings&) {}

}  // namespace qm::native
