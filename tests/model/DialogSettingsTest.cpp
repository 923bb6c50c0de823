#include "model/DialogSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/msgbox/MessageBox.h"

namespace {

// Installs itself as the message service for its own lifetime and puts the previous one back on
// destruction. Instances must therefore end in the reverse order of their creation, or a dead
// recorder could be left installed.
class RecordingMessages : public qm::IMessageService {
public:
    RecordingMessages() { previous_ = qm::SetMessageService(this); }
    ~RecordingMessages() override { qm::SetMessageService(previous_); }
    int Show(qm::eMsgKind kind, const std::string& text, const std::string&) override {
        kinds.push_back(kind);
        texts.push_back(text);
        return qm::kMsgOk;
    }
    std::vector<qm::eMsgKind> kinds;
    std::vector<std::string> texts;

private:
    qm::IMessageService* previous_;
};

struct LimitCase {
    const char* typed;
    bool stands;
    bool warns;
    int number;
    const char* text;
};

TEST(DialogSettings, HazardLimitValidation) {
    const LimitCase cases[] = {
        {"1000000", true, false, 1000000, "1000000"},  // upper bound kept
        {"1", true, false, 1, "1"},                    // lower bound kept
        {"250", true, false, 250, "250"},
        {"", true, false, 10000, "10000"},  // empty resets silently
        {"1000001", false, true, 10000, "10000"},
        {"0", false, true, 10000, "10000"},
        {"-3", false, true, 10000, "10000"},
        {"12.5", false, true, 10000, "10000"},  // not a whole number
        {"abc", false, true, 10000, "10000"},
        {"99999999999", false, true, 10000, "10000"},  // beyond 32 bits
    };
    for (const LimitCase& c : cases) {
        for (bool sameNet : {false, true}) {
            SCOPED_TRACE(testing::Message() << "'" << c.typed << "' same net " << sameNet);
            RecordingMessages messages;
            DialogSettings s;
            (sameNet ? s.sameNetHazardLimitText : s.e2eHazardLimitText) = c.typed;
            const qm::Status status = sameNet ? s.ValidateSameNetLimit() : s.ValidateE2eLimit();
            EXPECT_EQ(status.Ok(), c.stands);
            EXPECT_EQ(sameNet ? s.sameNetHazardLimit : s.e2eHazardLimit, c.number);
            EXPECT_EQ(std::string(sameNet ? s.sameNetHazardLimitText : s.e2eHazardLimitText), c.text);
            // The other limit is untouched.
            EXPECT_EQ(sameNet ? s.e2eHazardLimit : s.sameNetHazardLimit, 10000);
            EXPECT_TRUE(messages.texts.empty()) << "the record shows no box itself";
            const std::string warning =
                std::string("Enter a valid positive integer between 1 and 1000000 in the box \"") +
                (sameNet ? "Same net analysis" : "Element to element analysis") + "\".";
            EXPECT_EQ(status.Text(), c.warns ? warning : "");
            EXPECT_FALSE(s.schemeChanged);  // editing a limit is no scheme change
        }
    }
}

TEST(DialogSettings, RunCheckOfTheLimits) {
    RecordingMessages messages;
    DialogSettings s;
    EXPECT_TRUE(s.CheckHazardLimitsForRun().Ok());
    s.sameNetHazardLimit = 0;  // as read from a file: stored unchanged
    EXPECT_EQ(s.CheckHazardLimitsForRun().Text(),
              "Enter a valid positive integer between 1 and 1000000 in the box \"Same net analysis\".");
    s.sameNetHazardLimit = 5;
    s.e2eHazardLimit = 1000001;
    EXPECT_EQ(
        s.CheckHazardLimitsForRun().Text(),
        "Enter a valid positive integer between 1 and 1000000 in the box \"Element to element analysis\".");
    EXPECT_TRUE(messages.texts.empty()) << "the caller shows the message";
}

TEST(DialogSettings, DefaultsOfANewRecord) {
    DialogSettings s;
    EXPECT_EQ(s.proximityArea, ProximityArea::EntireDesign);
    EXPECT_FALSE(s.includeRuleAreas);
    EXPECT_EQ(s.e2eHazardLimit, 10000);
    EXPECT_EQ(std::string(s.sameNetHazardLimitText), "10000");
    EXPECT_FALSE(s.AnyAnalysisTicked());
    EXPECT_EQ(s.schemeName, "(Final DFF)");
    EXPECT_EQ(s.schemeLocation, SchemeLocation::Local);
    EXPECT_EQ(static_cast<int>(SchemeLocation::User), 2);
    EXPECT_EQ(static_cast<int>(ProximityArea::DrcWindows), 1);
}

TEST(DialogSettings, ChangeTrackingAndTheDrcWindowRule) {
    DialogSettings s;
    // A click counts as a change even when it selects what is already selected.
    s.OnProximityClicked(ProximityArea::EntireDesign);  // the radio already selected
    EXPECT_TRUE(s.schemeChanged);
    s.ClearSchemeChanged();

    s.OnProximityClicked(ProximityArea::DrcWindows);
    EXPECT_EQ(s.proximityArea, ProximityArea::DrcWindows);
    s.SetDrcWindowsEnabled(false);  // the design lost its DRC windows
    EXPECT_EQ(s.proximityArea, ProximityArea::EntireDesign);
    s.ClearSchemeChanged();
    // With the windows disabled the click falls back to the entire design, yet the flag is still
    // set. It was cleared just before, so it can only come from this click.
    s.OnProximityClicked(ProximityArea::DrcWindows);
    EXPECT_EQ(s.proximityArea, ProximityArea::EntireDesign);
    EXPECT_TRUE(s.schemeChanged);

    s.ClearSchemeChanged();
    s.OnIncludeRuleAreasClicked(true);
    EXPECT_TRUE(s.includeRuleAreas);
    EXPECT_TRUE(s.schemeChanged);

    for (void (DialogSettings::*change)() :
         {&DialogSettings::OnAnalysesChanged, &DialogSettings::OnLayersChanged,
          &DialogSettings::OnRulesCommitted}) {
        // Cleared before each handler so that each must set the flag itself rather than inherit it
        // from the one before.
        s.ClearSchemeChanged();
        (s.*change)();
        EXPECT_TRUE(s.schemeChanged);
    }
}

TEST(DialogSettings, GroupsFollowTheTicks) {
    DialogSettings s;
    for (int i = 1; i <= 9; ++i) s.SetAnalysis(i, true);
    s.SetAnalysis(24, true);
    // A group's flag is all or nothing: unticking 4 alone clears group 1, though 3 stays ticked.
    // Group 6 is complete with 24 ticked and nothing else above 9.
    EXPECT_TRUE(s.groups[1]);
    EXPECT_FALSE(s.groups[2]);
    EXPECT_TRUE(s.groups[6]);
    s.SetAnalysis(4, false);
    EXPECT_FALSE(s.groups[1]);
    EXPECT_TRUE(s.IsAnalysisTicked(3));
    // 0 and 25 lie just outside the numbered analyses 1 to 24. Such a tick raises no error, and 25
    // still reads as not ticked.
    s.SetAnalysis(0, true);
    s.SetAnalysis(25, true);
    EXPECT_FALSE(s.IsAnalysisTicked(25));
}

TEST(DialogSettings, TelmoHoldsTheHiddenAnalysesTicked) {
    DialogSettings s;
    s.SetTelmo(true);
    for (int i = 1; i <= 24; ++i) {
        const bool held = i == 5 || i == 10 || i == 11 || i == 12 || i == 16;
        EXPECT_EQ(s.IsAnalysisTicked(i), held) << i;
    }
    // Unticking a held analysis has no effect under Telmo, while one that is not held, such as 6,
    // can still be ticked.
    s.SetAnalysis(10, false);
    EXPECT_TRUE(s.IsAnalysisTicked(10));
    EXPECT_TRUE(s.groups[2]);  // the plane group is complete
    s.SetAnalysis(6, true);
    EXPECT_TRUE(s.IsAnalysisTicked(6));
}

TEST(DialogSettings, LayerSelection) {
    DialogSettings s;
    s.SetLayerCount(4);
    s.SelectLayer(1, true);
    s.SelectLayer(4, true);
    s.SelectLayer(5, true);  // outside: ignored
    s.SelectLayer(0, true);
    EXPECT_TRUE(s.IsLayerSelected(1));
    EXPECT_FALSE(s.IsLayerSelected(2));
    EXPECT_TRUE(s.IsLayerSelected(4));
    EXPECT_FALSE(s.IsLayerSelected(5));
    // Shrinking the count drops selections beyond the new last layer: 4 reads as unselected while
    // 1 stays. DeselectAllLayers clears the selections but leaves the count at 2.
    s.SetLayerCount(2);
    EXPECT_TRUE(s.IsLayerSelected(1));
    EXPECT_FALSE(s.IsLayerSelected(4));
    s.DeselectAllLayers();
    EXPECT_FALSE(s.AnyLayerSelected());
    EXPECT_EQ(s.LayerCount(), 2);
}

}  // namespace
