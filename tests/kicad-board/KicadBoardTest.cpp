// The board reader on a small KiCad 6 board and on cut and altered copies of
// it: every refusal names the file and the line of the fault.
#include "kicad-board/KicadBoard.h"

#include <gtest/gtest.h>

#include <string>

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
    // ASSERT, because everything below reads a board that exists only after a successful read.
    ASSERT_TRUE(ReadKicadBoardText(kBoard, "b.kicad_pcb", b, e)) << e.Text();
    EXPECT_EQ(b.version, 20211014);
    // Layers 0, 1, 2 and 31 are the copper ones. The size is asserted before any index is used,
    // since a shorter vector would make the reads below undefined.
    ASSERT_EQ(b.copper.size(), 4u);
    EXPECT_EQ(b.copper[0].name, "Top \"A\"");  // the user's name, escapes undone
    EXPECT_EQ(b.copper[0].canonical, "F.Cu");
    EXPECT_EQ(b.copper[1].name, "GND");
    EXPECT_TRUE(b.copper[1].IsPlane());
    EXPECT_FALSE(b.copper[2].IsPlane());  // mixed is a signal layer
    EXPECT_EQ(b.copper[2].name, "In2.Cu");
    EXPECT_EQ(b.copper[3].canonical, "B.Cu");
    // The layers of type user, 36, 37 and 44, are kept apart from the copper ones.
    ASSERT_EQ(b.other.size(), 3u);
    EXPECT_EQ(b.other[0].name, "B.Silkscreen");
    EXPECT_EQ(b.other[1].name, "F.Silkscreen");  // KiCad's own name when the board gives none
    EXPECT_EQ(b.other[2].name, "Edge.Cuts");
    ASSERT_EQ(b.stackup.size(), 5u);
    EXPECT_EQ(b.stackup[1].type, "core");
    // The thickness is dereferenced, so the entry must hold a value at this point.
    EXPECT_DOUBLE_EQ(*b.stackup[1].thickness, 0.5);
}

// KiCad 5 writes names unquoted, a renamed copper layer under its new name,
// no user names and no stackup; the layers are listed in any order but read
// top to bottom.
TEST(KicadBoardTest, ReadsKicad5Boards) {
    // The copper numbers come in the order 31, 0, 2, 1 and must be read as 0, 1, 2, 31. The setup
    // list is present but has no stackup inside.
    const std::string v5 =
        "(kicad_pcb (version 20171130) (host pcbnew \"(5.0.0)\")\n"
        "  (layers (31 Bottom signal) (0 F.Cu signal) (2 In2.Cu mixed) (1 In1.Cu power) (40 Dwgs.User "
        "user))\n"
        "  (setup (last_trace_width 0.254)))\n";
    KicadBoard b;
    BoardError e;
    ASSERT_TRUE(ReadKicadBoardText(v5, "v5.kicad_pcb", b, e)) << e.Text();
    ASSERT_EQ(b.copper.size(), 4u);
    EXPECT_EQ(b.copper[0].name, "F.Cu");
    EXPECT_EQ(b.copper[1].name, "In1.Cu");
    EXPECT_TRUE(b.copper[1].IsPlane());
    EXPECT_EQ(b.copper[3].name, "Bottom");
    // The file never says B.Cu: the canonical name can only come from the number 31, whatever the
    // layer was renamed to.
    EXPECT_EQ(b.copper[3].canonical, "B.Cu");
    ASSERT_EQ(b.other.size(), 1u);
    EXPECT_EQ(b.other[0].name, "User.Drawings");
    // A board without a stackup is accepted and leaves the vector empty; it is not a refusal.
    EXPECT_TRUE(b.stackup.empty());
}

TEST(KicadBoardTest, RefusesCutAndAlteredBoardsWithFileAndLine) {
    struct Case {
        const char* what;
        std::string text;
        // Counted from 1. A list that is never closed is reported where the innermost open one
        // began: the cut before In2.Cu gives 13, the stackup's line, and dropping the final
        // bracket gives 1. Something missing or inconsistent in a list is reported at that list's
        // start, such as 3 for an odd number of copper layers.
        int line;
        // The semicolon in "version 4;" closes the number, so a message about version 40 would not
        // pass for it.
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
        {"a ) too many", kBoard + ")\n", 24, "after the end"},
        {"a second board after it", kBoard + "(kicad_pcb)\n", 24, "after the end"},
        {"a NUL byte", Replace(kBoard, "(net 0 \"\")", std::string("(net 0 \"\0\")", 11)), 21, "NUL"},
        {"a quote inside a word", Replace(kBoard, "(width 0.25)", "(width 0\"25)"), 22,
         "quote inside a word"},
        {"KiCad 7", Replace(kBoard, "20211014", "20221018"), 1, "version 20221018"},
        {"KiCad 4", Replace(kBoard, "20211014", "4"), 1, "version 4;"},
        {"no version", Replace(kBoard, "(version 20211014) ", ""), 1, "no (version"},
        {"a version in words", Replace(kBoard, "20211014", "six"), 1, "whole number"},
        {"two versions", Replace(kBoard, "(generator pcbnew)", "(version 20211014)"), 1, "second (version"},
        {"no layers", Replace(kBoard, "(layers", "(layerz"), 1, "no (layers"},
        {"a layer without type", Replace(kBoard, "(2 \"In2.Cu\" mixed)", "(2 \"In2.Cu\")"), 6,
         "(NUMBER NAME"},
        {"a layer number in words", Replace(kBoard, "(2 \"In2.Cu\"", "(two \"In2.Cu\""), 6, "\"two\""},
        {"a name that is not the number's", Replace(kBoard, "(37 \"F.SilkS\"", "(37 \"B.SilkS\""), 9,
         "B.SilkS"},
        {"an odd number of copper layers", Replace(kBoard, "(2 \"In2.Cu\" mixed)", ""), 3, "3 copper layers"},
        {"a gap in the inner layers", Replace(kBoard, "(2 \"In2.Cu\" mixed)", "(3 \"In3.Cu\" mixed)"), 3,
         "before In3.Cu"},
        {"a copper layer of type user", Replace(kBoard, "mixed)", "user)"), 6, "type \"user\""},
        {"a silk layer of type signal", Replace(kBoard, "(37 \"F.SilkS\" user)", "(37 \"F.SilkS\" signal)"),
         9, "type \"signal\""},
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
        {"nested too deep", Replace(kBoard, "(net 0 \"\")", std::string(300, '(') + std::string(300, ')')),
         21, "deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so that a line or message left by the previous refusal cannot
        // satisfy the checks.
        KicadBoard b;
        BoardError e;
        // EXPECT rather than ASSERT, so one wrong case does not hide the results of those after
        // it.
        EXPECT_FALSE(ReadKicadBoardText(c.text, "dir/b.kicad_pcb", b, e));
        EXPECT_EQ(e.line, c.line) << e.Text();
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.Text();
        // rfind with position 0 can match only at the very start, so the text must begin with the
        // path as it was passed, folder included, then the line: "dir/b.kicad_pcb:6: ".
        EXPECT_EQ(e.Text().rfind("dir/b.kicad_pcb:" + std::to_string(c.line) + ": ", 0), 0u) << e.Text();
    }
}

TEST(KicadBoardTest, MissingFileIsNamed) {
    KicadBoard b;
    BoardError e;
    EXPECT_FALSE(ReadKicadBoardFile("/nonexistent/b.kicad_pcb", b, e));
    // With no file there is no line to point at, so the message follows the path directly. The
    // whole text is compared, including the system's own wording for the error.
    EXPECT_EQ(e.Text(), "/nonexistent/b.kicad_pcb: Cannot read the board: No such file or directory");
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
