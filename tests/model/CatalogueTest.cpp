/*
 * Checks the catalogue of rule pages, columns, groups, analyses and page options, partly against
 * tables written out here and partly against itself. Most tests walk kAllPages, read a page's
 * groups and columns, and look the same entries up again through the Find functions, so a wrong
 * number in one table shows as a disagreement with another. Rule columns start at 2 on each page,
 * and analyses are numbered from 1. The tests share only constants and two small helpers, so they
 * can run in any order.
 */
#include "model/Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "res/Strings.h"

namespace qm {
namespace {

// The loops below visit just the pages listed here; a page added to the catalogue stays untested
// until it is added to this list too.
constexpr eRulePage kAllPages[] = {kPageSignal,     kPagePlane,      kPageDrill,
                                   kPageSoldermask, kPageSilkscreen, kPageSolderpaste};

// Labels a failure inside the nested loops, for example "Drill column 26", because the bare
// numbers would not tell which page was being read.
std::string Trace(eRulePage page, int column) {
    return std::string(RulePage(page).title) + " column " + std::to_string(column);
}

// Expands an id list written as the design writes it ("212-224, 248, 225-227").
std::vector<unsigned> ExpandIds(const std::string& list) {
    std::vector<unsigned> ids;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        unsigned first = 0, last = 0;
        // Without a dash, find gives npos and substr(0, npos) is the whole item, so a single id
        // takes the same path as a range.
        const auto dash = item.find('-');
        // stoul skips leading blanks, which is why the space after each comma needs no trimming.
        // An item without digits makes it throw, and the test fails.
        first = static_cast<unsigned>(std::stoul(item.substr(0, dash)));
        last = dash == std::string::npos ? first : static_cast<unsigned>(std::stoul(item.substr(dash + 1)));
        // Both ends belong to the range: "225-227" adds 225, 226 and 227, and a single id adds
        // itself once.
        for (unsigned id = first; id <= last; ++id) ids.push_back(id);
    }
    return ids;
}

// ---------------------------------------------------------------------------
// Page tables

TEST(CatalogueTest, GroupsCoverEveryRuleColumnExactlyOnce) {
    for (eRulePage page : kAllPages) {
        const int last = RulePage(page).lastColumn;
        // One counter for each column from 0 to last, so that the column number can be used
        // directly as the index.
        std::vector<int> covered(last + 1, 0);
        for (const RuleGroupDef& g : RuleGroups(page)) {
            // A group must be as wide as its kind demands; a severity triple in columns 2 to 4 has
            // 4 - 2 + 1 = 3 columns.
            EXPECT_EQ(g.lastColumn - g.firstColumn + 1, RuleKindSize(g.kind)) << Trace(page, g.firstColumn);
            // Columns outside the page are not counted, which keeps a wrong group from writing
            // past the vector.
            for (int c = g.firstColumn; c <= g.lastColumn; ++c)
                if (c >= 0 && c <= last) ++covered[c];
        }
        // Columns 0 and 1 hold no rules and must stay at 0. From column 2 on, 0 would mean a gap
        // between groups and 2 an overlap.
        for (int c = 0; c <= last; ++c) EXPECT_EQ(covered[c], c >= 2 ? 1 : 0) << Trace(page, c);
        // Columns 2 to last are last - 1 in number: the Signal page ends at 39 and has 38 rule
        // columns.
        ASSERT_EQ(RuleColumns(page).size(), static_cast<std::size_t>(last - 1));
        for (int c = 2; c <= last; ++c) {
            // This has to be an assertion, because the following line dereferences the result.
            ASSERT_NE(FindRuleColumn(page, c), nullptr) << Trace(page, c);
            EXPECT_EQ(FindRuleColumn(page, c)->column, c);
        }
        // Just outside the rule columns, before the first and after the last, the lookups must
        // answer with null and not with a neighbouring entry.
        EXPECT_EQ(FindRuleColumn(page, 1), nullptr);
        EXPECT_EQ(FindRuleColumn(page, last + 1), nullptr);
        EXPECT_EQ(FindRuleGroup(page, 1), nullptr);
        EXPECT_EQ(ValueKeyword(page, last + 1), nullptr);
    }
}

TEST(CatalogueTest, PageRowsFollowTheirKind) {
    struct Case {
        eRulePage page;
        int layers;
        int rows;
    };
    // A page with layer rows has as many rows as the board has layers, down to none for 0. A page
    // with side rows has two in each case, whether 6, 1 or 0 layers are given.
    const Case cases[] = {
        {kPageSignal, 6, 6},     {kPagePlane, 4, 4},       {kPageDrill, 0, 0}, {kPageSoldermask, 6, 2},
        {kPageSilkscreen, 1, 2}, {kPageSolderpaste, 0, 2},  // sides whatever the stack
    };
    for (const Case& c : cases) EXPECT_EQ(RuleRowCount(c.page, c.layers), c.rows) << RulePage(c.page).title;
    EXPECT_EQ(SideRowLabelId(1), 2207u);
    EXPECT_EQ(SideRowLabelId(2), 2208u);
    // Only rows 1 and 2 are sides; another row gets id 0 instead of a label.
    EXPECT_EQ(SideRowLabelId(3), 0u);
    EXPECT_EQ(LoadString(SideRowLabelId(1)), "Top");
    EXPECT_EQ(LoadString(SideRowLabelId(2)), "Bottom");
}

// The ids as the design lists them for each page, column 2 to the last.
TEST(CatalogueTest, HeadingStringIdsAreAllUsedInOrder) {
    struct Case {
        eRulePage page;
        const char* shortIds;
        const char* longIds;
    };
    // The lists follow the columns, not the numbers. On the Signal page 212 to 224 fill columns 2
    // to 14, so 248 belongs to column 15. A long id is not simply the short id plus 5000: column 3
    // pairs 213 with 5214, and column 14 pairs 224 with 6223. Sorting a list would break the
    // match.
    const Case cases[] = {
        {kPageSignal, "212-224, 248, 225-227, 250, 230-232, 251, 233-235, 252, 236-247",
         "5212, 5214, 5213, 5215-5223, 6223, 5224-5227, 5250, 5230-5232, 6235, 5233-5235, 6238, 5236-5247"},
        {kPagePlane, "2209-2211", "5209-5211"},
        {kPageDrill, "2342-2365, 2369-2374", "5342-5365, 5369-5374"},
        {kPageSoldermask, "2300-2317, 2375-2377, 2318-2338, 2378, 2339-2341",
         "5300-5317, 5375-5377, 5318-5338, 5378, 5339-5341"},
        {kPageSilkscreen, "2175-2206", "5175-5206"},
        {kPageSolderpaste, "254, 255, 256, 257, 258, 253", "5254, 5255, 5256, 5257, 5258, 5253"},
    };
    for (const Case& c : cases) {
        // Names the page in each failure below until the loop body ends.
        SCOPED_TRACE(RulePage(c.page).title);
        std::vector<unsigned> shortIds, longIds;
        for (const RuleColumnDef& col : RuleColumns(c.page)) {
            shortIds.push_back(col.shortId);
            longIds.push_back(col.longId);
        }
        // Comparing whole vectors catches a missing or extra id as well as two that changed
        // places.
        EXPECT_EQ(shortIds, ExpandIds(c.shortIds));
        EXPECT_EQ(longIds, ExpandIds(c.longIds));
    }
}

// Every heading is its group's stem and the role line of its place in the
// group; a typo in either table shows here. The one heading that departs from
// its stem is the long Silkscreen column 16 text.
TEST(CatalogueTest, HeadingsAreStemAndRoleLine) {
    for (eRulePage page : kAllPages) {
        for (const RuleColumnDef& col : RuleColumns(page)) {
            SCOPED_TRACE(Trace(page, col.column));
            const RuleGroupDef* g = FindRuleGroup(page, col.column);
            ASSERT_NE(g, nullptr);
            // The role line depends on the place within the group, counted from 0: Silkscreen
            // column 16 in the group 14 to 16 has index 2, the Warning line.
            const int index = col.column - g->firstColumn;
            // The last argument of RoleLine picks the wording: false gives the short form such as
            // "Min", true the long form such as "Minimum".
            EXPECT_EQ(col.shortText, std::string(g->shortStem) + "\n" + RoleLine(g->kind, index, false));
            if (page == kPageSilkscreen && col.column == 16)
                EXPECT_STREQ(col.longText, "Proximity\nSilkscreen-NPTH pad\nWarning");
            else
                EXPECT_EQ(col.longText, std::string(g->longStem) + "\n" + RoleLine(g->kind, index, true));
        }
    }
}

TEST(CatalogueTest, SilkscreenSpecialHeadings) {
    // Column 16 spells "pad" in lower case; 14 and 15 spell "Pad".
    EXPECT_STREQ(FindRuleColumn(kPageSilkscreen, 14)->longText, "Proximity\nSilkscreen-NPTH Pad\nSevere");
    EXPECT_STREQ(FindRuleColumn(kPageSilkscreen, 15)->longText, "Proximity\nSilkscreen-NPTH Pad\nModerate");
    EXPECT_STREQ(FindRuleColumn(kPageSilkscreen, 16)->longText, "Proximity\nSilkscreen-NPTH pad\nWarning");
    // The string table must keep the lower-case "pad" too, or a heading loaded from it would no
    // longer equal the catalogue text. Column 16 is the fifteenth id counted from 5175, hence
    // 5189.
    EXPECT_EQ(LoadString(5189), "Proximity\nSilkscreen-NPTH pad\nWarning");

    // The sizes pair has two-line headings, and its pair is still found by "Min".
    struct Sizes {
        int column;
        const char* shortText;
        const char* longText;
        eHeadingKind kind;
    };
    // Only the first column of a pair is marked as its start, so the "Max" column counts as an
    // ordinary heading.
    const Sizes sizes[] = {
        {32, "Sizes\nMin", "Sizes\nMinimum", kHeadingPairStart},
        {33, "Sizes\nMax", "Sizes\nMaximum", kHeadingOther},
    };
    for (const Sizes& s : sizes) {
        const RuleColumnDef* col = FindRuleColumn(kPageSilkscreen, s.column);
        EXPECT_STREQ(col->shortText, s.shortText);
        EXPECT_STREQ(col->longText, s.longText);
        // The kind must come out the same for the short and the long text, since a heading may be
        // given in either form.
        EXPECT_EQ(KindByHeading(kPageSilkscreen, s.column, col->shortText), s.kind);
        EXPECT_EQ(KindByHeading(kPageSilkscreen, s.column, col->longText), s.kind);
    }
}

// ---------------------------------------------------------------------------
// Texts against the string table

TEST(CatalogueTest, TextsMatchTheStringTable) {
    // The catalogue carries each text itself and also the id of the same text in the string table.
    // Whoever changes one has to change the other, or this test fails.
    for (eRulePage page : kAllPages) {
        for (const RuleColumnDef& col : RuleColumns(page)) {
            SCOPED_TRACE(Trace(page, col.column));
            EXPECT_EQ(LoadString(col.shortId), col.shortText);
            EXPECT_EQ(LoadString(col.longId), col.longText);
        }
        EXPECT_EQ(LoadString(RulePage(page).titleId), RulePage(page).title);
    }
    for (const AnalysisGroupDef& g : kAnalysisGroups) EXPECT_EQ(LoadString(g.stringId), g.text) << g.row;
    for (const AnalysisDef& a : kAnalyses) EXPECT_EQ(LoadString(a.stringId), a.text) << a.row;
    EXPECT_EQ(LoadString(kStrGroupAnalysesHeading), "Group Analyses");
    EXPECT_EQ(LoadString(kStrIndividualAnalysesHeading), "Individual Analyses");
    EXPECT_EQ(LoadString(kSolderPasteCoverageId), "Solder Paste Coverage");
    // These three headings belong to the minimum hole size option and not to a rule column, so the
    // loop over the pages does not reach them.
    EXPECT_EQ(LoadString(kMinHoleSizeHeadingIds[0]), "Min\nHSize\nSev");
    EXPECT_EQ(LoadString(kMinHoleSizeHeadingIds[1]), "Min\nHSize\nMod");
    EXPECT_EQ(LoadString(kMinHoleSizeHeadingIds[2]), "Min\nHSize\nWar");
    // The unit name is put into the text in quotes, while the rest of the heading is fixed.
    EXPECT_EQ(RowLabelHeading("mm"), "Lengths in \"mm\";\nratios, angles and\ncounts have no unit");
}

// ---------------------------------------------------------------------------
// Heading maps and the kind by heading

TEST(CatalogueTest, HeadingMapsMapShortAndLongToTheSameColumn) {
    for (eRulePage page : kAllPages) {
        HeadingMap map;
        map.Build(page);
        // Every text of a page is distinct, so nothing was overwritten.
        EXPECT_EQ(map.size(), 2 * RuleColumns(page).size()) << RulePage(page).title;
        for (const RuleColumnDef& col : RuleColumns(page)) {
            EXPECT_EQ(map.Find(col.shortText), col.column) << Trace(page, col.column);
            EXPECT_EQ(map.Find(col.longText), col.column) << Trace(page, col.column);
        }
        const std::size_t size = map.size();
        // Building again for the same page must neither add entries nor lose any.
        map.Build(page);
        EXPECT_EQ(map.size(), size);
        // The first element of the column list is column 2; list positions and column numbers
        // differ by two.
        EXPECT_EQ(map.Find(RuleColumns(page)[0].shortText), 2);
    }
}

// Find needs the exact text, with its case, blanks and line breaks, and gives nullopt otherwise.
// ColumnOr makes the same search but returns its second argument when nothing is found.
TEST(CatalogueTest, HeadingLookupIsExactAndCaseSensitive) {
    HeadingMap map;
    map.Build(kPageSilkscreen);
    EXPECT_EQ(map.Find("Proximity\nSilkscreen-NPTH pad\nWarning"), 16);
    EXPECT_EQ(map.Find("Proximity\nSilkscreen-NPTH Pad\nWarning"), std::nullopt);  // wrong case
    EXPECT_EQ(map.Find("Proximity\nSilkscreen-NPTH Pad\nModerate"), 15);
    EXPECT_EQ(map.Find("Prox\nSs-Cts\nSev "), std::nullopt);  // trailing blank
    EXPECT_EQ(map.Find("Prox\nTr-Tr\nSev"), std::nullopt);    // another page's heading
    EXPECT_EQ(map.Find(""), std::nullopt);
    EXPECT_EQ(map.ColumnOr("no such heading", 7), 7);  // callers fall back to the grid column
    // A heading that is found wins over the fallback: the answer is 33, not the 7 passed in.
    EXPECT_EQ(map.ColumnOr("Sizes\nMax", 7), 33);
    // A map that was never built finds nothing, so ColumnOr hands back the column it was given.
    // That keeps it usable as long as the grid columns stand in their original places.
    HeadingMap unbuilt;
    EXPECT_TRUE(unbuilt.empty());
    EXPECT_EQ(unbuilt.ColumnOr("Sizes\nMax", 33), 33);
}

TEST(CatalogueTest, KindByHeadingFindsEveryTripleAndPair) {
    for (eRulePage page : kAllPages) {
        for (const RuleColumnDef& col : RuleColumns(page)) {
            SCOPED_TRACE(Trace(page, col.column));
            const RuleGroupDef* g = FindRuleGroup(page, col.column);
            eHeadingKind expected = kHeadingOther;
            // Only the first column of a group can start a triple or a pair. Signal column 19 is a
            // group of its own, the ANGLE value, and stays kHeadingOther; the triple starts next
            // to it at 20.
            if (col.column == g->firstColumn) {
                if (g->kind == kRuleSeverity || g->kind == kRuleRegistration) expected = kHeadingTripleStart;
                if (g->kind == kRuleMinMax) expected = kHeadingPairStart;
            }
            EXPECT_EQ(KindByHeading(page, col.column, col.shortText), expected);
            EXPECT_EQ(KindByHeading(page, col.column, col.longText), expected);
        }
    }
    // The registration triples start at 26 and 29 although "Reg\nPTH\nMin" reads like a pair.
    EXPECT_EQ(KindByHeading(kPageDrill, 26, "Reg\nPTH\nMin"), kHeadingTripleStart);
    // The same text in the same column of another page is read as a pair, so the exception belongs
    // to the Drill page and must not be decided by the text alone.
    EXPECT_EQ(KindByHeading(kPageSilkscreen, 26, "Reg\nPTH\nMin"), kHeadingPairStart);
}

// ---------------------------------------------------------------------------
// Analyses

TEST(CatalogueTest, GroupMembership) {
    // Indexed by analysis number, with an unused 0 in front so that rows 1 to 24 need no offset.
    // Analyses 1 to 9 are in group 1, 10 to 12 in group 2, 13 to 16 in group 3, 17 to 21 in group
    // 4, 22 and 23 in group 5, and 24 in group 6.
    const int expected[kAnalysisNum + 1] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                            3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 6};
    for (int row = 1; row <= kAnalysisNum; ++row) EXPECT_EQ(GroupOfAnalysis(row), expected[row]) << row;
    // Numbers on either side of the valid range belong to group 0 and have no definition, so
    // callers must be ready for a null pointer.
    EXPECT_EQ(GroupOfAnalysis(0), 0);
    EXPECT_EQ(GroupOfAnalysis(25), 0);
    EXPECT_EQ(FindAnalysis(0), nullptr);
    EXPECT_EQ(FindAnalysis(25), nullptr);
    EXPECT_EQ(FindAnalysisGroup(7), nullptr);
}

// Same-net and element-to-element exclude each other and together cover analyses 1 to 24. Outer
// layer is a separate property: 21 is both a same-net and an outer-layer analysis.
TEST(CatalogueTest, AnalysisFamilies) {
    const std::set<int> sameNet = {6, 7, 8, 9, 21};
    const std::set<int> outer = {17, 18, 19, 20, 21, 22, 23, 24};
    for (int row = 1; row <= kAnalysisNum; ++row) {
        EXPECT_EQ(IsSameNetAnalysis(row), sameNet.count(row) == 1) << row;
        EXPECT_EQ(IsElementToElementAnalysis(row), sameNet.count(row) == 0) << row;
        EXPECT_EQ(IsOuterLayerAnalysis(row), outer.count(row) == 1) << row;
    }
    // Outside the range all three answers are false, so "not same-net" must not be taken to mean
    // element-to-element without checking the number first.
    for (int row : {0, 25}) {
        EXPECT_FALSE(IsSameNetAnalysis(row));
        EXPECT_FALSE(IsElementToElementAnalysis(row));
        EXPECT_FALSE(IsOuterLayerAnalysis(row));
    }
}

// The second argument of the Is...Shown functions switches the hiding on; with false each
// analysis, group, page and column is shown.
TEST(CatalogueTest, TelmoHidesItsSets) {
    std::set<int> hiddenAnalyses, hiddenGroups;
    for (int row = 1; row <= kAnalysisNum; ++row) {
        EXPECT_TRUE(IsAnalysisShown(row, false));
        if (!IsAnalysisShown(row, true)) hiddenAnalyses.insert(row);
    }
    for (int row = 1; row <= kAnalysisGroupNum; ++row) {
        EXPECT_TRUE(IsGroupShown(row, false));
        if (!IsGroupShown(row, true)) hiddenGroups.insert(row);
    }
    // Group 2 consists of 10, 11 and 12, which are all hidden, so the group goes too. Analyses 5
    // and 16 are hidden singly, and their groups 1 and 3 stay because other members remain
    // visible.
    EXPECT_EQ(hiddenAnalyses, (std::set<int>{5, 10, 11, 12, 16}));
    EXPECT_EQ(hiddenGroups, (std::set<int>{2}));

    std::vector<std::string> tabs;
    for (eRulePage page : kAllPages) {
        EXPECT_TRUE(IsPageShown(page, false));
        if (IsPageShown(page, true)) tabs.push_back(RulePage(page).title);
    }
    // The remaining tabs keep their page order; only Plane drops out between Signal and Drill.
    EXPECT_EQ(tabs, (std::vector<std::string>{"Signal", "Drill", "Soldermask", "Silkscreen", "Solderpaste"}));

    // Only the Drill registration columns and the Plane page disappear.
    for (eRulePage page : kAllPages) {
        for (int c = 2; c <= RulePage(page).lastColumn; ++c) {
            // Drill columns 26 to 31 are the two registration triples of analysis 16, so they
            // vanish together with it. Hidden analysis 5 has no rule column, which is why the
            // Signal page stays whole.
            const bool hidden = page == kPagePlane || (page == kPageDrill && c >= 26);
            EXPECT_TRUE(IsColumnShown(page, c, false)) << Trace(page, c);
            EXPECT_EQ(IsColumnShown(page, c, true), !hidden) << Trace(page, c);
        }
    }
}

// The design's analysis table names the rule groups each analysis governs; the
// page tables name each group's analysis. The two must agree.
TEST(CatalogueTest, AnalysesGovernTheirRuleGroups) {
    struct Governed {
        int analysis;
        eRulePage page;
        const char* columns;  // group ranges as the analysis table lists them, or ""
        ePageOption option;   // a page option it governs too, or -1
    };
    // A value outside the real options, used where an analysis governs none; it must never be
    // passed to PageOption.
    const ePageOption none = static_cast<ePageOption>(-1);
    const Governed cases[] = {
        {1, kPageSignal, "2-4, 5-7, 8-10", none},
        {2, kPageSignal, "11-12", none},
        {3, kPageSignal, "13-15", none},
        {4, kPageSignal, "16-18", none},
        {5, kPageSignal, "", kOptionTextStrokeWidth},
        {6, kPageSignal, "19, 20-22", kOptionIgnoreTeardrops},
        {7, kPageSignal, "23, 24-26", none},
        {8, kPageSignal, "27, 28-30", none},
        {9, kPageSignal, "31-33, 34-36, 37-39", none},
        {10, kPagePlane, "2-4", none},
        {11, kPagePlane, "", none},  // ALL_THERMAL_SPOKES, no values
        {12, kPagePlane, "", kOptionThermalTieLegs},
        {13, kPageDrill, "2-4, 5-7, 8-10, 11-13, 14-16", none},
        {14, kPageDrill, "17-19, 20-22, 23-25", none},
        {15, kPageDrill, "", kOptionMinimumHoleSize},
        {16, kPageDrill, "26-28, 29-31", none},
        {17, kPageSoldermask, "2-4, 5-7", none},
        {18, kPageSoldermask, "8-10, 11-13, 14-16, 17-19, 20-22, 23-25", none},
        {19, kPageSoldermask, "26-28, 29-31, 32-34", none},
        {20, kPageSoldermask, "35-37, 38-40, 41-43", none},
        {21, kPageSoldermask, "44, 45-47", none},
        {22, kPageSilkscreen, "2-4, 5-7, 8-10, 11-13, 14-16, 17-19, 20-22, 23-25, 26-28, 29-31", none},
        {23, kPageSilkscreen, "32-33", none},
        {24, kPageSolderpaste, "2-4, 5-7", none},
    };
    for (const Governed& c : cases) {
        SCOPED_TRACE("analysis " + std::to_string(c.analysis));
        std::string found;
        // All pages are searched, not just the expected one, so a group that names this analysis
        // on a wrong page is found as well.
        for (eRulePage page : kAllPages)
            for (const RuleGroupDef& g : RuleGroups(page)) {
                if (g.analysis != c.analysis) continue;
                EXPECT_EQ(page, c.page);
                if (!found.empty()) found += ", ";
                found += std::to_string(g.firstColumn);
                // A group of one column is written as a bare number and a wider one as a range.
                // For analysis 6 the text grows from "19" to "19, 20-22", which is the form of the
                // table above.
                if (g.lastColumn != g.firstColumn) found.append("-").append(std::to_string(g.lastColumn));
            }
        // An analysis without rule groups leaves the text empty and must match "".
        EXPECT_EQ(found, c.columns);
        int options = 0;
        for (const PageOptionDef& o : kPageOptions)
            if (o.analysis == c.analysis) {
                ++options;
                EXPECT_EQ(o.option, c.option);
                EXPECT_EQ(o.page, c.page);
            }
        // Counting the hits also catches an option that is missing or entered twice; the checks
        // inside the loop would not run at all for a missing one.
        EXPECT_EQ(options, c.option == none ? 0 : 1);
    }
    // Analysis 11 is the one row above with neither columns nor an option, so code that handles it
    // needs its number.
    EXPECT_EQ(kAllThermalSpokesAnalysis, 11);
}

// ---------------------------------------------------------------------------
// Scheme keywords and units

// The scheme format's rule keyword table, in its own order: keyword, table,
// value keywords with their columns. The catalogue must give each keyword the
// same columns, value keywords and analysis.
TEST(CatalogueTest, RuleKeywordsMatchTheSchemeTable) {
    struct Row {
        const char* keyword;
        eRulePage page;
        const char* values;  // value keyword and column, in file order
        int analysis;
    };
    // A keyword's columns need not start with a severity: SLIVERS_PAD_ENTRY begins with ANGLE in
    // column 19, followed by its triple in 20 to 22. The order of the rows is free, since each
    // keyword is looked up by name.
    const Row rows[] = {
        {"TRACE_TO_TRACE", kPageSignal, "SEVERE 2 MODERATE 3 WARNING 4", 1},
        {"TRACE_TO_PAD", kPageSignal, "SEVERE 5 MODERATE 6 WARNING 7", 1},
        {"PAD_TO_PAD", kPageSignal, "SEVERE 8 MODERATE 9 WARNING 10", 1},
        {"TRACE_WIDTHS", kPageSignal, "MINIMUM 11 MAXIMUM 12", 2},
        {"TRACE_MINIMUM_LENGTHS", kPageSignal, "SEVERE 13 MODERATE 14 WARNING 15", 3},
        {"TRACE_LENGTH_TO_WIDTH_RATIOS", kPageSignal, "SEVERE 16 MODERATE 17 WARNING 18", 4},
        {"SLIVERS_PAD_ENTRY", kPageSignal, "ANGLE 19 SEVERE 20 MODERATE 21 WARNING 22", 6},
        {"SLIVERS_RATIO_BASED", kPageSignal, "RATIO 23 SEVERE 24 MODERATE 25 WARNING 26", 7},
        {"SLIVERS_ACUTE_ANGLE", kPageSignal, "CLEARANCE 27 SEVERE 28 MODERATE 29 WARNING 30", 8},
        {"SLIVERS_PAD_TO_PAD", kPageSignal, "SEVERE 31 MODERATE 32 WARNING 33", 9},
        {"SLIVERS_PAD_TO_VIA", kPageSignal, "SEVERE 34 MODERATE 35 WARNING 36", 9},
        {"SLIVERS_VIA_TO_VIA", kPageSignal, "SEVERE 37 MODERATE 38 WARNING 39", 9},
        {"SILKSCREEN_TO_SMD_PAD", kPageSilkscreen, "SEVERE 20 MODERATE 21 WARNING 22", 22},
        {"SILKSCREEN_TO_MISC_PAD", kPageSilkscreen, "SEVERE 11 MODERATE 12 WARNING 13", 22},
        {"SILKSCREEN_TO_PTH_PAD", kPageSilkscreen, "SEVERE 17 MODERATE 18 WARNING 19", 22},
        {"SILKSCREEN_TO_NPTH_PAD", kPageSilkscreen, "SEVERE 14 MODERATE 15 WARNING 16", 22},
        {"SILKSCREEN_TO_PTH", kPageSilkscreen, "SEVERE 8 MODERATE 9 WARNING 10", 22},
        {"SILKSCREEN_TO_NPTH", kPageSilkscreen, "SEVERE 5 MODERATE 6 WARNING 7", 22},
        {"SILKSCREEN_TO_VIA_PAD", kPageSilkscreen, "SEVERE 29 MODERATE 30 WARNING 31", 22},
        {"SILKSCREEN_TO_VIA_HOLE", kPageSilkscreen, "SEVERE 26 MODERATE 27 WARNING 28", 22},
        {"SILKSCREEN_TO_CONTOUR", kPageSilkscreen, "SEVERE 2 MODERATE 3 WARNING 4", 22},
        {"SILKSCREEN_TO_SOLDERMASK", kPageSilkscreen, "SEVERE 23 MODERATE 24 WARNING 25", 22},
        {"SILKSCREEN_LINE_WIDTHS", kPageSilkscreen, "MINIMUM 32 MAXIMUM 33", 23},
        {"PLANE_TO_PLANE", kPagePlane, "SEVERE 2 MODERATE 3 WARNING 4", 10},
        {"HOLE_TO_HOLE", kPageDrill, "SEVERE 2 MODERATE 3 WARNING 4", 13},
        {"PTH_TO_CONDUCTIVE", kPageDrill, "SEVERE 5 MODERATE 6 WARNING 7", 13},
        {"NPTH_TO_CONDUCTIVE", kPageDrill, "SEVERE 8 MODERATE 9 WARNING 10", 13},
        {"NPTH_TO_TRACE", kPageDrill, "SEVERE 11 MODERATE 12 WARNING 13", 13},
        {"NPTH_TO_CONTOUR", kPageDrill, "SEVERE 14 MODERATE 15 WARNING 16", 13},
        {"NPTH_TO_PAD_ANNULAR", kPageDrill, "SEVERE 20 MODERATE 21 WARNING 22", 14},
        {"PTH_TO_PAD_ANNULAR", kPageDrill, "SEVERE 17 MODERATE 18 WARNING 19", 14},
        {"VIA_TO_PAD_ANNULAR", kPageDrill, "SEVERE 23 MODERATE 24 WARNING 25", 14},
        {"PTH_REGISTRATION", kPageDrill, "SEVERE 26 MODERATE 27 WARNING 28", 16},
        {"NPTH_REGISTRATION", kPageDrill, "SEVERE 29 MODERATE 30 WARNING 31", 16},
        {"SOLDERMASK_TO_SOLDERMASK", kPageSoldermask, "SEVERE 2 MODERATE 3 WARNING 4", 17},
        {"SOLDERMASK_TO_CONDUCTIVE", kPageSoldermask, "SEVERE 5 MODERATE 6 WARNING 7", 17},
        {"SMD_PAD_TO_MASK_ANNULAR", kPageSoldermask, "SEVERE 8 MODERATE 9 WARNING 10", 18},
        {"MISC_PAD_TO_MASK_ANNULAR", kPageSoldermask, "SEVERE 11 MODERATE 12 WARNING 13", 18},
        {"PTH_PAD_TO_MASK_ANNULAR", kPageSoldermask, "SEVERE 14 MODERATE 15 WARNING 16", 18},
        {"NPTH_PAD_TO_MASK_ANNULAR", kPageSoldermask, "SEVERE 17 MODERATE 18 WARNING 19", 18},
        {"PTH_TO_MASK_ANNULAR", kPageSoldermask, "SEVERE 20 MODERATE 21 WARNING 22", 18},
        {"NPTH_TO_MASK_ANNULAR", kPageSoldermask, "SEVERE 23 MODERATE 24 WARNING 25", 18},
        {"MASK_TO_SMD_PAD_ANNULAR", kPageSoldermask, "SEVERE 26 MODERATE 27 WARNING 28", 19},
        {"MASK_TO_MISC_PAD_ANNULAR", kPageSoldermask, "SEVERE 29 MODERATE 30 WARNING 31", 19},
        {"MASK_TO_PTH_PAD_ANNULAR", kPageSoldermask, "SEVERE 32 MODERATE 33 WARNING 34", 19},
        {"EXPOSED_PAD_TO_PAD", kPageSoldermask, "SEVERE 35 MODERATE 36 WARNING 37", 20},
        {"EXPOSED_PAD_TO_NONPAD", kPageSoldermask, "SEVERE 38 MODERATE 39 WARNING 40", 20},
        {"EXPOSED_NONPAD_TO_NONPAD", kPageSoldermask, "SEVERE 41 MODERATE 42 WARNING 43", 20},
        {"SLIVERS_RATIO_BASED_MASK", kPageSoldermask, "RATIO 44 SEVERE 45 MODERATE 46 WARNING 47", 21},
        {"PASTE_TO_EXPOSED_CU_PAD", kPageSolderpaste, "SEVERE 2 MODERATE 3 WARNING 4", 24},
        {"PASTE_PAD_TO_PASTE_PAD", kPageSolderpaste, "SEVERE 5 MODERATE 6 WARNING 7", 24},
    };
    std::size_t groupRows = 0;
    for (eRulePage page : kAllPages) {
        // A set, because groups can share a keyword: Signal column 19 and columns 20 to 22 are two
        // groups but one SLIVERS_PAD_ENTRY. Counting groups instead would give more than the rows
        // of the table.
        std::set<std::string> keywords;
        for (const RuleGroupDef& g : RuleGroups(page)) keywords.insert(g.keyword);
        groupRows += keywords.size();
    }
    EXPECT_EQ(groupRows, std::size(rows));  // no keyword of the catalogue is missing above
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keyword);
        // The span joins all groups of the keyword, so for SLIVERS_PAD_ENTRY it has to run from 19
        // to 22 and not stop at the end of the first group.
        const auto span = FindRuleKeyword(r.keyword);
        ASSERT_TRUE(span.has_value());
        EXPECT_EQ(span->page, r.page);
        EXPECT_EQ(span->analysis, r.analysis);
        std::string values;
        for (int c = span->firstColumn; c <= span->lastColumn; ++c) {
            if (!values.empty()) values += " ";
            // ValueKeyword gives null for a column without a keyword, and a std::string must not
            // be built from null. The span may therefore hold rule columns only.
            values += std::string(ValueKeyword(span->page, c)) + " " + std::to_string(c);
        }
        EXPECT_EQ(values, r.values);
    }
    EXPECT_FALSE(FindRuleKeyword("SILKSCREEN_TO_PTH_TOP").has_value());  // side endings are the caller's
    // Keywords are compared with their case, so the lower-case spelling finds nothing.
    EXPECT_FALSE(FindRuleKeyword("trace_to_trace").has_value());
    EXPECT_FALSE(FindRuleKeyword("").has_value());
}

TEST(CatalogueTest, OnlyRatioAndAngleColumnsAreUnitless) {
    // Gathers each column that claims to have no unit, starting at 0 and going one past the last,
    // so that the columns around the rules must answer false too.
    std::set<std::pair<int, int>> unitless;
    for (eRulePage page : kAllPages)
        for (int c = 0; c <= RulePage(page).lastColumn + 1; ++c)
            if (IsUnitlessColumn(page, c)) unitless.insert({page, c});
    // The acute angle sliver clearance (Signal 27) is a length and is converted.
    const std::set<std::pair<int, int>> expected = {
        {kPageSignal, 16}, {kPageSignal, 17}, {kPageSignal, 18}, {kPageSignal, 19},     {kPageSignal, 23},
        {kPageSignal, 28}, {kPageSignal, 29}, {kPageSignal, 30}, {kPageSoldermask, 44},
    };
    // Comparing the full set works in both directions. A length missing its conversion and a ratio
    // or angle wrongly converted both show. In a ratio group only the ratio itself is unitless:
    // Signal 23 is listed, its triple in 24 to 26 is not.
    EXPECT_EQ(unitless, expected);
}

TEST(CatalogueTest, PageOptionsAndPages) {
    struct PageRow {
        eRulePage page;
        const char* title;
        int dialogId;
        int gridId;
        eRuleRows rows;
        int lastColumn;
    };
    // The dialog and grid ids do not rise with the page order: Drill has 145 and Plane 146,
    // Silkscreen 147 and Soldermask 148. They cannot be worked out from the page and have to be
    // kept in the table.
    const PageRow pages[] = {
        {kPageSignal, "Signal", 144, 1028, kRowsLayers, 39},
        {kPagePlane, "Plane", 146, 1032, kRowsLayers, 4},
        {kPageDrill, "Drill", 145, 1031, kRowsLayers, 31},
        {kPageSoldermask, "Soldermask", 148, 1034, kRowsSides, 47},
        {kPageSilkscreen, "Silkscreen", 147, 1033, kRowsSides, 33},
        {kPageSolderpaste, "Solderpaste", 149, 1035, kRowsSides, 7},
    };
    for (const PageRow& p : pages) {
        const RulePageDef& def = RulePage(p.page);
        EXPECT_STREQ(def.title, p.title);
        EXPECT_EQ(def.dialogId, p.dialogId) << p.title;
        EXPECT_EQ(def.gridId, p.gridId) << p.title;
        // The row kind decides whether a page has one row for each layer or the two fixed side
        // rows.
        EXPECT_EQ(def.rows, p.rows) << p.title;
        EXPECT_EQ(def.lastColumn, p.lastColumn) << p.title;
    }
    const PageOptionDef& teardrops = PageOption(kOptionIgnoreTeardrops);
    EXPECT_STREQ(teardrops.keyword, "IGNORE_TEARDROPS");
    // This option has a parent keyword: in the scheme it belongs to SLIVERS_PAD_ENTRY, which
    // matches its place under analysis 6.
    EXPECT_STREQ(teardrops.parentKeyword, "SLIVERS_PAD_ENTRY");
    const PageOptionDef& spokes = PageOption(kOptionThermalTieLegs);
    EXPECT_STREQ(spokes.valueKeywords[0], "2_SPOKE");
    EXPECT_STREQ(spokes.valueKeywords[1], "4_SPOKE");
    // Spoke values are not lengths and must not change with the unit, unlike the minimum hole
    // size, whose values are.
    EXPECT_FALSE(spokes.lengths);
    EXPECT_TRUE(PageOption(kOptionMinimumHoleSize).lengths);
    // The third value is the Warning one, in line with the "War" heading that stands third among
    // the hole size headings.
    EXPECT_STREQ(PageOption(kOptionMinimumHoleSize).valueKeywords[2], "WARNING");
}

}  // namespace
}  // namespace qm
