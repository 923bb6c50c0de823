#include "units/NumberText.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberText, FormatGWritesAsAStreamDoes) {
    EXPECT_EQ(qm::FormatG(5), "5");
    EXPECT_EQ(qm::FormatG(0.127), "0.127");
    EXPECT_EQ(qm::FormatG(-1), "-1");
    EXPECT_EQ(qm::FormatG(1e-5), "1e-05");
    EXPECT_EQ(qm::FormatG(1234567), "1.23457e+06");
}

TEST(NumberText, ParseDecimalRealTakesOnlyDecimals) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"3", true, 3},        {"-0.5", true, -0.5},  {"+2.", true, 2},   {".25", true, 0.25},
        {"1e3", true, 1000},   {"1E-2", true, 0.01},  {"", false, 0},     {".", false, 0},
        {"0x10", false, 0},    {"inf", false, 0},     {"nan", false, 0},  {"1e", false, 0},
        {" 1", false, 0},      {"1 ", false, 0},      {"1e999", false, 0}, {"+-1", false, 0},
    };
    for (const Case& c : cases) {
        double v = -7;
        EXPECT_EQ(qm::ParseDecimalReal(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(NumberText, ParseDecimalInt) {
    long long v = 0;
    EXPECT_TRUE(qm::ParseDecimalInt("-42", v));
    EXPECT_EQ(v, -42);
    EXPECT_TRUE(qm::ParseDecimalInt("+7", v));
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(qm::ParseDecimalInt("4x", v));
    EXPECT_FALSE(qm::ParseDecimalInt("", v));
    EXPECT_FALSE(qm::ParseDecimalInt("99999999999999999999", v));
}

}  // namespace
