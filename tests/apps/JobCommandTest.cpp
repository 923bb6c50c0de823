// quillmark-cli job create and job show, run as a user runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ExecCliRunner.h"
#include "env/TempTree.h"
#include "platform/jobdb/WorvelWriter.h"

namespace fs = std::filesystem;

namespace {

using CliResult = qm::test::CliRun;
using qm::test::ReadAll;

// Runs job create and job show as real processes and checks the exit status, both output streams
// and the files on disk. Path names things below the root of a temporary tree that belongs to one
// test, and Cli starts the program with a list of arguments. A test first creates a good job, then
// shows it, shadows or damages its database, or tries to create over it. Across the tests, status
// 0 means a clean result, 1 a database with unusable content, and 2 a request that was refused.
class JobCommandTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs the program with `args`; the shell only redirects, the arguments
    // are handed on as they are.
    CliResult Cli(const std::vector<std::string>& args) {
        return qm::test::ExecCaught(dir_, QMCLI_PATH, args);
    }

    // Must stay above dir_: members are initialised in declaration order, and dir_ takes its value
    // from tree_.Root().
    qm::test::TempTree tree_;
    fs::path dir_ = tree_.Root();
};

TEST_F(JobCommandTest, CreatedJobShowsItsUnitsAndLayerStack) {
    // The blank in the folder name has to survive as part of one argument. The layer list mixes
    // the accepted forms: S and Signal both mean a signal layer, a lower-case p means a plane, the
    // blank after the comma is dropped, and the bare S makes a layer without a name.
    CliResult c =
        Cli({"job", "create", Path("my board"), "--units", "th", "--layers", "S:Top, p:GND,S,Signal:Bottom",
             "--user-layer", "Fab Notes", "--user-layer", "Assembly"});
    ASSERT_EQ(c.status, 0) << c.err;
    // The job file takes its name from the folder, so "my board" holds "my board.pcb".
    std::string job = Path("my board/my board.pcb");
    EXPECT_EQ(c.out, "Job created: " + job + "\n");
    for (const char* sub : {"Config", "LogFiles", "Layout/Worvel.wvl"})
        EXPECT_TRUE(fs::exists(Path(std::string("my board/") + sub))) << sub;
    EXPECT_TRUE(fs::is_regular_file(job));

    CliResult s = Cli({"job", "show", job});
    EXPECT_EQ(s.status, 0) << s.err;
    // User layers are numbered on from the conductive ones: with four of those, the first user
    // layer is 5.
    EXPECT_EQ(s.out, "Job database: " + Path("my board/Layout/Worvel.wvl") +
                         "\n"
                         "Design units: th\n"
                         "Conductive layers: 4\n"
                         "   1  Signal  Top\n"
                         "   2  Plane   GND\n"
                         "   3  Signal\n"
                         "   4  Signal  Bottom\n"
                         "User layers: 2\n"
                         "   5  Fab Notes\n"
                         "   6  Assembly\n");
    EXPECT_EQ(s.err, "");
}

// The work copy wins over the layout database, and layers come out in number
// order; records the component would skip are named and make the status 1.
TEST_F(JobCommandTest, ShowReadsTheWorkCopyAsTheComponentDoes) {
    ASSERT_EQ(Cli({"job", "create", Path("job"), "--units", "mm", "--layers", "S,S"}).status, 0);
    fs::create_directories(Path("job/Work/Layout_Temp"));
    // Written with the database writer directly, because these records include ones that show has
    // to skip.
    qm::WorvelJobData work;
    // A units code that show has no name for, so it prints Unknown and carries on.
    work.designUnits = 9;
    // Five records, out of order. The second has no number and the fourth has type 5, so both are
    // dropped; the rest are printed as 1, 2, 3. Number 2 occurs twice, and only the plane GND is
    // kept for it.
    work.layers = {{3, kWorvelLayerSignal, "Bottom"},
                   {std::nullopt, kWorvelLayerSignal, "lost"},
                   {1, kWorvelLayerSignal, "Top"},
                   {2, 5, "odd"},
                   {2, kWorvelLayerPlane, "GND"}};
    ASSERT_EQ(qm::WriteWorvelDatabase(Path("job/Work/Layout_Temp/Worvel.wvl"), work), kWorvelOk);

    CliResult s = Cli({"job", "show", Path("job/job.pcb")});
    // Status 1 goes together with a full listing on standard output: skipped records do not stop
    // the rest from being shown.
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out, "Job database: " + Path("job/Work/Layout_Temp/Worvel.wvl") +
                         " (work copy)\n"
                         "Design units: Unknown\n"
                         "Conductive layers: 3\n"
                         "   1  Signal  Top\n"
                         "   2  Plane   GND\n"
                         "   3  Signal  Bottom\n"
                         "User layers: 0\n");
    EXPECT_NE(s.err.find("record 2 skipped"), std::string::npos) << s.err;
    EXPECT_NE(s.err.find("type 5"), std::string::npos) << s.err;
}

TEST_F(JobCommandTest, CreateRefusesBadInputAndExistingJobs) {
    ASSERT_EQ(Cli({"job", "create", Path("job"), "--units", "mm", "--layers", "S,P,S"}).status, 0);
    // The bytes of the database before any refused command, compared again at the end to prove
    // that the existing job was left alone.
    std::string before = ReadAll(Path("job/Layout/Worvel.wvl"));

    struct Case {
        std::vector<std::string> args;
        const char* why;
    } cases[] = {
        {{"job", "create", Path("job"), "--units", "mm", "--layers", "S"}, "a job is already there"},
        {{"job", "create", Path("new"), "--units", "cm", "--layers", "S"}, "unknown units"},
        {{"job", "create", Path("new"), "--units", "mm", "--layers", "S,X:Top"}, "unknown layer type"},
        {{"job", "create", Path("new"), "--units", "mm", "--layers", "S,,S"}, "an empty entry"},
        {{"job", "create", Path("new"), "--units", "mm", "--layers", " "}, "no layer"},
        {{"job", "create", Path("new"), "--units", "mm", "--layers", "S", "--user-layer", ""},
         "unnamed user layer"},
        {{"job", "create", Path("new"), "--layers", "S"}, "units missing"},
    };
    for (const Case& c : cases) {
        CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.why;
        EXPECT_FALSE(r.err.empty()) << c.why;
        // Six of the seven cases share the target "new", so nothing may be created even in part
        // before the arguments are checked. The first case aims at the existing job instead; the
        // comparison after the loop covers it.
        EXPECT_FALSE(fs::exists(Path("new"))) << c.why;
    }
    EXPECT_EQ(ReadAll(Path("job/Layout/Worvel.wvl")), before);
}

TEST_F(JobCommandTest, ShowReportsJobsItCannotRead) {
    ASSERT_EQ(Cli({"job", "create", Path("job"), "--units", "mm", "--layers", "S"}).status, 0);

    // The folder does hold a job database, but the named job file is not there, and that alone is
    // enough for status 2.
    CliResult missing = Cli({"job", "show", Path("job/other.pcb")});
    EXPECT_EQ(missing.status, 2);
    CliResult folder = Cli({"job", "show", Path("job")});
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("folder"), std::string::npos) << folder.err;

    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the program runs.
    std::ofstream(Path("job/Layout/Worvel.wvl"), std::ios::trunc) << "not a database at all, just some text";
    CliResult damaged = Cli({"job", "show", Path("job/job.pcb")});
    EXPECT_EQ(damaged.status, 1);
    // Not even the "Job database:" heading may appear when the database cannot be read; the path
    // is named on standard error instead.
    EXPECT_EQ(damaged.out, "");
    EXPECT_NE(damaged.err.find(Path("job/Layout/Worvel.wvl")), std::string::npos) << damaged.err;
}

}  // namespace
