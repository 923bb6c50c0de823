// Process with a real engine process: the test engine, installed where the
// look-up finds "DrcDff.exe", records the arguments it was given and exits
// with the status the test chose.
#include <gtest/gtest.h>

#include "dialog/RunScenario.h"

namespace qm::test {
namespace {

class RunEngineTest : public DialogScenario, public ::testing::WithParamInterface<bool> {
protected:
    RunEngineTest() { workCopy_ = GetParam(); }
};

// The job path, blanks and quotes and all, arrives as one argument; "-q"
// says the database came from the job's "Layout" area.
TEST_P(RunEngineTest, EngineGetsItsArgumentsOneByOne) {
    install->InstallEngine(0);
    Open();
    ReadyToRun();
    Backend().AnswerQuestion(false);
    ASSERT_TRUE(User().Click(IDOK));

    const std::string scheme = job->LocalScheme("(Final DFF)");
    std::vector<std::string> expected = {"-rcl", "-p", job->JobPath(), "-scheme", scheme};
    if (!workCopy_) expected.insert(expected.begin() + 1, "-q");
    EXPECT_EQ(install->EngineArguments(), expected);
    EXPECT_EQ(test::ResultText(Line(1067)), "No hazards found!");

    const std::string quiet = workCopy_ ? "" : " -q";
    EXPECT_EQ(dlg->LastRun().commandLine, install->EnginePath() + " -rcl" + quiet + " -p \"" +
                                              job->JobPath() + "\" -scheme \"" + scheme + "\"");
    EXPECT_TRUE(dlg->LastRun().engineStarted);
}

TEST_P(RunEngineTest, RealExitStatusesReachTheResultLine) {
    const std::pair<int, std::string> cases[] = {
        {1, "Cancelled!"},
        {2, "failed!"},
        {127, "failed!"},
        {251, "5 hazards found!"},  // exit(-5)
        {129, "127 hazards found!"},
        {128, "At least 128 hazards found!"},  // no result file
    };
    install->InstallEngine();
    Open();
    ReadyToRun();
    Backend().AnswerQuestion(false);
    for (const auto& [status, line] : cases) {
        SCOPED_TRACE(status);
        install->SetEngineStatus(status);
        install->ForgetEngineRun();
        ASSERT_TRUE(User().Click(IDOK));
        EXPECT_TRUE(install->EngineArguments().has_value());
        EXPECT_EQ(test::ResultText(Line(1067)), line);
    }
}

INSTANTIATE_TEST_SUITE_P(DatabaseArea, RunEngineTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WorkCopy" : "Layout";
                         });

}  // namespace
}  // namespace qm::test
