// The Gerbers KiCad 9 writes for its demo boards, generated at test time:
// every layer read without error and drawn at 1,000 dpi as gerbv draws it.
// A few small boards here; QM_GERBER_BOARDS=all (bench/gerber-vs-gerbv.sh)
// takes every demo board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DrawCompare.h"
#include "env/TempTree.h"
#include "fabdata/Draw.h"
#include "fabdata/GerberReader.h"

namespace qm::fab {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDemos = "/usr/share/kicad/demos";
// Every layer a board may have; kicad-cli leaves out the inner layers a board lacks.
std::string Layers() {
    std::string layers = "F.Cu";
    for (int i = 1; i <= 30; ++i) layers += ",In" + std::to_string(i) + ".Cu";
    return layers + ",B.Cu,F.Mask,B.Mask,F.SilkS,B.SilkS,F.Paste,B.Paste,Edge.Cuts";
}

std::vector<std::string> Boards() {
    const char* which = std::getenv("QM_GERBER_BOARDS");
    std::vector<std::string> boards;
    if (which && std::string(which) == "all") {
        for (const auto& entry : fs::recursive_directory_iterator(kDemos))
            if (entry.path().extension() == ".kicad_pcb") boards.push_back(entry.path().string());
        std::sort(boards.begin(), boards.end());
        return boards;
    }
    // A small board of through-hole parts, arcs and zones, every layer.
    return {std::string(kDemos) + "/ecc83/ecc83-pp.kicad_pcb"};
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

TEST(GerberDemoBoards, EveryLayerIsDrawnAsGerbvDrawsIt) {
    if (std::system("kicad-cli version >/dev/null 2>&1") != 0) GTEST_SKIP() << "kicad-cli is not installed";
    if (!test::HaveGerbv()) GTEST_SKIP() << "gerbv is not installed: the drawings are not compared";
    constexpr double kDpi = 1000;
    double worst = 0;
    for (const std::string& board : Boards()) {
        SCOPED_TRACE(board);
        if (!fs::exists(board)) {
            ADD_FAILURE() << "missing demo board (kicad-demos installed?)";
            continue;
        }
        qm::test::TempTree tmp;
        const std::string out = tmp.MakeDir("gerbers");
        const std::string cmd = "kicad-cli pcb export gerbers -o " + Quoted(out) + " -l " + Layers() + " " +
                                Quoted(board) + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(out))
            if (entry.path().extension() != ".gbrjob") files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        ASSERT_FALSE(files.empty());
        // Every layer is drawn on one window, that of the whole board.
        std::vector<GerberImage> images(files.size());
        DrawWindow all{{1e9, 1e9}, {-1e9, -1e9}};
        for (size_t i = 0; i < files.size(); ++i) {
            std::vector<FabError> errors;
            ASSERT_TRUE(ReadGerberFile(files[i], images[i], errors))
                << files[i] << ": " << FormatFabError(errors[0]);
            DrawWindow w;
            if (!DrawImageWindow(images[i], w)) continue;
            all = {{std::min(all.low.x, w.low.x), std::min(all.low.y, w.low.y)},
                   {std::max(all.high.x, w.high.x), std::max(all.high.y, w.high.y)}};
        }
        ASSERT_LT(all.low.x, all.high.x);
        const DrawWindow window =
            test::GerbvWindow({all.low.x - 1, all.low.y - 1}, {all.high.x + 1, all.high.y + 1}, kDpi);
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(fs::path(files[i]).filename().string());
            DrawRaster ours;
            ASSERT_EQ(DrawGerberRaster(images[i], window, kDpi, ours), "");
            const std::string png = tmp.Path("gerbv.png");
            ASSERT_TRUE(test::GerbvDraw(files[i], window, kDpi, png));
            test::BitImage theirs;
            ASSERT_TRUE(test::ReadPngBits(png, true, theirs));
            const test::BitDifference d = test::CompareBits(test::BitsOf(ours), theirs);
            EXPECT_LE(d.WideFraction(), 0.0005)
                << d.wide << " of " << d.total << " pixels differ beyond edge rounding (" << d.pixels
                << " in all)";
            worst = std::max(worst, d.WideFraction());
            std::printf("%s %s: %lld of %lld pixels differ, %lld beyond edge rounding (%.4f %%)\n",
                        fs::path(board).stem().c_str(), fs::path(files[i]).filename().c_str(), d.pixels,
                        d.total, d.wide, 100 * d.WideFraction());
        }
    }
    RecordProperty("worst_wide_fraction", std::to_string(worst));
    std::printf("worst share of pixels differing beyond edge rounding: %.6f %%\n", 100 * worst);
}

}  // namespace
}  // namespace qm::fab
