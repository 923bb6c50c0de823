/*
 * Checks the rule tables, where each cell is a ring of three values: current, previous and oldest.
 * Set pushes a new value to the front, or moves one already in the ring there, and marks the
 * column as used; the clear methods empty the current value, and Choices turns the ring into
 * sorted display texts. On top of that stand RuleTables, which builds the tables of a job, and
 * LoadDefaults, which fills them with values given in thousandths. Rows and columns are filled
 * from 1, with index 0 readable but empty.
 */
#include "model/RuleTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

constexpr double E = kRuleEmpty;

struct Ring {
    double current, previous, oldest;
};

Ring RingOf(const CRuleTable& t, int row, int col) {
    return {t.Current(row, col), t.Previous(row, col), t.Oldest(row, col)};
}

// One operation on cell (1, 2) of a fresh 2 x 4 table, and what follows.
struct SetStep {
    double value;
    bool force;
    // Says whether Set did anything, not whether the ring looks different: a forced empty on an
    // empty cell returns true with three empties before and after.
    bool result;
    Ring after;
    int columnUsed;
};

struct RingCase {
    const char* why;
    std::vector<SetStep> steps;
};

class RingTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingTest, SetKeepsTheRingAndTheColumnMark) {
    CRuleTable t(2, 4, kDesUnitTh, kBaseUnitNanometer);
    int n = 0;
    // The steps run on the same table, so each expected ring builds on the one before. Column 3 is
    // watched to see that the mark stays on the column written to.
    for (const SetStep& s : GetParam().steps) {
        SCOPED_TRACE(testing::Message() << GetParam().why << ", step " << n++);
        EXPECT_EQ(t.Set(s.value, 1, 2, s.force), s.result);
        Ring r = RingOf(t, 1, 2);
        EXPECT_EQ(r.current, s.after.current);
        EXPECT_EQ(r.previous, s.after.previous);
        EXPECT_EQ(r.oldest, s.after.oldest);
        EXPECT_EQ(t.ColumnUsed(2), s.columnUsed);
        EXPECT_EQ(t.ColumnUsed(3), 0);
    }
}

// In the first case 5 is the oldest of {4, 3, 5} when it is set again; it moves to the front and 4
// and 3 shift back, giving {5, 4, 3} with nothing lost. With force a value is pushed even when it
// is present: 2 over {2, 1, E} gives {2, 2, 1}, and 7 then drops the 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RingTest,
    ::testing::Values(RingCase{"three pushes, then the oldest comes to the front, then nothing moves",
                               {{5, false, true, {5, E, E}, 1},
                                {3, false, true, {3, 5, E}, 1},
                                {4, false, true, {4, 3, 5}, 1},
                                {5, false, true, {5, 4, 3}, 1},
                                {5, false, false, {5, 4, 3}, 1}}},
                      RingCase{"the previous value swaps with the current one",
                               {{1, false, true, {1, E, E}, 1},
                                {2, false, true, {2, 1, E}, 1},
                                {1, false, true, {1, 2, E}, 1}}},
                      RingCase{"empty on an empty cell changes nothing and marks nothing",
                               {{E, false, false, {E, E, E}, 0}}},
                      RingCase{"force pushes a value that is already current",
                               {{1, false, true, {1, E, E}, 1},
                                {2, false, true, {2, 1, E}, 1},
                                {2, true, true, {2, 2, 1}, 1},
                                {7, true, true, {7, 2, 2}, 1}}},
                      RingCase{"a value found again still marks the column",
                               {{E, true, true, {E, E, E}, 0}, {E, false, false, {E, E, E}, 0}}}));

TEST(RuleTable, SetRejectsARowAboveTheTable) {
    CRuleTable t(2, 4, kDesUnitTh, kBaseUnitNanometer);
    // Row 3 is above the table's 2 rows: the call returns false and leaves the column unmarked,
    // even with force. Row 2 is the last valid one.
    EXPECT_FALSE(t.Set(3, 3, 2, false));
    EXPECT_FALSE(t.Set(3, 3, 2, true));
    EXPECT_EQ(t.ColumnUsed(2), 0);
    EXPECT_TRUE(t.Set(3, 2, 2, false));
}

TEST(RuleTable, FindAndPromoteMarksTheColumnEvenWhenNotFound) {
    CRuleTable t(1, 3, kDesUnitTh, kBaseUnitNanometer);
    // Starts as true so that the later false proves the call wrote it.
    bool moved = true;
    EXPECT_FALSE(t.FindAndPromote(1, 3, 8.0, moved));
    EXPECT_FALSE(moved);
    EXPECT_EQ(t.ColumnUsed(3), 1);
    EXPECT_EQ(t.Current(1, 3), E);
}

TEST(RuleTable, ClearAllEmptiesCurrentValuesAndKeepsTwoEarlierOnes) {
    CRuleTable t(2, 4, kDesUnitTh, kBaseUnitNanometer);
    t.Set(5, 1, 2, false);
    t.Set(4, 1, 2, false);
    t.Set(3, 1, 2, false);  // 3, 4, 5
    t.Set(1, 1, 3, false);
    t.Set(E, 1, 3, true);  // empty current, 1 previous: the clear promotes it, no push
    // {3, 4, 5} becomes {E, 3, 4}, so 5 is dropped. The other cell keeps 1 as previous; a push
    // there would have moved it to oldest.
    t.ClearAll();
    Ring r = RingOf(t, 1, 2);
    EXPECT_EQ(r.current, E);
    EXPECT_EQ(r.previous, 3);
    EXPECT_EQ(r.oldest, 4);
    r = RingOf(t, 1, 3);
    EXPECT_EQ(r.current, E);
    EXPECT_EQ(r.previous, 1);
    for (int c = 0; c <= 4; ++c) EXPECT_EQ(t.ColumnUsed(c), 0) << c;
    for (int row = 0; row <= 2; ++row)
        for (int c = 0; c <= 4; ++c) EXPECT_EQ(t.Current(row, c), E);
}

TEST(RuleTable, ClearCurrentAndClearCurrentIfPrevious) {
    CRuleTable t(1, 3, kDesUnitTh, kBaseUnitNanometer);
    t.Set(2, 1, 2, false);
    t.ClearCurrentIfPrevious(1, 2);  // previous is empty: stays
    EXPECT_EQ(t.Current(1, 2), 2);
    t.Set(3, 1, 2, false);
    // The current 3 is overwritten, not pushed back: a push would have left 3 as previous instead
    // of 2.
    t.ClearCurrentIfPrevious(1, 2);
    EXPECT_EQ(t.Current(1, 2), E);
    EXPECT_EQ(t.Previous(1, 2), 2);
    t.Set(6, 1, 3, false);
    t.ClearCurrent(1, 3);
    EXPECT_EQ(t.Current(1, 3), E);
    EXPECT_EQ(t.ColumnUsed(3), 1);  // clearing a value does not unmark its column
}

TEST(RuleTable, ChoicesOfANewCellAreThreeEmptyTexts) {
    CRuleTable t(1, 2, kDesUnitTh, kBaseUnitNanometer);
    std::vector<std::string> texts{"stale"};
    // The output vector is replaced, not appended to, so the stale entry goes.
    EXPECT_EQ(t.Choices(1, 2, texts), 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "", ""}));
}

TEST(RuleTable, ChoicesSortAscendingWithEmptiesLast) {
    CRuleTable t(1, 2, kDesUnitTh, kBaseUnitNanometer);
    std::vector<std::string> texts;
    t.Set(5, 1, 2, false);
    t.Set(3, 1, 2, false);
    t.Set(4, 1, 2, false);
    // The ring is {4, 3, 5}; sorted it is 3, 4, 5, so the current 4 is at index 1.
    EXPECT_EQ(t.Choices(1, 2, texts), 1);
    EXPECT_EQ(texts, (std::vector<std::string>{"3", "4", "5"}));

    CRuleTable same(1, 2, kDesUnitTh, kBaseUnitNanometer);
    same.Set(3, 1, 2, true);
    same.Set(3, 1, 2, true);  // 3 current, 3 previous
    // The two equal texts could both stand for the current value; index 1, the second, is what
    // comes back.
    EXPECT_EQ(same.Choices(1, 2, texts), 1);
    EXPECT_EQ(texts, (std::vector<std::string>{"3", "3", ""}));
}

// The returned index must point at the current value's text wherever the two
// passes of the sort moved it; checked for every order of distinct values and
// for every mix with empties.
TEST(RuleTable, ChoicesIndexFollowsTheCurrentValueInEveryOrder) {
    const std::vector<std::array<double, 3>> sets = {
        {1, 2, 3}, {1, 2, E}, {1, E, E}, {E, E, E}, {2, 2, 1}, {0, 0.5, E},
    };
    for (std::array<double, 3> values : sets) {
        // next_permutation ends after the highest order, so the loop must start from the sorted
        // one; do-while then covers that first order too. Repeated values give fewer orders, such
        // as three for {2, 2, 1}.
        std::sort(values.begin(), values.end());
        do {
            CRuleTable t(1, 2, kDesUnitTh, kBaseUnitNanometer);
            // Pushing oldest first leaves values[0] current.
            t.Set(values[2], 1, 2, true);
            // Force is needed for equal neighbours: setting 2 over {2, 1, E} without it changes
            // nothing, and the ring would lack the second 2.
            t.Set(values[1], 1, 2, true);
            t.Set(values[0], 1, 2, true);
            std::vector<std::string> texts;
            const int index = t.Choices(1, 2, texts);
            SCOPED_TRACE(testing::Message() << values[0] << " " << values[1] << " " << values[2]);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, 3);
            EXPECT_EQ(texts[static_cast<size_t>(index)],
                      qm::RuleValueText(values[0], kDesUnitTh, kBaseUnitNanometer));
            // Ascending, empties last.
            bool seenEmpty = false;
            // Once an empty text has been met, each later one must be empty too.
            for (const std::string& s : texts) {
                if (s.empty())
                    seenEmpty = true;
                else
                    EXPECT_FALSE(seenEmpty);
            }
        } while (std::next_permutation(values.begin(), values.end()));
    }
}

TEST(RuleTable, ValueTextNormalisesThroughTheMeasureAndLeavesUnreadableValuesEmpty) {
    EXPECT_EQ(qm::RuleValueText(E, kDesUnitTh, kBaseUnitNanometer), "");
    EXPECT_EQ(qm::RuleValueText(3, kDesUnitTh, kBaseUnitNanometer), "3");
    EXPECT_EQ(qm::RuleValueText(0.0762, kDesUnitMM, kBaseUnitNanometer), "0.0762");
    // Zero is a real value with the text 0 and is kept apart from an empty cell.
    EXPECT_EQ(qm::RuleValueText(0, kDesUnitMM, kBaseUnitNanometer), "0");
    // Too large for 32-bit base units: not a readable length.
    EXPECT_EQ(qm::RuleValueText(1e9, kDesUnitInch, kBaseUnitNanometer), "");
}

TEST(RuleTable, TablesOfAJobAndNoPlaneTableUnderTelmo) {
    qm::RuleTables full(4, kDesUnitMM, kBaseUnitTenNanometers, false);
    RuleTableSet s = full.Set();
    ASSERT_NE(s.plane, nullptr);
    EXPECT_EQ(s.signal->Rows(), 4);
    EXPECT_EQ(s.signal->Cols(), 39);
    EXPECT_EQ(s.plane->Cols(), 4);
    EXPECT_EQ(s.drill->Cols(), 31);
    EXPECT_EQ(s.soldermask->Rows(), 2);
    EXPECT_EQ(s.soldermask->Cols(), 47);
    EXPECT_EQ(s.silkscreen->Cols(), 33);
    EXPECT_EQ(s.solderpaste->Cols(), 7);
    EXPECT_EQ(s.drill->DesignUnits(), kDesUnitMM);
    EXPECT_EQ(s.drill->BaseUnits(), kBaseUnitTenNanometers);

    qm::RuleTables telmo(4, kDesUnitMM, kBaseUnitNanometer, true);
    EXPECT_EQ(telmo.Set().plane, nullptr);
    LoadDefaults(telmo.Set(), true);  // must not reach for a plane table
    // The last row got its default too: 3 thousandths, stored in the table's own unit.
    EXPECT_EQ(telmo.Signal().Current(4, 2),
              ConvertDesignUnits(3, kDesUnitTh, kDesUnitMM, kBaseUnitNanometer));
}

struct DefaultCase {
    const char* why;
    // Index into byPage in the test below, so the two orders must stay in step.
    int page;  // 0 signal .. 5 solderpaste, as RuleTableSet order below
    int row;
    int col;
    double th;         // the default in thousandths
    bool unconverted;  // ratio or angle: stored as written
};

TEST(RuleTable, DefaultsInThousandthsAndInMillimetres) {
    const DefaultCase cases[] = {
        {"signal severity triple", 0, 1, 2, 3, false},
        {"signal warning", 0, 3, 39, 5, false},
        {"trace width minimum", 0, 2, 11, 10, false},
        {"trace width maximum", 0, 2, 12, 25, false},
        {"length-to-width ratio severities", 0, 1, 16, 3, true},
        {"length-to-width ratio warning", 0, 1, 18, 5, true},
        {"pad entry sliver angle", 0, 1, 19, 179, true},
        {"pad entry severity", 0, 1, 20, 3, false},
        {"ratio based sliver ratio", 0, 1, 23, 3, true},
        {"acute angle clearance is a length", 0, 1, 27, 2, false},
        {"acute angle severities", 0, 1, 29, 4, true},
        {"plane triple", 1, 3, 4, 5, false},
        {"drill registration", 2, 1, 31, 5, false},
        {"soldermask last triple before the ratio", 3, 2, 43, 5, false},
        {"soldermask ratio", 3, 1, 44, 3, true},
        {"soldermask sliver severe", 3, 1, 45, 3, false},
        {"silkscreen size minimum", 4, 1, 32, 3, false},
        {"silkscreen size maximum", 4, 2, 33, 4, false},
        {"solderpaste", 5, 2, 7, 5, false},
    };
    for (eDesignUnits units : {kDesUnitTh, kDesUnitMM}) {
        qm::RuleTables tables(3, units, kBaseUnitNanometer, false);
        RuleTableSet s = tables.Set();
        LoadDefaults(s, false);
        CRuleTable* byPage[] = {s.signal, s.plane, s.drill, s.soldermask, s.silkscreen, s.solderpaste};
        for (const DefaultCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.why << " in units " << units);
            // In millimetres a length of 3 becomes 0.0762, while an angle of 179 stays 179 in both
            // units.
            const double expected =
                c.unconverted ? c.th : ConvertDesignUnits(c.th, kDesUnitTh, units, kBaseUnitNanometer);
            CRuleTable& t = *byPage[c.page];
            EXPECT_EQ(t.Current(c.row, c.col), expected);
            EXPECT_EQ(t.Previous(c.row, c.col), E);
            EXPECT_EQ(t.ColumnUsed(c.col), 1);
        }
        // Row 0 and the label columns hold nothing.
        EXPECT_EQ(s.signal->Current(0, 2), E);
        EXPECT_EQ(s.signal->Current(1, 1), E);
        EXPECT_EQ(s.signal->ColumnUsed(1), 0);
    }
    qm::RuleTables mm(1, kDesUnitMM, kBaseUnitNanometer, false);
    LoadDefaults(mm.Set(), false);
    // Written as plain numbers, so a wrong factor in ConvertDesignUnits, which the loop above uses
    // for its expected values, would show here.
    EXPECT_DOUBLE_EQ(mm.Signal().Current(1, 2), 0.0762);
    EXPECT_DOUBLE_EQ(mm.Signal().Current(1, 27), 0.0508);
    EXPECT_EQ(mm.Signal().Current(1, 19), 179);
}

TEST(RuleTable, DefaultsArePushedAgainOverEqualValues) {
    qm::RuleTables tables(1, kDesUnitTh, kBaseUnitNanometer, false);
    LoadDefaults(tables.Set(), false);
    LoadDefaults(tables.Set(), false);
    EXPECT_EQ(tables.Signal().Current(1, 2), 3);
    // Previous is 3 only if the second load forces its push; an unforced set of an equal value
    // would leave it empty.
    EXPECT_EQ(tables.Signal().Previous(1, 2), 3);
}

}  // namespace
