// Design-unit conversion.
//
// Lengths in the settings are doubles in the job's design units; the host's
// database holds integer base units at one of two resolutions. These functions
// convert between design units, between design units and base units, and
// between the two base-unit resolutions.
//
// A unit out of range is a caller error: every failed precondition is reported
// through the unit assertion handler (expression text, module name, line) and
// the operation goes on to its fallback result (0.0, or kUnitInvalidArg).
#pragma once

#include <cstdint>
#include <functional>

enum eDesignUnits : std::int32_t {
    kDesUnitInch = 0,
    kDesUnitMM = 1,
    kDesUnitMicron = 2,
    kDesUnitTh = 3,
    // The number of design units. The operations that take it as a unit read
    // it as "already in base units": the value passes through unscaled.
    kDesUnitNum = 4,
};

enum eBaseUnits : std::int32_t {
    kBaseUnitNanometer = 0,      // 1 nm per base unit
    kBaseUnitTenNanometers = 1,  // 10 nm per base unit
    kBaseUnitNum = 2,
};

namespace qm {

// Status of the integer operations, with the values of the matching Windows
// result codes, since callers and stored data may compare against them.
using UnitStatus = std::int32_t;
inline constexpr UnitStatus kUnitOk = 0;
inline constexpr UnitStatus kUnitInvalidArg = static_cast<UnitStatus>(0x80070057u);  // unit out of range
inline constexpr UnitStatus kUnitFail =
    static_cast<UnitStatus>(0x80004005u);         // non-zero value, zero base units
inline constexpr UnitStatus kUnitOverflow = 534;  // does not fit a 32-bit signed integer

// Receives every failed precondition: the expression text, the module
// ("UConvert" or "UBaseCon") and the source line. The default writes one line
// to the standard error stream.
using UnitAssertHandler = std::function<void(const char* expression, const char* module, int line)>;

// Installs `handler` (an empty one restores the default) and returns the
// handler it replaces.
UnitAssertHandler SetUnitAssertHandler(UnitAssertHandler handler);

// The suffix a length in `unit` is written with: "in", "mm", "um" or "th";
// "" for any other value, kDesUnitNum included.
const char* DesignUnitSuffix(eDesignUnits unit);

}  // namespace qm

// --- UConvert: design units ---

// `value` in `toUnit`. Equal units return the value unchanged, and so does a
// value of 0.0, before any range check; otherwise value * factor[from] /
// factor[to] (multiply first), or 0.0 when a unit is out of range.
double ConvertDesignUnits(double value, eDesignUnits fromUnit, eDesignUnits toUnit,
                          eBaseUnits baseDesignUnit);

// `value` in base units, not rounded. Accepts kDesUnitNum (returned
// unchanged). 0.0 when a unit is out of range.
double DesignToBaseUnits(double value, eDesignUnits fromUnit, eBaseUnits baseDesignUnit);

// `value` in whole base units into `result`, which is set to 0 first.
// Accepts kDesUnitNum (the value truncated toward zero). Halves round away
// from zero. Returns
//   kUnitOk          stored (0.0 gives 0)
//   kUnitInvalidArg  a unit out of range, or a value that is not a number
//   kUnitFail        a non-zero value that would give 0 base units
//   kUnitOverflow    the result does not fit a 32-bit signed integer
qm::UnitStatus DesignToBaseUnitsInt(double value, eDesignUnits fromUnit, int& result,
                                    eBaseUnits baseDesignUnit);

// `count` base units as a length in `toUnit`. Accepts kDesUnitNum (the count
// as a double). 0.0 for a count of 0 or a unit out of range.
double BaseToDesignUnits(int count, eDesignUnits toUnit, eBaseUnits baseDesignUnit);

// DesignToBaseUnitsInt of 1.0; 0 when a unit is out of range.
int BaseUnitsPerDesignUnit(eDesignUnits unit, eBaseUnits baseDesignUnit);

// Switches the user-unit override on: while it is on, the conversions to and
// from base units use "user units per design unit times `resolution`" in place
// of the factor table. InputUserUnit is 0 to 3 as eDesignUnits, and 4 acts as
// thou. Returns kUnitOk, or kUnitInvalidArg (state unchanged) for a user unit
// out of range. Process-wide state: user-interface thread only.
qm::UnitStatus SetUserUnits(int InputUserUnit, int resolution);

// Switches the user-unit override off.
void ClearUserUnits();

// Converts `value` in place between base units; it is replaced only on
// success. Status codes as DesignToBaseUnitsInt.
qm::UnitStatus ConvertBaseUnitsInt(int& value, eBaseUnits fromUnit, eBaseUnits toUnit);

// --- UBaseCon: base units to base units ---

// `value` in `toUnit`. Equal units or 0.0 return the value; 0.0 when a unit is
// out of range.
double ConvertBaseUnits(double value, eBaseUnits fromUnit, eBaseUnits toUnit);
