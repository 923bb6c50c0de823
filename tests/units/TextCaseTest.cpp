/*
 * Checks that text comparison folds the letters A to Z and nothing else, whatever locale is set.
 */
#include "units/TextCase.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(TextCase, FoldsAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // sign of CompareNoCase(a, b)
        const char* why;
    };
    // '[' (0x5B) lies between 'Z' and 'a', so its row holds only if letters are folded to lower
    // case; 'A' (0x41) would sort before it.
    const Case cases[] = {
        {"(Final DFF)", "(final dff)", 0, "letters fold"},
        {"MM", "mm", 0, "a unit suffix"},
        {"abc", "ABD", -1, "the first differing letter decides"},
        {"abc", "ab", 1, "a longer text after its prefix"},
        {"", "", 0, "two empty texts"},
        {"[", "a", -1, "'[' sorts before every letter, folded or not"},
        {"\xC4", "\xE4", -1, "bytes beyond ASCII are not folded"},
    };
    for (const Case& c : cases) {
        const int order = qm::CompareNoCase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because only its sign matters.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.why;
        EXPECT_EQ(qm::EqualsNoCase(c.a, c.b), c.order == 0) << c.why;
    }
    EXPECT_TRUE(qm::StartsWithNoCase("Proximity", "PROX"));
    EXPECT_FALSE(qm::StartsWithNoCase("Pro", "PROX"));
    EXPECT_EQ(qm::FoldedCase("Install Location\xC4"), "install location\xC4");
}

TEST(TextCase, SameInEveryLocale) {
    // A Latin-1 locale would fold 0xC4 with tolower; the comparison must not.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1") && !std::setlocale(LC_CTYPE, "en_US.UTF-8"))
        GTEST_SKIP() << "no other locale installed";
    EXPECT_FALSE(qm::EqualsNoCase("\xC4", "\xE4"));
    EXPECT_TRUE(qm::EqualsNoCase("Top", "TOP"));
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
