#include "rules/RulePageTraits.h"

#include <cmath>
#include <string>

namespace qm {

namespace {

// clang-format off
constexpr ExamplePicture kSignalPictures[] = {
    {2, 4, 166}, {5, 7, 168}, {8, 10, 167}, {11, 12, 170}, {13, 15, 171}, {16, 18, 172},
    {19, 22, 174}, {23, 26, 175}, {27, 30, 176}, {31, 33, 177}, {34, 36, 178}, {37, 39, 179},
};
constexpr ExamplePicture kPlanePictures[] = {
    {2, 4, 191},
};
constexpr ExamplePicture kDrillPictures[] = {
    {2, 4, 201}, {5, 7, 202}, {8, 10, 207}, {11, 13, 208}, {14, 16, 209},
    {17, 19, 210}, {20, 22, 211}, {23, 25, 212}, {26, 28, 216}, {29, 31, 218},
};
constexpr ExamplePicture kSoldermaskPictures[] = {
    {2, 4, 193}, {5, 7, 583}, {8, 10, 586}, {11, 13, 587}, {14, 16, 588}, {17, 19, 590}, {20, 22, 591},
    {23, 25, 593}, {26, 28, 594}, {29, 31, 595}, {32, 34, 596}, {35, 37, 597}, {38, 40, 598},
    {41, 43, 599}, {44, 47, 600},
};
constexpr ExamplePicture kSilkscreenPictures[] = {
    {2, 4, 180}, {5, 7, 181}, {8, 10, 182}, {11, 13, 183}, {14, 16, 181}, {17, 19, 185},
    {20, 22, 186}, {23, 25, 187}, {26, 28, 189}, {29, 31, 188}, {32, 33, 190},
};
constexpr ExamplePicture kSolderpastePictures[] = {
    {2, 4, 260}, {5, 7, 259},
};

constexpr RulePageDifferences kDifferences[kRulePageNum] = {
    // page            width  invalid  expand  chars  pad    collapsed  pairs            pictures
    {kPageSignal,      40,    169,     45,     5.5,   true,  40,        kPairsByMin,     kSignalPictures},
    {kPagePlane,       40,    170,     45,     6.0,   false, 40,        kTriplesOnly,    kPlanePictures},
    {kPageDrill,       42,    171,     45,     7.0,   false, 42,        kPairsByDefault, kDrillPictures},
    {kPageSoldermask,  48,    172,     50,     6.0,   false, 48,        kPairsByMin,     kSoldermaskPictures},
    {kPageSilkscreen,  45,    173,     50,     6.0,   false, 45,        kPairsByDefault, kSilkscreenPictures},
    {kPageSolderpaste, 40,    249,     45,     6.0,   false, 40,        kTriplesOnly,    kSolderpastePictures},
};
// clang-format on

constexpr RulePageTraits Traits(const RulePageDifferences& d) {
    const RulePageDef& def = kRulePages[d.page];
    return {d, static_cast<UINT>(def.dialogId), def.gridId, def.lastColumn};
}

// The pages compared, in tab order.
constexpr RulePageTraits kTraits[kRulePageNum] = {
    Traits(kDifferences[0]), Traits(kDifferences[1]), Traits(kDifferences[2]),
    Traits(kDifferences[3]), Traits(kDifferences[4]), Traits(kDifferences[5]),
};

// Evaluated at compile time, so a misplaced row or a picture run outside its page's rule columns
// stops the build.
constexpr bool TraitsFollowTheCatalogue() {
    for (int p = 0; p < kRulePageNum; ++p) {
        if (kDifferences[p].page != p) return false;
        for (const ExamplePicture& picture : kDifferences[p].pictures)
            if (picture.firstColumn < kFirstRuleColumn || picture.lastColumn > kRulePages[p].lastColumn)
                return false;
    }
    return true;
}

static_assert(TraitsFollowTheCatalogue(),
              "page traits must be in tab order and their pictures on their pages' columns");

// Looks for the full words with a capital, so a heading with just "Min" gets the smaller pad of 4.
double Pad(const RulePageTraits& traits, const std::string& longHeading) {
    if (!traits.signalPad) return 0.0;
    const bool minMax =
        longHeading.find("Minimum") != std::string::npos || longHeading.find("Maximum") != std::string::npos;
    return minMax ? 14.0 : 4.0;
}

}  // namespace

const RulePageTraits& PageTraits(eRulePage page) {
    for (const RulePageTraits& t : kTraits)
        if (t.page == page) return t;
    // A value outside the six pages falls back to the Signal row, so callers get a valid
    // reference.
    return kTraits[0];
}

// Both ends of a run count: on the Plane page columns 2, 3 and 4 give 191 and column 5 gives 0.
UINT ExamplePictureId(eRulePage page, int tableColumn) {
    for (const ExamplePicture& p : PageTraits(page).pictures)
        if (tableColumn >= p.firstColumn && tableColumn <= p.lastColumn) return p.bitmapId;
    return 0;
}

int LongHeadingChars(const std::string& longHeading) {
    // The widest of the stem lines, counted from line feed to line feed: the
    // first line's length, or the second's plus its line feed; a two-line
    // heading counts its first line and the line feed after it.
    const auto npos = std::string::npos;
    const size_t first = longHeading.find('\n');
    if (first == npos) return static_cast<int>(longHeading.size());
    const size_t next = longHeading.find('\n', first + 1);
    const size_t last = longHeading.rfind('\n');
    const long f1 = static_cast<long>(first);
    // With -1 for a missing second feed, "Minimum\nWidth" gives f1 = 7, f2 - f1 = -8 and fl - f2 =
    // 8, so 8. "Text\nStroke\nWidth" gives 4, 7 and 0, so 7; what follows the last feed is not
    // measured.
    const long f2 = next == npos ? -1 : static_cast<long>(next);
    const long fl = static_cast<long>(last);
    long chars = f1;
    if (f2 - f1 > chars) chars = f2 - f1;
    if (fl - f2 > chars) chars = fl - f2;
    return static_cast<int>(chars);
}

int ExpandedWidth(const RulePageTraits& traits, const std::string& longHeading) {
    const double chars = LongHeadingChars(longHeading);
    // On the Signal page a heading of 7 characters without "Minimum" or "Maximum" gives 5.5 * 7 +
    // 4 = 42.5, cut to 42.
    return static_cast<int>(std::floor(traits.charWidth * chars + Pad(traits, longHeading)));
}

bool ShouldCollapse(const RulePageTraits& traits, const std::string& longHeading, int width) {
    const double chars = LongHeadingChars(longHeading);
    // The 2 is slack against flipping back: a column expanded to 42 from 42.5 has its limit at
    // 40.5, so it stays long at 41 and collapses at 40. Without the slack it would collapse at 42,
    // right after expanding.
    return traits.charWidth * chars + Pad(traits, longHeading) - 2.0 > width;
}

}  // namespace qm
