// The progress line of the engine contract, written and read.
#include "kit/EngineProgress.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(EngineProgress, LinesReadAsTheContractSays) {
    struct Case {
        const char* line;
        bool read;
        double fraction;
        int analysis;
        const char* text;
    };
    const Case cases[] = {
        {"progress 0.42 13 layer 2 of 4", true, 0.42, 13, "layer 2 of 4"},
        {"progress 1 0 ", true, 1.0, 0, ""},
        {"progress 0 24", true, 0.0, 24, ""},
        {"progress - 0 refilling zones", true, -1.0, 0, "refilling zones"},
        {"progress 0.5 1 tab\there", true, 0.5, 1, "tab here"},
        {"progress 1.5 1 x", false, 0, 0, ""},   // beyond the whole
        {"progress -0.1 1 x", false, 0, 0, ""},  // a sign
        {"progress 0.5 25 x", false, 0, 0, ""},  // no such analysis
        {"progress 0.5 x", false, 0, 0, ""},
        {"progress 0.5", false, 0, 0, ""},
        {"Progress 0.5 1 x", false, 0, 0, ""},
        {"checking analysis 13", false, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<EngineProgress> p = ParseEngineProgressLine(c.line);
        ASSERT_EQ(p.has_value(), c.read);
        if (!p) continue;
        EXPECT_DOUBLE_EQ(p->fraction, c.fraction);
        EXPECT_EQ(p->analysis, c.analysis);
        EXPECT_EQ(p->text, c.text);
    }
    EXPECT_FALSE(ParseEngineProgressLine("progress 0.5 1 " + std::string(kMostProgressLine, 'x')));
}

TEST(EngineProgress, WrittenLinesReadBackAndStayWithinALine) {
    const std::string text = "Drill Proximity, \xC3\xA9tage " + std::string(600, 'y') + "\n";
    const std::string line = FormatEngineProgressLine({0.125, 13, text});
    ASSERT_EQ(line.back(), '\n');
    EXPECT_LE(line.size(), kMostProgressLine);
    EXPECT_EQ(line.rfind("progress 0.125 13 Drill Proximity, \xC3\xA9tage yyy", 0), 0u) << line;
    const std::optional<EngineProgress> back = ParseEngineProgressLine(line.substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->fraction, 0.125);
    EXPECT_EQ(back->analysis, 13);
    // A UTF-8 character is never cut in two; the line feed inside became a blank or was cut.
    EXPECT_EQ(back->text.find('\n'), std::string::npos);
    EXPECT_EQ(FormatEngineProgressLine({-1.0, 0, "zones"}), "progress - 0 zones\n");
    EXPECT_EQ(FormatEngineProgressLine({3.0, 99, ""}), "progress 1 0 \n");

    EXPECT_EQ(EngineProgressText({0.5, 13, "layer 2"}), "Checking Drill Proximity: layer 2");
    EXPECT_EQ(EngineProgressText({0.5, 1, ""}), "Checking Signal Proximity");
    EXPECT_EQ(EngineProgressText({0.5, 0, "zones"}), "zones");
    EXPECT_EQ(EngineProgressText({-1, 0, ""}), "In Process...");
}

}  // namespace
}  // namespace qm
