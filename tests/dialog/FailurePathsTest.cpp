// The main dialog on its failure paths, as a user meets them: a save that
// cannot write, a save the user calls off, a scheme of the previous run that
// is gone, an Enter in a limit box, a job database that fails later, and the
// opening of jobs that cannot be opened. Whatever fails, the user's ticks,
// rules, current scheme and unsaved changes stay as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "SavedEnvironment.h"
#include "dialog/MainDialogControls.h"
#include "dialog/RunScenario.h"
#include "rules/CRulesSheetDlg.h"
#include "scheme/FailingOps.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Drives the main dialog with scripted clicks while a file write, a remembered scheme or the job
// database fails, then checks the boxes shown and the state kept. MakeChanges puts known unsaved
// work into an open dialog and records the rule value, which ExpectWorkKept compares after a
// failure. Replies to questions and scripts for modal dialogs are queued on the backend before the
// click that raises them. A write failure is in force while its ScopedFileOps object lives. This
// counter records calls of the close function.
int g_closeCalls = 0;
// Counts in a global because a plain function passed by address carries no state of its own.
void CountClose() {
    ++g_closeCalls;
}

class FailurePathsTest : public DialogScenario {
protected:
    void SetUp() override {
        DialogScenario::SetUp();
        install->InstallEngine();
        // The counter outlives the fixture object, so a count left by an earlier test has to be
        // cleared here.
        g_closeCalls = 0;
    }

    // The close function is set once Open has returned, so the count covers closes after the
    // opening and none during it.
    void OpenWithClose() {
        Open();
        dlg->SetCloseFunc(&CountClose);
    }

    // The user's work: analysis 4 ticked, layers 1 and 2, and the first
    // trace-to-trace value of layer 1 changed in the rules sheet.
    void MakeChanges() {
        // Needs an open dialog. A failed ASSERT here leaves this helper but not the test that
        // called it.
        ReadyToRun();
        Tick(4);
        // Queued before the click, because the click runs the sheet as a modal dialog and returns
        // after it has closed.
        Backend().OnModalOnce(CRulesSheetDlg::IDD, [](HVXDialog& d) {
            auto& sheet = dynamic_cast<CRulesSheetDlg&>(d);
            ASSERT_EQ(GridDriver(sheet.Page(kPageSignal).grid).Edit(1, 2, "2.5"), eGridAction::Done);
            ASSERT_TRUE(CDialogDriver(d).Click(IDOK));
        });
        ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdRulesSheet));
        ASSERT_TRUE(dlg->Settings().schemeChanged);
        // Read back from the dialog after OK instead of written as 2.5, so later checks compare
        // with the value as the dialog stored it.
        rule = RuleValue();
    }
    // Reads the cell that MakeChanges edits, (1, 2) of the signal page, from the dialog's own
    // rules and not from the sheet's grid.
    double RuleValue() { return dlg->RulesSheet().Table(kPageSignal)->Current(1, 2); }
    // The work of MakeChanges is all there, unsaved, on the scheme it was made on.
    void ExpectWorkKept(const std::string& entry = "Local: (Final DFF)") {
        EXPECT_TRUE(dlg->IsAnalysisTicked(1));
        EXPECT_TRUE(dlg->IsAnalysisTicked(4));
        // Exact comparison of doubles is right here: a value that nobody touched must come back
        // unchanged, not merely close.
        EXPECT_EQ(RuleValue(), rule);
        EXPECT_TRUE(dlg->Settings().schemeChanged);
        EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");
        EXPECT_EQ(dlg->Settings().schemeLocation, SchemeLocation::Local);
        // The combo box needs its own check, since a pick the dialog calls off has already moved
        // the selection and it must be moved back.
        EXPECT_EQ(Selected(), entry);
    }

    // The user fills the Save Scheme dialog and presses OK, or cancels it.
    void ScriptSave(const SaveChoice& c, bool cancel = false) {
        // Both values are captured by copy. The callback runs during a later click, when the
        // temporary SaveChoice passed by the caller is gone.
        Backend().OnModalOnce(CSaveSchemeDlg::IDD, [c, cancel](HVXDialog& d) {
            CDialogDriver user(d);
            if (cancel) {
                ASSERT_TRUE(user.Click(IDCANCEL));
                return;
            }
            FillSaveScheme(user, c);
            ASSERT_TRUE(user.Click(IDOK));
        });
    }
    std::string Selected() { return SchemeCombo(*dlg).GetLBText(SchemeCombo(*dlg).GetCurSel()); }
    // Searches from the top for the whole text. With a prefix search "Local: ab" would be found in
    // a list that holds just "Local: abc".
    bool Listed(const std::string& entry) { return SchemeCombo(*dlg).FindStringExact(-1, entry) != CB_ERR; }
    // The box of a write that failed at `step`: a failed open keeps the text
    // the user knows, the later steps say what failed.
    static std::string WriteError(const std::string& path, const std::string& reason,
                                  FailingOps::Step step = FailingOps::Step::Create) {
        using Step = FailingOps::Step;
        // The text for Create, kept when none of the tests below matches. Write and Close share
        // one text, as both mean that data was lost.
        const char* what = "Failed to open Quillmark File '%s' for writing.";
        if (step == Step::Write || step == Step::Close) what = "Failed to write Quillmark File '%s'.";
        if (step == Step::Sync) what = "Failed to save Quillmark File '%s' to the disk.";
        if (step == Step::Rename) what = "Failed to put the new Quillmark File '%s' in place.";
        return qm::FormatText(what, {path}) + "\n" + reason;
    }

    // Zero until MakeChanges has run, so ExpectWorkKept is meaningful only after it.
    double rule = 0;
    RecordingRunner runner;
    // Declared after runner because it holds on to it: members are built in this order and
    // destroyed in reverse.
    ScopedExecRunner useRunner{runner};
};

// --- saving ---------------------------------------------------------------

TEST_F(FailurePathsTest, AFailedSaveKeepsTheSettingsAndTheCurrentScheme) {
    using Step = FailingOps::Step;
    struct Case {
        const char* why;
        Step step;
        int error;
        std::string reason;
    };
    // Each reason is the system's message for the errno beside it, which the error box has to show
    // on its second line.
    const Case cases[] = {
        {"a system directory the user may not write", Step::Create, EACCES, "Permission denied"},
        {"a write cut short by a full disk", Step::Write, ENOSPC, "No space left on device"},
        {"the disk fails to flush", Step::Sync, EIO, "Input/output error"},
        {"the close reports the loss", Step::Close, EIO, "Input/output error"},
        {"the rename is refused", Step::Rename, EPERM, "Operation not permitted"},
    };
    // One dialog serves the whole table, so every failure starts from the state the previous one
    // left, and damage done by one case shows up in the next.
    Open();
    MakeChanges();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Backend().ClearTranscript();
        FailingOps ops(c.step, c.error, install->SystemSchemeDir());
        ScopedFileOps useOps(ops);
        // The flags after the name choose the locations: Local, then System, then User. This
        // choice writes to the system directory alone.
        ScriptSave({"Corp", false, true});
        ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdSaveScheme));
        EXPECT_EQ(Backend().Texts(eMsgKind::Error),
                  std::vector<std::string>{WriteError(SystemScheme("Corp"), c.reason, c.step)});
        // One entry in the whole transcript means the error box was not followed by a second box
        // of another kind.
        EXPECT_EQ(Backend().Transcript().size(), 1u) << Boxes();
        ExpectWorkKept();
        EXPECT_FALSE(Listed("System: Corp"));
        // Even a failure at Sync, Close or Rename, after data has been written, must leave nothing
        // under the final name.
        EXPECT_FALSE(Exists(SystemScheme("Corp")));
    }

    // Over an existing Local file: the old file stays, and its ticks do not
    // replace the user's.
    std::ofstream(job->LocalScheme("Board")) << "old\n";
    {
        // Rename is the last step, so the new content is complete by then. The old text can
        // survive only if the target is not touched earlier.
        FailingOps ops(Step::Rename, EIO, "Board");
        ScopedFileOps useOps(ops);
        Backend().AnswerQuestion(true, "Local scheme 'Board' already exists, overwrite?");
        ScriptSave({"Board", true});
        ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdSaveScheme));
    }
    EXPECT_EQ(Slurp(job->LocalScheme("Board")), "old\n");
    ExpectWorkKept();

    // Of two locations the one that could be written is written and listed;
    // the scheme stays the unsaved one.
    {
        // The failure is limited to the system directory, which lets the Local half of the same
        // save succeed.
        FailingOps ops(Step::Create, EACCES, install->SystemSchemeDir());
        ScopedFileOps useOps(ops);
        ScriptSave({"Both", true, true});
        ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdSaveScheme));
    }
    EXPECT_TRUE(Exists(job->LocalScheme("Both")));
    EXPECT_TRUE(Listed("Local: Both"));
    EXPECT_FALSE(Listed("System: Both"));
    ExpectWorkKept();
}

// The close offers to save, and the save then fails or is refused. No Save Scheme dialog is
// scripted: just the save question and the overwrite question are answered.
TEST_F(FailurePathsTest, CloseStaysOpenWhenTheOfferedSaveDidNotHappen) {
    struct Case {
        const char* why;
        bool overwrite;  // the answer to the overwrite question
        bool fails;      // the write fails
    };
    const Case cases[] = {
        {"the save failed", true, true},
        {"the overwrite was refused", false, false},
    };
    OpenWithClose();
    MakeChanges();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Backend().ClearTranscript();
        FailingOps ops(FailingOps::Step::Sync, EIO);
        // Optional so that the failure is installed in the failing case alone. Declared after ops,
        // it is destroyed first at the end of each round.
        std::optional<ScopedFileOps> useOps;
        if (c.fails) useOps.emplace(ops);
        Backend().AnswerQuestion(true, "Do you wish to save the '(Final DFF)' scheme changes?");
        Backend().AnswerQuestion(c.overwrite, "Local scheme '(Final DFF)' already exists, overwrite?");
        ASSERT_TRUE(User().Click(IDCANCEL));
        // A close is posted, not immediate. Without pumping, a dialog wrongly told to close would
        // still be alive at the next check.
        PumpMessages();
        // Must come before dlg is used again, as a closed modeless dialog is deleted and the
        // pointer would dangle.
        ASSERT_TRUE(CQuillmarkDlg::IsLive(dlg));
        EXPECT_FALSE(dlg->HasEnded());
        EXPECT_EQ(g_closeCalls, 0);
        // A failed write is reported with one box; a refused overwrite is the user's own decision
        // and brings no error.
        EXPECT_EQ(Backend().Texts(eMsgKind::Error).size(), c.fails ? 1u : 0u) << Boxes();
        ExpectWorkKept();
    }
}

// Each case says yes to saving and then stops the save at a different point: in the Save Scheme
// dialog, at the write, or at the overwrite question. The pick of another scheme must then be
// undone.
TEST_F(FailurePathsTest, ASchemeSwitchIsCalledOffWhenTheSaveIsNot) {
    struct Case {
        const char* why;
        bool cancel;     // Cancel in Save Scheme
        bool fails;      // the write fails
        bool overwrite;  // the answer to the overwrite question, when asked
    };
    const Case cases[] = {
        {"Cancel in Save Scheme", true, false, true},
        {"the save failed", false, true, true},
        {"the overwrite was refused", false, false, false},
    };
    // An empty file is enough for the scheme to be listed and picked.
    std::ofstream(job->LocalScheme("Other")) << "";
    Open();
    MakeChanges();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FailingOps ops(FailingOps::Step::Write, ENOSPC);
        std::optional<ScopedFileOps> useOps;
        if (c.fails) useOps.emplace(ops);
        Backend().AnswerQuestion(true, "Do you wish to save the '(Final DFF)' scheme changes?");
        // Cancel ends the save before the overwrite question comes up, so an answer queued for it
        // would be left over for the next case.
        if (!c.cancel)
            Backend().AnswerQuestion(c.overwrite, "Local scheme '(Final DFF)' already exists, overwrite?");
        ScriptSave({"(Final DFF)", true}, c.cancel);
        ASSERT_TRUE(User().Pick(CQuillmarkDlg::kIdSchemeCombo, "Local: Other"));
        ExpectWorkKept();
    }
    // Declining the save still switches, as before.
    Backend().AnswerQuestion(false, "Do you wish to save the '(Final DFF)' scheme changes?");
    ASSERT_TRUE(User().Pick(CQuillmarkDlg::kIdSchemeCombo, "Local: Other"));
    EXPECT_EQ(dlg->Settings().schemeName, "Other");
}

TEST_F(FailurePathsTest, ARelativeUserDirectoryIsMadeAbsolute) {
    SavedEnvironment env;
    // Points the home directory into the temporary tree, so that "~/schemes" becomes home/schemes
    // below the tree and the real home is not written to.
    env.Set("HOME", tree.Path("home"));
    const std::string oldCwd = fs::current_path().string();
    // A relative folder is resolved against the working directory, so "rel-dir" must come out as
    // rel-dir directly below the tree's root.
    ASSERT_EQ(chdir(tree.Root().c_str()), 0);
    struct Case {
        std::string typed;
        std::string folder;
    };
    const Case cases[] = {
        {"rel-dir", tree.Path("rel-dir")},
        {"~/schemes", tree.Path("home/schemes")},
    };
    Open();
    ReadyToRun();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Gives the save unsaved work to clear, which makes the later check of schemeChanged
        // depend on the save.
        Tick(4);  // a change
        ScriptSave({"R", false, false, true, c.typed});
        ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdSaveScheme));
        const std::string file = c.folder + "/R.dfm";
        EXPECT_TRUE(Exists(file));
        // A User scheme is named by its full path, such as the folder followed by /R.dfm, where
        // Local and System schemes go by the bare name.
        EXPECT_EQ(dlg->Settings().schemeName, file);
        EXPECT_EQ(dlg->Directories().user, c.folder);
        EXPECT_EQ(Selected(), "User: " + file);
        EXPECT_FALSE(dlg->Settings().schemeChanged);
        // The engine is handed the file that was written.
        runner.runs.clear();
        // No answer is queued for this run: the save has just cleared the changes, so there is
        // nothing to ask about.
        ASSERT_TRUE(User().Click(IDOK));
        ASSERT_EQ(runner.runs.size(), 1u) << Boxes();
        EXPECT_EQ(dlg->LastRun().schemePath, file);
    }
    // This folder would appear if the relative text were joined to a directory that already ends
    // in it.
    EXPECT_FALSE(Exists(tree.Path("rel-dir/rel-dir")));
    EXPECT_TRUE(Backend().Texts(eMsgKind::Error).empty()) << Boxes();
    ASSERT_EQ(chdir(oldCwd.c_str()), 0);
}

TEST_F(FailurePathsTest, SaveSchemeProposesTheWholeCurrentNameSelected) {
    Open();
    ReadyToRun();
    // The name has a space and a dot, so code that treated ".2" as a file extension would propose
    // "Rev 1" and fail below.
    ScriptSave({"Rev 1.2", true});
    ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdSaveScheme));
    ASSERT_EQ(dlg->Settings().schemeName, "Rev 1.2");
    // The checks run inside the callback because the edit box exists only while the modal dialog
    // is open.
    Backend().OnModalOnce(CSaveSchemeDlg::IDD, [](HVXDialog& d) {
        EXPECT_EQ(CDialogDriver(d).Text(395), "Rev 1.2");
        auto* edit = dynamic_cast<CEdit*>(d.GetDlgItem(395));
        ASSERT_NE(edit, nullptr);
        int start = -1, end = -1;
        edit->GetSel(start, end);
        EXPECT_EQ(start, 0);
        // The selection's end is exclusive, so 7 is the length of "Rev 1.2". With the whole name
        // selected and focused, typing replaces it.
        EXPECT_EQ(end, 7);
        EXPECT_EQ(CWnd::GetFocus(), edit);
        ASSERT_TRUE(CDialogDriver(d).Click(IDCANCEL));
    });
    ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdSaveScheme));
}

// --- Process --------------------------------------------------------------

TEST_F(FailurePathsTest, AFailedSaveStopsTheRunBeforeTheEngine) {
    struct Case {
        const char* why;
        std::string failing;  // the file whose write fails
        bool changed;         // the scheme has unsaved changes
    };
    const Case cases[] = {
        {"the scheme", "(Final DFF).dfm", true},
        {"the run-parameters file", "DrcDffParameters.dat", false},
    };
    Open();
    ReadyToRun();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (!c.changed) {
            Backend().AnswerQuestion(true);
            ASSERT_TRUE(User().Click(IDOK));  // saves the changes
            ASSERT_EQ(runner.runs.size(), 1u);
            runner.runs.clear();
        }
        const std::string before = Slurp(job->ConfigDir() + "/" + c.failing);
        Backend().ClearTranscript();
        FailingOps ops(FailingOps::Step::Sync, EIO, c.failing);
        ScopedFileOps useOps(ops);
        if (c.changed)
            Backend().AnswerQuestion(true, "Local scheme '(Final DFF)' already exists, overwrite?");
        ASSERT_TRUE(User().Click(IDOK));
        EXPECT_TRUE(runner.runs.empty());
        EXPECT_EQ(Line(1067), "failed! Not saved: Input/output error");
        EXPECT_EQ(Backend().Texts(eMsgKind::Error),
                  std::vector<std::string>{WriteError(job->ConfigDir() + "/" + c.failing,
                                                      "Input/output error", FailingOps::Step::Sync)});
        const auto errors = Backend().Texts(eMsgKind::Error);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(dlg->LastRun().saveFailure, errors.front());
        EXPECT_EQ(Slurp(job->ConfigDir() + "/" + c.failing), before);
        EXPECT_EQ(dlg->Settings().schemeChanged, c.changed);
    }
}

TEST_F(FailurePathsTest, EnterInALimitBoxValidatesBeforeTheRun) {
    Open();
    ReadyToRun();
    Backend().AnswerQuestion(true);
    ASSERT_TRUE(User().Type(CQuillmarkDlg::kIdE2eLimit, "5"));
    ASSERT_TRUE(User().PressKey(CQuillmarkDlg::kIdE2eLimit, VK_RETURN));
    ASSERT_EQ(runner.runs.size(), 1u) << Boxes();
    EXPECT_EQ(dlg->Settings().e2eHazardLimit, 5);
    EXPECT_NE(Slurp(job->RunParametersPath()).find(".E2E_HZD_LIMIT 5\r\n"), std::string::npos);

    ASSERT_TRUE(User().Type(CQuillmarkDlg::kIdSameNetLimit, "0"));
    ASSERT_TRUE(User().PressKey(CQuillmarkDlg::kIdSameNetLimit, VK_RETURN));
    EXPECT_EQ(runner.runs.size(), 1u) << "no second run";
    EXPECT_EQ(Backend().Texts(eMsgKind::Warning),
              std::vector<std::string>{
                  "Enter a valid positive integer between 1 and 1000000 in the box \"Same net analysis\"."});
}

// --- the scheme of the previous run ----------------------------------------

TEST_F(FailurePathsTest, TheRestoredSchemeSelectsItsOwnEntry) {
    const std::string userFile = tree.Path("mine/U.dfm");
    struct Case {
        const char* why;
        std::vector<std::string> localFiles;
        std::string name;
        std::string location;
        std::string entry;
    };
    // Each case defeats a loose lookup: a prefix search for "Local: ab" could stop at "Local:
    // abc", and one that ignores case could stop at "Local: Board". The User case has its full
    // path as name.
    const Case cases[] = {
        {"a name that begins another", {"abc", "ab"}, "ab", "JOB", "Local: ab"},
        {"names differing in letter case", {"Board", "board"}, "board", "JOB", "Local: board"},
        {"a User scheme", {}, userFile, "USER", "User: " + userFile},
    };
    fs::create_directories(tree.Path("mine"));
    std::ofstream(userFile) << "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const auto& name : c.localFiles) std::ofstream(job->LocalScheme(name)) << "";
        // Plays the part of the previous run. It has to be written before Open, which reads the
        // scheme's name and location from it.
        std::ofstream(job->RunParametersPath(), std::ios::binary) << RunParametersNaming(c.name, c.location);
        Open();
        EXPECT_EQ(Selected(), c.entry);
        EXPECT_EQ(dlg->Settings().schemeName, c.name);
        // The user directory is not given separately; it must be derived from the folder part of
        // the scheme's path.
        if (c.location == "USER") {
            EXPECT_EQ(dlg->Directories().user, tree.Path("mine"));
        }
        dlg->DestroyWindow();
        dlg = nullptr;
        // Removed so that the next case opens on a list without these names.
        for (const auto& name : c.localFiles) fs::remove(job->LocalScheme(name));
    }
}

TEST_F(FailurePathsTest, ASchemeThatIsGoneIsNotMadeAnew) {
    struct Case {
        const char* why;
        std::string name;
        std::string location;
        std::string entry;
        std::string gonePath;
    };
    // The location words in the file map to list prefixes: JOB to "Local: ", PRODUCT to "System: "
    // and USER to "User: ". The warning has to quote the prefixed entry.
    const Case cases[] = {
        {"a job scheme", "ab", "JOB", "Local: ab", job->LocalScheme("ab")},
        {"a system scheme", "Gone", "PRODUCT", "System: Gone", SystemScheme("Gone")},
        {"a user scheme", tree.Path("mine/U.dfm"), "USER", "User: " + tree.Path("mine/U.dfm"),
         tree.Path("mine/U.dfm")},
    };
    // A near match for the first case: the missing "ab" must not be taken for "abc".
    std::ofstream(job->LocalScheme("abc")) << "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Backend().ClearTranscript();
        std::ofstream(job->RunParametersPath(), std::ios::binary) << RunParametersNaming(c.name, c.location);
        Open();
        EXPECT_EQ(Backend().Texts(eMsgKind::Warning),
                  std::vector<std::string>{"The scheme '" + c.entry +
                                           "' of the previous run no longer exists.  Using defaults."});
        EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");
        EXPECT_EQ(Selected(), "Local: (Final DFF)");
        // Falling back to the defaults must neither create the missing file nor list it.
        EXPECT_FALSE(Exists(c.gonePath));
        EXPECT_FALSE(Listed(c.entry));
        dlg->DestroyWindow();
        dlg = nullptr;
    }
}

TEST_F(FailurePathsTest, AllAnalysesFollowsTheSchemeRead) {
    // A scheme with one analysis ticked, and the current one with all.
    Open();
    ReadyToRun();
    // Saves the ticks ReadyToRun leaves, with analysis 1 on and 2 off. The scheme "All" then
    // becomes current, so the box is checked when "One" is picked.
    ScriptSave({"One", true});
    ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdSaveScheme));
    ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdAllAnalyses));
    ScriptSave({"All", true});
    ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdSaveScheme));
    ASSERT_EQ(User().Check(CQuillmarkDlg::kIdAllAnalyses), BST_CHECKED);

    // Selecting it.
    ASSERT_TRUE(User().Pick(CQuillmarkDlg::kIdSchemeCombo, "Local: One"));
    EXPECT_EQ(User().Check(CQuillmarkDlg::kIdAllAnalyses), BST_UNCHECKED);
    EXPECT_TRUE(dlg->IsAnalysisTicked(1));
    EXPECT_FALSE(dlg->IsAnalysisTicked(2));
    // While All Analyses is checked the grid refuses ticks, so a result of Done shows that the
    // lock went away together with the check mark.
    EXPECT_EQ(GridDriver::In(*dlg, 1023).Tick(2, 1), eGridAction::Done) << "the grid is unlocked";

    // Restoring it at the next opening.
    ASSERT_TRUE(User().Click(CQuillmarkDlg::kIdAllAnalyses));
    // Declining the save keeps the file of "One" as it was, although the run uses every analysis.
    // The reopened dialog must follow that file and not the state of the last run.
    Backend().AnswerQuestion(false);
    ASSERT_TRUE(User().Click(IDOK));  // the run-parameters file names "One"
    ASSERT_EQ(dlg->Settings().schemeName, "One");
    dlg->DestroyWindow();
    Open();
    EXPECT_EQ(User().Check(CQuillmarkDlg::kIdAllAnalyses), BST_UNCHECKED);
    EXPECT_FALSE(dlg->IsAnalysisTicked(2));
}

// --- the job ----------------------------------------------------------------

TEST_F(FailurePathsTest, AFailingSyncClosesTheDialogOnce) {
    OpenWithClose();
    fs::rename(job->Dir() + "/Layout/Worvel.wvl", job->Dir() + "/Layout/Worvel.old");
    const std::string error = "Error loading the Worvel database: " + job->Dir() + "/Layout/Worvel.wvl!";
    CQuillmarkDlg::DesignState data;
    data.drcWindows = 1;
    dlg->Sync(data);
    dlg->Sync(data);  // before the posted close is delivered
    EXPECT_EQ(Backend().Texts(eMsgKind::Error), std::vector<std::string>{error});
    EXPECT_EQ(g_closeCalls, 1);
    PumpMessages();
    EXPECT_FALSE(CQuillmarkDlg::IsLive(dlg)) << "a modeless dialog is gone as after Close";
    dlg = nullptr;

    // A dialog whose opening failed tells the user once.
    Backend().ClearTranscript();
    dlg = new CQuillmarkDlg("-KORLAN", kBaseUnitNanometer);
    dlg->SetJobPath(job->JobPath());
    dlg->SetModeless(true);
    ASSERT_TRUE(dlg->Create(CQuillmarkDlg::IDD, nullptr));
    ASSERT_TRUE(dlg->HasEnded());
    dlg->Sync(data);
    EXPECT_EQ(Backend().Texts(eMsgKind::Error), std::vector<std::string>{error});
}

TEST_F(FailurePathsTest, TwoDialogsCloseEachWithItsOwnQuestion) {
    Open();
    // The fixture's helpers act on dlg alone, so the first dialog is put aside here and driven
    // through its own CDialogDriver.
    CQuillmarkDlg* first = dlg;
    dlg = nullptr;
    // The second on a job of its own: one job takes one dialog at a time.
    auto otherJob = std::make_unique<TestJob>(tree.Root(), "other job");
    // Open uses the fixture's current job, so the second job is swapped in for that call and out
    // again afterwards. otherJob keeps it alive until the test ends.
    std::swap(job, otherJob);
    Open();
    std::swap(job, otherJob);
    CQuillmarkDlg* second = dlg;
    ASSERT_TRUE(User().Click(1058));                     // a change in the second
    // Its close is not pumped yet, so the second dialog asks its question while the first one's
    // close is still waiting in the queue.
    ASSERT_TRUE(CDialogDriver(*first).Click(IDCANCEL));  // the first closes, its close posted
    Backend().AnswerQuestion(false, "Do you wish to save the '(Final DFF)' scheme changes?");
    User().Close();
    PumpMessages();
    EXPECT_FALSE(CQuillmarkDlg::IsLive(first));
    EXPECT_FALSE(CQuillmarkDlg::IsLive(second));
    dlg = nullptr;
    // Only the second dialog was changed. Two questions would mean that the first had taken the
    // other's changes for its own.
    EXPECT_EQ(Backend().Texts(eMsgKind::Question).size(), 1u) << Boxes();
}

}  // namespace
}  // namespace qm::test
