#include "res/Strings.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <set>
#include <string>

#include "res/Status.h"

namespace {

TEST(FormatText, FillsPlaceholdersByKind) {
    struct Case {
        const char* format;
        std::string expected;
        const char* why;
    };
    const Case cases[] = {
        {"%d hazards found!", "12 hazards found!", "integer"},
        {"'%s'", "'a b'", "text"},
        {"%g|%f", "0.127|2.500000", "reals"},
        {"100%%", "100%", "escaped percent"},
        {"%5.2f", " 1.50", "width and precision"},
    };
    EXPECT_EQ(qm::FormatText(cases[0].format, {12}), cases[0].expected) << cases[0].why;
    EXPECT_EQ(qm::FormatText(cases[1].format, {"a b"}), cases[1].expected) << cases[1].why;
    EXPECT_EQ(qm::FormatText(cases[2].format, {0.127, 2.5}), cases[2].expected) << cases[2].why;
    EXPECT_EQ(qm::FormatText(cases[3].format, {}), cases[3].expected) << cases[3].why;
    EXPECT_EQ(qm::FormatText(cases[4].format, {1.5}), cases[4].expected) << cases[4].why;
}

TEST(FormatText, NeverReadsAnArgumentOfAnotherKind) {
    // A text where a number belongs, or a missing argument, must not be read
    // as something else: it shows as "?".
    EXPECT_EQ(qm::FormatText("%d/%s", {"x"}), "?/?");
    EXPECT_EQ(qm::FormatText("%s %s", {"only"}), "only ?");
    EXPECT_EQ(qm::FormatText("%n", {1}), "%n");
}

TEST(FormatText, IgnoresTheProcessLocale) {
    const char* old = setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(qm::FormatText("%g", {0.127}), "0.127");
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(StringTable, UnknownIdGivesEmptyText) {
    EXPECT_EQ(QmFindString(9), nullptr);
    EXPECT_EQ(qm::LoadString(9), "");
}

// A status keeps its own copies of its arguments, so it can be shown after
// the texts it was made from are gone; a command line names the file and
// the line in front.
TEST(Status, TextAndLocatedForms) {
    qm::Status status;
    EXPECT_TRUE(status.Ok());
    EXPECT_EQ(status.Text(), "");
    {
        std::string name = "2_SPOKE";
        status = qm::Status(kStrSchemeTieLegsHeld, {name, 3, 2});
        name = "overwritten";
    }
    EXPECT_FALSE(status.Ok());
    const std::string text = "2_SPOKE 3 is not a choice of the page; 2 is used instead.";
    EXPECT_EQ(status.Text(), text);
    EXPECT_EQ(status.Located(), text);
    status.InFile("a.dfm");
    EXPECT_EQ(status.Located(), "a.dfm: " + text);
    status.AtLine(12).WithSystemError(5);
    EXPECT_EQ(status.Located(), "a.dfm:12: " + text);
    EXPECT_EQ(status.SystemError(), 5);
    EXPECT_EQ(qm::SystemErrorText(2), "No such file or directory");
}

}  // namespace
