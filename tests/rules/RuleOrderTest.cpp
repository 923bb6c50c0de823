// The orders of values the sheet accepts, and the value groups that Cancel
// takes back, as tables of cases.
#include <gtest/gtest.h>

#include <vector>

#include "model/Catalogue.h"
#include "rules/RuleOrder.h"

namespace qm {
namespace {

// Calls the order predicates with literal values, without a sheet or tables, then walks the
// catalogue's groups page by page. TripleInOrder and PairInOrder take numbers, StrokeWidthsInOrder
// takes the text as typed, and the two treat a half-filled pair differently. The last test ties
// the kind stored for a group to the kind KindByHeading finds from the same column's headings, so
// the two cannot drift apart. E marks an empty value in the numeric cases.
constexpr double E = -1.0;  // empty

TEST(RuleOrder, Triples) {
    struct Case {
        double x, y, z;
        bool accepted;
        const char* why;
    };
    // Neighbours must rise strictly, and an empty outer cell is skipped. An empty middle between
    // two values is refused even if they rise: 3, empty, 5 fails, while 3, 4, empty passes.
    const Case cases[] = {
        {E, E, E, true, "all empty"},
        {E, E, 5, true, "a Warning alone"},
        {E, 4, E, true, "a Moderate alone"},
        {E, 4, 5, true, "Moderate below Warning"},
        {E, 5, 4, false, "Moderate above Warning"},
        {3, E, E, true, "a Severe alone"},
        {3, E, 5, false, "a gap in the middle, even in order"},
        {3, 4, E, true, "Severe below Moderate"},
        {4, 3, E, false, "Severe above Moderate"},
        {3, 4, 5, true, "strictly increasing"},
        {3, 3, 5, false, "equal neighbours"},
        {3, 4, 4, false, "equal neighbours at the end"},
        {5, 4, 3, false, "decreasing (also a Drill registration triple)"},
        {0, 1, 2, true, "zero is a value"},
        {-2, 1, 2, true, "below -1 counts as empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(TripleInOrder(c.x, c.y, c.z), c.accepted) << c.why;
}

// One empty side leaves nothing to compare, so a half-filled pair passes whichever side is empty.
TEST(RuleOrder, Pairs) {
    EXPECT_TRUE(PairInOrder(10, 25));
    EXPECT_FALSE(PairInOrder(10, 10));
    EXPECT_FALSE(PairInOrder(25, 10));
    EXPECT_TRUE(PairInOrder(10, E));
    EXPECT_TRUE(PairInOrder(E, 10));
}

TEST(RuleOrder, TextStrokeWidths) {
    struct Case {
        const char* min;
        const char* max;
        bool accepted;
    };
    // An empty string beside a number is refused, unlike an empty side in PairInOrder, yet a
    // single space beside 60 passes. A negative number lifts the comparison: 20 with -3 is
    // accepted although it falls.
    const Case cases[] = {
        {"", "", true},      {" ", " ", true},    {"", "60", false}, {"20", "", false},  {"20", "60", true},
        {"60", "20", false}, {"20", "20", false}, {"-1", "5", true}, {"20", "-3", true}, {" ", "60", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrokeWidthsInOrder(c.min, c.max), c.accepted) << '"' << c.min << "\" \"" << c.max << '"';
}

// What the order test and Cancel treat as one group comes from the headings
// and kinds of the catalogue; these are the groups each page must end up
// with.
TEST(RuleOrder, GroupsFoundByHeading) {
    struct Case {
        eRulePage page;
        std::vector<int> tripleStarts;
        std::vector<int> pairStarts;
    };
    // Each number is a group's first column. On the signal page the triple at 8 covers 8 to 10,
    // the pair at 11 covers 11 and 12, and the next triple starts at 13. The vectors are compared
    // element by element, so the order in which RuleGroups returns the groups counts too.
    const Case cases[] = {
        {kPageSignal, {2, 5, 8, 13, 16, 20, 24, 28, 31, 34, 37}, {11}},
        {kPagePlane, {2}, {}},
        {kPageDrill, {2, 5, 8, 11, 14, 17, 20, 23, 26, 29}, {}},
        {kPageSoldermask, {2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 45}, {}},
        {kPageSilkscreen, {2, 5, 8, 11, 14, 17, 20, 23, 26, 29}, {32}},
        {kPageSolderpaste, {2, 5}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> triples, pairs;
        for (const RuleGroupDef& g : RuleGroups(c.page)) {
            if (g.kind == kRuleSeverity || g.kind == kRuleRegistration) triples.push_back(g.firstColumn);
            if (g.kind == kRuleMinMax) pairs.push_back(g.firstColumn);
            const RuleColumnDef* def = FindRuleColumn(c.page, g.firstColumn);
            // Must stop the test on null, because the next line reads both headings through def.
            ASSERT_NE(def, nullptr);
            // The short and the long heading must lead to the same kind; rewording one of them can
            // break the grouping.
            for (const char* heading : {def->shortText, def->longText}) {
                const eHeadingKind kind = KindByHeading(c.page, g.firstColumn, heading);
                if (g.kind == kRuleSeverity || g.kind == kRuleRegistration)
                    EXPECT_EQ(kind, kHeadingTripleStart) << heading;
                else if (g.kind == kRuleMinMax)
                    EXPECT_EQ(kind, kHeadingPairStart) << heading;
                else
                    EXPECT_EQ(kind, kHeadingOther) << heading;
            }
        }
        EXPECT_EQ(triples, c.tripleStarts) << RulePage(c.page).title;
        EXPECT_EQ(pairs, c.pairStarts) << RulePage(c.page).title;
    }
}

}  // namespace
}  // namespace qm
