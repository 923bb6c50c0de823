// quillmark-cli draw as its users run it: the PNG it writes read back with
// libpng, a job's layer with its outline and holes, and the refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "DrawCompare.h"
#include "env/TempTree.h"
#include "fabdata/Draw.h"
#include "fabdata/GerberReader.h"

namespace qm::fab {
namespace {

struct CliRun {
    int status = -1;
    std::string output;  // standard output and error together
};

CliRun Cli(const std::string& args) {
    CliRun r;
    const std::string cmd = std::string(QMCLI_PATH) + " " + args + " 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A 10 x 10 mm copper square with a 1 mm and a 2 mm hole, and its outline.
const char* const kCopper =
    "%TF.FileFunction,Copper,L1,Top*%\n%FSLAX46Y46*%\n%MOMM*%\n%ADD10R,10X10*%\nD10*\nX5000000Y5000000D03*"
    "\nM02*\n";
const char* const kBottom =
    "%TF.FileFunction,Copper,L2,Bot*%\n%FSLAX46Y46*%\n%MOMM*%\n%ADD10R,10X10*%\nD10*\nX5000000Y5000000D03*"
    "\nM02*\n";
const char* const kOutline =
    "%TF.FileFunction,Profile,NP*%\n%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX-1000000Y-1000000D02*\n"
    "X11000000Y-1000000D01*\nX11000000Y11000000D01*\nX-1000000Y11000000D01*\nX-1000000Y-1000000D01*\nM02*\n";
const char* const kDrill =
    "M48\n; #@! "
    "TF.FileFunction,Plated,1,2,PTH\nMETRIC,TZ\nT1C1.000\nT2C2.000\n%\nG90\nG05\nT1\nX3.0Y3.0\nT2\nX7.0Y7.0\n"
    "M30\n";

// The pixel of a raster PNG at a point of the file's plane (millimetres).
bool DarkAt(const test::BitImage& png, const DrawWindow& w, double dpi, FabPoint p) {
    const double px = kMmPerInch / dpi;
    const int col = static_cast<int>((p.x - w.low.x) / px), row = static_cast<int>((w.high.y - p.y) / px);
    return png.dark[static_cast<size_t>(row) * png.width + col] != 0;
}

TEST(DrawCommand, APngReadBackIsTheDrawing) {
    qm::test::TempTree tmp;
    const std::string gbr = tmp.Path("c.gbr"), png = tmp.Path("c.png");
    Write(gbr, kCopper);
    const CliRun r = Cli("draw '" + gbr + "' -o '" + png + "' --dpi 254 --window -1,-1,11,11");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Drawn: " + png), std::string::npos) << r.output;
    test::BitImage read;
    ASSERT_TRUE(test::ReadPngBits(png, false, read));
    // 12 mm at 254 dpi: 10 pixels a millimetre; the square covers 100 x 100.
    ASSERT_EQ(read.width, 120);
    ASSERT_EQ(read.height, 120);
    long dark = 0;
    for (uint8_t d : read.dark) dark += d;
    EXPECT_EQ(dark, 100 * 100);
    EXPECT_TRUE(read.dark[15 * 120 + 15]);
    EXPECT_FALSE(read.dark[5 * 120 + 5]);
}

TEST(DrawCommand, AJobLayerWithItsOutlineAndHoles) {
    qm::test::TempTree tmp;
    const std::string data = tmp.MakeDir("board");
    Write(data + "/board-F_Cu.gtl", kCopper);
    Write(data + "/board-B_Cu.gbl", kBottom);
    Write(data + "/board-Edge_Cuts.gm1", kOutline);
    Write(data + "/board-PTH.drl", kDrill);
    const CliRun imported = Cli("job import '" + data + "'");
    ASSERT_EQ(imported.status, 0) << imported.output;
    const std::string job = data + "/board.fabjob";
    const std::string png = tmp.Path("layer.png");
    const DrawWindow w{{-2, -2}, {12, 12}};
    constexpr double kDpi = 254;
    struct Case {
        const char* flags;
        bool holeDark, outlineDark;
    } cases[] = {
        {"", true, false},                             // the layer alone: no holes punched, no outline
        {"--with-holes", false, false},                // holes punched
        {"--with-outline --with-holes", false, true},  // both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const CliRun r = Cli("draw '" + job + "' --layer 1 " + c.flags + " -o '" + png +
                             "' --dpi 254 --window -2,-2,12,12");
        ASSERT_EQ(r.status, 0) << r.output;
        test::BitImage read;
        ASSERT_TRUE(test::ReadPngBits(png, false, read));
        EXPECT_EQ(DarkAt(read, w, kDpi, {3.0, 3.0}), c.holeDark);
        EXPECT_EQ(DarkAt(read, w, kDpi, {7.0, 7.0}), c.holeDark);
        EXPECT_TRUE(DarkAt(read, w, kDpi, {3.0, 3.7}));  // outside the 1 mm hole
        EXPECT_EQ(DarkAt(read, w, kDpi, {-1.0, 5.0}), c.outlineDark);
    }
    const CliRun byName = Cli("draw '" + job + "' --layer nosuch -o '" + png + "'");
    EXPECT_EQ(byName.status, 2);
    EXPECT_NE(byName.output.find("--layer nosuch: the job has no such layer; its layers are 1 "),
              std::string::npos)
        << byName.output;
}

TEST(DrawCommand, RefusalsSayWhatIsWrong) {
    qm::test::TempTree tmp;
    const std::string good = tmp.Path("good.gbr"), bad = tmp.Path("bad.gbr");
    Write(good, kCopper);
    Write(bad, "%FSLAX46Y46*%\n%MOMM*%\nD10*\nM02*\n");
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"draw '" + bad + "' -o '" + tmp.Path("o.png") + "'", 1,
         bad + ":3: D10: an aperture that is not defined"},
        {"draw '" + good + "' -o '" + tmp.Path("o.gif") + "'", 2, "must end in .png or .svg"},
        {"draw '" + good + "' -o '" + tmp.Path("o.png") + "' --window 1,2,3", 2,
         "--window 1,2,3: four numbers"},
        {"draw '" + good + "' -o '" + tmp.Path("o.png") + "' --dpi 100000 --window -1000,-1000,1000,1000", 2,
         "more than the bound of 60000 pixels a side"},
        {"draw '" + tmp.Path("none.gbr") + "' -o '" + tmp.Path("o.png") + "'", 2, "cannot open the file"},
        {"draw '" + good + "' --with-holes -o '" + tmp.Path("o.png") + "'", 2, "take a job and its --layer"},
        {"draw '" + tmp.Path("b.fabjob") + "' -o '" + tmp.Path("o.png") + "'", 2,
         "is a job: name the layer to draw with --layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    EXPECT_FALSE(std::ifstream(tmp.Path("o.png")).good()) << "a refused drawing leaves no file";
}

}  // namespace
}  // namespace qm::fab
