// The board reader on small boards of KiCad 4 to 9 and on cut and altered
// copies of them: every refusal names the file and the line of the fault.
// What KiCad itself reports for these boards is checked beside the job
// import's test, through KiCad's own pcbnew module.
#include "kicad-board/KicadBoard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "env/TempTree.h"
#include "kicad-board/SExpr.h"

namespace qm::kicad {
namespace {

// Lines are numbered in the comments: refusals point at them.
const std::string kBoard =
    "(kicad_pcb (version 20211014) (generator pcbnew)\n"                         // 1
    "  (general (thickness 1.6))\n"                                              // 2
    "  (layers\n"                                                                // 3
    "    (0 \"F.Cu\" signal \"Top \\\"A\\\"\")\n"                                // 4
    "    (1 \"In1.Cu\" power \"GND\")\n"                                         // 5
    "    (2 \"In2.Cu\" mixed)\n"                                                 // 6
    "    (31 \"B.Cu\" signal)\n"                                                 // 7
    "    (36 \"B.SilkS\" user \"B.Silkscreen\")\n"                               // 8
    "    (37 \"F.SilkS\" user)\n"                                                // 9
    "    (44 \"Edge.Cuts\" user)\n"                                              // 10
    "  )\n"                                                                      // 11
    "  (setup\n"                                                                 // 12
    "    (stackup\n"                                                             // 13
    "      (layer \"F.Cu\" (type \"copper\") (thickness 0.035))\n"               // 14
    "      (layer \"dielectric 1\" (type \"core\") (thickness 0.5))\n"           // 15
    "      (layer \"In1.Cu\" (type \"copper\") (thickness 0.035))\n"             // 16
    "      (layer \"In2.Cu\" (type \"copper\") (thickness 0.035))\n"             // 17
    "      (layer \"B.Cu\" (type \"copper\") (thickness 0.035))\n"               // 18
    "      (copper_finish \"None\"))\n"                                          // 19
    "    (pad_to_mask_clearance 0))\n"                                           // 20
    "  (net 0 \"\")\n"                                                           // 21
    "  (segment (start 1 2) (end 3 4) (width 0.25) (layer \"F.Cu\") (net 0))\n"  // 22
    ")\n";                                                                       // 23

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A fragment that is no longer in the board fails the test here instead of silently leaving a
    // case unaltered. It has to be EXPECT: a gtest ASSERT returns without a value, which a
    // function returning a string cannot do.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(KicadBoardTest, ReadsTheStackTopToBottomWithKicadsNames) {
    KicadBoard b;
    BoardError e;
    ASSERT_TRUE(ReadKicadBoardText(kBoard, "b.kicad_pcb", b, e)) << e.Text();
    EXPECT_EQ(b.version, 20211014);
    ASSERT_EQ(b.copper.size(), 4u);
    EXPECT_EQ(b.copper[0].name, "Top \"A\"");  // the user's name, escapes undone
    EXPECT_EQ(b.copper[0].canonical, "F.Cu");
    EXPECT_EQ(b.copper[1].name, "GND");
    EXPECT_TRUE(b.copper[1].IsPlane());
    EXPECT_FALSE(b.copper[2].IsPlane());  // mixed is a signal layer
    EXPECT_EQ(b.copper[2].name, "In2.Cu");
    EXPECT_EQ(b.copper[3].canonical, "B.Cu");
    ASSERT_EQ(b.other.size(), 3u);
    // In the order KiCad 9 lists them: front before back.
    EXPECT_EQ(b.other[0].name, "F.Silkscreen");  // KiCad's own name when the board gives none
    EXPECT_EQ(b.other[1].name, "B.Silkscreen");
    EXPECT_EQ(b.other[2].name, "Edge.Cuts");
    ASSERT_EQ(b.stackup.size(), 5u);
    EXPECT_EQ(b.stackup[1].type, "core");
    EXPECT_DOUBLE_EQ(*b.stackup[1].thickness, 0.5);
}

// KiCad 5 writes names unquoted, a renamed copper layer under its new name,
// a hidden layer with a bare "hide", words holding a quote (a text 0.96"),
// no user names and no stackup; the layers are listed in any order but read
// top to bottom, and shown under the names in the file.
TEST(KicadBoardTest, ReadsKicad5Boards) {
    const std::string v5 =
        "(kicad_pcb (version 20171130) (host pcbnew \"(5.0.0)\")\n"
        "  (layers (31 Bottom signal) (0 F.Cu signal) (2 In2.Cu mixed) (1 In1.Cu power hide) (40 Dwgs.User "
        "user hide))\n"
        "  (setup (last_trace_width 0.254))\n"
        "  (gr_text 0.96\" (at 1 2) (layer F.SilkS)))\n";
    KicadBoard b;
    BoardError e;
    ASSERT_TRUE(ReadKicadBoardText(v5, "v5.kicad_pcb", b, e)) << e.Text();
    ASSERT_EQ(b.copper.size(), 4u);
    EXPECT_EQ(b.copper[0].name, "F.Cu");
    EXPECT_EQ(b.copper[1].name, "In1.Cu");
    EXPECT_TRUE(b.copper[1].IsPlane());
    EXPECT_EQ(b.copper[3].name, "Bottom");
    EXPECT_EQ(b.copper[3].canonical, "B.Cu");
    ASSERT_EQ(b.other.size(), 1u);
    EXPECT_EQ(b.other[0].name, "Dwgs.User");
    EXPECT_TRUE(b.stackup.empty());
}

TEST(KicadBoardTest, RefusesCutAndAlteredBoardsWithFileAndLine) {
    struct Case {
        const char* what;
        std::string text;
        int line;
        std::string message;  // part of it
    };
    const Case cases[] = {
        {"empty file", "", 1, "Not a KiCad board"},
        {"blank lines only", "\n\n  \n", 4, "Not a KiCad board"},
        {"a schematic", "(kicad_sch (version 20211123))\n", 1, "Not a KiCad board"},
        {"a footprint", "\n(footprint \"R\" (version 20211014))\n", 2, "Not a KiCad board"},
        {"a longer head", "(kicad_pcbx (version 20211014))\n", 1, "Not a KiCad board"},
        {"plain text", "hello\n", 1, "Not a KiCad board"},
        {"cut inside the stackup", kBoard.substr(0, kBoard.find("(layer \"In2.Cu\"")), 13, "never closed"},
        {"cut at the end", kBoard.substr(0, kBoard.size() - 2), 1, "never closed"},
        {"cut inside a string", kBoard.substr(0, kBoard.find("GND") + 1), 5, "quoted text is never closed"},
        {"a NUL byte", Replace(kBoard, "(net 0 \"\")", std::string("(net 0 \"\0\")", 11)), 21, "NUL"},
        {"a NUL byte in the header",
         Replace(kBoard, "(generator pcbnew)", std::string("(generator pcb\0new)", 19)), 1, "NUL"},
        {"cut inside a string after the header", kBoard.substr(0, kBoard.find("F.Cu\") (net 0))")), 22,
         "quoted text is never closed"},
        {"a word stuck to a quoted text", Replace(kBoard, "(0 \"F.Cu\" signal", "(0 \"F.Cu\"x signal"), 4,
         "stuck to a quoted"},
        {"no version", Replace(kBoard, "(version 20211014) ", ""), 1, "no (version"},
        {"the version after the layers",
         Replace(Replace(kBoard, "(version 20211014) ", ""), "  (setup\n", "  (version 20211014) (setup\n"),
         1, "no (version ...) before its (layers"},
        {"a version in words", Replace(kBoard, "20211014", "six"), 1, "whole number"},
        {"two versions", Replace(kBoard, "(generator pcbnew)", "(version 20211014)"), 1, "second (version"},
        {"no layers", Replace(kBoard, "(layers", "(layerz"), 1, "no (layers"},
        {"a layer without type", Replace(kBoard, "(2 \"In2.Cu\" mixed)", "(2 \"In2.Cu\")"), 6,
         "(NUMBER NAME"},
        {"a layer number in words", Replace(kBoard, "(2 \"In2.Cu\"", "(two \"In2.Cu\""), 6, "\"two\""},
        {"a nameless copper layer", Replace(kBoard, "(31 \"B.Cu\" signal)", "(31 \"\" signal)"), 7,
         "Layer number 31 has no name"},
        {"a nameless layer beside B.Cu",
         Replace(kBoard, "(31 \"B.Cu\" signal)", "(31 \"B.Cu\" signal) (30 \"\" signal)"), 7, "no name"},
        {"a name KiCad does not know", Replace(kBoard, "(44 \"Edge.Cuts\"", "(44 \"Edge.Cut\""), 10,
         "Edge.Cut"},
        {"a KiCad 9 number in a KiCad 6 board", Replace(kBoard, "(31 \"B.Cu\"", "(2 \"B.Cu\""), 7, "B.Cu"},
        {"a name that is not the number's", Replace(kBoard, "(37 \"F.SilkS\"", "(37 \"B.SilkS\""), 9,
         "B.SilkS"},
        {"an odd number of copper layers", Replace(kBoard, "(2 \"In2.Cu\" mixed)", ""), 3, "3 copper layers"},
        {"a gap in the inner layers", Replace(kBoard, "(2 \"In2.Cu\" mixed)", "(3 \"In3.Cu\" mixed)"), 3,
         "before In3.Cu"},
        {"a copper layer of type user", Replace(kBoard, "mixed)", "user)"), 6, "type \"user\""},
        {"a silk layer of a type KiCad lacks",
         Replace(kBoard, "(37 \"F.SilkS\" user)", "(37 \"F.SilkS\" paper)"), 9, "type \"paper\""},
        {"a layer twice",
         Replace(kBoard, "(31 \"B.Cu\" signal)", "(31 \"B.Cu\" signal) (31 \"B.Cu\" signal)"), 7, "twice"},
        {"no B.Cu", Replace(kBoard, "(31 \"B.Cu\" signal)", ""), 3, "F.Cu or B.Cu"},
        {"a stackup copper layer the board lacks",
         Replace(kBoard, "(layer \"In2.Cu\" (type \"copper\")", "(layer \"In5.Cu\" (type \"copper\")"), 17,
         "In5.Cu"},
        {"stackup out of order",
         Replace(kBoard, "(layer \"In1.Cu\" (type \"copper\")", "(layer \"B.Cu\" (type \"copper\")"), 17,
         "order"},
        {"a thickness in words", Replace(kBoard, "(thickness 0.5)", "(thickness thin)"), 15, "stackup entry"},
        {"nested too deep",
         Replace(kBoard, "(pad_to_mask_clearance 0)", std::string(300, '(') + std::string(300, ')')), 20,
         "deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KicadBoard b;
        BoardError e;
        EXPECT_FALSE(ReadKicadBoardText(c.text, "dir/b.kicad_pcb", b, e));
        EXPECT_EQ(e.line, c.line) << e.Text();
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.Text();
        EXPECT_EQ(e.Text().rfind("dir/b.kicad_pcb:" + std::to_string(c.line) + ": ", 0), 0u) << e.Text();
    }
}

// KiCad reads past what the stack needs as its own parser does: it ignores
// text after the board's list and takes a list whose "(" is missing before a
// word (KiCad 9's own demo boards write "(curved_edges no)filter_ratio 0.9)").
// Checked against KiCad 9's pcbnew module: these boards load.
TEST(KicadBoardTest, TextKicadReadsAfterTheStackIsAccepted) {
    const std::string cases[] = {
        kBoard + ")\n",
        kBoard + "(kicad_pcb (version 4))\n",
        Replace(kBoard, "(segment (start 1 2)",
                "(teardrops (curved_edges no)filter_ratio 0.9) (segment (start 1 2)"),
        Replace(kBoard, "(net 0 \"\")", "(net 0 \"\") (gr_text 0.96\" (at 1 2))"),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        KicadBoard b;
        BoardError e;
        EXPECT_TRUE(ReadKicadBoardText(text, "b.kicad_pcb", b, e)) << e.Text();
        EXPECT_EQ(b.copper.size(), 4u);
        EXPECT_EQ(b.stackup.size(), 5u);
    }
}

// One stack written as KiCad 8 numbers it and as KiCad 9 does (F.Cu 0, B.Cu 2,
// In1.Cu 4, technical layers on odd numbers), in KiCad 9's list order.
const char* const kKicad8Layers =
    "(layers (0 \"F.Cu\" signal \"top_copper\") (1 \"In1.Cu\" power \"GND_layer\") (2 \"In2.Cu\" signal)"
    " (31 \"B.Cu\" signal) (33 \"F.Adhes\" user) (37 \"F.SilkS\" user \"Top Overlay\") (39 \"F.Mask\" user)"
    " (44 \"Edge.Cuts\" user) (50 \"User.1\" user \"Notes\"))";
const char* const kKicad9Layers =
    "(layers (0 \"F.Cu\" signal \"top_copper\") (4 \"In1.Cu\" power \"GND_layer\") (6 \"In2.Cu\" signal)"
    " (2 \"B.Cu\" signal) (9 \"F.Adhes\" user) (5 \"F.SilkS\" user \"Top Overlay\") (1 \"F.Mask\" user)"
    " (25 \"Edge.Cuts\" user) (39 \"User.1\" front \"Notes\") (61 \"User.12\" back))";

std::string BoardOf(const std::string& version, const std::string& layers,
                    const std::string& generator = "") {
    return "(kicad_pcb (version " + version + ") (generator \"pcbnew\")" +
           (generator.empty() ? "" : " (generator_version \"" + generator + "\")") + "\n  " + layers +
           "\n  (net 0 \"\"))\n";
}

std::vector<std::string> Names(const std::vector<BoardLayer>& layers) {
    std::vector<std::string> out;
    for (const BoardLayer& l : layers) out.push_back(l.canonical + "=" + l.name);
    return out;
}

// The stack comes from the canonical names, never from the numbers: both
// numberings give the same copper and the same other layers, in KiCad 9's order.
TEST(KicadBoardTest, KicadEightAndNineNumberingsGiveOneStack) {
    const std::vector<std::string> copper = {"F.Cu=top_copper", "In1.Cu=GND_layer", "In2.Cu=In2.Cu",
                                             "B.Cu=B.Cu"};
    const std::vector<std::string> other = {"F.Mask=F.Mask", "F.SilkS=Top Overlay", "F.Adhes=F.Adhesive",
                                            "Edge.Cuts=Edge.Cuts", "User.1=Notes"};
    struct Case {
        const char* version;
        const char* generator;
        const char* layers;
    };
    const Case cases[] = {
        {"20221018", "", kKicad8Layers},     {"20240108", "8.0", kKicad8Layers},
        {"20241030", "8.99", kKicad9Layers}, {"20241229", "9.0", kKicad9Layers},
        {"20250312", "9.1", kKicad9Layers},  // a minor release of KiCad 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        for (eBoardRead scope : {eBoardRead::Whole, eBoardRead::Stack}) {
            KicadBoard b;
            BoardError e;
            ASSERT_TRUE(
                ReadKicadBoardText(BoardOf(c.version, c.layers, c.generator), "b.kicad_pcb", b, e, scope))
                << e.Text();
            EXPECT_EQ(Names(b.copper), copper);
            EXPECT_TRUE(b.copper[1].IsPlane());
            std::vector<std::string> want = other;
            if (c.layers == kKicad9Layers) want.push_back("User.12=User.12");
            EXPECT_EQ(Names(b.other), want);
        }
    }
    // A number of the other numbering is no layer of this board's version.
    KicadBoard b;
    BoardError e;
    EXPECT_FALSE(ReadKicadBoardText(BoardOf("20240108", kKicad9Layers), "b.kicad_pcb", b, e));
    EXPECT_EQ(e.line, 2) << e.Text();
    EXPECT_FALSE(ReadKicadBoardText(BoardOf("20241229", kKicad8Layers), "b.kicad_pcb", b, e));
    EXPECT_EQ(e.line, 2) << e.Text();
}

// Versions KiCad 9 reads are read; an older or newer board is refused with
// the KiCad release that wrote it, what Quillmark reads and what to do.
TEST(KicadBoardTest, VersionsOutsideKicad4To9AreRefusedNamingTheRelease) {
    const std::string old = "(layers (0 F.Cu signal) (31 B.Cu signal))";
    struct Case {
        const char* version;
        const char* generator;
        std::string message;  // empty: read
    };
    const Case cases[] = {
        {"4", "", ""},
        {"20171130", "", ""},
        {"20211014", "", ""},
        {"3", "", "saved by a KiCad older than KiCad 4 (file version 3)"},
        {"1234", "", "file version 1234 is not one that KiCad writes"},
        {"20250601", "", "saved by KiCad 10 (file version 20250601)"},
        {"20250601", "9.99", "saved by KiCad 10 (file version 20250601)"},
        {"20260105", "10.0", "saved by KiCad 10 (file version 20260105)"},
        {"20270105", "11.0", "saved by KiCad 11 (file version 20270105)"},
        {"20250601", "7.0", "saved by KiCad 10 (file version 20250601)"},  // the date is believed
        {"20250601", "99999999999999999999.0", "saved by KiCad 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.generator);
        KicadBoard b;
        BoardError e;
        const bool read = ReadKicadBoardText(BoardOf(c.version, old, c.generator), "b.kicad_pcb", b, e);
        if (c.message.empty()) {
            EXPECT_TRUE(read) << e.Text();
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(e.line, 1);
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
        EXPECT_NE(e.message.find("Quillmark reads boards of KiCad 4 to 9"), std::string::npos) << e.message;
        EXPECT_EQ(e.message.find("reader"), std::string::npos) << e.message;
    }
}

// The boards of data/, as KiCad 9 reports them (its pcbnew module: copper top
// to bottom with names and plane flags, the other layers in its order).
TEST(KicadBoardTest, OlderKicadBoardsReadAsKicad9ReportsThem) {
    const std::vector<std::string> oldOthers = {
        "F.Mask=F.Mask",       "B.Mask=B.Mask",       "F.SilkS=F.SilkS",     "B.SilkS=B.SilkS",
        "F.Adhes=F.Adhes",     "B.Adhes=B.Adhes",     "F.Paste=F.Paste",     "B.Paste=B.Paste",
        "Dwgs.User=Dwgs.User", "Cmts.User=Cmts.User", "Eco1.User=Eco1.User", "Eco2.User=Eco2.User",
        "Edge.Cuts=Edge.Cuts", "Margin=Margin",       "B.CrtYd=B.CrtYd",     "F.CrtYd=F.CrtYd",
        "B.Fab=B.Fab",         "F.Fab=F.Fab"};
    struct Case {
        const char* file;
        long long version;
        std::vector<std::string> copper;
        std::string planes;  // one letter per copper layer: P plane, S signal
        std::vector<std::string> other;
    };
    const Case cases[] = {
        {"kicad4-two-planes.kicad_pcb",
         4,
         {"F.Cu=F.Cu", "In1.Cu=In1.Cu", "In2.Cu=In2.Cu", "B.Cu=B.Cu"},
         "SPPS",
         oldOthers},
        {"kicad5-renamed-hidden.kicad_pcb",
         20171130,
         {"F.Cu=F.Cu", "In1.Cu=In1.Cu", "In2.Cu=In2.Cu", "In3.Cu=In3.Cu", "In4.Cu=In4.Cu", "B.Cu=Bottom"},
         "SPSSPS",
         oldOthers},
        {"kicad6-named-stackup.kicad_pcb",
         20211014,
         {"F.Cu=top_copper", "In1.Cu=GND_layer", "In2.Cu=In2.Cu", "B.Cu=B.Cu"},
         "SPSS",
         {"F.Mask=F.Mask", "B.Mask=B.Mask", "F.SilkS=F.Silkscreen", "B.SilkS=B.Silkscreen",
          "F.Adhes=F.Adhesive", "B.Adhes=B.Adhesive", "F.Paste=F.Paste", "B.Paste=B.Paste",
          "Dwgs.User=User.Drawings", "Cmts.User=User.Comments", "Eco1.User=User.Eco1", "Eco2.User=User.Eco2",
          "Edge.Cuts=Edge.Cuts", "Margin=Margin", "B.CrtYd=B.Courtyard", "F.CrtYd=F.Courtyard", "B.Fab=B.Fab",
          "F.Fab=F.Fab", "User.1=Assembly notes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        KicadBoard b;
        BoardError e;
        ASSERT_TRUE(ReadKicadBoardFile(std::string(QM_BOARD_DATA_DIR) + "/" + c.file, b, e)) << e.Text();
        EXPECT_EQ(b.version, c.version);
        EXPECT_EQ(Names(b.copper), c.copper);
        std::string planes;
        for (const BoardLayer& l : b.copper) planes += l.IsPlane() ? 'P' : 'S';
        EXPECT_EQ(planes, c.planes);
        EXPECT_EQ(Names(b.other), c.other);
    }
}

// The fast read of the stack stops after (layers ...): what follows is not
// looked at, while the whole read still refuses it.
TEST(KicadBoardTest, TheStackReadStopsAfterTheLayers) {
    const std::string cut = kBoard.substr(0, kBoard.find("(layer \"In2.Cu\""));
    KicadBoard b;
    BoardError e;
    ASSERT_TRUE(ReadKicadBoardText(cut, "b.kicad_pcb", b, e, eBoardRead::Stack)) << e.Text();
    EXPECT_EQ(b.copper.size(), 4u);
    EXPECT_TRUE(b.stackup.empty());
    EXPECT_FALSE(ReadKicadBoardText(cut, "b.kicad_pcb", b, e, eBoardRead::Whole));
    // From a file, the stack is read from its beginning; layers further in
    // than that are still found, and a fault there still has its line.
    qm::test::TempTree dir;
    const std::string padded =
        Replace(kBoard, "(thickness 1.6)", "(thickness 1.6)" + std::string(300000, ' '));
    std::ofstream(dir.Path("far.kicad_pcb")) << padded;
    ASSERT_TRUE(ReadKicadBoardFile(dir.Path("far.kicad_pcb"), b, e, eBoardRead::Stack)) << e.Text();
    EXPECT_EQ(b.copper.size(), 4u);
    std::ofstream(dir.Path("far-bad.kicad_pcb"))
        << Replace(padded, "(2 \"In2.Cu\" mixed)", "(3 \"In3.Cu\" mixed)");
    EXPECT_FALSE(ReadKicadBoardFile(dir.Path("far-bad.kicad_pcb"), b, e, eBoardRead::Stack));
    EXPECT_EQ(e.line, 3) << e.Text();
    // A fault up to the layers is found by both.
    const std::string bad = Replace(kBoard, "(2 \"In2.Cu\" mixed)", "(3 \"In3.Cu\" mixed)");
    EXPECT_FALSE(ReadKicadBoardText(bad, "b.kicad_pcb", b, e, eBoardRead::Stack));
    EXPECT_EQ(e.line, 3);
}

// Only regular files are read, and none larger than any board: a named pipe
// does not block, a link to a device is not read, a sparse giant is refused
// before anything is read.
TEST(KicadBoardTest, OnlyRegularFilesOfBoardSizeAreRead) {
    qm::test::TempTree dir;
    ASSERT_EQ(::mkfifo(dir.Path("pipe.kicad_pcb").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.Path("zero.kicad_pcb").c_str()), 0);
    dir.MakeDir("folder.kicad_pcb");
    const std::string giant = dir.Path("giant.kicad_pcb");
    std::ofstream(giant) << kBoard;
    ASSERT_EQ(::truncate(giant.c_str(), kMaxBoardFileBytes + 1), 0);
    const std::string good = dir.Path("good.kicad_pcb");
    std::ofstream(good) << kBoard;
    ASSERT_EQ(::symlink(good.c_str(), dir.Path("link.kicad_pcb").c_str()), 0);
    struct Case {
        std::string path;
        std::string message;  // empty: read
    };
    const Case cases[] = {
        {"/nonexistent/b.kicad_pcb", "Cannot read the board: No such file or directory"},
        {dir.Path("pipe.kicad_pcb"), "Cannot read the board: not a regular file"},
        {dir.Path("zero.kicad_pcb"), "Cannot read the board: not a regular file"},
        {dir.Path("folder.kicad_pcb"), "Cannot read the board: not a regular file"},
        {giant, "Cannot read the board: the file has 1073741825 bytes, more than"},
        {dir.Path("link.kicad_pcb"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        KicadBoard b;
        BoardError e;
        const bool read = ReadKicadBoardFile(c.path, b, e);
        EXPECT_EQ(read, c.message.empty()) << e.Text();
        if (!read) {
            EXPECT_EQ(e.Text().rfind(c.path + ": " + c.message, 0), 0u) << e.Text();
        }
    }
}

// Lists not kept are still checked, and only their heads stay.
TEST(KicadBoardTest, SExprReaderKeepsOnlyTheListsAskedFor) {
    SNode root;
    SExprError e;
    // The callback gets a list's head and decides whether its contents are kept. It answers false
    // for "top" too, yet the root's items are expected below, so the outermost list is kept
    // regardless.
    ASSERT_TRUE(ReadSExpr("(top (a 1 (b 2)) (c \"x y\" 3))", root, e,
                          [](std::string_view head) { return head == "c"; }));
    // The word top, then the two lists a and c: a list's head is its own first item.
    ASSERT_EQ(root.items.size(), 3u);
    EXPECT_EQ(root.items[1].Head(), "a");
    // Just the head is left: the 1 and the nested (b 2) were dropped.
    EXPECT_EQ(root.items[1].items.size(), 1u);
    ASSERT_EQ(root.items[2].items.size(), 3u);
    // The quotes are removed from the text and the blank inside does not split it; the quoted flag
    // is what still tells it from a bare word.
    EXPECT_EQ(root.items[2].items[1].text, "x y");
    EXPECT_TRUE(root.items[2].items[1].quoted);
    // The open quote swallows the closing brackets after it. The fault lies two lists deep in
    // contents the callback declines, and the read must fail all the same.
    EXPECT_FALSE(ReadSExpr("(top (a (b \"open)))", root, e, [](std::string_view) { return false; }));
    EXPECT_EQ(e.line, 1);
}

}  // namespace
}  // namespace qm::kicad
