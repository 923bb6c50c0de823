/*
 * Runs one table of switch texts through both the free functions and the ProductSwitch object,
 * which must agree: the whole text counts, and only letter case is ignored.
 */
#include "model/ProductSwitch.h"

#include <gtest/gtest.h>

namespace {

struct SwitchCase {
    const char* text;
    bool telmo;
    // Optional because 0 is a real code, the one for -TELMO; a text that is not recognised must
    // give no value rather than 0.
    std::optional<std::int32_t> code;
};

const SwitchCase kCases[] = {
    {"-KORLAN", false, 3},
    {"-TELMO", true, 0},
    {"-GRISTOVAN", false, 4},
    {"-telmo", true, 0},       // letter case is ignored
    {"-Gristovan", false, 4},  // mixed case too
    {"-korlan", false, 3},
    {"TELMO", false, std::nullopt},     // the dash belongs to the value
    {"-KORLAN ", false, std::nullopt},  // whole-string comparison: no trimming
    {" -TELMO", false, std::nullopt},
    {"-TELMOX", false, std::nullopt},  // no prefix match
    {"-TELM", false, std::nullopt},
    {"", false, std::nullopt},
};

TEST(ProductSwitchTest, RecognisesSwitchesCaseInsensitivelyAsWholeStrings) {
    for (const SwitchCase& c : kCases) {
        SCOPED_TRACE(std::string("switch \"") + c.text + "\"");
        EXPECT_EQ(IsTelmo(c.text), c.telmo);
        EXPECT_EQ(productCode(c.text), c.code);
        const ProductSwitch sw(c.text);
        EXPECT_EQ(sw.text(), c.text);
        EXPECT_EQ(sw.IsTelmo(), c.telmo);
        EXPECT_EQ(sw.productCode(), c.code);
    }
}

TEST(ProductSwitchTest, EmbeddedNulIsNotIgnored) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the length, so the view has 7 characters, not 6. Passed as a plain C
    // string it would end at the NUL and match.
    EXPECT_FALSE(IsTelmo("-TELMO\0"sv));
    EXPECT_FALSE(SwitchEquals("-TE\0MO"sv, "-TELMO"));
}

TEST(ProductSwitchTest, DefaultSwitchIsUnrecognisedFullProduct) {
    const ProductSwitch sw;
    EXPECT_FALSE(sw.IsTelmo());
    EXPECT_FALSE(sw.productCode().has_value());
    EXPECT_TRUE(sw.Equals(""));
}

}  // namespace
