#include "platform/jobdb/JobDatabaseRead.h"

#include <gtest/gtest.h>

#include <filesystem>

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

// The stored units are judged in one place: the four a scheme can carry,
// nothing for any other value or for a read that stopped before them.
TEST_F(JobDatabaseReadTest, DesignUnitsAreOnlyTheFourASchemeCanCarry) {
    const struct {
        int stored;
        std::optional<eDesignUnits> units;
    } cases[] = {
        {0, kDesUnitInch},  {1, kDesUnitMM},   {2, kDesUnitMicron},
        {3, kDesUnitTh},    {4, std::nullopt},  // kDesUnitNum is a count, not a unit
        {-1, std::nullopt}, {7, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        qm::WorvelJobData data;
        data.designUnits = c.stored;
        data.layers = {{1, kWorvelLayerSignal, "Top"}};
        std::filesystem::remove(tree_.Path("Layout/Worvel.wvl"));
        Write("Layout/Worvel.wvl", data);
        const qm::JobDatabaseContents db = qm::ReadJobDatabase(Job());
        ASSERT_TRUE(db.Ok()) << db.error;
        EXPECT_EQ(db.DesignUnits(), c.units);
    }
    // A read that stopped before the units has none.
    qm::JobDatabaseContents stopped;
    stopped.units = 1;
    stopped.failedAt = qm::eJobDbStep::Units;
    EXPECT_EQ(stopped.DesignUnits(), std::nullopt);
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

// The stack lists layers by number (the later stored first among the same
// number), leaves out what cannot be listed with its position, and stops at a
// record it cannot judge.
TEST_F(JobDatabaseReadTest, ArrangesTheStackByNumber) {
    using Why = qm::SkippedLayer::eWhy;
    qm::JobDatabaseContents c;
    c.layers = {CWorvelLayer(2, kWorvelLayerSignal, "In2"), CWorvelLayer(std::nullopt, kWorvelLayerPlane, ""),
                CWorvelLayer(1, kWorvelLayerSignal, "Top"), CWorvelLayer(2, kWorvelLayerPlane, "GND"),
                CWorvelLayer(1, 9, "Odd")};
    c.userLayers = {CWorvelUserLayer(30, "Fab"), CWorvelUserLayer(std::nullopt, "Notes"),
                    CWorvelUserLayer(21, "Assembly")};
    qm::JobLayerStack stack = qm::ArrangeLayerStack(c);
    EXPECT_EQ(stack.failedAt, qm::eJobDbStep::Done);
    ASSERT_EQ(stack.layers.size(), 3u);
    EXPECT_EQ(stack.layers[0].name, "Top");
    EXPECT_EQ(stack.layers[1].name, "GND");
    EXPECT_TRUE(stack.layers[1].plane);
    EXPECT_EQ(stack.layers[2].name, "In2");
    ASSERT_EQ(stack.userLayers.size(), 2u);
    EXPECT_EQ(stack.userLayers[0].name, "Assembly");
    ASSERT_EQ(stack.skipped.size(), 3u);
    EXPECT_EQ(stack.skipped[0].why, Why::NoNumber);
    EXPECT_EQ(stack.skipped[0].position, 2);
    EXPECT_EQ(stack.skipped[1].why, Why::OtherType);
    EXPECT_EQ(stack.skipped[1].type, 9);
    EXPECT_EQ(stack.skipped[2].why, Why::UserNoNumber);
    EXPECT_EQ(stack.skipped[2].name, "Notes");

    c.layers[3] = CWorvelLayer(2, std::nullopt, "GND");  // its type cannot be read
    stack = qm::ArrangeLayerStack(c);
    EXPECT_EQ(stack.failedAt, qm::eJobDbStep::Layers);
    EXPECT_EQ(stack.skipped.size(), 1u);  // only what came before it
    EXPECT_TRUE(stack.userLayers.empty());
}

}  // namespace
