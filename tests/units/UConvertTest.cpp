/*
 * Checks the conversions between design units and base units, and the reports made when an
 * argument is out of range. The fixture installs a handler that collects each report, and the
 * tests compare the collected condition texts, word for word and in order, next to the returned
 * value. The handler and the user units are state shared by the whole process, so TearDown puts
 * both back after each test.
 */
#include "units/UConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Report {
    std::string expression;
    std::string module;
    int line;
};

// Captures the precondition reports and leaves the module as it found it.
class UConvertTest : public ::testing::Test {
protected:
    // The handler captures this fixture, so it must not stay installed beyond the test; the one it
    // replaces is kept for TearDown.
    void SetUp() override {
        previous_ = qm::SetUnitAssertHandler([this](const char* e, const char* m, int line) {
            reports_.push_back({e, m, line});
        });
    }
    void TearDown() override {
        qm::SetUnitAssertHandler(previous_);
        // User units set by a test would otherwise change the base unit conversions of the tests
        // after it.
        ClearUserUnits();
    }
    // Returns the condition texts in the order they were reported and checks that each names the
    // given module. It does not empty the list, so a test that provokes a second group of reports
    // clears reports_ in between.
    std::vector<std::string> Expressions(const char* module) const {
        std::vector<std::string> out;
        for (const Report& r : reports_) {
            EXPECT_EQ(r.module, module) << r.expression;
            EXPECT_GT(r.line, 0);
            out.push_back(r.expression);
        }
        return out;
    }

    std::vector<Report> reports_;
    qm::UnitAssertHandler previous_;
};

// The value 7 also lies beyond kDesUnitNum, which several functions accept as meaning base units.
// The base unit 2 is the first one past the two valid ones.
const auto kBadUnit = static_cast<eDesignUnits>(7);
const auto kNegUnit = static_cast<eDesignUnits>(-1);
const auto kBadBase = static_cast<eBaseUnits>(2);

TEST_F(UConvertTest, ConvertDesignUnitsMultipliesThenDivides) {
    // 3 th are 3 * 25400 = 76200 base units, and 76200 / 1000000 gives 0.0762 mm.
    EXPECT_DOUBLE_EQ(ConvertDesignUnits(3.0, kDesUnitTh, kDesUnitMM, kBaseUnitNanometer), 0.0762);
    EXPECT_DOUBLE_EQ(ConvertDesignUnits(25.0, kDesUnitTh, kDesUnitMM, kBaseUnitNanometer), 0.635);
    EXPECT_EQ(ConvertDesignUnits(1.0, kDesUnitInch, kDesUnitMM, kBaseUnitNanometer), 25.4);
    EXPECT_EQ(ConvertDesignUnits(-1.0, kDesUnitInch, kDesUnitMM, kBaseUnitTenNanometers), -25.4);
    // The exact double: multiply first, then divide, with the factors of the base unit given.
    const double factor[2][4] = {{25400000.0, 1000000.0, 1000.0, 25400.0},
                                 {2540000.0, 100000.0, 100.0, 2540.0}};
    for (int b = 0; b < kBaseUnitNum; ++b)
        for (int f = 0; f < kDesUnitNum; ++f)
            for (int t = 0; t < kDesUnitNum; ++t) {
                // Equal units return the value untouched, whereas multiplying and dividing by the
                // same factor may change its last bit.
                if (f == t) continue;
                // Gives each pair of units a value of its own that is not round, for example 0.137
                // for f = 0 and t = 1.
                double v = 0.1 * (f + 1) + 0.037 * t;
                // Compared for exact equality on purpose: forming the quotient of the factors
                // first could round differently in the last bit.
                EXPECT_EQ(ConvertDesignUnits(v, eDesignUnits(f), eDesignUnits(t), eBaseUnits(b)),
                          v * factor[b][f] / factor[b][t])
                    << b << f << t;
            }
    EXPECT_TRUE(reports_.empty());
}

TEST_F(UConvertTest, ConvertDesignUnitsReturnsEarlyBeforeAnyCheck) {
    // Equal units and a zero value come back unchanged, even with units out of range.
    EXPECT_EQ(ConvertDesignUnits(2.5, kBadUnit, kBadUnit, kBadBase), 2.5);
    EXPECT_EQ(ConvertDesignUnits(2.5, kDesUnitNum, kDesUnitNum, kBaseUnitNanometer), 2.5);
    // Zero is returned before the range checks, so three bad arguments cause no report at all.
    EXPECT_EQ(ConvertDesignUnits(0.0, kNegUnit, kBadUnit, kBadBase), 0.0);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(UConvertTest, ConvertDesignUnitsReportsEveryFailedCheck) {
    // The checks do not stop at the first failure: all three are reported, in the order of the
    // arguments, and the result is 0.
    EXPECT_EQ(ConvertDesignUnits(1.0, kNegUnit, kDesUnitNum, kBadBase), 0.0);
    EXPECT_EQ(Expressions("UConvert"),
              (std::vector<std::string>{"((fromUnit >= 0) && (fromUnit < kDesUnitNum))",
                                        "((toUnit >= 0) && (toUnit < kDesUnitNum))",
                                        "((baseDesignUnit >= 0) && (baseDesignUnit < kBaseUnitNum))"}));
    reports_.clear();
    EXPECT_EQ(ConvertDesignUnits(1.0, kDesUnitInch, kDesUnitMM, kBadBase), 0.0);
    EXPECT_EQ(Expressions("UConvert"),
              std::vector<std::string>{"((baseDesignUnit >= 0) && (baseDesignUnit < kBaseUnitNum))"});
}

// The value is multiplied by the factor and rounded half away from zero: 0.0025 micron is 2.5 base
// units and becomes 3. With kDesUnitNum the value is already in base units and is truncated
// instead, so 2.5 becomes 2. The highest accepted row, 84.54 inch, is 2147316000, just below the
// 32-bit limit of 2147483647.
TEST_F(UConvertTest, DesignToBaseUnitsInt) {
    struct Case {
        double value;
        eDesignUnits unit;
        eBaseUnits base;
        qm::UnitStatus status;
        int result;
        const char* why;
    } cases[] = {
        {0.00001, kDesUnitInch, kBaseUnitNanometer, qm::kUnitOk, 254, "smallest inch step"},
        {1e-9, kDesUnitMicron, kBaseUnitNanometer, qm::kUnitFail, 0, "non-zero but below half a base unit"},
        {-1e-9, kDesUnitMicron, kBaseUnitNanometer, qm::kUnitFail, 0, "the same below zero"},
        {100.0, kDesUnitInch, kBaseUnitNanometer, qm::kUnitOverflow, 0, "2.54e9 does not fit"},
        {-100.0, kDesUnitInch, kBaseUnitNanometer, qm::kUnitOverflow, 0, "nor -2.54e9"},
        {84.54, kDesUnitInch, kBaseUnitNanometer, qm::kUnitOk, 2147316000, "just within the range"},
        {2.5, kDesUnitNum, kBaseUnitNanometer, qm::kUnitOk, 2, "base units pass through truncated"},
        {-2.9, kDesUnitNum, kBaseUnitNanometer, qm::kUnitOk, -2, "truncated toward zero"},
        {0.0025, kDesUnitMicron, kBaseUnitNanometer, qm::kUnitOk, 3, "2.5 base units round up"},
        {-0.0025, kDesUnitMicron, kBaseUnitNanometer, qm::kUnitOk, -3, "-2.5 rounds away from zero"},
        {0.0005, kDesUnitMicron, kBaseUnitNanometer, qm::kUnitOk, 1, "exactly one half is a count"},
        {0.0, kBadUnit, kBaseUnitNanometer, qm::kUnitInvalidArg, 0, "range is checked before the zero test"},
        {1.0, kDesUnitMM, kBadBase, qm::kUnitInvalidArg, 0, "base unit out of range"},
        {1.0, kDesUnitTh, kBaseUnitTenNanometers, qm::kUnitOk, 2540, "base unit 1"},
        {5e9, kDesUnitNum, kBaseUnitNanometer, qm::kUnitOverflow, 0, "base units beyond 32 bits are refused"},
        {std::nan(""), kDesUnitMM, kBaseUnitNanometer, qm::kUnitInvalidArg, 0, "not a number"},
        {std::nan(""), kDesUnitNum, kBaseUnitNanometer, qm::kUnitInvalidArg, 0, "not a number, base units"},
    };
    for (const Case& c : cases) {
        // A start value that no row expects shows that the result is written in every case, as 0
        // on failure.
        int result = 12345;
        EXPECT_EQ(DesignToBaseUnitsInt(c.value, c.unit, result, c.base), c.status) << c.why;
        EXPECT_EQ(result, c.result) << c.why;
    }
    // Only the two rows with a unit out of range cause a report. Not-a-number, overflow and a
    // value that rounds to nothing are told by the status alone.
    EXPECT_EQ(Expressions("UConvert"),
              (std::vector<std::string>{"(fromUnit >= 0) && (fromUnit <= kDesUnitNum)",
                                        "(baseDesignUnit >= 0) && (baseDesignUnit < kBaseUnitNum)"}));
}

TEST_F(UConvertTest, DesignAndBaseUnitsBothWays) {
    EXPECT_EQ(DesignToBaseUnits(0.5, kDesUnitMM, kBaseUnitNanometer), 500000.0);
    EXPECT_EQ(DesignToBaseUnits(0.5, kDesUnitMM, kBaseUnitTenNanometers), 50000.0);
    EXPECT_EQ(DesignToBaseUnits(2.75, kDesUnitNum, kBaseUnitNanometer), 2.75);
    // 127000 base units / 25400 per th gives 5.
    EXPECT_EQ(BaseToDesignUnits(127000, kDesUnitTh, kBaseUnitNanometer), 5.0);
    EXPECT_EQ(BaseToDesignUnits(-2540, kDesUnitInch, kBaseUnitTenNanometers), -0.001);
    EXPECT_EQ(BaseToDesignUnits(17, kDesUnitNum, kBaseUnitTenNanometers), 17.0);
    EXPECT_EQ(BaseUnitsPerDesignUnit(kDesUnitTh, kBaseUnitNanometer), 25400);
    EXPECT_EQ(BaseUnitsPerDesignUnit(kDesUnitInch, kBaseUnitTenNanometers), 2540000);
    // kDesUnitNum stands for the base unit itself, so its factor is 1 whichever base unit is
    // chosen.
    EXPECT_EQ(BaseUnitsPerDesignUnit(kDesUnitNum, kBaseUnitTenNanometers), 1);
    EXPECT_TRUE(reports_.empty());

    // Unlike ConvertDesignUnits, this function checks the unit before anything else, so even a
    // zero value is reported.
    EXPECT_EQ(DesignToBaseUnits(0.0, kBadUnit, kBaseUnitNanometer), 0.0);
    EXPECT_EQ(Expressions("UConvert"),
              std::vector<std::string>{"(fromUnit >= 0) && (fromUnit <= kDesUnitNum)"});
    reports_.clear();
    EXPECT_EQ(BaseToDesignUnits(5, kBadUnit, kBadBase), 0.0);
    EXPECT_EQ(Expressions("UConvert"),
              (std::vector<std::string>{"((toUnit >= 0) && (toUnit <= kDesUnitNum))",
                                        "((baseDesignUnit >= 0) && (baseDesignUnit < kBaseUnitNum))"}));
    reports_.clear();
    EXPECT_EQ(BaseUnitsPerDesignUnit(kNegUnit, kBaseUnitNanometer), 0);
    EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(UConvertTest, UserUnitsOverrideOnlyTheBaseUnitConversions) {
    // User unit 3 is th, at 10 counts each. One inch is 1000 th and gives 10000; one mm is 39.37
    // th and gives 393.70, or 394 as a rounded integer.
    ASSERT_EQ(SetUserUnits(3, 10), qm::kUnitOk);
    // Both base units must give the same numbers, because the user units take the place of the
    // base unit argument.
    for (eBaseUnits b : {kBaseUnitNanometer, kBaseUnitTenNanometers}) {
        EXPECT_EQ(DesignToBaseUnits(1.0, kDesUnitMM, b), 393.7007874015748);
        EXPECT_EQ(DesignToBaseUnits(1.0, kDesUnitInch, b), 10000.0);
        EXPECT_EQ(BaseToDesignUnits(10000, kDesUnitInch, b), 1.0);
        int count = 0;
        EXPECT_EQ(DesignToBaseUnitsInt(1.0, kDesUnitMM, count, b), qm::kUnitOk);
        EXPECT_EQ(count, 394);
    }
    // Design-to-design and base-to-base conversions keep the factor table.
    EXPECT_EQ(ConvertDesignUnits(1.0, kDesUnitInch, kDesUnitMM, kBaseUnitNanometer), 25.4);
    EXPECT_EQ(ConvertBaseUnits(25.0, kBaseUnitNanometer, kBaseUnitTenNanometers), 2.5);

    // User unit 4 acts as thou; each row is scaled by the resolution.
    ASSERT_EQ(SetUserUnits(4, 1), qm::kUnitOk);
    // One micron is 0.03937 th at a resolution of 1. With user unit 0, the inch, the same micron
    // becomes 3.937e-05.
    EXPECT_EQ(DesignToBaseUnits(1.0, kDesUnitMicron, kBaseUnitNanometer), 0.03937007874015748);
    ASSERT_EQ(SetUserUnits(0, 1), qm::kUnitOk);
    EXPECT_EQ(DesignToBaseUnits(1.0, kDesUnitMicron, kBaseUnitNanometer), 3.937007874015748e-05);
    ASSERT_EQ(SetUserUnits(2, 2), qm::kUnitOk);
    // User unit 2 is the micron, so one th is 25.4 microns, times the resolution of 2.
    EXPECT_EQ(DesignToBaseUnits(1.0, kDesUnitTh, kBaseUnitNanometer), 50.8);

    // A bad user unit is reported and changes nothing.
    EXPECT_EQ(SetUserUnits(5, 1000), qm::kUnitInvalidArg);
    EXPECT_EQ(SetUserUnits(-1, 1000), qm::kUnitInvalidArg);
    // Still 50.8, so the setting made before the two refused calls is in force.
    EXPECT_EQ(DesignToBaseUnits(1.0, kDesUnitTh, kBaseUnitNanometer), 50.8);
    EXPECT_EQ(Expressions("UConvert"),
              (std::vector<std::string>{"((InputUserUnit >= 0) && (InputUserUnit <= kDesUnitNum))",
                                        "((InputUserUnit >= 0) && (InputUserUnit <= kDesUnitNum))"}));

    ClearUserUnits();
    // Once cleared, the base unit argument counts again: the same millimetre gives 1000000 or
    // 100000.
    EXPECT_EQ(DesignToBaseUnits(1.0, kDesUnitMM, kBaseUnitNanometer), 1000000.0);
    EXPECT_EQ(DesignToBaseUnits(1.0, kDesUnitMM, kBaseUnitTenNanometers), 100000.0);
}

TEST_F(UConvertTest, BaseUnitsToBaseUnits) {
    EXPECT_EQ(ConvertBaseUnits(25.0, kBaseUnitNanometer, kBaseUnitTenNanometers), 2.5);
    EXPECT_EQ(ConvertBaseUnits(25.0, kBaseUnitTenNanometers, kBaseUnitNanometer), 250.0);
    EXPECT_EQ(ConvertBaseUnits(7.0, kBaseUnitTenNanometers, kBaseUnitTenNanometers), 7.0);

    struct Case {
        int value;
        eBaseUnits from, to;
        qm::UnitStatus status;
        int after;
        const char* why;
    } cases[] = {
        {25, kBaseUnitNanometer, kBaseUnitTenNanometers, qm::kUnitOk, 3, "2.5 rounds away from zero"},
        {-25, kBaseUnitNanometer, kBaseUnitTenNanometers, qm::kUnitOk, -3, "and so does -2.5"},
        {4, kBaseUnitNanometer, kBaseUnitTenNanometers, qm::kUnitFail, 4, "0.4 left unchanged"},
        {300000000, kBaseUnitTenNanometers, kBaseUnitNanometer, qm::kUnitOverflow, 300000000,
         "3e9 does not fit"},
        {-7, kBaseUnitTenNanometers, kBaseUnitNanometer, qm::kUnitOk, -70, "sign kept"},
        {0, kBaseUnitNanometer, kBadBase, qm::kUnitOk, 0, "zero returns before the checks"},
        {9, kBadBase, kBadBase, qm::kUnitOk, 9, "equal units return before the checks"},
    };
    for (const Case& c : cases) {
        // The value is converted in place. On overflow or a result that rounds to nothing it keeps
        // its old content, where DesignToBaseUnitsInt sets its result to 0.
        int v = c.value;
        EXPECT_EQ(ConvertBaseUnitsInt(v, c.from, c.to), c.status) << c.why;
        EXPECT_EQ(v, c.after) << c.why;
    }
    EXPECT_TRUE(reports_.empty());

    int v = 5;
    // The units differ here, so the early return does not apply, and the bad one is reported while
    // v stays 5.
    EXPECT_EQ(ConvertBaseUnitsInt(v, kBadBase, kBaseUnitNanometer), qm::kUnitInvalidArg);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(Expressions("UConvert"),
              std::vector<std::string>{"((fromUnit >= 0) && (fromUnit < kBaseUnitNum))"});
    reports_.clear();
    EXPECT_EQ(ConvertBaseUnits(5.0, kBaseUnitNanometer, static_cast<eBaseUnits>(-3)), 0.0);
    // The floating-point version reports under the module name UBaseCon, while the integer version
    // above reports under UConvert.
    EXPECT_EQ(Expressions("UBaseCon"),
              std::vector<std::string>{"((toUnit >= 0) && (toUnit < kBaseUnitNum))"});
}

}  // namespace
