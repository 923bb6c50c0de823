// The Excellon reader against gerbv, an independent reading of the same drill
// files: the holes and slots as read, painted here as discs and capsules
// (a pixel is dark when its centre lies within the tool's radius of a hole or
// of a slot's path), and gerbv's drawing of the file on the same window, both
// at 1,000 dpi, differ in at most 0.05 % of the pixels once differences one
// pixel wide (edge rounding) are set aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DrawCompare.h"
#include "env/TempTree.h"
#include "fabdata/Excellon.h"

namespace fs = std::filesystem;

namespace qm::fab {
namespace {

constexpr double kDpi = 1000;

double DistanceToSegment(double px, double py, const FabPoint& a, const FabPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Our reading painted on `window`; false when a slot has an arc (not painted here).
bool Paint(const ExcellonFile& f, const DrawWindow& window, test::BitImage& out) {
    const double pixel = kMmPerInch / kDpi;
    out.width = static_cast<int>(std::lround((window.high.x - window.low.x) / pixel));
    out.height = static_cast<int>(std::lround((window.high.y - window.low.y) / pixel));
    out.dark.assign(static_cast<size_t>(out.width) * out.height, 0);
    auto paint = [&](double x0, double y0, double x1, double y1, double r, auto inside) {
        const int c0 = std::max(0, static_cast<int>((std::min(x0, x1) - r - window.low.x) / pixel) - 1);
        const int c1 =
            std::min(out.width - 1, static_cast<int>((std::max(x0, x1) + r - window.low.x) / pixel) + 1);
        const int r0 = std::max(0, static_cast<int>((window.high.y - std::max(y0, y1) - r) / pixel) - 1);
        const int r1 =
            std::min(out.height - 1, static_cast<int>((window.high.y - std::min(y0, y1) + r) / pixel) + 1);
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col) {
                const double px = window.low.x + (col + 0.5) * pixel,
                             py = window.high.y - (row + 0.5) * pixel;
                if (inside(px, py)) out.dark[static_cast<size_t>(row) * out.width + col] = 1;
            }
    };
    for (const DrillHole& h : f.holes) {
        const double r = h.diameter / 2;
        paint(h.at.x, h.at.y, h.at.x, h.at.y, r,
              [&](double px, double py) { return std::hypot(px - h.at.x, py - h.at.y) <= r; });
    }
    for (const DrillSlot& s : f.slots)
        for (const DrillSegment& g : s.path) {
            if (g.arc) return false;
            const double r = s.diameter / 2;
            paint(g.from.x, g.from.y, g.to.x, g.to.y, r,
                  [&](double px, double py) { return DistanceToSegment(px, py, g.from, g.to) <= r; });
        }
    return true;
}

void Bounds(const ExcellonFile& f, FabPoint& low, FabPoint& high) {
    low = {1e300, 1e300};
    high = {-1e300, -1e300};
    auto add = [&](const FabPoint& p, double r) {
        low = {std::min(low.x, p.x - r), std::min(low.y, p.y - r)};
        high = {std::max(high.x, p.x + r), std::max(high.y, p.y + r)};
    };
    for (const DrillHole& h : f.holes) add(h.at, h.diameter / 2);
    for (const DrillSlot& s : f.slots)
        for (const DrillSegment& g : s.path) {
            add(g.from, s.diameter / 2);
            add(g.to, s.diameter / 2);
        }
}

void ExpectAsGerbv(const std::string& file, const std::string& work) {
    SCOPED_TRACE(file);
    ExcellonFile f;
    Status st = ReadExcellonFile(file, f);
    ASSERT_TRUE(st.Ok()) << st.Located();
    if (f.holes.empty() && f.slots.empty())
        return;  // KiCad writes an empty -NPTH.drl for a board without such holes
    FabPoint low, high;
    Bounds(f, low, high);
    const DrawWindow window = test::GerbvWindow({low.x - 1, low.y - 1}, {high.x + 1, high.y + 1}, kDpi);
    const std::string png = work + "/" + fs::path(file).filename().string() + ".png";
    ASSERT_TRUE(test::GerbvDraw(file, window, kDpi, png));
    test::BitImage theirs, ours;
    ASSERT_TRUE(test::ReadPngBits(png, true, theirs));
    ASSERT_TRUE(Paint(f, window, ours));
    const test::BitDifference d = test::CompareBits(ours, theirs);
    EXPECT_LE(d.WideFraction(), 0.0005)
        << d.wide << " of " << d.total << " pixels differ beyond edge rounding";
    long long dark = 0;
    for (uint8_t p : theirs.dark) dark += p;
    EXPECT_GT(dark, 0) << "gerbv drew nothing";
}

TEST(ExcellonGerbv, HandWrittenFilesAsGerbvDrawsThem) {
    if (!test::HaveGerbv()) GTEST_SKIP() << "gerbv is missing: install the Debian package gerbv";
    qm::test::TempTree tree;
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"inch-lz.drl",
         "M48\nINCH,LZ\nT01C0.0315\nT02C0.125\n%\nT01\nX012345Y-00500\nX02Y01\nT02\nX005Y005\nM30\n"},
        {"inch-tz.drl", "M48\nINCH,TZ\nT1C0.04\n%\nT1\nX12345Y500\nX5000Y20000\nM30\n"},
        {"mm-lz.drl", "M48\nMETRIC,LZ,000.000\nT1C0.800\n%\nT1\nX0105Y00325\nX02Y01\nM30\n"},
        {"mm-tz.drl", "M48\nMETRIC,TZ,000.000\nT1C1.500\n%\nT1\nX10500Y3250\nX2000Y-1000\nM30\n"},
        {"g85.drl", "M48\nMETRIC\nT1C1.0\n%\nT1\nX1.0Y2.0G85X5.0Y2.0\nX1.0Y4.0G85X1.0Y8.0\nM30\n"},
    };
    for (const auto& f : files) {
        const std::string path = tree.Path(f.name);
        std::ofstream(path) << f.text;
        ExpectAsGerbv(path, tree.Root());
    }
}

TEST(ExcellonGerbv, KicadDrillFilesAsGerbvDrawsThem) {
    const std::string board = "/usr/share/kicad/demos/ecc83/ecc83-pp_v2.kicad_pcb";
    if (!test::HaveGerbv() || std::system("kicad-cli version >/dev/null 2>&1") != 0 || !fs::exists(board))
        GTEST_SKIP() << "gerbv, kicad-cli or kicad-demos is missing";
    qm::test::TempTree tree;
    // Not "--excellon-oval-format route": gerbv 2.9 does not draw routed
    // slots (it reports M16 as unsupported); ExcellonTest holds those against
    // the same slots written as G85.
    const struct {
        const char* dir;
        const char* options;
    } variants[] = {{"decimal", ""},
                    {"inch", "-u in --excellon-zeros-format suppressleading"},
                    {"separate", "--excellon-zeros-format suppresstrailing --excellon-separate-th"}};
    for (const auto& v : variants) {
        const std::string dir = tree.MakeDir(v.dir);
        std::string cmd = "kicad-cli pcb export drill -o '";
        cmd.append(dir).append("/' ").append(v.options).append(" '").append(board).append(
            "' >/dev/null 2>&1");
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".drl") ExpectAsGerbv(e.path().string(), tree.Root());
    }
}

}  // namespace
}  // namespace qm::fab
