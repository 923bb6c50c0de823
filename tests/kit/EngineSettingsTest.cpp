// What an engine reads of its job: the stack from the job database and the
// settings from the run-parameters file or the scheme.
#include "kit/EngineSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "env/TempTree.h"
#include "platform/jobdb/CWorvelLayer.h"
#include "platform/jobdb/WorvelWriter.h"

namespace qm {
namespace {

class EngineSettingsTest : public ::testing::Test {
protected:
    std::string Job() const { return tree_.Path("job/board.pcb"); }
    void WriteDatabase(const WorvelJobData& data) {
        tree_.MakeFile("job/board.pcb");
        const std::string database = tree_.MakeDir("job/Layout") + "/Worvel.wvl";
        std::remove(database.c_str());
        ASSERT_EQ(WriteWorvelDatabase(database, data), 0);
    }
    EngineJob ThreeLayers() {
        WriteDatabase({kDesUnitTh,
                       {{1, kWorvelLayerSignal, "Top"},
                        {2, kWorvelLayerPlane, "GND"},
                        {3, kWorvelLayerSignal, "Bottom"}},
                       {}});
        EngineJob job;
        std::string error;
        EXPECT_EQ(ReadEngineJob(Job(), job, error), eEngineJobFault::None) << error;
        return job;
    }
    test::TempTree tree_;
};

TEST_F(EngineSettingsTest, TheStackInStoredOrderWithItsKinds) {
    const EngineJob job = ThreeLayers();
    EXPECT_EQ(job.units, kDesUnitTh);
    ASSERT_EQ(job.LayerCount(), 3);
    EXPECT_EQ(job.layers[0].name, "Top");
    EXPECT_FALSE(job.layers[0].plane);
    EXPECT_EQ(job.layers[1].name, "GND");
    EXPECT_TRUE(job.layers[1].plane);
    EXPECT_EQ(job.database, tree_.Path("job/Layout/Worvel.wvl"));
}

TEST_F(EngineSettingsTest, AJobThatCannotBeChecked) {
    EngineJob job;
    std::string error;
    tree_.MakeFile("job/board.pcb");
    EXPECT_EQ(ReadEngineJob(Job(), job, error), eEngineJobFault::Unreadable);
    EXPECT_FALSE(error.empty());

    const struct {
        const char* why;
        WorvelJobData data;
    } invalid[] = {
        {"units a scheme cannot carry", {7, {{1, kWorvelLayerSignal, "Top"}}, {}}},
        {"no conductive layer", {kDesUnitMM, {}, {}}},
    };
    for (const auto& c : invalid) {
        WriteDatabase(c.data);
        EXPECT_EQ(ReadEngineJob(Job(), job, error), eEngineJobFault::Invalid) << c.why;
        EXPECT_EQ(job.database, tree_.Path("job/Layout/Worvel.wvl")) << c.why;
    }
}

TEST_F(EngineSettingsTest, TheRunParametersBeforeTheScheme) {
    const EngineJob job = ThreeLayers();
    EngineScheme written(job, "-KORLAN");
    written.settings.SetAnalysis(3, true);
    const std::string scheme = tree_.Path("job/Config/mine.dfm");
    tree_.MakeDir("job/Config");
    std::ofstream(scheme) << written.Text("mine", SchemeLocation::User);
    const std::string log = tree_.Path("settings.log");

    // Without the run-parameters file, the scheme.
    EXPECT_EQ(EngineSettingsFile(tree_.Path("job"), scheme), scheme);
    EngineScheme read(job, "-KORLAN");
    ASSERT_EQ(ReadEngineSettings(scheme, log, read), eEngineSettingsFault::None);
    EXPECT_TRUE(read.settings.IsAnalysisTicked(3));
    EXPECT_FALSE(read.settings.IsAnalysisTicked(4));

    const std::string parameters = tree_.Path("job/Config/DrcDffParameters.dat");
    std::ofstream(parameters) << "garbage\n";
    EXPECT_EQ(EngineSettingsFile(tree_.Path("job"), scheme), parameters);
    EXPECT_EQ(EngineSettingsFile(tree_.Path("job") + "/", scheme), parameters);
    EngineScheme broken(job, "-KORLAN");
    EXPECT_EQ(ReadEngineSettings(parameters, log, broken), eEngineSettingsFault::Unreadable);
    std::ifstream reasons(log);
    EXPECT_TRUE(reasons.good() && reasons.peek() != EOF) << "the reader's log says why";

    EXPECT_EQ(ReadEngineSettings(tree_.Path("job/Config/none.dfm"), log, broken),
              eEngineSettingsFault::Missing);
    EXPECT_EQ(ReadEngineSettings(tree_.Path("job/Config"), log, broken), eEngineSettingsFault::Missing);
}

}  // namespace
}  // namespace qm
