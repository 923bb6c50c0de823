#include "SignalGeometry.h"

namespace qm::native {

void CheckSlivers(const CopperLayer&, const RuleSet&, const fab::FabGeometry&, const SliverPlan&, Findings&) {
}

}  // namespace qm::native
