// The dialog's side of scheme files: what it writes from its controls, what
// a read puts back into them, and the run-parameters file it reads at start.
#include <filesystem>

#include "dialog/InitFixture.h"
#include "dialog/MainDialogControls.h"
#include "rules/CRulesSheetDlg.h"

namespace qm::test {
namespace {

// Calls the dialog's read and write methods directly, without the Save Scheme dialog or a run, and
// compares files, controls and settings. SetUp writes a job with three signal layers and opens a
// dialog ready for use, so each test starts from the same state. WriteScheme and ReadScheme return
// 1 for success and 0 for failure, while ReadRunParameters returns a bool. The reading tests craft
// their files by hand, to control exactly which keywords and errors the reader meets.
class SchemeIoTest : public InitScenario {
protected:
    void SetUp() override {
        InitScenario::SetUp();
        // The job has to be on disk before the dialog opens on it.
        WriteJob(Signals(3));
        OpenReady();
    }
};

TEST_F(SchemeIoTest, WriteAndReadBackThroughTheControls) {
    ASSERT_EQ(Groups().Click(4, 1), eGridAction::Done);  // soldermask 17 to 21
    ASSERT_EQ(Analyses().Tick(2, 1), eGridAction::Done);
    ASSERT_TRUE(User().SelectItems(1022, {0, 2}));
    ASSERT_TRUE(User().Click(1058));
    ASSERT_TRUE(User().TypeAndLeave(1059, "42"));
    dlg->RulesSheet().Table(kPageSignal)->Set(7.5, 2, 2, true);
    ASSERT_TRUE(dlg->WriteScheme("Kept.dfm", "Kept", SchemeLocation::Local).Ok());
    const std::string text = ReadFile(Local("Kept.dfm"));
    EXPECT_NE(text.find(".E2E_HZD_LIMIT 42"), std::string::npos);
    EXPECT_NE(text.find(".INCLUDE_RULE_AREAS YES"), std::string::npos);
    EXPECT_NE(text.find(".SIGNAL_TRACE_WIDTHS YES"), std::string::npos);

    // Change everything, then read the file back.
    ASSERT_TRUE(User().Click(1020));
    ASSERT_TRUE(User().Click(1020));
    ASSERT_TRUE(User().SelectItems(1022, {1}));
    ASSERT_TRUE(User().Click(1058));
    ASSERT_TRUE(User().TypeAndLeave(1059, "77"));
    ASSERT_TRUE(dlg->ReadScheme("Kept.dfm", SchemeLocation::Local).Ok());
    std::vector<int> expected{2};
    for (int r = 17; r <= 21; ++r) expected.push_back(r);
    EXPECT_EQ(Ticked(), expected);
    EXPECT_TRUE(GroupOn(4));
    EXPECT_FALSE(GroupOn(1));
    EXPECT_EQ(LayerList(*dlg).GetSelectedItems(), (std::vector<int>{0, 2}));
    EXPECT_EQ(User().Check(1058), BST_CHECKED);
    EXPECT_EQ(User().Text(1059), "42");
    EXPECT_EQ(dlg->Settings().e2eHazardLimit, 42);
    EXPECT_EQ(dlg->RulesSheet().Table(kPageSignal)->Current(2, 2), 7.5);
    EXPECT_FALSE(std::filesystem::exists(jobDir + "/LogFiles/Quillmark.txt")) << "a clean read leaves no log";

    // The remembered ticks follow the file: switching a group on and off
    // again comes back to the file's own ticks.
    ASSERT_EQ(Groups().Click(1, 1), eGridAction::Done);
    ASSERT_EQ(Groups().Click(1, 1), eGridAction::Done);
    EXPECT_FALSE(dlg->IsAnalysisTicked(2)) << "switching a group off unticks its analyses";
}

TEST_F(SchemeIoTest, SchemeAndRunParametersFilesAreTheSame) {
    ASSERT_EQ(Analyses().Tick(1, 1), eGridAction::Done);
    ASSERT_TRUE(dlg->WriteScheme("(Final DFF).dfm", "(Final DFF)", SchemeLocation::Local).Ok());
    ASSERT_TRUE(dlg->WriteScheme("DrcDffParameters.dat", "(Final DFF)", SchemeLocation::Local).Ok());
    EXPECT_EQ(ReadFile(Local("(Final DFF).dfm")), ReadFile(Local("DrcDffParameters.dat")));
}

TEST_F(SchemeIoTest, UserSchemeNamedByFullPathIsWrittenThere) {
    const std::string userDir = tree.Root() + "/mine";
    std::filesystem::create_directories(userDir);
    dlg->Model().directories.user = tree.Root() + "/elsewhere";
    const std::string file = userDir + "/Team.dfm";
    ASSERT_TRUE(dlg->WriteScheme(file, file, SchemeLocation::User).Ok());
    EXPECT_TRUE(std::filesystem::exists(file));
    dlg->Settings().schemeName = file;
    dlg->Settings().schemeLocation = SchemeLocation::User;
    EXPECT_EQ(dlg->SchemeFilePath(), file);
    EXPECT_TRUE(dlg->ReadScheme(file, SchemeLocation::User).Ok());
}

TEST_F(SchemeIoTest, WriteIntoAMissingDirectoryReportsTheFullPath) {
    dlg->Model().directories.user = tree.Root() + "/absent";
    EXPECT_FALSE(dlg->WriteScheme("X.dfm", "X", SchemeLocation::User).Ok());
    EXPECT_EQ(Backend().Texts(eMsgKind::Error),
              std::vector<std::string>{"Failed to open Quillmark File '" + tree.Root() +
                                       "/absent/X.dfm' for writing.\nNo such file or directory"});
}

// What the reader reports comes as error boxes in the order it met them: a
// hole size the Drill page cannot show, then the pointer to the log.
TEST_F(SchemeIoTest, TheReadersReportsAreErrorBoxesInTheirOrder) {
    std::ofstream(Local("Odd.dfm"), std::ios::binary)
        << ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n.MINIMUM_HOLE_SIZE YES\r\n..SEVERE 1e12\r\n"
           "..MODERATE 2\r\n..WARNING 3\r\n.NO_SUCH_KEYWORD\r\n";
    Backend().ClearTranscript();
    EXPECT_FALSE(dlg->ReadScheme("Odd.dfm", SchemeLocation::Local).Ok());
    const auto& boxes = Backend().Transcript();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, eMsgKind::Error);
    EXPECT_EQ(boxes[0].text, qm::LoadString(171));
    EXPECT_EQ(boxes[1].kind, eMsgKind::Error);
    EXPECT_EQ(boxes[1].text,
              "Could not read all dialog settings from the previous run of Quillmark.  See "
              "'LogFiles/Quillmark.txt' for more information.");
    EXPECT_EQ(boxes[0].caption, boxes[1].caption);
}

TEST_F(SchemeIoTest, RunParametersGiveTheSchemeAndTheRunSettings) {
    const std::string path = Local("DrcDffParameters.dat");
    // The alias lets CUSTOM_LIMIT stand for the element-to-element limit, so 123.9 must arrive
    // there. The last keyword would tick analysis 1 if this were read as a full scheme.
    std::ofstream(path, std::ios::binary) << ".FILETYPE DRC_DFF_FILE\r\n"
                                             ".VERSION \"01.00\"\r\n"
                                             ".ALIAS (\"CUSTOM_LIMIT\", \".E2E_HZD_LIMIT\")\r\n"
                                             ".SCHEME_NAME \"Board A\"\r\n"
                                             ".SCHEME_LOCATION PRODUCT\r\n"
                                             ".USE_DRC_WINDOWS YES\r\n"
                                             ".INCLUDE_RULE_AREAS YES\r\n"
                                             ".CUSTOM_LIMIT 123.9\r\n"
                                             ".SAMENET_HZD_LIMIT -4.5\r\n"
                                             ".SIGNAL_PROXIMITY YES\r\n";
    EXPECT_TRUE(dlg->ReadRunParameters(path));
    EXPECT_EQ(dlg->Settings().schemeName, "Board A");
    // PRODUCT is the file's word for the system location.
    EXPECT_EQ(dlg->Settings().schemeLocation, SchemeLocation::System);
    EXPECT_EQ(dlg->Settings().proximityArea, ProximityArea::DrcWindows);
    EXPECT_EQ(User().Check(1004), BST_CHECKED);
    EXPECT_EQ(User().Check(1058), BST_CHECKED);
    EXPECT_EQ(User().Text(1059), "123");
    // Fractions are cut towards zero: 123.9 becomes 123 and -4.5 becomes -4, not -5. Reading takes
    // the negative limit as it is; the range is not checked here.
    EXPECT_EQ(dlg->Settings().sameNetHazardLimit, -4);
    EXPECT_EQ(User().Text(1060), "-4");
    EXPECT_FALSE(dlg->IsAnalysisTicked(1)) << "analyses are not the run-parameters' business";

    // A file with an error still gives its name, but is a failure.
    std::ofstream(path, std::ios::binary) << ".SCHEME_NAME \"Board B\"\r\n.NO_SUCH_KEYWORD 1\r\n";
    // The file was replaced, not added to, so the failure comes from the unknown keyword alone.
    // The name read before it is kept.
    EXPECT_FALSE(dlg->ReadRunParameters(path));
    EXPECT_EQ(dlg->Settings().schemeName, "Board B");
    EXPECT_FALSE(dlg->ReadRunParameters(Local("missing.dat")));
    // A file that cannot be opened empties the scheme name; Board B from the read before does not
    // stay.
    EXPECT_EQ(dlg->Settings().schemeName, "");
}

}  // namespace
}  // namespace qm::test
