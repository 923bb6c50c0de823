#include "Checks.h"

namespace qm::native {

void CheckDrill(const Board&, const RuleSet&, const fab::FabGeometry&, Findings&) {}

}  // namespace qm::native
