// quillmark-cli new, run as a script runs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "SchemeCliRunner.h"

namespace {

using qm::test::CliDir;

// Checks the scheme that the new command writes, on standard output or in a file, and that bad
// arguments leave no file behind. Each test runs the program from a CliDir of its own. HasLine
// wants a CRLF on both sides, so a match is a whole line and never a piece of a longer one, which
// also means that the very first line of a text cannot match. The text looked for may itself hold
// CRLFs, to check several lines in a row.
bool HasLine(const std::string& text, const std::string& line) {
    return text.find("\r\n" + line + "\r\n") != std::string::npos;
}

TEST(NewCommand, WritesTheNewJobSchemeToStandardOutputOrAFile) {
    CliDir dir;
    qm::test::CliRun r = dir.Run({"new", "--layers", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Found relative to this source file: two steps up from tests/apps/NewCommandTest.cpp is
    // tests, so the build must keep a usable path in __FILE__.
    const std::string golden =
        qm::test::ReadAll((std::filesystem::path(__FILE__).parent_path().parent_path() /
                           "scheme/golden/new-job-2-layers-th.dfm")
                              .string());
    EXPECT_EQ(r.out, golden);

    r = dir.Run({"new", "--layers", "2", "-o", dir.Path("s.dfm")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(qm::test::ReadAll(dir.Path("s.dfm")), golden);
}

// A device that takes no more: the message says the write failed, and why,
// not that the file could not be opened.
TEST(NewCommand, AFailedWriteSaysWhatFailed) {
    // Linux's /dev/full can be opened, but every write to it fails with "No space left on device",
    // which separates a failed write from a failed open.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    CliDir dir;
    const qm::test::CliRun r = dir.Run({"new", "--layers", "2", "-o", "/dev/full"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "/dev/full: Failed to write Quillmark File '/dev/full'.\nNo space left on device\n");
}

TEST(NewCommand, OptionsReachTheFile) {
    CliDir dir;
    // Positions and names can be mixed in one --analyses list, and names are found in any letter
    // case. Analyses not listed, such as SIGNAL_TRACE_WIDTHS, are still written, with NO.
    qm::test::CliRun r =
        dir.Run({"new", "--layers", "3", "--units", "mm", "--base-units", "1", "--name", "Board A",
                 "--location", "user", "--analyses", "1,soldermask_proximity,24", "--select", "1,3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(HasLine(r.out, ".UNITS MM"));
    EXPECT_TRUE(HasLine(r.out, ".SCHEME_NAME \"Board A\"\r\n.SCHEME_LOCATION USER"));
    EXPECT_TRUE(HasLine(r.out, ".SIGNAL_PROXIMITY YES"));
    EXPECT_TRUE(HasLine(r.out, ".SIGNAL_TRACE_WIDTHS NO"));
    EXPECT_TRUE(HasLine(r.out, ".SOLDERMASK_PROXIMITY YES"));
    EXPECT_TRUE(HasLine(r.out, ".SOLDERPASTE_PROXIMITY YES"));
    EXPECT_TRUE(HasLine(r.out, ".LAYERS_TO_CHECK \r\n..LAYER 1\r\n..LAYER 3"));
    EXPECT_TRUE(HasLine(r.out, "...SEVERE 0.0762"));
    EXPECT_TRUE(HasLine(r.out, ".SOLDERMASK_TO_SOLDERMASK_BTM YES"));

    r = dir.Run({"new", "--layers", "1", "--product", "-TELMO", "--analyses", "all", "--select", "all"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Even with all analyses asked for, this scheme for a single layer has no plane-to-plane
    // entry.
    EXPECT_EQ(r.out.find("PLANE_TO_PLANE"), std::string::npos);
    EXPECT_TRUE(HasLine(r.out, ".ALL_THERMAL_SPOKES YES"));
}

TEST(NewCommand, BadArgumentsWriteNothing) {
    CliDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"--units", "cm"}, {"--location", "home"}, {"--analyses", "25"},  {"--analyses", "NO_SUCH"},
        {"--select", "3"}, {"--layers", "-1"},     {"--base-units", "2"}, {"--name", "say \"hi\""},
    };
    // Taken by value, because the command name and the output option are added to each list.
    for (std::vector<std::string> args : cases) {
        // Has to come before the insertions, while the first two entries are still the option and
        // its bad value.
        SCOPED_TRACE(args[0] + " " + args[1]);
        args.insert(args.begin(), "new");
        // Names an output file so that the last check can tell whether anything was written before
        // the refusal.
        args.insert(args.end(), {"-o", dir.Path("x.dfm")});
        qm::test::CliRun r = dir.Run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.Path("x.dfm")));
    }
}

}  // namespace
