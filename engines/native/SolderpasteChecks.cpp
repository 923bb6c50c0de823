#include "Checks.h"

namespace qm::native {

void CheckSolderpaste(const Board&, const RuleSet&, const fab::FabGeometry&, Findings&) {}

}  // namespace qm::native
