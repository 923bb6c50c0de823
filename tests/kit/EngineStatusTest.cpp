// The hazard count through the exit status and the result file: as the kit
// encodes it, as each engine process leaves it, and as a front end reads it.
#include "kit/EngineStatus.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "env/TempTree.h"
#include "kit/EngineResultFile.h"
#include "platform/jobdb/CWorvelLayer.h"
#include "platform/jobdb/WorvelWriter.h"
#include "units/UConvert.h"

namespace qm {
namespace {

// The signed byte a front end reads from the low byte a process leaves.
int SignedByte(int status) {
    return status >= 128 ? status - 256 : status;
}

TEST(EngineStatus, CountsAsTheProcessLeavesThem) {
    // The contract's table: 256 - N for 1 to 127, the byte 128 from 128 on.
    const std::pair<long long, int> cases[] = {{0, 0},     {1, 255},   {5, 251},     {127, 129},
                                               {128, 128}, {129, 128}, {100000, 128}};
    for (auto [hazards, status] : cases) EXPECT_EQ(EngineExitStatus(hazards), status) << hazards;
}

TEST(EngineStatus, EveryCountComesBackThroughTheStatusAndTheResultFile) {
    test::TempTree tree;
    const std::string logs = tree.MakeDir("LogFiles");
    const std::string file = logs + "/" + kEngineResultFile;
    for (long long n : {0LL, 1LL, 64LL, 127LL, 128LL, 129LL, 5000LL, 9000000000LL}) {
        ASSERT_TRUE(SetEngineResultFile(logs, n)) << n;
        const EngineOutcome o = InterpretEngineStatus(SignedByte(EngineExitStatus(n)), 0, file);
        EXPECT_EQ(o.kind, n == 0 ? eEngineOutcome::NoHazards : eEngineOutcome::Hazards) << n;
        EXPECT_EQ(o.hazards, n);
    }
    // A count below 128 leaves no file behind, not even an older one.
    ASSERT_TRUE(SetEngineResultFile(logs, 500));
    ASSERT_TRUE(SetEngineResultFile(logs, 3));
    EXPECT_FALSE(std::ifstream(file).good());
    // Without the file, status -128 is only "128 or more".
    const EngineOutcome atLeast = InterpretEngineStatus(kEngineManyHazards, 0, file);
    EXPECT_EQ(atLeast.kind, eEngineOutcome::AtLeastHazards);
    EXPECT_EQ(atLeast.hazards, 128);
}

TEST(EngineStatus, AResultFileThatCannotBeWrittenIsNoCount) {
    test::TempTree tree;
    EXPECT_FALSE(SetEngineResultFile(tree.Path("no-such-folder"), 300));
    EXPECT_TRUE(SetEngineResultFile(tree.Path("no-such-folder"), 12));  // none needed
}

TEST(EngineStatus, TheLogFilesFolderIsTheJobsOwn) {
    test::TempTree tree;
    std::string path, target;
    const std::string job = tree.MakeDir("job");
    ASSERT_EQ(MakeEngineLogFiles(job, path, target), eEngineLogFilesFault::None);
    EXPECT_EQ(path, job + "/LogFiles");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(MakeEngineLogFiles(job + "/", path, target), eEngineLogFilesFault::None);
    EXPECT_EQ(path, job + "/LogFiles");

    const std::string outside = tree.MakeDir("elsewhere");
    const std::string linked = tree.MakeDir("linked");
    std::filesystem::create_directory_symlink(outside, linked + "/LogFiles");
    EXPECT_EQ(MakeEngineLogFiles(linked, path, target), eEngineLogFilesFault::LinksOutside);
    EXPECT_EQ(target, outside);

    const std::string blocked = tree.MakeDir("blocked");
    tree.MakeFile("blocked/LogFiles");
    EXPECT_EQ(MakeEngineLogFiles(blocked, path, target), eEngineLogFilesFault::CannotMake);
    EXPECT_EQ(path, blocked + "/LogFiles");
}

TEST(EngineStatus, OtherStatusesAndSignals) {
    const struct {
        int status, signal;
        eEngineOutcome kind;
    } cases[] = {{1, 0, eEngineOutcome::Cancelled}, {2, 0, eEngineOutcome::Failed},
                 {127, 0, eEngineOutcome::Failed},  {0, 9, eEngineOutcome::Failed},
                 {-5, 15, eEngineOutcome::Failed},  {-5, 0, eEngineOutcome::Hazards}};
    for (const auto& c : cases)
        EXPECT_EQ(InterpretEngineStatus(c.status, c.signal, std::nullopt).kind, c.kind)
            << c.status << " " << c.signal;
}

// Runs `engine` on a job as the dialog would, asked (as the demo engine is)
// for `result`; its exit status as a front end reads it.
int RunEngine(const std::string& engine, const std::string& job, const std::string& scheme,
              const std::string& result) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QM_DEMO_ENGINE_RESULT", result.c_str(), 1);
        if (!freopen("/dev/null", "w", stdout)) _exit(120);
        execl(engine.c_str(), engine.c_str(), "-rcl", "-p", job.c_str(), "-scheme", scheme.c_str(),
              static_cast<char*>(nullptr));
        _exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? SignedByte(WEXITSTATUS(status)) : 1000;
}

TEST(EngineStatus, TheDemoEngineEncodesItsCountAsTheKitReadsIt) {
    test::TempTree tree;
    const std::string job = tree.MakeFile("job/board.pcb");
    // The engine reads the job's stack before it reports anything.
    ASSERT_EQ(WriteWorvelDatabase(tree.MakeDir("job/Layout") + "/Worvel.wvl",
                                  {kDesUnitMM, {{1, kWorvelLayerSignal, "Top"}}, {}}),
              0);
    const std::string scheme = tree.Path("job/s.dfm");
    std::ofstream(scheme) << ".FILETYPE DRC_DFF_FILE\n.VERSION \"01.00\"\n";
    const std::string file = tree.Path("job/LogFiles/") + kEngineResultFile;
    for (long long n : {0LL, 1LL, 3LL, 127LL, 128LL, 4000LL}) {
        const EngineOutcome o =
            InterpretEngineStatus(RunEngine(QM_DEMO_ENGINE_PATH, job, scheme, std::to_string(n)), 0, file);
        EXPECT_EQ(o.kind, n == 0 ? eEngineOutcome::NoHazards : eEngineOutcome::Hazards) << n;
        EXPECT_EQ(o.hazards, n);
    }
}

}  // namespace
}  // namespace qm
