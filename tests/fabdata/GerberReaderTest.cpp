// The Gerber reader on small hand-written files, one per construct: the area
// of the image (GEOS's, on our polygons) against a value worked out by hand
// from the shapes' formulas, the drawing against gerbv's, the attributes, and
// the refusals of bad and hostile input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "DrawCompare.h"
#include "env/TempTree.h"
#include "fabdata/Draw.h"
#include "fabdata/Geometry.h"
#include "fabdata/GerberReader.h"
#include "fabdata/Macro.h"

namespace qm::fab {
namespace {

constexpr double kPi = std::numbers::pi;

std::string DataFile(const std::string& name) {
    const char* root = std::getenv("QM_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/fabdata/data/gerber/" + name;
}

std::string Errors(const std::vector<FabError>& errors) {
    std::string s;
    for (const FabError& e : errors) s += FormatFabError(e) + "\n";
    return s;
}

// Area of a strip |y| < h/2 across a disk of radius r, both sides of the center.
double StripInDisk(double r, double h) {
    const auto f = [r](double y) { return (y * std::sqrt(r * r - y * y) + r * r * std::asin(y / r)) / 2; };
    return 2 * (f(h / 2) - f(-h / 2));
}

struct AreaCase {
    const char* file;
    double area;  // mm^2, from the formulas of the shapes
    const char* why;
    // What gerbv draws for comparison: the file itself, or where gerbv
    // 2.9.6 does not read the construct (LM/LR/LS, AB, OF, parentheses in
    // macros, coordinates without an operation) the same image written by
    // hand without it.
    const char* gerbvReference = nullptr;
};

const double kCap = kPi * 0.25 * 0.25;  // a round end of a 0.5 mm line, both halves
const double kInch = 25.4;

const AreaCase kAreaCases[] = {
    {"apertures_mm.gbr",
     kPi*(1 - 0.0625) + (2 - kPi * 0.0625) + (2 + kPi / 4) + 3 * std::sqrt(3.0) / 2 +
         (2 + kPi / 4 - kPi * 0.04),
     "C, R, O, P, each hole taken out of its own aperture only"},
    {"lines_inch_trailing.gbr",
     (kInch * 0.01 * kInch + kPi * std::pow(0.005 * kInch, 2)) + 0.02 * kInch*(0.5 + 0.01) * kInch,
     "trailing-zero coordinates in inches; a rectangle drawing a line sweeps its whole outline"},
    {"deprecated.gbr",
     kPi* std::pow(0.05 * kInch, 2) + (2 * 0.02 + 0.5 * 0.02) * kInch* kInch +
         kPi* std::pow(0.01 * kInch, 2) - std::pow(0.01 * kInch, 2) * (1 - kPi / 4) +
         (0.2 * 0.02 * kInch * kInch + kPi * std::pow(0.01 * kInch, 2)),
     "G70, G90, G91, G54, harmless image commands, an offset, and a coordinate that repeats D01",
     "deprecated_expanded.gbr"},
    {"region_holes.gbr", (100 - 16) + 4 + kPi * 25 / 2, "a cut-in hole, two contours, an arc edge"},
    {"polarity_clear.gbr", 100 - kPi * 4 + 4, "LPC clears what is below, LPD draws again"},
    {"step_repeat.gbr", 6 * (4 + 2 * 0.5 + kCap), "SR copies both objects 3 x 2 times"},
    {"aperture_block.gbr", 64 + 2.25 * kPi,
     "blocks nested, flashed, flashed clear (polarities toggled) and transformed",
     "aperture_block_expanded.gbr"},
    {"arcs_single_quadrant.gbr",
     kPi*(5.25 * 5.25 - 4.75 * 4.75) + kPi / 4 * (10.25 * 10.25 - 9.75 * 9.75) + kCap,
     "G74 picks each quarter's center from unsigned offsets"},
    {"arcs_multi_quadrant.gbr",
     kPi*(5.25 * 5.25 - 4.75 * 4.75) + 3 * kPi / 4 * (5.25 * 5.25 - 4.75 * 4.75) + kCap,
     "G75: equal ends make a full circle; a three-quarter arc"},
    {"macros.gbr",
     (2 - kPi * 0.0625) + 2 + 3 * std::sqrt(3.0) / 2 +
         (3 * kPi - 2 * (StripInDisk(2, 0.5) - StripInDisk(1, 0.5))) + 1.5 + kPi + 4 + 0.8,
     "expressions, variables, primitives 1, 4, 5, 7, 20, 21, exposure off, rotation", "macros_evaluated.gbr"},
    {"block_transformed.gbr", 2 + 2 + 0.5, "a block's own rotation composed with each flash's, scaling too",
     "block_transformed_expanded.gbr"},
    {"macro_line_breaks.gbr", 50, "line breaks inside a macro's numbers are no separators (10 x 10 / 2)",
     "macro_line_breaks_joined.gbr"},
    {"transforms.gbr", 1 + 4 + 3 + 1, "LS scales the area, LM and LR keep it; the region is untouched",
     "transforms_expanded.gbr"},
};

TEST(GerberReader, EachConstructHasTheAreaWorkedOutByHand) {
    FabGeometry geometry;
    for (const AreaCase& c : kAreaCases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.why);
        GerberImage image;
        std::vector<FabError> errors;
        ASSERT_TRUE(ReadGerberFile(DataFile(c.file), image, errors)) << Errors(errors);
        GeosPtr g = geometry.Image(image);
        ASSERT_TRUE(g) << geometry.LastMessage();
        // Chords lie inside arcs by at most 0.5 um: a few thousandths of the area.
        EXPECT_NEAR(geometry.Area(g.get()), c.area, c.area * 2e-3);
    }
}

TEST(GerberReader, EachConstructIsDrawnAsGerbvDrawsIt) {
    if (!test::HaveGerbv()) GTEST_SKIP() << "gerbv is not installed: the drawings are not compared";
    qm::test::TempTree tmp;
    constexpr double kDpi = 1000;
    for (const AreaCase& c : kAreaCases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.why);
        GerberImage image;
        std::vector<FabError> errors;
        ASSERT_TRUE(ReadGerberFile(DataFile(c.file), image, errors)) << Errors(errors);
        DrawWindow bounds;
        ASSERT_TRUE(DrawImageWindow(image, bounds));
        const DrawWindow window = test::GerbvWindow({bounds.low.x - 1, bounds.low.y - 1},
                                                    {bounds.high.x + 1, bounds.high.y + 1}, kDpi);
        DrawRaster ours;
        ASSERT_EQ(DrawGerberRaster(image, window, kDpi, ours), "");
        const std::string png = tmp.Path("gerbv.png");
        ASSERT_TRUE(
            test::GerbvDraw(DataFile(c.gerbvReference ? c.gerbvReference : c.file), window, kDpi, png));
        test::BitImage theirs;
        ASSERT_TRUE(test::ReadPngBits(png, true, theirs));
        const test::BitDifference d = test::CompareBits(test::BitsOf(ours), theirs);
        EXPECT_LE(d.WideFraction(), 0.0005)
            << d.wide << " of " << d.total << " pixels differ beyond edge rounding";
    }
}

// What one object carries, from a file as KiCad writes it.
TEST(GerberReader, ObjectsCarryTheirAttributesAndLine) {
    const std::string text =
        "%TF.FileFunction,Copper,L1,Top*%\n"                     // 1
        "%TF.FilePolarity,Positive*%\n"                          // 2
        "%FSLAX46Y46*%\n%MOMM*%\n"                               // 3-4
        "%TA.AperFunction,SMDPad,CuDef*%\n"                      // 5
        "%ADD10R,1.0X1.0*%\n%TD*%\n"                             // 6-7
        "%TA.AperFunction,Conductor*%\n"                         // 8
        "%ADD11C,0.25*%\n%TD*%\n"                                // 9-10
        "%TO.N,GND*%\n%TO.C,R1*%\n%TO.P,R1,2,Passive*%\n"        // 11-13
        "D10*\nX1000000Y0D03*\n%TD*%\n"                          // 14-16
        "%TO.N,/VCC*%\nD11*\nX0Y0D02*\nX5000000Y0D01*\n%TD*%\n"  // 17-21
        "%TA.AperFunction,Conductor*%\nG36*\nX0Y0D02*\nX1000000Y0D01*\nY1000000D01*\nX0Y0D01*\nG37*\n"  // 22-28
        "M02*\n";
    GerberImage image;
    std::vector<FabError> errors;
    ASSERT_TRUE(ReadGerberText(text, "a.gbr", image, errors)) << Errors(errors);
    EXPECT_EQ(image.FileAttribute("FileFunction"), "Copper,L1,Top");
    EXPECT_EQ(image.FileAttribute("FilePolarity"), "Positive");
    ASSERT_EQ(image.objects.size(), 3u);
    struct Want {
        eGerberObjectKind kind;
        int line;
        GerberAttributes attributes;
    };
    const Want want[] = {
        {eGerberObjectKind::kFlash, 15, {"SMDPad,CuDef", "GND", "R1", "R1", "2", "Passive"}},
        {eGerberObjectKind::kLine, 20, {"Conductor", "/VCC", "", "", "", ""}},
        {eGerberObjectKind::kRegion, 25, {"Conductor", "", "", "", "", ""}},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const GerberObject& o = image.objects[i];
        EXPECT_EQ(o.kind, want[i].kind);
        EXPECT_EQ(o.line, want[i].line);
        const GerberAttributes& a = image.attributes[o.attributes];
        EXPECT_EQ(a.aperFunction, want[i].attributes.aperFunction);
        EXPECT_EQ(a.net, want[i].attributes.net);
        EXPECT_EQ(a.component, want[i].attributes.component);
        EXPECT_EQ(a.pinComponent, want[i].attributes.pinComponent);
        EXPECT_EQ(a.pinNumber, want[i].attributes.pinNumber);
        EXPECT_EQ(a.pinFunction, want[i].attributes.pinFunction);
    }
}

const char* const kHead = "%FSLAX26Y26*%\n%MOMM*%\n%ADD10C,1*%\nD10*\n";  // lines 1-4

struct BadCase {
    std::string text;
    int line;
    const char* message;  // a part of the first error
    const char* why;
};

TEST(GerberReader, BadInputIsRefusedWithFileLineAndWhat) {
    const std::string digits(100, '7');
    const BadCase cases[] = {
        {std::string(kHead) + "X0Y0D03*\n", 6, "ends without M02", "a truncated file is not taken as whole"},
        {std::string(kHead) + "D11*\nM02*\n", 5, "D11: an aperture that is not defined",
         "undefined aperture"},
        {"%FSLAX26Y26*%\nX0Y0D02*\nM02*\n", 2, "before the units (MO)", "coordinates need units"},
        {"%MOMM*%\nX0Y0D02*\nM02*\n", 2, "before the format (FS)", "coordinates need a format"},
        {std::string(kHead) + "%IPNEG*%\nM02*\n", 5, "negative image (IPNEG) is not supported",
         "a deprecated command that changes the image is refused, not ignored"},
        {std::string(kHead) + "%MIA1B0*%\nM02*\n", 5, "mirror image", "mirroring the image is refused"},
        {std::string(kHead) + "%SFA2B2*%\nM02*\n", 5, "scale factor", "scaling the image is refused"},
        {std::string(kHead) + "%ADD11Q,1*%\nM02*\n", 5, "template 'Q'", "an unknown aperture template"},
        {std::string(kHead) + "%ADD11C,1X*%\nM02*\n", 5, "parameter ''", "an empty parameter"},
        {std::string(kHead) + "%ADD10C,2*%\nM02*\n", 5, "D10 defined a second time (first at line 3)",
         "a D code defined twice"},
        {std::string(kHead) + "%AMM*\n1,1,$1+*%\nM02*\n", 6, "macro 'M'", "an expression cut short"},
        {std::string(kHead) + "%AMM*\n6,0,0,5,0.5,0.5,2,0.1,6,0*%\nM02*\n", 6, "moire",
         "the deprecated moire primitive is refused by name"},
        {std::string(kHead) + "%AMM*\n1,1,1,0*%\n%ADD11M*%\nM02*\n", 6, "primitive 1 with 3 arguments",
         "a primitive with too few arguments"},
        {std::string(kHead) + "G36*\nX0Y0D03*\nG37*\nM02*\n", 6, "D03 (flash) inside a region",
         "no flash inside a region"},
        {std::string(kHead) + "%ADD11R,1X1*%\nD11*\nG75*\nG03X1Y1I1J0D01*\nM02*\n", 8, "not a circle",
         "only a circle draws an arc"},
        {std::string(kHead) + "G37*\nM02*\n", 5, "G37 without a region", "a region closed twice"},
        {std::string(kHead) + "%ABD20*%\nX0Y0D03*\nM02*\n", 5, "aperture block (AB) that is not closed",
         "an open block at the end"},
        {std::string(kHead) + "%LPX*%\nM02*\n", 5, "where D or C was expected", "a bad polarity"},
        {std::string(kHead) + "%FSLAX2Y2*%\nM02*\n", 5, "where a format such as LAX26Y26", "a bad format"},
        {std::string(kHead) + "%XY1*%\nM02*\n", 5, "unknown extended command 'XY1'", "an unknown command"},
        {std::string(kHead) + "X" + digits + "D02*\nM02*\n", 5,
         "coordinate of 100 digits, more than the bound of 18", "a number of absurd length"},
        {std::string(kHead) + "%SRX100000Y10000I1J1*%\nD10*\nX0Y0D03*\n%SR*%\nM02*\n", 5,
         "step and repeat of 1000000000 copies, more than the bound", "SR of 10^9 copies refused at once"},
        {std::string(kHead) + "X1Y1D03*\nX" + std::string(3 << 20, '1') + "Y0D03*\nM02*\n", 6,
         "more than 1048576 characters (the bound of one command)", "a 3 MB coordinate line"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.why);
        GerberImage image;
        std::vector<FabError> errors;
        EXPECT_FALSE(ReadGerberText(c.text, "bad.gbr", image, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].where.file, "bad.gbr");
        EXPECT_EQ(errors[0].where.line, c.line) << Errors(errors);
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << Errors(errors);
    }
}

// Copies of copies: a block of 10 flashes nested nine deep is 10^9 objects.
// With a small bound the refusal comes after little work and memory.
TEST(GerberReader, NestedBlocksStopAtTheBoundOnObjects) {
    std::string text = kHead;
    text += "%ABD100*%\nX0Y0D03*\n%AB*%\n";
    for (int level = 1; level <= 9; ++level) {
        text +=
            std::string("%ABD") + std::to_string(100 + level) + "*%\nD" + std::to_string(99 + level) + "*\n";
        for (int i = 0; i < 10; ++i) text += std::string("X") + std::to_string(i) + "000000Y0D03*\n";
        text += "%AB*%\n";
    }
    text += "D109*\nX0Y0D03*\nM02*\n";
    GerberLimits limits;
    limits.maxObjects = 100000;
    GerberImage image;
    std::vector<FabError> errors;
    EXPECT_FALSE(ReadGerberText(text, "blocks.gbr", image, errors, limits));
    ASSERT_EQ(errors.size(), 1u) << Errors(errors);
    EXPECT_NE(errors[0].message.find("more than 100000 graphical objects (the bound)"), std::string::npos)
        << Errors(errors);
    // Level 6 (lines 73 to 85) holds 10^5 objects after its first flash of
    // level 5; its second flash, on line 76, is the one refused.
    EXPECT_EQ(errors[0].where.line, 76);
    EXPECT_LE(image.objects.size(), limits.maxObjects);
}

// A big aperture flashed many times: few objects, but polygons without end.
TEST(GerberReader, TheWorkOfAllPolygonsIsBounded) {
    std::string text = std::string(kHead) + "%ADD11C,1000*%\nD11*\n";
    for (int i = 0; i < 100; ++i) text += "X0Y0D03*\n";
    text += "M02*\n";
    GerberLimits limits;
    limits.maxVertices = 50000;
    GerberImage image;
    std::vector<FabError> errors;
    EXPECT_FALSE(ReadGerberText(text, "big.gbr", image, errors, limits));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("more than 50000 polygon vertices in all objects (the bound"),
              std::string::npos)
        << Errors(errors);
}

TEST(GerberReader, AMacroOfTooManyPrimitivesIsRefusedNamingTheBound) {
    std::string text = std::string(kHead) + "%AMBIG*\n";
    for (size_t i = 0; i <= kMaxMacroStatements; ++i) text += "1,1,1,0,0*\n";
    text += "%\nM02*\n";
    GerberImage image;
    std::vector<FabError> errors;
    EXPECT_FALSE(ReadGerberText(text, "macro.gbr", image, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].message.find("more than 10000 statements in one macro (the bound)"),
              std::string::npos)
        << Errors(errors);
}

// Every cut of a valid file before its M02 is refused, never read as a
// smaller image and never a crash.
TEST(GerberReader, EveryPrefixOfAFileIsRefused) {
    std::ifstream in(DataFile("macros.gbr"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = text.find("M02*");
    ASSERT_NE(end, std::string::npos);
    for (size_t n = 0; n < end + 3; ++n) {
        GerberImage image;
        std::vector<FabError> errors;
        EXPECT_FALSE(ReadGerberText(std::string_view(text).substr(0, n), "cut.gbr", image, errors)) << n;
        EXPECT_FALSE(errors.empty());
    }
}

TEST(GerberReader, OnlyRegularFilesAreRead) {
    qm::test::TempTree tmp;
    const std::string fifo = tmp.Path("pipe.gbr");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = tmp.Path("link.gbr");
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    const std::string folder = tmp.MakeDir("folder.gbr");
    for (const std::string& path : {fifo, link, folder, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        GerberImage image;
        std::vector<FabError> errors;
        // A read of a pipe with no writer would wait for ever: the test ends
        // only because nothing is read.
        EXPECT_FALSE(ReadGerberFile(path, image, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].where.file, path);
        EXPECT_NE(errors[0].message.find("only regular files are read"), std::string::npos) << Errors(errors);
    }
    GerberImage image;
    std::vector<FabError> errors;
    EXPECT_FALSE(ReadGerberFile(tmp.Path("missing.gbr"), image, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("cannot open the file"), std::string::npos);
}

}  // namespace
}  // namespace qm::fab
