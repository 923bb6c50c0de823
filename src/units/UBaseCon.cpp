/*
 * Converts a length between base units of 1 and 10 nanometres, without rounding to a whole count.
 */
#include <cmath>

#include "units/UConvert.h"
#include "units/UnitAssert.h"

namespace {

constexpr const char* kModule = "UBaseCon";

// Size of one base unit in nanometres.
constexpr double kScale[kBaseUnitNum] = {1.0, 10.0};

}  // namespace

double ConvertBaseUnits(double value, eBaseUnits fromUnit, eBaseUnits toUnit) {
    // Returns before the unit checks, so equal units or a zero value never raise an assertion.
    if (fromUnit == toUnit || value == 0.0) return value;
    bool from = QM_UNIT_CHECK(kModule, "((fromUnit >= 0) && (fromUnit < kBaseUnitNum))",
                              (fromUnit >= 0) && (fromUnit < kBaseUnitNum));
    bool to = QM_UNIT_CHECK(kModule, "((toUnit >= 0) && (toUnit < kBaseUnitNum))",
                            (toUnit >= 0) && (toUnit < kBaseUnitNum));
    if (!(from && to)) return 0.0;
    if (fromUnit == kBaseUnitNanometer) return value / kScale[toUnit];
    // From 10 nm units: 5 becomes 10 * 5 / 1 = 50 nm.
    return 10.0 * value / kScale[toUnit];
}
