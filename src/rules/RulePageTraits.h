// What sets the six rule pages apart, as data: one row per page, so the
// pages share one implementation (CRuleGridPage).
#pragma once

#include <span>

#include "model/Catalogue.h"
#include "platform/toolkit/WinDefs.h"

namespace qm {

// A run of table columns that shows one example picture.
struct ExamplePicture {
    int firstColumn;
    int lastColumn;
    UINT bitmapId;
};

// How the order test finds the pairs of a page, after the triples (a heading
// with "Sev", and on the Drill page columns 26 and 29).
enum ePairRule : int {
    kPairsByMin,      // a heading with "Min" starts a pair; any other column stands alone
    kPairsByDefault,  // every column that starts no triple starts a pair
    kTriplesOnly,     // no pairs
};

// What sets a page apart beyond the catalogue's facts.
struct RulePageDifferences {
    eRulePage page;
    int ruleColumnWidth;      // every rule column at the start
    unsigned invalidValueId;  // "The entered value in \"<tab>\" tab is invalid\n"

    // Heading toggle: a short heading wider than expandAbove shows the long
    // one at floor(charWidth * L + pad) (L from the long heading's lines); a
    // long heading for which charWidth * L + pad - 2 exceeds the width goes
    // back to the short one at collapsedWidth. pad is Signal's alone: 14 for
    // a minimum/maximum heading, else 4.
    int expandAbove;
    double charWidth;
    bool signalPad;
    int collapsedWidth;

    ePairRule pairs;

    std::span<const ExamplePicture> pictures;
};

// A page's differences with the catalogue's dialog and grid ids and last
// column of the page.
struct RulePageTraits : RulePageDifferences {
    UINT dialogId;
    int gridId;
    int lastColumn;
};

const RulePageTraits& PageTraits(eRulePage page);

// The example picture of a table column of `page`; 0 for none.
UINT ExamplePictureId(eRulePage page, int tableColumn);

// The expanded width and the collapse limit of a column whose long heading
// is `longHeading`.
int LongHeadingChars(const std::string& longHeading);
int ExpandedWidth(const RulePageTraits& traits, const std::string& longHeading);
// True when a column showing its long heading at `width` is narrowed enough
// to go back to its short heading.
bool ShouldCollapse(const RulePageTraits& traits, const std::string& longHeading, int width);

}  // namespace qm
