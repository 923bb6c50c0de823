// Saving a scheme through the Save Scheme dialog: the dialog's checks, each
// save option, the overwrite questions and the dialog's own browse button.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "dialog/CSaveSchemeDlg.h"
#include "dialog/MainDialogControls.h"
#include "dialog/RunScenario.h"

namespace qm::test {
namespace {

// Opens the main dialog, saves through the Save Scheme dialog and checks the files written, the
// current scheme in the settings, the combo entry and the message boxes. Save scripts a whole
// visit to the modal dialog, including the cancel after a refusal, so a test only states the
// choice and the outcome. An expected overwrite question gets its answer before Save is called.
// The tests share one temporary tree per test, in which a file made by one save decides which
// question the next one raises.
class SaveSchemeTest : public DialogScenario {
protected:
    // The user fills the Save Scheme dialog and presses OK; when the dialog
    // refuses, it stays open and the user cancels it.
    void Save(const SaveChoice& c) {
        // The handler is registered before the click on 147, because that click opens the dialog
        // modally and returns only after it has ended. The choice is captured by copy, so the
        // handler does not depend on the caller's object.
        Backend().OnModalOnce(CSaveSchemeDlg::IDD, [c](HVXDialog& d) {
            CDialogDriver user(d);
            FillSaveScheme(user, c);
            ASSERT_TRUE(user.Click(IDOK));
            // A refused OK leaves the dialog open, and without the cancel the modal call would
            // have no end.
            if (!d.HasEnded()) {
                ASSERT_TRUE(user.Click(IDCANCEL));
            }
        });
        ASSERT_TRUE(User().Click(147));
    }
    std::string Selected() { return SchemeCombo(*dlg).GetLBText(SchemeCombo(*dlg).GetCurSel()); }
    // Gives the path only. The directory is not made here, so a save can show that it creates it.
    std::string UserDir() { return tree.Path("mine"); }
};

TEST_F(SaveSchemeTest, DialogRefusesWhatCannotBeSaved) {
    // A plain file where a directory is needed: nothing can be created beneath it, which gives the
    // case of the directory that cannot be made.
    const std::string aFile = tree.Path("plain-file");
    std::ofstream(aFile) << "";
    std::filesystem::create_directories(tree.Path("locked"));
    std::ofstream(tree.Path("locked/Ro.dfm")) << "";
    chmod(tree.Path("locked/Ro.dfm").c_str(), 0444);

    struct Case {
        SaveChoice choice;
        std::string warning;
    };
    // The flags after the name are local, system and user, then the directory. The long name has
    // 252 letters, and the four characters of ".dfm" make it 256, one too many. A directory of
    // blanks only counts as none given.
    const Case cases[] = {
        {{"", true}, "Scheme name field cannot be empty"},
        {{"a/b", true}, "Scheme name 'a/b' is invalid."},
        {{"con", true}, "Scheme name 'con' is invalid."},
        // With ".dfm" beyond the 255 bytes a file name may have.
        {{std::string(252, 'n'), true}, "Scheme name '" + std::string(252, 'n') + "' is invalid."},
        {{"ok"}, "At least one of the save options must be checked."},
        {{"ok", false, false, true, "   "},
         "A directory name must be specified for the user-defined scheme location"},
        {{"ok", false, false, true, aFile + "/sub"}, "The specified directory can not be created"},
        {{"Ro", false, false, true, tree.Path("locked")}, "User scheme is not writable"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning + " / " + c.choice.name);
        // Texts returns all warnings so far, so without this each case would also see those of the
        // cases before it.
        Backend().ClearTranscript();
        Save(c.choice);
        EXPECT_EQ(Backend().Texts(eMsgKind::Warning), std::vector<std::string>{c.warning});
        // A refused save must leave the current scheme as it was.
        EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");
    }
    EXPECT_EQ(Slurp(tree.Path("locked/Ro.dfm")), "");
    EXPECT_FALSE(Exists(job->LocalScheme("ok")));
}

TEST_F(SaveSchemeTest, SavingLocallyMakesTheNewSchemeCurrent) {
    Open();
    // Makes an unsaved change, so that the cleared flag checked below is the work of the save.
    Tick(4);
    Save({"Board A.dfm", true});  // the typed extension is not doubled
    EXPECT_TRUE(Exists(job->LocalScheme("Board A")));
    EXPECT_FALSE(Exists(job->LocalScheme("Board A.dfm")));
    EXPECT_EQ(dlg->Settings().schemeName, "Board A");
    EXPECT_EQ(dlg->Settings().schemeLocation, SchemeLocation::Local);
    EXPECT_FALSE(dlg->Settings().schemeChanged);
    EXPECT_EQ(Selected(), "Local: Board A");
    EXPECT_TRUE(User().IsEnabled(148));
    EXPECT_TRUE(Backend().Transcript().empty()) << Boxes();
}

TEST_F(SaveSchemeTest, EachOptionWritesToItsPlace) {
    struct Case {
        const char* why;
        SaveChoice choice;
        SchemeLocation current;
        std::string entry;
    };
    Open();
    const std::string userFile = UserDir() + "/S.dfm";
    // Both cases use the name S in one dialog. The system scheme keeps its short name, while the
    // user scheme is known by its full path in the entry and in the settings.
    const Case cases[] = {
        {"system only", {"S", false, true}, SchemeLocation::System, "System: S"},
        {"user only, directory made",
         {"S", false, false, true, UserDir()},
         SchemeLocation::User,
         "User: " + userFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Save(c.choice);
        EXPECT_EQ(dlg->Settings().schemeLocation, c.current);
        EXPECT_EQ(Selected(), c.entry);
    }
    EXPECT_TRUE(Exists(SystemScheme("S")));
    EXPECT_TRUE(Exists(userFile));
    EXPECT_EQ(dlg->Settings().schemeName, userFile);
    // Saving elsewhere leaves no copy with the job.
    EXPECT_FALSE(Exists(job->LocalScheme("S")));
}

TEST_F(SaveSchemeTest, OverwriteQuestionComesOnceAndNoSavesNothing) {
    Open();
    std::ofstream(job->LocalScheme("X")) << "local\n";

    // All three ticked, only the local file there: one question, about Local.
    Backend().AnswerQuestion(false, "Local scheme 'X' already exists, overwrite?");
    // The no applies to the save as a whole: the system and user files are not written either,
    // although neither existed.
    Save({"X", true, true, true, UserDir()});
    EXPECT_EQ(Slurp(job->LocalScheme("X")), "local\n");
    EXPECT_FALSE(Exists(SystemScheme("X")));
    EXPECT_FALSE(Exists(UserDir() + "/X.dfm"));
    EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");

    // The refused save wrote nothing, so the local file is still the only one there and the
    // question is the same.
    Backend().AnswerQuestion(true, "Local scheme 'X' already exists, overwrite?");
    Save({"X", true, true, true, UserDir()});
    EXPECT_NE(Slurp(job->LocalScheme("X")), "local\n");
    EXPECT_TRUE(Exists(SystemScheme("X")));
    EXPECT_TRUE(Exists(UserDir() + "/X.dfm"));
    // When several places are saved at once, the local scheme becomes the current one.
    EXPECT_EQ(dlg->Settings().schemeLocation, SchemeLocation::Local);

    // Now all three files exist.
    Backend().AnswerQuestion(true, "System ,local and user scheme 'X' already exists, overwrite?");
    // The save before this one made the system and user files, so a single question now covers all
    // three.
    Save({"X", true, true, true, UserDir()});
}

TEST_F(SaveSchemeTest, SystemAndUserQuestions) {
    Open();
    std::filesystem::create_directories(UserDir());
    std::ofstream(UserDir() + "/Y.dfm") << "user\n";

    // Only the user option: no question before the user file is overwritten.
    Save({"Y", false, false, true, UserDir()});
    // No answer was prepared and the old text is gone, so the user file was replaced without
    // asking.
    EXPECT_NE(Slurp(UserDir() + "/Y.dfm"), "user\n");

    // System ticked without a system file: the question names the user file.
    Backend().AnswerQuestion(false, "User scheme '" + UserDir() + "/Y.dfm' already exists, overwrite?");
    // Ticking the system option as well brings the question for the user file, and the no keeps
    // the system file from being made.
    Save({"Y", false, true, true, UserDir()});
    EXPECT_FALSE(Exists(SystemScheme("Y")));

    std::ofstream(SystemScheme("Y")) << "system\n";
    Backend().AnswerQuestion(true, "System scheme 'Y' already exists, overwrite?");
    // The user option is off, so the existing user file plays no part and only the system file is
    // asked about.
    Save({"Y", false, true, false});
    EXPECT_NE(Slurp(SystemScheme("Y")), "system\n");
}

TEST_F(SaveSchemeTest, UserDirectoryThatIsTheJobDirectorySavesLocally) {
    Open();
    // The path ends in a slash and still counts as the job's own directory. The scheme therefore
    // becomes a local one, with its short name, although only the user option was ticked.
    Save({"Z", false, false, true, job->ConfigDir() + "/"});
    EXPECT_TRUE(Exists(job->LocalScheme("Z")));
    EXPECT_EQ(dlg->Settings().schemeLocation, SchemeLocation::Local);
    EXPECT_EQ(Selected(), "Local: Z");
}

TEST_F(SaveSchemeTest, DialogOpensOnTheCurrentSchemeAndBrowsesForAFile) {
    Open();
    // The answer for the file dialog is set first, because the browse click inside the modal
    // handler uses it at once.
    Backend().AnswerFileDialog(tree.MakeDir("picked") + "/Chosen.dfm");
    Backend().OnModalOnce(CSaveSchemeDlg::IDD, [&](HVXDialog& d) {
        CDialogDriver user(d);
        EXPECT_EQ(user.Text(395), "(Final DFF)");
        EXPECT_EQ(user.Check(1010), BST_CHECKED);
        EXPECT_EQ(user.Check(242), BST_UNCHECKED);
        // The directory field and the browse button stay disabled until the user option is ticked
        // through 6240.
        EXPECT_FALSE(user.IsEnabled(6239));
        EXPECT_FALSE(user.IsEnabled(6241));
        ASSERT_TRUE(user.Click(6240));
        EXPECT_TRUE(user.IsEnabled(6241));
        ASSERT_TRUE(user.Click(6241));
        // The picked path is split: the file name without its extension goes to the name field,
        // the folder to the directory field.
        EXPECT_EQ(user.Text(395), "Chosen");
        EXPECT_EQ(user.Text(6239), tree.Path("picked"));
        ASSERT_TRUE(user.Click(1010));  // the user location only
        ASSERT_TRUE(user.Click(IDOK));
    });
    ASSERT_TRUE(User().Click(147));

    ASSERT_EQ(Backend().FileDialogs().size(), 1u);
    const FileDialogRecord& fd = Backend().FileDialogs()[0];
    EXPECT_FALSE(fd.open);
    EXPECT_EQ(fd.title, "Save DFF Scheme File...");
    EXPECT_EQ(fd.filter, "DFF Scheme Files (*.dfm)|*.dfm|All Files (*.*)|*.*||");
    // The name proposed is the one that was in the name field before the file was picked.
    EXPECT_EQ(fd.proposedName, "(Final DFF)");
    EXPECT_TRUE(Exists(tree.Path("picked/Chosen.dfm")));
    EXPECT_EQ(Selected(), "User: " + tree.Path("picked/Chosen.dfm"));
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// The title carries a mark while the scheme has changes not yet saved.
TEST_F(SaveSchemeTest, TitleMarksUnsavedChanges) {
    Open();
    // Taken before any change, as the text that both later titles are compared with.
    const std::string plain = dlg->GetWindowText();
    EXPECT_EQ(plain.find('*'), std::string::npos);
    Tick(1);
    EXPECT_EQ(dlg->GetWindowText(), plain + " *");
    Save({"Marked", true});
    EXPECT_FALSE(dlg->Settings().schemeChanged) << Boxes();
    // The title is the same as at the start although the scheme is now called Marked, so only the
    // star tells the two states apart.
    EXPECT_EQ(dlg->GetWindowText(), plain);
}

}  // namespace
}  // namespace qm::test
