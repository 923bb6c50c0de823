/*
 * Checks writing numbers as text and reading them back from it. FormatG is compared with snprintf
 * over fixed edge values and a repeatable random set, and AppendG and AppendInt must add to the
 * end of the string they are given. The parsers must take the whole text or refuse it.
 */
#include "units/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Six significant digits are kept, so 1234567 is rounded to 1.23457e+06.
TEST(NumberText, FormatGWritesAsAStreamDoes) {
    EXPECT_EQ(qm::FormatG(5), "5");
    EXPECT_EQ(qm::FormatG(0.127), "0.127");
    EXPECT_EQ(qm::FormatG(-1), "-1");
    EXPECT_EQ(qm::FormatG(1e-5), "1e-05");
    EXPECT_EQ(qm::FormatG(1234567), "1.23457e+06");
}

// Byte for byte what C's "%g" writes in the C locale: the rounding edges,
// the exponent switch, the extremes and the special values, then random bit
// patterns; AppendG appends the same text.
TEST(NumberText, FormatGIsPrintfGInTheCLocale) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  999999.5,
                                  9999995.0,
                                  0.0001,
                                  0.000099999995,
                                  1e-5,
                                  1e100,
                                  1e-300,
                                  5e-324,
                                  1.7976931348623157e308,
                                  123456.5,
                                  0.1 + 0.2,
                                  2.5e-7,
                                  inf,
                                  -inf,
                                  std::nan(""),
                                  -std::nan("")};
    // The fixed seed makes the sequence the same in each run, so a failure can be repeated.
    std::mt19937_64 bits(17);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t b = bits();
        double v;
        // Copying the 64 bits reaches every kind of double, including NaNs, infinities and
        // subnormals.
        std::memcpy(&v, &b, sizeof v);
        values.push_back(v);
        // Random bit patterns are mostly huge or tiny, so this adds quotients of everyday size,
        // from 0 to below 2000000.
        values.push_back(static_cast<double>(b % 2000000) / static_cast<double>(1 + b % 997));
    }
    // Passing a null pointer only asks for the locale. The comparison needs "C", since snprintf
    // follows the locale's decimal point.
    const char* locale = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_STREQ(locale, "C");
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", v);
        ASSERT_EQ(qm::FormatG(v), expected) << std::hexfloat << v;
        std::string appended = "x";
        qm::AppendG(appended, v);
        ASSERT_EQ(appended, std::string("x") + expected);
    }
    std::string ints;
    qm::AppendInt(ints, -2147483648LL);
    qm::AppendInt(ints, 4096);
    // Both numbers run together: AppendInt adds no separator, and the lowest 32-bit value keeps
    // all its digits.
    EXPECT_EQ(ints, "-21474836484096");
}

TEST(NumberText, ParseDecimalRealTakesOnlyDecimals) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Blanks on either side, hexadecimal, inf and nan are refused, and so is 1e999, which is too
    // large for a double.
    const Case cases[] = {
        {"3", true, 3},      {"-0.5", true, -0.5}, {"+2.", true, 2},    {".25", true, 0.25},
        {"1e3", true, 1000}, {"1E-2", true, 0.01}, {"", false, 0},      {".", false, 0},
        {"0x10", false, 0},  {"inf", false, 0},    {"nan", false, 0},   {"1e", false, 0},
        {" 1", false, 0},    {"1 ", false, 0},     {"1e999", false, 0}, {"+-1", false, 0},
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
    // Twenty digits exceed the range of long long, which must be a refusal and not a wrapped
    // value.
    EXPECT_FALSE(qm::ParseDecimalInt("99999999999999999999", v));
}

}  // namespace
