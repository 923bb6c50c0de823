// The scheme list of the main dialog: what it lists, selecting a scheme
// (with unsaved changes), browsing to a scheme file and deleting schemes.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialog/MainDialogControls.h"
#include "dialog/RunScenario.h"

namespace qm::test {
namespace {

// Drives the scheme list through the dialog's controls: 1011 is the list, 149 browses and 148
// deletes. Each list row is a location prefix plus a name, such as "System: Corp", while the
// settings hold the two parts separately, so the tests check both sides. Answers to boxes are
// queued before the click or pick that raises them.
class SchemesTest : public DialogScenario {
protected:
    // Rows come back in display order, so comparing the result with a vector also checks the
    // sorting.
    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (int i = 0; i < SchemeCombo(*dlg).GetCount(); ++i)
            entries.push_back(SchemeCombo(*dlg).GetLBText(i));
        return entries;
    }
    // The current index is passed on unchecked, so call this only while a row is selected.
    std::string Selected() { return SchemeCombo(*dlg).GetLBText(SchemeCombo(*dlg).GetCurSel()); }
    // A scheme file of our own making, from a dialog's writer, so it reads back.
    void MakeScheme(const std::string& path) {
        // copy_file throws when the "(Final DFF)" file is absent, so the tests call this after
        // Open().
        std::filesystem::copy_file(job->LocalScheme("(Final DFF)"), path,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    bool DeleteEnabled() { return User().IsEnabled(148); }
};

// The files are put in place before Open(), which fills the list. They are empty: a scheme is
// listed by its name, without its content having to be valid.
TEST_F(SchemesTest, ListHoldsTheJobAndSystemSchemesSorted) {
    std::ofstream(SystemScheme("Corp")) << "";
    // Two decoys: a file in the right place with another extension, and a directory whose name
    // ends like a scheme file. Either would show up as an extra row in the exact comparison below.
    std::ofstream(install->SystemSchemeDir() + "/notes.txt") << "";
    std::filesystem::create_directories(job->ConfigDir() + "/folder.dfm");
    std::ofstream(job->LocalScheme("alpha")) << "";
    Open();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Local: (Final DFF)", "Local: alpha", "System: Corp"}));
    EXPECT_EQ(Selected(), "Local: (Final DFF)");
    EXPECT_FALSE(DeleteEnabled());
}

TEST_F(SchemesTest, SelectingLoadsTheSchemeAndEnablesDelete) {
    Open();
    MakeScheme(SystemScheme("Corp"));
    // The file was made after the list was filled, so its row has to be added by hand before it
    // can be picked.
    SchemeCombo(*dlg).AddString("System: Corp");
    ASSERT_TRUE(User().Pick(1011, "System: Corp"));
    EXPECT_EQ(dlg->Settings().schemeName, "Corp");
    EXPECT_EQ(dlg->Settings().schemeLocation, SchemeLocation::System);
    // Loading a scheme is no change by the user. If it counted as one, the next pick would raise
    // the save question.
    EXPECT_FALSE(dlg->Settings().schemeChanged);
    EXPECT_TRUE(DeleteEnabled());
    EXPECT_TRUE(Backend().Transcript().empty()) << Boxes();

    // Delete follows the selection both ways: it is enabled for "Corp" and goes off again for
    // "(Final DFF)".
    ASSERT_TRUE(User().Pick(1011, "Local: (Final DFF)"));
    EXPECT_FALSE(DeleteEnabled());
}

TEST_F(SchemesTest, UnsavedChangesAreOfferedForSavingFirst) {
    Open();
    MakeScheme(job->LocalScheme("other"));
    SchemeCombo(*dlg).AddString("Local: other");

    // Declined: the changes are dropped and the other scheme is loaded.
    Tick(3);
    Backend().AnswerQuestion(false, "Do you wish to save the '(Final DFF)' scheme changes?");
    // Taken after the tick, so the comparison below shows that declining wrote nothing to the
    // file.
    const std::string before = Slurp(job->LocalScheme("(Final DFF)"));
    ASSERT_TRUE(User().Pick(1011, "Local: other"));
    EXPECT_EQ(Slurp(job->LocalScheme("(Final DFF)")), before);
    EXPECT_EQ(dlg->Settings().schemeName, "other");
    EXPECT_EQ(Backend().ModalCount(CSaveSchemeDlg::IDD), 0);

    // Accepted: the Save Scheme dialog saves the changed scheme under its name.
    Tick(3);
    Backend().AnswerQuestion(true, "Do you wish to save the 'other' scheme changes?");
    // The handler runs inside the Pick further down, while that call is still waiting for the Save
    // Scheme dialog, so it must be registered beforehand.
    Backend().OnModalOnce(CSaveSchemeDlg::IDD, [](HVXDialog& d) {
        CDialogDriver user(d);
        // The dialog comes up filled in with the scheme being left, not the one picked, so OK
        // alone is enough.
        EXPECT_EQ(user.Text(395), "other");
        EXPECT_EQ(user.Check(1010), BST_CHECKED);
        ASSERT_TRUE(user.Click(IDOK));
    });
    // MakeScheme already put this file on disk, hence a second question before it is replaced.
    Backend().AnswerQuestion(true, "Local scheme 'other' already exists, overwrite?");
    // This one pick runs the whole chain: save question, Save Scheme dialog, overwrite question,
    // and only then the load of "(Final DFF)".
    ASSERT_TRUE(User().Pick(1011, "Local: (Final DFF)"));
    EXPECT_NE(Slurp(job->LocalScheme("other")).find(".SIGNAL_TRACE_LENGTHS YES"), std::string::npos);
    EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");
    // Saving under "other" must not leave that row selected; the pick that started it all still
    // wins.
    EXPECT_EQ(Selected(), "Local: (Final DFF)");
    EXPECT_FALSE(dlg->Settings().schemeChanged);
}

// No row is added by hand here: browsing itself must add the entry and select it.
TEST_F(SchemesTest, BrowsingInTheJobDirectoryGivesALocalScheme) {
    Open();
    MakeScheme(job->LocalScheme("picked"));
    Backend().AnswerFileDialog(job->LocalScheme("picked"));
    ASSERT_TRUE(User().Click(149));

    // An assertion that stops the test, because the next line indexes the first record.
    ASSERT_EQ(Backend().FileDialogs().size(), 1u);
    const FileDialogRecord& fd = Backend().FileDialogs()[0];
    EXPECT_TRUE(fd.open);
    EXPECT_EQ(fd.title, "Select DFF Scheme Setup File...");
    EXPECT_EQ(fd.filter, "Setup File (*.dfm)|*.dfm|All Files (*.*)|*.*||");
    EXPECT_EQ(fd.initialDir, job->ConfigDir());
    // Only these two flags are compared, so further ones may be set. OFN_NOCHANGEDIR keeps the
    // file dialog from moving the process's current directory.
    EXPECT_EQ(fd.flags & (OFN_HIDEREADONLY | OFN_NOCHANGEDIR), OFN_HIDEREADONLY | OFN_NOCHANGEDIR);

    // A local scheme is known by its bare name: directory and ".dfm" are stripped from the browsed
    // path.
    EXPECT_EQ(dlg->Settings().schemeName, "picked");
    EXPECT_EQ(dlg->Settings().schemeLocation, SchemeLocation::Local);
    EXPECT_EQ(Selected(), "Local: picked");
    EXPECT_TRUE(DeleteEnabled());
    EXPECT_TRUE(Backend().Transcript().empty()) << Boxes();
}

TEST_F(SchemesTest, BrowsingElsewhereGivesAUserSchemeByFullPath) {
    Open();
    // Even inside the system directory a browsed file is a User scheme.
    const std::string places[] = {tree.MakeDir("elsewhere") + "/mine.dfm", SystemScheme("shared")};
    // Both rounds use the same open dialog, so the second browse starts from a User scheme.
    // Nothing was changed in between, so no save question may appear.
    for (const std::string& path : places) {
        SCOPED_TRACE(path);
        MakeScheme(path);
        Backend().AnswerFileDialog(path);
        ASSERT_TRUE(User().Click(149));
        // Unlike a local scheme, the name keeps the directory and the extension.
        EXPECT_EQ(dlg->Settings().schemeName, path);
        EXPECT_EQ(dlg->Settings().schemeLocation, SchemeLocation::User);
        EXPECT_EQ(dlg->Directories().user, std::filesystem::path(path).parent_path().string());
        EXPECT_EQ(Selected(), "User: " + path);
        EXPECT_TRUE(Backend().Transcript().empty()) << Boxes();
    }
}

TEST_F(SchemesTest, CancelledBrowseChangesNothing) {
    Open();
    // Leaves an unsaved change pending, so the test can tell that cancelling neither drops it nor
    // marks it as saved.
    Tick(2);
    Backend().CancelFileDialog();
    ASSERT_TRUE(User().Click(149));
    EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");
    EXPECT_TRUE(dlg->Settings().schemeChanged);
}

TEST_F(SchemesTest, DeleteAsksAndRemovesTheFileAndItsEntry) {
    Open();
    MakeScheme(job->LocalScheme("gone"));
    SchemeCombo(*dlg).AddString("Local: gone");
    ASSERT_TRUE(User().Pick(1011, "Local: gone"));

    // The refusal comes first, while file and entry are still there to be checked; the second
    // click then deletes for real.
    Backend().AnswerQuestion(false, "Delete local scheme \"gone\", are you sure?");
    ASSERT_TRUE(User().Click(148));
    EXPECT_TRUE(Exists(job->LocalScheme("gone")));
    EXPECT_EQ(Selected(), "Local: gone");

    Backend().AnswerQuestion(true, "Delete local scheme \"gone\", are you sure?");
    ASSERT_TRUE(User().Click(148));
    EXPECT_FALSE(Exists(job->LocalScheme("gone")));
    // With the selected entry gone, the dialog falls back to "(Final DFF)" in the list and in the
    // settings, and Delete is disabled with it.
    EXPECT_EQ(Entries(), std::vector<std::string>{"Local: (Final DFF)"});
    EXPECT_EQ(Selected(), "Local: (Final DFF)");
    EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");
    EXPECT_FALSE(DeleteEnabled());
}

TEST_F(SchemesTest, DeleteThatFailsKeepsListAndScheme) {
    Open();
    MakeScheme(job->LocalScheme("gone"));
    SchemeCombo(*dlg).AddString("Local: gone");
    ASSERT_TRUE(User().Pick(1011, "Local: gone"));
    // Removing the file behind the dialog's back makes the deletion fail after the user has said
    // yes.
    std::filesystem::remove(job->LocalScheme("gone"));

    Backend().AnswerQuestion(true);
    ASSERT_TRUE(User().Click(148));
    EXPECT_EQ(Backend().Texts(eMsgKind::Error), std::vector<std::string>{"Error deleting scheme 'gone'!"});
    // The entry goes only after a successful deletion, so list and settings still agree on "gone".
    EXPECT_EQ(Selected(), "Local: gone");
    EXPECT_EQ(dlg->Settings().schemeName, "gone");
}

TEST_F(SchemesTest, DeletingAUserSchemeRemovesItsOwnFile) {
    Open();
    const std::string path = tree.MakeDir("elsewhere") + "/mine.dfm";
    MakeScheme(path);
    Backend().AnswerFileDialog(path);
    ASSERT_TRUE(User().Click(149));

    // The question quotes the full path, since that is the name of a User scheme.
    Backend().AnswerQuestion(true, "Delete user scheme \"" + path + "\", are you sure?");
    ASSERT_TRUE(User().Click(148));
    EXPECT_FALSE(Exists(path));
    const auto entries = Entries();
    // Counts just this entry, so the test does not depend on what else is listed.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "User: " + path), 0);
}

}  // namespace
}  // namespace qm::test
