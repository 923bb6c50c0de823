// The SVG drawing shown by a real browser: Chromium's screenshot of the SVG
// of each hand-written file against the raster drawing of the same window.
// Clear polarity and the holes of apertures (SVG masks) are what can go
// wrong in SVG alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "DrawCompare.h"
#include "env/TempTree.h"
#include "fabdata/Draw.h"
#include "fabdata/GerberReader.h"

namespace qm::fab {
namespace {

std::string DataFile(const std::string& name) {
    const char* root = std::getenv("QM_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/fabdata/data/gerber/" + name;
}

TEST(DrawSvg, ChromiumShowsWhatTheRasterShows) {
    if (std::system("chromium --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    qm::test::TempTree tmp;
    constexpr double kPixelsPerMm = 20;
    for (const char* file :
         {"polarity_clear.gbr", "aperture_block.gbr", "apertures_mm.gbr", "region_holes.gbr", "macros.gbr"}) {
        SCOPED_TRACE(file);
        GerberImage image;
        std::vector<FabError> errors;
        ASSERT_TRUE(ReadGerberFile(DataFile(file), image, errors));
        DrawWindow w;
        ASSERT_TRUE(DrawImageWindow(image, w));
        // Whole millimetres, so that the page's pixels fall on the raster's.
        w = {{std::floor(w.low.x) - 1, std::floor(w.low.y) - 1},
             {std::ceil(w.high.x) + 1, std::ceil(w.high.y) + 1}};
        const int width = static_cast<int>((w.high.x - w.low.x) * kPixelsPerMm);
        const int height = static_cast<int>((w.high.y - w.low.y) * kPixelsPerMm);
        std::ofstream(tmp.Path("d.svg")) << DrawGerberSvg(image, w);
        std::ofstream(tmp.Path("page.html")) << "<html><body style=\"margin:0;background:#fff\"><img "
                                                "src=\"d.svg\" style=\"display:block;width:"
                                             << width << "px;height:" << height << "px\"></body></html>";
        const std::string shot = tmp.Path("shot.png");
        const std::string cmd =
            "chromium --headless --disable-gpu --no-sandbox --hide-scrollbars --screenshot='" + shot +
            "' --window-size=" + std::to_string(width) + "," + std::to_string(height) + " 'file://" +
            tmp.Path("page.html") + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        test::BitImage browser;
        ASSERT_TRUE(test::ReadPngBits(shot, false, browser));
        DrawRaster ours;
        ASSERT_EQ(DrawGerberRaster(image, w, kPixelsPerMm * kMmPerInch, ours), "");
        const test::BitDifference d = test::CompareBits(test::BitsOf(ours), browser);
        EXPECT_LE(d.WideFraction(), 0.0005)
            << d.wide << " of " << d.total << " pixels differ beyond edge rounding";
    }
}

}  // namespace
}  // namespace qm::fab
