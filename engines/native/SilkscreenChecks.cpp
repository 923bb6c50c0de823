#include "Checks.h"

namespace qm::native {

void CheckSilkscreen(const Board&, const RuleSet&, const fab::FabGeometry&, Findings&) {}

}  // namespace qm::native
