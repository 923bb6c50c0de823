#include "platform/jobdb/JobStack.h"

#include <gtest/gtest.h>

#include "../../env/TempTree.h"
#include "platform/jobdb/WorvelWriter.h"

namespace {

using Fault = qm::eJobStackFault;
using Kind = qm::eStackLayerKind;

// The stack of a written database: both lists in one, by number, a user
// layer before the conductive layer of its number, and what cannot be
// listed left out and named.
TEST(JobStackTest, ListsBothKindsInNumberOrder) {
    qm::test::TempTree tree;
    tree.MakeDir("Layout");
    qm::WorvelJobData data;
    data.designUnits = 1;
    data.layers = {{3, kWorvelLayerSignal, "Bottom"},
                   {1, kWorvelLayerSignal, "Top"},
                   {2, kWorvelLayerPlane, "GND"},
                   {std::nullopt, kWorvelLayerSignal, "Lost"}};
    data.userLayers = {{{2}, {"Assembly"}}, {{40}, {"Fab"}}};
    std::string error;
    ASSERT_EQ(qm::WriteWorvelDatabase(tree.Path("Layout/Worvel.wvl"), data, &error), kWorvelOk) << error;

    const qm::JobStack stack = qm::ReadJobStack(tree.Path("board.pcb"));
    ASSERT_TRUE(stack.Ok()) << stack.error;
    EXPECT_EQ(stack.units, kDesUnitMM);
    EXPECT_EQ(stack.path, tree.Path("Layout/Worvel.wvl"));
    const struct {
        int number;
        Kind kind;
        const char* name;
    } expected[] = {
        {1, Kind::Signal, "Top"},    {2, Kind::User, "Assembly"}, {2, Kind::Plane, "GND"},
        {3, Kind::Signal, "Bottom"}, {40, Kind::User, "Fab"},
    };
    ASSERT_EQ(stack.layers.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stack.layers[i].number, expected[i].number);
        EXPECT_EQ(stack.layers[i].kind, expected[i].kind);
        EXPECT_EQ(stack.layers[i].name, expected[i].name);
    }
    EXPECT_EQ(stack.ConductiveCount(), 3);
    ASSERT_EQ(stack.skipped.size(), 1u);
    EXPECT_EQ(stack.skipped[0].position, 4);
}

// One fault: the first the read meets, whether the database's read or a
// record the arranging could not judge stopped it; a fault of a record
// carries none of the read's words.
TEST(JobStackTest, TheFirstFaultIsTheOneKept) {
    const struct {
        const char* why;
        qm::eJobDbStep readFailedAt;
        std::optional<int> unreadableType;  // index of a layer whose type cannot be read
        std::optional<int> unreadableUserName;
        Fault fault;
    } cases[] = {
        {"a whole read", qm::eJobDbStep::Done, {}, {}, Fault::None},
        {"the reader cannot start", qm::eJobDbStep::Server, {}, {}, Fault::Server},
        {"no units", qm::eJobDbStep::Units, {}, {}, Fault::Units},
        {"the layer list", qm::eJobDbStep::Layers, {}, {}, Fault::Layers},
        {"a layer's type", qm::eJobDbStep::Done, 0, {}, Fault::LayerType},
        {"a type before a later read failure", qm::eJobDbStep::UserLayerCount, 0, {}, Fault::LayerType},
        {"the user layer count after good layers",
         qm::eJobDbStep::UserLayerCount,
         {},
         {},
         Fault::UserLayerCount},
        {"a user layer's name", qm::eJobDbStep::Done, {}, 0, Fault::UserLayerName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        qm::JobDatabaseContents db;
        db.units = 2;
        db.failedAt = c.readFailedAt;
        if (c.readFailedAt != qm::eJobDbStep::Done) {
            db.result = kWorvelNoValue;
            db.error = "read error";
        }
        if (c.readFailedAt > qm::eJobDbStep::Layers) {
            db.layers = {CWorvelLayer(1, kWorvelLayerSignal, "Top")};
            if (c.unreadableType) db.layers[0] = CWorvelLayer(1, std::nullopt, "Top");
        }
        if (c.readFailedAt == qm::eJobDbStep::Done) {
            if (c.unreadableUserName)
                db.userLayers.emplace_back(5, std::nullopt);
            else
                db.userLayers.emplace_back(5, "Fab");
        }
        const qm::JobStack stack = qm::MakeJobStack(db);
        EXPECT_EQ(stack.fault, c.fault);
        const bool ofTheRead =
            c.fault != Fault::None && c.fault != Fault::LayerType && c.fault != Fault::UserLayerName;
        EXPECT_EQ(stack.error, ofTheRead ? "read error" : "");
        EXPECT_EQ(stack.units.has_value(), c.readFailedAt > qm::eJobDbStep::Units);
    }
}

}  // namespace
