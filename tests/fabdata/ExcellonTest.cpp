// The Excellon reader on small drill files written by hand, one per
// construct, with positions and sizes worked out by hand; its refusals with
// their lines; and the same KiCad board's drill data written by KiCad in every
// number format it offers, which must read as the same holes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "env/TempTree.h"
#include "fabdata/Excellon.h"

namespace fs = std::filesystem;

namespace qm::fab {
namespace {

constexpr double kMm = 1.0;

bool Same(const FabPoint& a, const FabPoint& b) {
    return a.x == b.x && a.y == b.y;
}
constexpr double kInch = 25.4;

struct HoleCase {
    const char* name;
    const char* text;
    std::vector<FabPoint> at;  // expected, mm
    double diameter;           // of every hole, mm
};

class ExcellonHoles : public ::testing::TestWithParam<HoleCase> {};

TEST_P(ExcellonHoles, ReadsPositionsAndSizes) {
    const HoleCase& c = GetParam();
    ExcellonFile f;
    Status st = ReadExcellonText(c.text, "case.drl", f);
    ASSERT_TRUE(st.Ok()) << st.Located();
    ASSERT_EQ(f.holes.size(), c.at.size());
    for (size_t i = 0; i < c.at.size(); ++i) {
        EXPECT_NEAR(f.holes[i].at.x, c.at[i].x, 1e-9) << "hole " << i;
        EXPECT_NEAR(f.holes[i].at.y, c.at[i].y, 1e-9) << "hole " << i;
        EXPECT_NEAR(f.holes[i].diameter, c.diameter, 1e-9);
    }
}

// The values by hand: INCH,LZ with the default 2.4 format reads "012345" as
// 01.2345 in (31.3563 mm) and "-00500" as -00.500 in (-12.7 mm), "0100" as 01.00 in; INCH,TZ reads
// "12345" as 1.2345 in and "500" as 0.0500 in.
INSTANTIATE_TEST_SUITE_P(
    Formats, ExcellonHoles,
    ::testing::Values(
        HoleCase{"MetricDecimal",
                 "M48\nMETRIC\nT1C0.8\n%\nT1\nX10.5Y-3.25\nX.5Y1.\nM30\n",
                 {{10.5, -3.25}, {0.5, 1.0}},
                 0.8 * kMm},
        HoleCase{"InchLeadingZeros",
                 "M48\nINCH,LZ\nT01C0.0315\n%\nT01\nX012345Y-00500\nY0100\nM30\n",
                 {{1.2345 * kInch, -0.5 * kInch}, {1.2345 * kInch, 1.0 * kInch}},
                 0.0315 * kInch},
        HoleCase{"InchTrailingZeros",
                 "M48\nINCH,TZ\nT1C0.0315\n%\nT1\nX12345Y-500\nM30\n",
                 {{1.2345 * kInch, -0.05 * kInch}},
                 0.0315 * kInch},
        HoleCase{"MetricLeadingZerosFormat",
                 "M48\nMETRIC,LZ,000.000\nT1C0.800\n%\nT1\nX0105Y00325\nM30\n",
                 {{10.5, 3.25}},
                 0.8},
        HoleCase{"MetricTrailingZerosFormat",
                 "M48\nMETRIC,TZ,0000.00\nT1C0.800\n%\nT1\nX1050Y-325\nM30\n",
                 {{10.5, -3.25}},
                 0.8},
        HoleCase{"FormatFromComment",
                 "M48\n;FILE_FORMAT=4:2\nMETRIC,TZ\nT1C0.8\n%\nT1\nX1050Y325\nM30\n",
                 {{10.5, 3.25}},
                 0.8},
        HoleCase{"Format1EndsAtM02",
                 "M48\nFMAT,1\nMETRIC\nT1C0.8\n%\nG81\nT1\nX1.0Y2.0\nM02\nX3.0Y4.0\n",
                 {{1, 2}},
                 0.8},
        HoleCase{"Format2KeepsAxisAndRepeats",
                 "M48\nFMAT,2\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nR3X2.0\nY5.0\nM30\n",
                 {{1, 1}, {3, 1}, {5, 1}, {7, 1}, {7, 5}},
                 0.8},
        HoleCase{"IncrementalAndZeroOffset",
                 "M48\nMETRIC\nICI,ON\nT1C0.8\n%\nT1\nX1.0Y1.0\nX1.0\nG90\nG93X10.0Y20.0\nX1.0Y1.0\nM30\n",
                 {{1, 1}, {2, 1}, {11, 21}},
                 0.8},
        HoleCase{"ToolDefinedInBody", "M48\nMETRIC\n%\nT3C0.6\nX1.0Y1.0\nM30\n", {{1, 1}}, 0.6},
        HoleCase{"MetricInBody", "M48\nINCH\nT1C0.8\n%\nM71\nT1\nX1.0Y1.0\nM30\n", {{1, 1}}, 0.8 * kInch}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Excellon, SlotsWrittenAsG85AndRouted) {
    const char* text =
        "M48\nMETRIC\nT1C1.0\n%\nG90\nG05\nT1\n"
        "X1.0Y2.0G85X5.0Y2.0\n"             // a G85 slot
        "G00X0.0Y0.0\nM15\nG01X10.0Y0.0\n"  // a routed path: a line...
        "G03X15.0Y5.0A5.0\n"                // ...a quarter circle about (10,5), anticlockwise
        "G02X25.0Y5.0I5.0J0.0\n"            // ...a half circle about (20,5), clockwise
        "M16\nG05\nX30.0Y30.0\nM30\n";
    ExcellonFile f;
    Status st = ReadExcellonText(text, "slots.drl", f);
    ASSERT_TRUE(st.Ok()) << st.Located();
    ASSERT_EQ(f.slots.size(), 2u);
    const DrillSlot& g85 = f.slots[0];
    EXPECT_TRUE(g85.g85);
    ASSERT_EQ(g85.path.size(), 1u);
    EXPECT_TRUE(Same(g85.path[0].from, {1, 2}));
    EXPECT_TRUE(Same(g85.path[0].to, {5, 2}));
    EXPECT_EQ(g85.line, 8);
    const DrillSlot& rout = f.slots[1];
    EXPECT_FALSE(rout.g85);
    EXPECT_DOUBLE_EQ(rout.diameter, 1.0);
    EXPECT_EQ(rout.line, 10);
    ASSERT_EQ(rout.path.size(), 3u);
    EXPECT_FALSE(rout.path[0].arc);
    EXPECT_TRUE(Same(rout.path[0].to, {10, 0}));
    EXPECT_TRUE(rout.path[1].arc);
    EXPECT_FALSE(rout.path[1].clockwise);
    EXPECT_NEAR(rout.path[1].center.x, 10.0, 1e-12);
    EXPECT_NEAR(rout.path[1].center.y, 5.0, 1e-12);
    EXPECT_TRUE(rout.path[2].clockwise);
    EXPECT_TRUE(Same(rout.path[2].center, {20, 5}));
    // Back in drill mode the next coordinates are a hole again.
    ASSERT_EQ(f.holes.size(), 1u);
    EXPECT_TRUE(Same(f.holes[0].at, {30, 30}));
}

// A tool change lifts the tool: the rout ends there, and a move after it
// cuts nothing until the next M15.
TEST(Excellon, ToolChangeEndsTheRout) {
    const char* text =
        "M48\nMETRIC\nT1C1.0\nT2C2.0\n%\nT1\nG00X0.0Y0.0\nM15\nG01X5.0Y0.0\nT2\nG01X9.0Y0.0\nM15\nG01X9.0Y4."
        "0\nM16\nM30\n";
    ExcellonFile f;
    Status st = ReadExcellonText(text, "rout.drl", f);
    ASSERT_TRUE(st.Ok()) << st.Located();
    ASSERT_EQ(f.slots.size(), 2u);
    EXPECT_EQ(f.slots[0].tool, 1);
    ASSERT_EQ(f.slots[0].path.size(), 1u);
    EXPECT_TRUE(Same(f.slots[0].path[0].to, {5, 0}));
    EXPECT_EQ(f.slots[1].tool, 2);
    ASSERT_EQ(f.slots[1].path.size(), 1u);
    EXPECT_TRUE(Same(f.slots[1].path[0].from, {9, 0}));
    EXPECT_TRUE(Same(f.slots[1].path[0].to, {9, 4}));
}

TEST(Excellon, PlatingFromAttributesCommentsAndName) {
    struct Case {
        const char* file;
        const char* header;  // lines before the tools
        const char* tool;    // lines defining T1
        ePlating expected;
    } cases[] = {
        {"a.drl", "; #@! TF.FileFunction,NonPlated,1,2,NPTH\n", "T1C1\n", ePlating::NonPlated},
        {"a.drl", "; #@! TF.FileFunction,Plated,1,2,PTH\n", "T1C1\n", ePlating::Plated},
        {"a.drl", "; #@! TF.FileFunction,MixedPlating,1,2\n",
         "; #@! TA.AperFunction,NonPlated,NPTH,ComponentDrill\nT1C1\n", ePlating::NonPlated},
        {"board-NPTH.drl", "", "T1C1\n", ePlating::NonPlated},
        {"board-PTH.drl", "", "T1C1\n", ePlating::Plated},
        {"board.drl", ";TYPE=NON_PLATED\n", "T1C1\n", ePlating::NonPlated},
        {"board.drl", "", "T1C1\n", ePlating::Unknown},
    };
    for (const Case& c : cases) {
        std::string text = std::string("M48\n") + c.header + "METRIC\n" + c.tool + "%\nT1\nX1.0Y1.0\nM30\n";
        ExcellonFile f;
        ASSERT_TRUE(ReadExcellonText(text, c.file, f).Ok()) << text;
        ASSERT_EQ(f.holes.size(), 1u);
        EXPECT_EQ(f.holes[0].plating, c.expected) << c.file << "\n" << text;
    }
}

// A tool of diameter 0, as KiCad 9 writes for some boards' vias: the file
// is read, its holes kept with their places, and a note names the tool, its
// line and how many holes it has; a tool of diameter 0 that drills nothing
// is no fault.
TEST(Excellon, AToolOfDiameterZeroIsReadAndNamed) {
    ExcellonFile f;
    const Status st = ReadExcellonText(
        "M48\nMETRIC\nT1C0.800\nT2C0.000\nT3C0.000\n%\nT1\nX1.0Y1.0\nT2\nX2.0Y2.0\nX3.0Y3.0\nM30\n", "z.drl",
        f);
    ASSERT_TRUE(st.Ok()) << st.Located();
    ASSERT_EQ(f.holes.size(), 3u);
    EXPECT_EQ(f.holes[2].diameter, 0.0);
    EXPECT_EQ(f.holes[2].at.x, 3.0);
    ASSERT_EQ(f.notes.size(), 1u);
    EXPECT_NE(f.notes[0].find("T2 (line 4)"), std::string::npos) << f.notes[0];
    EXPECT_NE(f.notes[0].find("its 2 holes"), std::string::npos) << f.notes[0];
}

TEST(Excellon, RefusalsNameTheLine) {
    ExcellonLimits small;
    small.maxItems = 3;
    small.maxTools = 2;
    struct Case {
        const char* text;
        int line;
        const char* says;  // a word of the message
    } cases[] = {
        {"M48\nMETRIC\n%\nX1.0Y1.0\n", 4, "before any tool"},
        {"M48\nMETRIC\nT1C1\n%\nT2\n", 5, "Tool 2"},
        {"M48\nMETRIC\nWOBBLE,3\n%\n", 3, "WOBBLE"},
        {"M48\nMETRIC\nT1C1\n%\nT1\nM97,ABC\n", 6, "M97"},
        {"M48\nMETRIC\nT1C1\n%\nT1\nM25\nX1.0Y1.0\nM01\n", 6, "M25"},
        {"M48\nMETRIC\nT1C1\n%\nT1\nG41\n", 6, "G41"},
        {"M48\nMETRIC\nT1C1\n", 0, "never closed"},
        {"M48\nMETRIC\nT1C1\n%\nT1\nX1.0\0Y1.0\n", 6, "NUL"},
        {"M48\nMETRIC\nT1C1\n%\nT1\nX1234567890123456789012345.0\n", 6, "longer than"},
        {"M48\nMETRIC\nT1C1\n%\nT1\nX1..2Y1.0\n", 6, "not a number"},
        {"M48\nMETRIC\nT1C1\n%\nT1\nG00X0.0Y0.0\nM15\nG03X10.0Y0.0A1.0\n", 8, "radius"},
        {"M48\nMETRIC\nT1C1\n%\nT1\nX0.0Y0.0\nR9999999X1.0\n", 7, "repeat"},
        {"M48\nMETRIC\nT1C1\n%\nT1\nX0.0Y0.0\nR5X1.0\n", 7, "More than 3"},
        {"M48\nMETRIC\nT1C-0.5\n%\n", 3, "cannot be negative"},
        {"M48\nMETRIC\nT1C1.0\nT2C1.0\nT1C2.0\nT3C1.0\n%\n", 6, "More than 2 tools"},
        {"M48\nMETRIC\nT1\n%\n", 3, "without its diameter"},
        {"M48\nMETRIC,QZ\n%\n", 2, "METRIC or INCH"},
        {"M48\nMETRIC\nT1C1\n%\nT1\nG01X1.0Y1.0\n", 6, "outside rout mode"},
    };
    const std::string longLine = "M48\nMETRIC\nT1C1\n%\nT1\nX1.0Y1.0" + std::string(5000, ' ') + "\n";
    {
        ExcellonFile f;
        Status st = ReadExcellonText(longLine, "bad.drl", f);
        EXPECT_EQ(st.Line(), 6);
        EXPECT_NE(st.Text().find("longer than 4096"), std::string::npos) << st.Located();
    }
    for (const Case& c : cases) {
        std::string text(c.text, std::char_traits<char>::length(c.text));
        if (std::string(c.says) == "NUL") text = std::string("M48\nMETRIC\nT1C1\n%\nT1\nX1\0Y1\n", 27);
        ExcellonFile f;
        Status st = ReadExcellonText(text, "bad.drl", f, small);
        ASSERT_FALSE(st.Ok()) << c.text;
        EXPECT_EQ(st.Path(), "bad.drl");
        EXPECT_EQ(st.Line(), c.line) << c.text << " -> " << st.Located();
        EXPECT_NE(st.Text().find(c.says), std::string::npos) << st.Located();
        EXPECT_TRUE(f.holes.empty() && f.slots.empty());
    }
}

TEST(Excellon, OnlyRegularFilesAreRead) {
    test::TempTree tree;
    const std::string fifo = tree.Path("pipe.drl");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink(fifo, tree.Path("link.drl"));
    fs::create_symlink("/dev/zero", tree.Path("zero.drl"));
    for (const std::string& p : {fifo, tree.Path("link.drl"), tree.Path("zero.drl"), tree.Root()}) {
        ExcellonFile f;
        Status st = ReadExcellonFile(p, f);  // a FIFO without a writer: must not wait
        EXPECT_FALSE(st.Ok()) << p;
        EXPECT_NE(st.Text().find("regular file"), std::string::npos) << st.Located();
    }
    ExcellonFile f;
    EXPECT_FALSE(ReadExcellonFile(tree.Path("missing.drl"), f).Ok());
}

// KiCad, the writer of the board's drill data, is the reference: the same
// board written in decimal millimetres and in each other form it offers must
// read as the same holes and slots (within the rounding of the coarser form).
bool HaveKicadCli() {
    return std::system("kicad-cli version >/dev/null 2>&1") == 0;
}

struct Feature {
    double x, y, x2, y2, d;
    bool slot;
    ePlating plating;
};

std::vector<Feature> FeaturesOf(const std::string& dir) {
    std::vector<Feature> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".drl") continue;
        ExcellonFile f;
        Status st = ReadExcellonFile(e.path().string(), f);
        EXPECT_TRUE(st.Ok()) << st.Located();
        for (const DrillHole& h : f.holes)
            out.push_back({h.at.x, h.at.y, h.at.x, h.at.y, h.diameter, false, h.plating});
        for (const DrillSlot& s : f.slots) {
            EXPECT_EQ(s.path.size(), 1u);
            const DrillSegment& g = s.path.front();
            // One slot either way round.
            FabPoint a = g.from, b = g.to;
            if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
            out.push_back({a.x, a.y, b.x, b.y, s.diameter, true, s.plating});
        }
    }
    std::sort(out.begin(), out.end(), [](const Feature& a, const Feature& b) {
        return std::tie(a.slot, a.x, a.y, a.x2, a.y2) < std::tie(b.slot, b.x, b.y, b.x2, b.y2);
    });
    return out;
}

TEST(ExcellonKicad, EveryNumberFormatReadsAsTheSameHoles) {
    const std::string board = "/usr/share/kicad/demos/ecc83/ecc83-pp_v2.kicad_pcb";
    if (!HaveKicadCli() || !fs::exists(board))
        GTEST_SKIP() << "kicad-cli or the kicad-demos boards are missing";
    test::TempTree tree;
    struct Variant {
        const char* dir;
        const char* options;
        double tolerance;  // mm: half a unit of the last digit of this form and of the reference
    } variants[] = {
        {"ref", "--excellon-oval-format alternate", 1e-9},
        {"rout", "--excellon-oval-format route", 1e-9},
        {"mm-lz", "--excellon-zeros-format suppresstrailing", 0.0005},
        {"mm-tz", "--excellon-zeros-format suppressleading", 0.0005},
        {"mm-keep", "--excellon-zeros-format keep", 0.0005},
        {"in-tz", "-u in --excellon-zeros-format suppressleading", 0.00177},
        {"in-dec", "-u in --excellon-separate-th", 0.00177},
    };
    std::vector<Feature> reference;
    for (const Variant& v : variants) {
        const std::string dir = tree.MakeDir(v.dir);
        const std::string cmd =
            "kicad-cli pcb export drill -o '" + dir + "/' " + v.options + " '" + board + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::vector<Feature> got = FeaturesOf(dir);
        if (reference.empty()) {
            reference = got;
            ASSERT_GT(std::count_if(got.begin(), got.end(), [](const Feature& f) { return f.slot; }), 0);
            continue;
        }
        ASSERT_EQ(got.size(), reference.size()) << v.dir;
        // Inch tool sizes are rounded to 0.1 mil by the writer.
        const double sizeTolerance = std::string(v.dir).rfind("in", 0) == 0 ? 0.00128 : 1e-9;
        for (size_t i = 0; i < got.size(); ++i) {
            const Feature &a = got[i], &b = reference[i];
            EXPECT_EQ(a.slot, b.slot) << v.dir << " " << i;
            EXPECT_NEAR(a.x, b.x, v.tolerance + 1e-9) << v.dir << " " << i;
            EXPECT_NEAR(a.y, b.y, v.tolerance + 1e-9) << v.dir << " " << i;
            EXPECT_NEAR(a.x2, b.x2, v.tolerance + 1e-9) << v.dir << " " << i;
            EXPECT_NEAR(a.y2, b.y2, v.tolerance + 1e-9) << v.dir << " " << i;
            EXPECT_NEAR(a.d, b.d, sizeTolerance) << v.dir << " " << i;
            EXPECT_EQ(a.plating, b.plating) << v.dir << " " << i;
        }
    }
}

}  // namespace
}  // namespace qm::fab
