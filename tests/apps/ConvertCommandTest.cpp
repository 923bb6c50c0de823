// quillmark-cli convert, run as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "SchemeCliRunner.h"

namespace {

using qm::test::CliDir;
using qm::test::WriteAll;

// The tests run the command-line program in a folder of their own and check its exit status, its
// two output streams and the files it leaves. Scheme files are either made with `new` or written
// by hand when a test needs a fault in them. The exit statuses tell the outcomes apart: 0 for a
// clean run, 1 when the reader reported problems, 2 when the input cannot be opened or names a
// layer beyond the job limit. A status that later checks depend on is asserted, so the test stops
// there and does not go on to read output that was never made.
TEST(ConvertCommand, AFileConvertedToItsOwnUnitsAndLayersComesOutTheSame) {
    CliDir dir;
    qm::test::CliRun r =
        dir.Run({"new", "--layers", "4", "--units", "mm", "--name", "Move me", "--location", "product",
                 "--analyses", "all", "--select", "2,4", "-o", dir.Path("a.dfm")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = dir.Run({"convert", dir.Path("a.dfm"), "--units", "mm", "-o", dir.Path("b.dfm")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Compares the whole text, so a change in block order, line ends or number format fails as
    // well as a changed value.
    EXPECT_EQ(qm::test::ReadAll(dir.Path("b.dfm")), qm::test::ReadAll(dir.Path("a.dfm")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("LogFiles")));

    // Into thousandths and back: the same file.
    r = dir.Run({"convert", dir.Path("a.dfm"), "--units", "th", "-o", dir.Path("th.dfm")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string th = qm::test::ReadAll(dir.Path("th.dfm"));
    // The line breaks on both sides make this match a whole line, so a longer keyword or value
    // cannot pass for it.
    EXPECT_NE(th.find("\r\n.UNITS TH\r\n"), std::string::npos);
    // 3 th is 0.0762 mm, the value the mm file carries (0.0762 / 0.0254 = 3). It has to come out
    // as a plain 3, without digits left over from the division.
    EXPECT_NE(th.find("\r\n...SEVERE 3\r\n"), std::string::npos);
    EXPECT_NE(th.find("\r\n.SCHEME_NAME \"Move me\"\r\n.SCHEME_LOCATION PRODUCT\r\n"), std::string::npos);
    // With "-o -" the scheme goes to standard output, so the result is in r.out and no third file
    // is needed.
    r = dir.Run({"convert", dir.Path("th.dfm"), "--units", "mm", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, qm::test::ReadAll(dir.Path("a.dfm")));
}

TEST(ConvertCommand, ABlockWrittenAsItsFirstLineAloneIsNotCarried) {
    CliDir dir;
    const std::string head =
        ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n.UNITS TH\r\n.SCHEME_NAME \"S\"\r\n";
    // TRACE_TO_PAD says YES but has no values under it; PAD_TO_PAD says NO but has a layer with
    // values. The first is dropped and the second kept, so it is the values that decide, not the
    // YES or NO.
    WriteAll(dir.Path("in.dfm"), head +
                                     ".TRACE_TO_PAD YES\r\n.PAD_TO_PAD NO\r\n..LAYER 2\r\n...SEVERE 1\r\n"
                                     "...MODERATE 2\r\n...WARNING 3\r\n");
    qm::test::CliRun r = dir.Run({"convert", dir.Path("in.dfm"), "--units", "th", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("TRACE_TO_PAD"), std::string::npos);
    EXPECT_NE(r.out.find("\r\n.PAD_TO_PAD NO\r\n..LAYER 2\r\n...SEVERE 1\r\n"), std::string::npos);
    // No location in the file: none in the output.
    EXPECT_EQ(r.out.find("SCHEME_LOCATION"), std::string::npos);
}

TEST(ConvertCommand, ProblemsGoToStandardErrorWithTheReadersTexts) {
    CliDir dir;
    const std::string head = ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n";
    // A misspelt line: everything else is converted, exit 1.
    WriteAll(dir.Path("typo.dfm"), head + ".SIGNAL_PROXIMTY YES\r\n.SIGNAL_TRACE_WIDTHS YES\r\n");
    qm::test::CliRun r =
        dir.Run({"convert", dir.Path("typo.dfm"), "--units", "mm", "-o", dir.Path("typo.out")});
    // Status 1 does not mean that there is no output: the correctly spelt line is still looked for
    // in typo.out below.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("SIGNAL_PROXIMTY"), std::string::npos) << r.err;
    // The reader's message names the file; errors on several lines name none.
    EXPECT_NE(r.err.find(dir.Path("typo.dfm") + ": Could not read all dialog settings"), std::string::npos)
        << r.err;
    EXPECT_NE(qm::test::ReadAll(dir.Path("typo.out")).find("\r\n.SIGNAL_TRACE_WIDTHS YES\r\n"),
              std::string::npos);

    // A version the reader refuses: nothing is written.
    WriteAll(dir.Path("old.dfm"), ".VERSION \"00.90\"\r\n.UNITS MM\r\n");
    r = dir.Run({"convert", dir.Path("old.dfm"), "--units", "mm", "-o", dir.Path("old.out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Incorrect version."), std::string::npos) << r.err;
    // The ":1:" is the line number: .VERSION is the first line of old.dfm, and that is where the
    // reading stopped.
    EXPECT_NE(r.err.find(dir.Path("old.dfm") + ":1: Could not read all dialog settings"), std::string::npos)
        << "the line of the construct that stopped the reading: " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("old.out")));

    r = dir.Run({"convert", dir.Path("missing.dfm"), "--units", "mm", "-o", dir.Path("m.out")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(dir.Path("missing.dfm") + ": Failed to open Quillmark File"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("m.out")));
}

// One limit on the layers of the tools' jobs: within it every layer comes
// through; a file beyond it is refused by every command that reads a scheme
// into a job, never cut short.
TEST(SchemeCommands, LayersUpToTheJobLimitComeThroughAndAFileBeyondItIsRefused) {
    CliDir dir;
    // Builds a scheme with a single block that names a single layer, so the layer number is the
    // one thing that differs between the two files.
    const auto scheme = [](int layer) {
        return ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n.UNITS TH\r\n.SCHEME_NAME \"S\"\r\n"
               ".TRACE_TO_TRACE YES\r\n..LAYER " +
               std::to_string(layer) + "\r\n...SEVERE 7\r\n";
    };
    // The limit is inclusive: 4096 itself has to come through, while 5000 is past it.
    WriteAll(dir.Path("last.dfm"), scheme(4096));
    WriteAll(dir.Path("over.dfm"), scheme(5000));

    qm::test::CliRun r = dir.Run({"convert", dir.Path("last.dfm"), "--units", "th", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\r\n..LAYER 4096\r\n...SEVERE 7\r\n"), std::string::npos);
    r = dir.Run({"export", dir.Path("last.dfm"), "--format", "csv", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The empty field after 4096 is the side, which a rule given by layer does not have.
    EXPECT_NE(r.out.find("Severe,4096,,TRACE_TO_TRACE,7,th\r\n"), std::string::npos);

    const std::vector<std::vector<std::string>> refused = {
        {"convert", dir.Path("over.dfm"), "--units", "th", "-o", dir.Path("out")},
        {"export", dir.Path("over.dfm"), "--format", "json", "-o", dir.Path("out")},
        {"diff", dir.Path("last.dfm"), dir.Path("over.dfm")},
    };
    for (const std::vector<std::string>& args : refused) {
        r = dir.Run(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("names layer 5000, but a job holds at most 4096 layers"), std::string::npos)
            << args[0] << ": " << r.err;
        // Together with the file check below this rules out partial output. Diff is given no
        // output file, so for it this is the check that counts.
        EXPECT_TRUE(r.out.empty()) << args[0];
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out"))) << args[0];
    }

    // Asked for fewer layers, the tool takes layers 1 to N as asked.
    r = dir.Run({"convert", dir.Path("over.dfm"), "--units", "th", "--layers", "2", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The heading is written although no layer is selected, with the blank after the keyword and
    // nothing else on the line.
    EXPECT_NE(r.out.find("\r\n.LAYERS_TO_CHECK \r\n"), std::string::npos);
    EXPECT_EQ(r.out.find("5000"), std::string::npos);
}

}  // namespace
