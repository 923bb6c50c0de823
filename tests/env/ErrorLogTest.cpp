#include "env/ErrorLog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "env/TempTree.h"
#include "res/Strings.h"

namespace {

using qm::test::TempTree;

std::string Blanks(size_t n) {
    return std::string(n, ' ');
}

TEST(LogHeader, CentresTitleTimeAndJobName) {
    const std::string time = "03:07 PM Tuesday, March 05, 2024";  // 32 characters
    const std::string expected = "\n" + Blanks(31) + "Quillmark Error Log\n" + Blanks(31) +
                                 std::string(19, '-') + "\n\n" + Blanks(24) + time + "\n" + Blanks(35) +
                                 "Job Name: \n\n";
    EXPECT_EQ(qm::FormatLogHeaderWithTime("Quillmark Error Log", nullptr, 80, time), expected);

    const std::string withJob = qm::FormatLogHeaderWithTime("T", "board", 20, "");
    // Appended piece by piece: GCC 12 at -O3 takes "literal" + string for an
    // overlapping copy (-Wrestrict).
    EXPECT_EQ(withJob, std::string("\n")
                           .append(Blanks(10))
                           .append("T\n")
                           .append(Blanks(10))
                           .append("-\n\n")
                           .append(Blanks(10))
                           .append("\n")
                           .append(Blanks(3))
                           .append("Job Name: board\n\n"));
}

TEST(LogHeader, TextWiderThanPageGetsNoBlanks) {
    const std::string title(90, 'x');
    const std::string header =
        qm::FormatLogHeaderWithTime(title, "a-job-name-far-too-long-for-the-page", 20, "");
    EXPECT_EQ(header, "\n" + title + "\n" + std::string(90, '-') + "\n\n" + Blanks(10) +
                          "\nJob Name: a-job-name-far-too-long-for-the-page\n\n");
}

TEST(LogHeader, TimeTextIgnoresProcessLocale) {
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t when = 1709651220;  // 2024-03-05 15:07 UTC
    EXPECT_EQ(qm::FormatLogTime(when), "03:07 PM Tuesday, March 05, 2024");
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(qm::FormatLogTime(when), "03:07 PM Tuesday, March 05, 2024");
    std::setlocale(LC_ALL, saved.c_str());
    // The live header carries the current time in that form.
    const std::string live = FormatLogHeader("T", nullptr, 80);
    EXPECT_NE(live.find(", 20"), std::string::npos) << live;
}

TEST(LogEntry, LayoutOfLinesPrefixesAndIndents) {
    struct Case {
        int blankLines;
        const char* text;
        int lineNumber;
        int indentLevel;
        const char* expected;
        const char* why;
    };
    const Case cases[] = {
        {1, "a\nb\n", 0, 0, "\na\nb\n", "the reader's entry: a line feed, then the text"},
        {0, "x\ny", 12, 1, "    Line 12 : x\n              y", "continuation aligned under the text"},
        {1, "\n\n", 0, 0, "\n\n\n", "only line feeds"},
        {2, "", 0, 0, "\n\n", "empty text"},
        {0, "\n\nhead\n", 3, 2, "\n\n        Line 3 : head\n", "leading line feeds stay before the indent"},
        {0, "a\n\nb", 0, 1, "    a\n    \n    b", "every line indented, blank ones too"},
        {-1, "t", -5, -2, "t", "negative counts mean none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLogEntry(c.blankLines, c.text, c.lineNumber, c.indentLevel), c.expected) << c.why;
}

TEST(LogWriters, WriteFlushedAndIgnoreMissingStream) {
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    WriteLogHeader(log, 144, nullptr, 80);
    WriteLogEntry(log, "Unknown keyword", 1, 0, 0);
    std::rewind(log);
    std::string content;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, log)) > 0) content.append(buffer, n);
    std::fclose(log);
    EXPECT_EQ(content.rfind("\n" + Blanks(31) + "Quillmark Error Log\n", 0), 0u) << content;
    EXPECT_NE(content.find(Blanks(35) + "Job Name: \n\n\nUnknown keyword"), std::string::npos) << content;

    WriteLogHeader(nullptr, 144, nullptr, 80);
    WriteLogEntry(nullptr, "nothing", 1, 0, 0);
}

TEST(LogWriters, EntriesAreOnDiskWithoutClosing) {
    TempTree tree;
    const std::string path = tree.Path("log.txt");
    const char* name = path.c_str();
    std::FILE* log = std::fopen(name, "w");
    ASSERT_NE(log, nullptr);
    WriteLogEntry(log, "first problem", 1, 7, 0);
    std::FILE* reader = std::fopen(name, "r");
    ASSERT_NE(reader, nullptr);
    char buffer[64] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, reader);
    std::fclose(reader);
    std::fclose(log);
    EXPECT_EQ(std::string(buffer, n), "\nLine 7 : first problem");
}

}  // namespace
