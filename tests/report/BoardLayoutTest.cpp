// The copper layers and outline extent of a KiCad board, for its pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "env/TempTree.h"
#include "report/BoardPicture.h"

namespace {

using qm::report::BoardLayout;

bool ReadBoard(const qm::test::TempTree& t, const std::string& text, BoardLayout& layout,
               std::string& error) {
    const std::string path = t.Path("b.kicad_pcb");
    std::ofstream(path, std::ios::binary) << text;
    return qm::report::ReadBoardLayout(path, layout, error);
}

// KiCad 9 numbers B.Cu 2 and the inner layers from 4 on; the order is by name.
const char* const kLayers = R"B((layers (0 "F.Cu" signal "top_copper") (4 "In1.Cu" signal) (6 "In2.Cu" power)
  (2 "B.Cu" signal) (5 "F.SilkS" user "F.Silkscreen") (25 "Edge.Cuts" user)))B";

TEST(BoardLayout, CopperTopToBottomAndTheExtentOfTheEdgeDrawings) {
    struct Case {
        const char* drawings;
        double minX, minY, maxX, maxY;
    };
    const Case cases[] = {
        {R"((gr_rect (start 10 20) (end 110 70) (layer "Edge.Cuts")))", 10, 20, 110, 70},
        {R"((gr_line (start 5 5) (end 50 5) (layer Edge.Cuts)) (gr_line (start 50 5) (end 50 40) (layer "Edge.Cuts"))
            (gr_line (start 0 0) (end 900 900) (layer "F.SilkS")))",
         5, 5, 50, 40},
        // A circle of radius 5 round (20, 30): its centre and a point on it.
        {R"((gr_circle (center 20 30) (end 25 30) (layer "Edge.Cuts")))", 15, 25, 25, 35},
        {R"((gr_poly (pts (xy 1 2) (xy 8 -3) (xy 4 9)) (layer "Edge.Cuts")) (gr_arc (start 8 0) (mid 9 1) (end 8 2)
            (layer "Edge.Cuts")))",
         1, -3, 9, 9},
    };
    qm::test::TempTree t;
    for (const Case& c : cases) {
        BoardLayout layout;
        std::string error;
        ASSERT_TRUE(ReadBoard(t, std::string("(kicad_pcb (version 20241229) ") + kLayers + c.drawings + ")",
                              layout, error))
            << error;
        EXPECT_EQ(layout.copper, (std::vector<std::string>{"F.Cu", "In1.Cu", "In2.Cu", "B.Cu"}));
        ASSERT_TRUE(layout.outline) << c.drawings;
        EXPECT_DOUBLE_EQ(layout.outline->minX, c.minX) << c.drawings;
        EXPECT_DOUBLE_EQ(layout.outline->minY, c.minY) << c.drawings;
        EXPECT_DOUBLE_EQ(layout.outline->maxX, c.maxX) << c.drawings;
        EXPECT_DOUBLE_EQ(layout.outline->maxY, c.maxY) << c.drawings;
    }
}

TEST(BoardLayout, ABoardWithoutOutlineOrThatIsNoBoard) {
    qm::test::TempTree t;
    BoardLayout layout;
    std::string error;
    ASSERT_TRUE(ReadBoard(t, std::string("(kicad_pcb ") + kLayers + ")", layout, error)) << error;
    EXPECT_FALSE(layout.outline);
    for (const char* text : {"", "(kicad_sch (version 1))", "(kicad_pcb (layers (0 \"F.Cu\" signal)"}) {
        EXPECT_FALSE(ReadBoard(t, text, layout, error)) << text;
        EXPECT_NE(error.find("b.kicad_pcb"), std::string::npos) << error;
    }
}

}  // namespace
