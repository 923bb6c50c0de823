#include "Checks.h"

namespace qm::native {

void CheckPlane(const Board&, const RuleSet&, const fab::FabGeometry&, Findings&) {}

}  // namespace qm::native
