/*
 * Tests strict order on values, of which empty ones are left out, and on the stroke width texts,
 * which are turned into numbers first.
 */
#include "rules/RuleOrder.h"

#include "host/CVarnex.h"
#include "model/RuleTable.h"

namespace qm {

bool TripleInOrder(double x, double y, double z) {
    const bool fx = IsFilledValue(x), fy = IsFilledValue(y), fz = IsFilledValue(z);
    if (!fx && !fy) return true;
    // With no first value only the last two are compared: (-1, 5, 8) passes, (-1, 5, 5) does not,
    // and (-1, 5, -1) has nothing to compare.
    if (!fx) return !fz || y < z;
    if (!fy) return !fz;  // a gap between two thresholds is never accepted
    if (!fz) return x < y;
    return x < y && y < z;
}

bool PairInOrder(double minimum, double maximum) {
    if (!IsFilledValue(minimum) || !IsFilledValue(maximum)) return true;
    return minimum < maximum;
}

bool StrokeWidthsInOrder(const std::string& minimum, const std::string& maximum) {
    if (minimum.empty() && maximum.empty()) return true;
    if (minimum == " " && maximum == " ") return true;
    if (minimum.empty() || maximum.empty()) return false;
    double lo = -1.0, hi = -1.0;
    if (!CVarnex(minimum).GetDouble(&lo)) lo = -1.0;
    if (!CVarnex(maximum).GetDouble(&hi)) hi = -1.0;
    if (lo <= -1.0 || hi <= -1.0) return true;
    return lo < hi;
}

}  // namespace qm
