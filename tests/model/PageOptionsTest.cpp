/*
 * Checks the option pages: their default values, the tie-leg counts of the plane page and the hole
 * values of the drill page. A tie-leg count lives in three strings: the choice, the committed copy
 * that a restore returns to, and the text. A hole value sets a number and its display text
 * together, and a failure comes back as a status with no message box.
 */
#include "model/PageOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/msgbox/MessageBox.h"

namespace {

class RecordingMessages : public qm::IMessageService {
public:
    RecordingMessages() { previous_ = qm::SetMessageService(this); }
    ~RecordingMessages() override { qm::SetMessageService(previous_); }
    int Show(qm::eMsgKind, const std::string& text, const std::string&) override {
        texts.push_back(text);
        return qm::kMsgOk;
    }
    std::vector<std::string> texts;

private:
    qm::IMessageService* previous_;
};

TEST(PageOptions, DefaultsOfThePages) {
    PageOptions p;
    EXPECT_EQ(p.signal.strokeMin, -1.0);
    EXPECT_EQ(p.signal.strokeMax, -1.0);
    EXPECT_EQ(p.signal.ignoreTeardrops, 0);
    EXPECT_EQ(p.plane.twoLegText, "1");
    EXPECT_EQ(p.plane.fourLegText, "1");
    EXPECT_TRUE(p.plane.twoLegChoice.empty());
    EXPECT_TRUE(p.plane.fourLegCommitted.empty());
    EXPECT_EQ(p.drill.holeSevere, -1.0);
    EXPECT_EQ(p.drill.holeModerate, -1.0);
    EXPECT_EQ(p.drill.holeWarning, -1.0);
}

TEST(PageOptions, TieLegCountsFromASchemeSetChoiceCommittedCopyAndText) {
    PlanePageOptions plane;
    plane.SetTwoLegCount(2);
    plane.SetFourLegCount(3);
    EXPECT_EQ(plane.twoLegChoice, "2");
    EXPECT_EQ(plane.twoLegCommitted, "2");
    EXPECT_EQ(plane.twoLegText, "2");  // a write right after the read keeps the count
    EXPECT_EQ(plane.fourLegChoice, "3");
    EXPECT_EQ(plane.fourLegCommitted, "3");
    EXPECT_EQ(plane.fourLegText, "3");
}

TEST(PageOptions, TieLegChoicesThroughShowCommitAndCancel) {
    PlanePageOptions plane;
    // An empty choice does not overwrite the text, so the default 1 survives.
    plane.TakeChoicesAsTexts();  // nothing chosen yet
    EXPECT_EQ(plane.twoLegText, "1");
    EXPECT_EQ(plane.fourLegText, "1");

    // assign(1, c) rather than = "c": GCC 12 at -O3 warns falsely (-Wrestrict).
    plane.twoLegChoice.assign(1, '2');
    plane.fourLegChoice.assign(1, '4');
    plane.RestoreCommittedChoices();  // nothing committed yet: keeps the choices
    EXPECT_EQ(plane.twoLegChoice, "2");
    // Commit stores 2 and 4, the next two lines change the choices to 1 and 1, and the restore
    // brings 2 and 4 back.
    plane.CommitChoices();
    plane.twoLegChoice.assign(1, '1');
    plane.fourLegChoice.assign(1, '1');
    plane.RestoreCommittedChoices();
    EXPECT_EQ(plane.twoLegChoice, "2");
    EXPECT_EQ(plane.fourLegChoice, "4");
    plane.TakeChoicesAsTexts();
    EXPECT_EQ(plane.twoLegText, "2");
    EXPECT_EQ(plane.fourLegText, "4");
}

TEST(PageOptions, HoleValuesSetNumberAndText) {
    RecordingMessages messages;
    DrillPageOptions drill;
    EXPECT_TRUE(drill.SetHoleValue(eHoleValue::Severe, 10, kDesUnitTh, kBaseUnitNanometer).Ok());
    // The text shows the value in the unit it was given in: 0.254 mm stays 0.254 and is not turned
    // into 10 thousandths.
    EXPECT_TRUE(drill.SetHoleValue(eHoleValue::Moderate, 0.254, kDesUnitMM, kBaseUnitNanometer).Ok());
    EXPECT_TRUE(drill.SetHoleValue(eHoleValue::Warning, 12.5, kDesUnitTh, kBaseUnitNanometer).Ok());
    EXPECT_EQ(drill.holeSevere, 10);
    EXPECT_EQ(std::string(drill.holeSevereText), "10");
    EXPECT_EQ(drill.holeModerate, 0.254);
    EXPECT_EQ(std::string(drill.holeModerateText), "0.254");
    EXPECT_EQ(std::string(drill.holeWarningText), "12.5");

    // -1 means no value: the text left from 0.254 is cleared, and no message box appears.
    drill.SetHoleValue(eHoleValue::Moderate, -1, kDesUnitTh, kBaseUnitNanometer);
    EXPECT_EQ(drill.holeModerate, -1);
    EXPECT_TRUE(drill.holeModerateText.empty());
    EXPECT_TRUE(messages.texts.empty());

    // A value the measure cannot hold: the number is kept, the box stays empty
    // and the Drill page's message is the result, for the caller to show.
    const qm::Status status = drill.SetHoleValue(eHoleValue::Warning, 1e9, kDesUnitInch, kBaseUnitNanometer);
    // An inch is 25,400,000 nm, so 1e9 inches is 2.54e16 nm, far beyond a 32-bit base unit. Number
    // and text disagree after such a failure, so a caller has to look at the returned status.
    EXPECT_EQ(drill.holeWarning, 1e9);
    EXPECT_TRUE(drill.holeWarningText.empty());
    EXPECT_EQ(status.MessageId(), 171u);
    EXPECT_TRUE(messages.texts.empty());
}

}  // namespace
