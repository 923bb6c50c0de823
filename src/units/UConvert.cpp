#include "units/UConvert.h"

#include <cmath>
#include <iostream>
#include <utility>

#include "units/UnitAssert.h"

namespace {

constexpr const char* kModule = "UConvert";

// Base units in one design unit: [baseUnit][designUnit].
// clang-format off
constexpr double kFactor[kBaseUnitNum][kDesUnitNum] = {
    //  inch         millimetre   micron   thou
    {   25400000.0,  1000000.0,   1000.0,  25400.0 },  // 1 nm
    {   2540000.0,   100000.0,    100.0,   2540.0  },  // 10 nm
};

// User units in one design unit, by user unit: [userUnit][designUnit]. The
// fractions are the doubles nearest to 1/25.4, 1/25400 and 1000/25.4.
constexpr double kUserRow[kDesUnitNum][kDesUnitNum] = {
    //  inch      millimetre           micron                  thou
    {   1.0,      0.03937007874015748, 3.937007874015748e-05,  0.001  },  // inch
    {   25.4,     1.0,                 0.001,                  0.0254 },  // millimetre
    {   25400.0,  1000.0,              1.0,                    25.4   },  // micron
    {   1000.0,   39.37007874015748,   0.03937007874015748,    1.0    },  // thou (and user unit 4)
};
// clang-format on

// The user-unit override: process-wide, user-interface thread only.
bool gUserUnitsOn = false;
double gUserFactor[kDesUnitNum] = {0.0, 0.0, 0.0, 0.0};

qm::UnitAssertHandler& Handler() {
    static qm::UnitAssertHandler handler;
    return handler;
}

// Base units in one `unit`, from the override while it is on.
double BaseFactor(eDesignUnits unit, eBaseUnits base) {
    return gUserUnitsOn ? gUserFactor[unit] : kFactor[base][unit];
}

bool CheckFromUnitAndBase(eDesignUnits fromUnit, eBaseUnits baseDesignUnit) {
    bool from = QM_UNIT_CHECK(kModule, "(fromUnit >= 0) && (fromUnit <= kDesUnitNum)",
                              (fromUnit >= 0) && (fromUnit <= kDesUnitNum));
    bool base = QM_UNIT_CHECK(kModule, "(baseDesignUnit >= 0) && (baseDesignUnit < kBaseUnitNum)",
                              (baseDesignUnit >= 0) && (baseDesignUnit < kBaseUnitNum));
    return from && base;
}

// Rounds a base-unit product to a whole count; halves go away from zero. Shared
// by the two integer operations.
qm::UnitStatus RoundBaseUnits(double p, int& result) {
    // A NaN passes every comparison below and would reach the conversion to
    // int, whose result is undefined; refuse it as an argument.
    if (std::isnan(p)) return qm::kUnitInvalidArg;
    if (p > 2147483647.0 || p < -2147483648.0) return qm::kUnitOverflow;
    if (p == 0.0) {
        result = 0;
        return qm::kUnitOk;
    }
    if ((p > 0.0 && p < 0.5) || (p < 0.0 && p > -0.5)) return qm::kUnitFail;
    result = static_cast<int>(p >= 0.5 ? p + 0.5 : p - 0.5);
    return qm::kUnitOk;
}

}  // namespace

namespace qm {

UnitAssertHandler SetUnitAssertHandler(UnitAssertHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

const char* DesignUnitSuffix(eDesignUnits unit) {
    switch (unit) {
        case kDesUnitInch:
            return "in";
        case kDesUnitMM:
            return "mm";
        case kDesUnitMicron:
            return "um";
        case kDesUnitTh:
            return "th";
        case kDesUnitNum:
            break;
    }
    return "";
}

void ReportUnitAssert(const char* expression, const char* module, int line) {
    if (Handler()) {
        Handler()(expression, module, line);
        return;
    }
    std::cerr << module << "(" << line << "): assertion failed: " << expression << std::endl;
}

}  // namespace qm

double ConvertDesignUnits(double value, eDesignUnits fromUnit, eDesignUnits toUnit,
                          eBaseUnits baseDesignUnit) {
    if (fromUnit == toUnit) return value;
    if (value == 0.0) return value;
    bool from = QM_UNIT_CHECK(kModule, "((fromUnit >= 0) && (fromUnit < kDesUnitNum))",
                              (fromUnit >= 0) && (fromUnit < kDesUnitNum));
    bool to = QM_UNIT_CHECK(kModule, "((toUnit >= 0) && (toUnit < kDesUnitNum))",
                            (toUnit >= 0) && (toUnit < kDesUnitNum));
    bool base = QM_UNIT_CHECK(kModule, "((baseDesignUnit >= 0) && (baseDesignUnit < kBaseUnitNum))",
                              (baseDesignUnit >= 0) && (baseDesignUnit < kBaseUnitNum));
    if (!(from && to && base)) return 0.0;
    // Multiply first: the factors are whole numbers, so the product is exact
    // more often than a ratio of them would be.
    return value * kFactor[baseDesignUnit][fromUnit] / kFactor[baseDesignUnit][toUnit];
}

double DesignToBaseUnits(double value, eDesignUnits fromUnit, eBaseUnits baseDesignUnit) {
    if (!CheckFromUnitAndBase(fromUnit, baseDesignUnit)) return 0.0;
    if (value == 0.0 || fromUnit == kDesUnitNum) return value;
    return value * BaseFactor(fromUnit, baseDesignUnit);
}

qm::UnitStatus DesignToBaseUnitsInt(double value, eDesignUnits fromUnit, int& result,
                                    eBaseUnits baseDesignUnit) {
    result = 0;
    if (!CheckFromUnitAndBase(fromUnit, baseDesignUnit)) return qm::kUnitInvalidArg;
    if (value == 0.0) return qm::kUnitOk;
    if (fromUnit == kDesUnitNum) {
        // Already base units: truncated, but never converted out of range,
        // which would be undefined.
        if (std::isnan(value)) return qm::kUnitInvalidArg;
        double whole = std::trunc(value);
        if (whole > 2147483647.0 || whole < -2147483648.0) return qm::kUnitOverflow;
        result = static_cast<int>(whole);
        return qm::kUnitOk;
    }
    return RoundBaseUnits(value * BaseFactor(fromUnit, baseDesignUnit), result);
}

double BaseToDesignUnits(int count, eDesignUnits toUnit, eBaseUnits baseDesignUnit) {
    bool to = QM_UNIT_CHECK(kModule, "((toUnit >= 0) && (toUnit <= kDesUnitNum))",
                            (toUnit >= 0) && (toUnit <= kDesUnitNum));
    bool base = QM_UNIT_CHECK(kModule, "((baseDesignUnit >= 0) && (baseDesignUnit < kBaseUnitNum))",
                              (baseDesignUnit >= 0) && (baseDesignUnit < kBaseUnitNum));
    if (!(to && base) || count == 0) return 0.0;
    if (toUnit == kDesUnitNum) return static_cast<double>(count);
    return static_cast<double>(count) / BaseFactor(toUnit, baseDesignUnit);
}

int BaseUnitsPerDesignUnit(eDesignUnits unit, eBaseUnits baseDesignUnit) {
    int count = 0;
    DesignToBaseUnitsInt(1.0, unit, count, baseDesignUnit);
    return count;
}

qm::UnitStatus SetUserUnits(int InputUserUnit, int resolution) {
    if (!QM_UNIT_CHECK(kModule, "((InputUserUnit >= 0) && (InputUserUnit <= kDesUnitNum))",
                       (InputUserUnit >= 0) && (InputUserUnit <= kDesUnitNum)))
        return qm::kUnitInvalidArg;
    const double* row = kUserRow[InputUserUnit == kDesUnitNum ? kDesUnitTh : InputUserUnit];
    for (int unit = 0; unit < kDesUnitNum; ++unit) gUserFactor[unit] = row[unit] * resolution;
    gUserUnitsOn = true;
    return qm::kUnitOk;
}

void ClearUserUnits() {
    gUserUnitsOn = false;
}

qm::UnitStatus ConvertBaseUnitsInt(int& value, eBaseUnits fromUnit, eBaseUnits toUnit) {
    if (fromUnit == toUnit || value == 0) return qm::kUnitOk;
    bool from = QM_UNIT_CHECK(kModule, "((fromUnit >= 0) && (fromUnit < kBaseUnitNum))",
                              (fromUnit >= 0) && (fromUnit < kBaseUnitNum));
    bool to = QM_UNIT_CHECK(kModule, "((toUnit >= 0) && (toUnit < kBaseUnitNum))",
                            (toUnit >= 0) && (toUnit < kBaseUnitNum));
    if (!(from && to)) return qm::kUnitInvalidArg;
    int converted = 0;
    qm::UnitStatus status =
        RoundBaseUnits(ConvertBaseUnits(static_cast<double>(value), fromUnit, toUnit), converted);
    if (status == qm::kUnitOk) value = converted;
    return status;
}
