#include "platform/jobdb/JobDatabaseRead.h"

#include <gtest/gtest.h>

#include "../../env/TempTree.h"
#include "platform/jobdb/CWorvel.h"
#include "platform/jobdb/WorvelWriter.h"

namespace {

class JobDatabaseReadTest : public ::testing::Test {
protected:
    void TearDown() override { qm::SetWorvelServerFailure(0); }

    std::string Job() const { return tree_.Path("board.pcb"); }
    void Write(const std::string& relative, const qm::WorvelJobData& data) {
        tree_.MakeDir(relative.substr(0, relative.rfind('/')));
        std::string error;
        ASSERT_EQ(qm::WriteWorvelDatabase(tree_.Path(relative), data, &error), kWorvelOk) << error;
    }

    qm::test::TempTree tree_;
};

// The work copy wins over the job's own file; both lists come back in
// stored order with each value as stored, the unreadable ones included, so
// each caller judges them itself.
TEST_F(JobDatabaseReadTest, ReadsTheWorkCopyInStoredOrder) {
    qm::WorvelJobData layout;
    layout.designUnits = 3;
    layout.layers = {{1, kWorvelLayerSignal, "Top"}};
    Write("Layout/Worvel.wvl", layout);
    qm::WorvelJobData work;
    work.designUnits = 7;  // out of range: the reader does not judge it
    work.layers = {{3, kWorvelLayerSignal, "In3"}, {std::nullopt, kWorvelLayerPlane, ""}, {1, 9, "Odd"}};
    work.userLayers = {{{21}, {"Assembly"}}, {std::nullopt, {"Notes"}}};
    Write("Work/Layout_Temp/Worvel.wvl", work);

    const qm::JobDatabaseContents c = qm::ReadJobDatabase(Job());
    ASSERT_TRUE(c.Ok()) << c.error;
    EXPECT_TRUE(c.fromWorkCopy);
    EXPECT_EQ(c.path, tree_.Path("Work/Layout_Temp/Worvel.wvl"));
    EXPECT_EQ(c.units, 7);
    ASSERT_EQ(c.layerCount, 3);
    ASSERT_EQ(c.layers.size(), 3u);
    int number = 0, type = 0;
    std::string name;
    EXPECT_EQ(c.layers[0].GetNumber(number), kWorvelOk);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(c.layers[1].GetNumber(number), kWorvelNoValue);
    EXPECT_EQ(c.layers[2].GetType(type), kWorvelOk);
    EXPECT_EQ(type, 9);
    ASSERT_EQ(c.userLayers.size(), 2u);
    EXPECT_EQ(c.userLayers[0].GetName(name), kWorvelOk);
    EXPECT_EQ(name, "Assembly");
    EXPECT_EQ(c.userLayers[1].GetNumber(number), kWorvelNoValue);
}

// A read that fails names its step and the reader's words, and runs no
// step after it.
TEST_F(JobDatabaseReadTest, NamesTheStepThatFailed) {
    {
        const qm::JobDatabaseContents c = qm::ReadJobDatabase(Job());  // no database at all
        EXPECT_EQ(c.failedAt, qm::eJobDbStep::Load);
        EXPECT_TRUE(c.Passed(qm::eJobDbStep::Server));
        EXPECT_FALSE(c.fromWorkCopy);
        EXPECT_EQ(c.path, tree_.Path("Layout/Worvel.wvl"));
        EXPECT_NE(c.error.find("Worvel.wvl"), std::string::npos) << c.error;
    }
    qm::WorvelJobData noUnits;
    noUnits.layers = {{1, kWorvelLayerSignal, "Top"}};
    Write("Layout/Worvel.wvl", noUnits);
    {
        const qm::JobDatabaseContents c = qm::ReadJobDatabase(Job());
        EXPECT_EQ(c.failedAt, qm::eJobDbStep::Units);
        EXPECT_EQ(c.result, kWorvelNoValue);
        EXPECT_TRUE(c.layers.empty());
    }
    qm::SetWorvelServerFailure(kWorvelClassNotRegistered);
    {
        const qm::JobDatabaseContents c = qm::ReadJobDatabase(Job());
        EXPECT_EQ(c.failedAt, qm::eJobDbStep::Server);
        EXPECT_EQ(c.result, kWorvelClassNotRegistered);
    }
}

}  // namespace
