// The progress line of the engine contract, written and read.
#include "kit/EngineProgress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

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

// The engine's writer: whole lines into a pipe, nothing into anything else,
// never held up by a full pipe, never ended by a reader that has gone.
TEST(ProgressChannel, WritesWholeLinesAndSurvivesItsReader) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        ProgressChannel channel(fds[1]);
        ASSERT_TRUE(channel.IsOpen());
        EXPECT_EQ(fcntl(fds[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);  // not for the engine's children
        channel.Report({0.5, 13, "half"});
        char buffer[256] = {};
        const ssize_t got = read(fds[0], buffer, sizeof buffer - 1);
        EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "progress 0.5 13 half\n");
        // A pipe nobody reads: lines beyond its room are dropped, whole.
        for (int i = 0; i < 2000; ++i) channel.Report({0.5, 1, std::string(400, 'x')});
        int flags = fcntl(fds[0], F_GETFL);
        fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
        std::string all;
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            all.append(buffer, static_cast<size_t>(n));
        const std::string line = FormatEngineProgressLine({0.5, 1, std::string(400, 'x')});
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.size() % line.size(), 0u);
        EXPECT_LT(all.size(), 2000 * line.size());
        // The reader goes: the next line is not written, and SIGPIPE does not end this process.
        close(fds[0]);
        channel.Report({0.9, 2, "after"});
        EXPECT_FALSE(channel.IsOpen());
    }
    // Not a pipe: a file of the engine's own is never written into.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ProgressChannel notPipe(dup(fileno(file)));
    EXPECT_FALSE(notPipe.IsOpen());
    std::fclose(file);
    EXPECT_FALSE(ProgressChannel(-1).IsOpen());
}

}  // namespace
}  // namespace qm
