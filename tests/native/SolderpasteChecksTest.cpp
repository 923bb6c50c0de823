// The solder paste analysis (24) on small Gerber sets: paste to paste, and
// paste to the bare copper of a pad it is not printed on.
#include <gtest/gtest.h>

#include "Checks.h"
#include "NativeFixture.h"
#include "SchemeFixture.h"

namespace qm::native {
namespace {

using namespace test;

Findings Paste(const Board& board, const Scheme& scheme) {
    return RunGroup(&CheckSolderpaste, board, scheme);
}

// Round paste prints (their first vertex, at angle 0, on the true circle)
// beside square pads and prints.
struct PasteBoard {
    GerberWriter top{"Copper,L1,Top"};
    GerberWriter paste{"Paste,Top"};
    GerberWriter mask{"Soldermask,Top"};
    PasteBoard() {
        top.Aperture(10, "R,1.0X1.0", "SMDPad,CuDef");
        paste.Aperture(10, "C,1.0").Aperture(11, "R,1.0X1.0").Aperture(12, "C,0.9");
        paste.Flash(10, {0, 0}).Flash(11, {1.08, 0});  // print to print 0.08
        // Printed on pad A, 0.12 from bare pad B; pad C as near but tented.
        top.Flash(10, {10, 0}).Flash(10, {11.07, 0});
        paste.Flash(12, {10, 0});
        mask.Box({9, -1}, {12, 1});
        top.Flash(10, {20, 0}).Flash(10, {21.07, 0});
        paste.Flash(12, {20, 0});
        mask.Box({19.45, -0.55}, {20.55, 0.55});
        // A print on pad D that reaches onto pad E: a bridge, a gap of 0.
        top.Flash(10, {30, 0}).Flash(10, {31.07, 0});
        paste.Aperture(13, "R,1.2X0.8").Flash(13, {30.2, 0});
        mask.Box({29, -1}, {32, 1});
        // A print on pad F that covers a via in the pad, of its net: no bridge.
        top.Net("V").Flash(10, {40, 0});
        top.Aperture(11, "C,0.6", "ViaPad").Net("V").Flash(11, {40.4, 0});
        paste.Flash(11, {40, 0});
        mask.Box({39, -1}, {41, 1});
    }
};

TEST(SolderpasteProximity, PrintsAndBarePads) {
    PasteBoard b;
    const Board board = BoardOf({CopperText(1, "Top", b.top), LayerText("Soldermask", "Top", b.mask),
                                 LayerText("Paste", "Top", b.paste)});
    Scheme scheme(1);
    scheme.Tick(24)
        .Values("PASTE_PAD_TO_PASTE_PAD", 1, {0.1, 0.15, 0.2})
        .Values("PASTE_TO_EXPOSED_CU_PAD", 1, {0.1, 0.15, 0.2});
    const Findings out = Paste(board, scheme);
    ExpectHazards(HazardsOf(out, "PASTE_PAD_TO_PASTE_PAD_TOP"), {{0.08, S, 0.1, {0.54, 0}}}, "prints");
    std::vector<Finding> toPad = HazardsOf(out, "PASTE_TO_EXPOSED_CU_PAD_TOP");
    const auto bridge =
        std::find_if(toPad.begin(), toPad.end(), [](const Finding& f) { return f.at.x > 29; });
    ASSERT_NE(bridge, toPad.end());
    EXPECT_EQ(bridge->measured, 0.0);
    EXPECT_EQ(bridge->severity, S);
    EXPECT_GE(bridge->at.x, 30.57 - 1e-9);
    EXPECT_LE(bridge->at.x, 30.8 + 1e-9);
    toPad.erase(bridge);
    ExpectHazards(toPad, {{0.12, M, 0.15, {10.51, 0}}}, "the bare pad only, not the tented one");
    EXPECT_TRUE(WasChecked(out, 24));

    // Without a soldermask file every pad is bare.
    const Board noMask = BoardOf({CopperText(1, "Top", b.top), LayerText("Paste", "Top", b.paste)});
    EXPECT_EQ(HazardsOf(Paste(noMask, scheme), "PASTE_TO_EXPOSED_CU_PAD_TOP").size(), 3u);

    // Without a paste file nothing is checked, and the run says why.
    const Board noPaste = BoardOf({CopperText(1, "Top", b.top)});
    const Findings none = Paste(noPaste, scheme);
    EXPECT_NE(WhyNotChecked(none, 24).find("no solder paste file for the Top side"), std::string::npos);
    EXPECT_FALSE(WasChecked(none, 24));
}

}  // namespace
}  // namespace qm::native
