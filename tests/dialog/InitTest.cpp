// Opening the main dialog on a job, keeping it in step with the host, and
// closing it, as a user meets it.
#include <filesystem>

#include "SavedEnvironment.h"
#include "dialog/InitFixture.h"
#include "dialog/MainDialogControls.h"
#include "platform/jobdb/CWorvel.h"
#include "rules/CRulesSheetDlg.h"

namespace qm::test {
namespace {

// Runs the main dialog in a headless session: a test writes a job database, opens the dialog on
// it, acts as the user through the drivers, then checks controls, settings, files and the recorded
// message boxes. The database has to be on disk before the dialog is created, because the
// initialisation reads it. Tests that open several dialogs destroy one and clear dlg before
// opening the next. Answers to questions are queued before the click that raises them. The counter
// records calls of the host's close function across these steps.
int g_closeCalls = 0;
void CountClose() {
    ++g_closeCalls;
}

class InitTest : public InitScenario {
protected:
    // The counter outlives the fixture object, which gtest builds anew for each test, so without
    // this reset a count from an earlier test would carry over.
    void SetUp() override {
        InitScenario::SetUp();
        g_closeCalls = 0;
    }
};

TEST_F(InitTest, NewJobCreatesAndSelectsTheDefaultScheme) {
    // Layers stored out of order, a plane among them, and a user layer.
    WorvelJobData data;
    data.designUnits = 1;
    data.layers = {
        {3, kWorvelLayerSignal, "Bottom"}, {1, kWorvelLayerSignal, "Top"}, {2, kWorvelLayerPlane, "GND"}};
    data.userLayers = {{7, std::string("Assembly")}};
    WriteJob(data);
    OpenReady();

    EXPECT_TRUE(std::filesystem::exists(Local("(Final DFF).dfm")));
    EXPECT_FALSE(std::filesystem::exists(Local("DrcDffParameters.dat")));
    EXPECT_EQ(SchemeCombo(*dlg).GetWindowText(), "Local: (Final DFF)");
    EXPECT_FALSE(User().IsEnabled(CQuillmarkDlg::kIdDeleteScheme));
    EXPECT_FALSE(dlg->Settings().schemeChanged);
    EXPECT_TRUE(Backend().Transcript().empty());

    // Conductive layers in number order under the names the job database
    // gives them (a job without names shows numbers: see the rules sheet's
    // test below); the user layer is not listed.
    ASSERT_EQ(LayerList(*dlg).GetItemCount(), 3);
    EXPECT_EQ(LayerList(*dlg).GetItemText(0, 0), "Top");
    EXPECT_EQ(LayerList(*dlg).GetItemText(1, 0), "GND Plane");
    EXPECT_EQ(LayerList(*dlg).GetItemText(2, 0), "Bottom");
    EXPECT_EQ(LayerList(*dlg).GetColumnHeading(0), "Layers");
    ASSERT_EQ(dlg->JobLayers().size(), 4u);
    EXPECT_TRUE(dlg->JobLayers()[3].kind == qm::eStackLayerKind::User);
    EXPECT_EQ(dlg->JobLayers()[3].name, "Assembly");
    EXPECT_EQ(dlg->UnitsName(), "mm");
    EXPECT_FALSE(dlg->FromWorkCopy());

    // The default scheme holds the default rules for the job's three layers.
    const std::string text = ReadFile(Local("(Final DFF).dfm"));
    EXPECT_NE(text.find(".SCHEME_NAME \"(Final DFF)\""), std::string::npos);
    EXPECT_NE(text.find(".UNITS MM"), std::string::npos);
    EXPECT_NE(text.find("..LAYER 3"), std::string::npos);

    // The rules sheet has its tables and the copied layer texts when opened.
    EXPECT_NE(dlg->RulesSheet().Table(kPageSignal), nullptr);
    EXPECT_EQ(dlg->RulesSheet().Table(kPageSignal)->Rows(), 3);
}

TEST_F(InitTest, ButtonsGetTheirIconsAndToolTips) {
    WriteJob(Signals(2));
    OpenReady();
    EXPECT_EQ(Button(*dlg, CQuillmarkDlg::kIdHelp).GetIconId(), 190u);
    EXPECT_EQ(Button(*dlg, CQuillmarkDlg::kIdSaveScheme).GetIconId(), 133u);
    EXPECT_EQ(Button(*dlg, CQuillmarkDlg::kIdBrowseScheme).GetIconId(), 198u);
    EXPECT_EQ(Button(*dlg, CQuillmarkDlg::kIdDeleteScheme).GetIconId(), 136u);
    EXPECT_EQ(Button(*dlg, CQuillmarkDlg::kIdHelp).GetIconSize(), (CSize{21, 21}));
    EXPECT_EQ(dlg->GetApplicationId(), 45);
    // Tool tips are looked up by plain control id and icons by the dialog's constants, so
    // renumbering a control means changing both halves.
    EXPECT_EQ(User().ToolTip(147), "Save Scheme");
    EXPECT_EQ(User().ToolTip(148), "Delete Scheme");
    EXPECT_EQ(User().ToolTip(57670), "Help");
    EXPECT_EQ(User().ToolTip(149), "Browse for a scheme file");
}

TEST_F(InitTest, StatusLinesStartWithTheirColoursAndTexts) {
    WriteJob(Signals(2));
    OpenReady();
    EXPECT_EQ(StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eLabel).GetTextColor(), RGB(255, 0, 0));
    EXPECT_EQ(StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eResult).GetTextColor(), RGB(255, 0, 0));
    EXPECT_EQ(StatusLine(*dlg, CQuillmarkDlg::kIdStatusSameNetLabel).GetTextColor(), RGB(12, 12, 12));
    EXPECT_EQ(StatusLine(*dlg, CQuillmarkDlg::kIdStatusSameNetResult).GetTextColor(), RGB(255, 0, 0));
    // Compared with the system colour at run time, because the face colour depends on the user's
    // colour scheme.
    EXPECT_EQ(StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eLabel).GetBkColor(), GetSysColor(COLOR_3DFACE));
    // The line starts with a single blank, not an empty text, so a comparison with "" would fail
    // here.
    EXPECT_EQ(User().Text(1065), " ");
    EXPECT_EQ(User().Check(1002), BST_CHECKED);
    EXPECT_EQ(User().Text(1059), "10000");
}

TEST_F(InitTest, WorkCopyDatabaseIsPreferred) {
    WriteJob(Signals(2));
    // The two databases differ in layer count, 2 against 5, so the length of the list shows which
    // one was read.
    WriteJob(Signals(5), /*workCopy=*/true);
    OpenReady();
    EXPECT_TRUE(dlg->FromWorkCopy());
    EXPECT_EQ(LayerList(*dlg).GetItemCount(), 5);
}

TEST_F(InitTest, LastSchemeIsRestoredFromTheRunParameters) {
    WriteJob(Signals(3));
    OpenReady();
    // A first session: the user ticks a group, picks layers, saves "Mine".
    ASSERT_EQ(Groups().Click(3, 1), eGridAction::Done);  // All drill
    ASSERT_TRUE(User().SelectItems(1022, {0, 2}));
    ASSERT_TRUE(User().TypeAndLeave(1060, "250"));
    ASSERT_TRUE(User().Click(1058));
    dlg->Settings().schemeName = "Mine";
    ASSERT_TRUE(dlg->WriteScheme("Mine.dfm", "Mine", SchemeLocation::Local).Ok());
    ASSERT_TRUE(dlg->WriteScheme("DrcDffParameters.dat", "Mine", SchemeLocation::Local).Ok());
    dlg->DestroyWindow();
    dlg = nullptr;

    OpenReady();
    EXPECT_TRUE(Backend().Transcript().empty());
    EXPECT_EQ(dlg->Settings().schemeName, "Mine");
    EXPECT_EQ(SchemeCombo(*dlg).GetWindowText(), "Local: Mine");
    EXPECT_TRUE(User().IsEnabled(CQuillmarkDlg::kIdDeleteScheme));
    EXPECT_EQ(Ticked(), Range(13, 16));
    EXPECT_TRUE(GroupOn(3));
    EXPECT_EQ(LayerList(*dlg).GetSelectedItems(), (std::vector<int>{0, 2}));
    EXPECT_EQ(User().Text(1060), "250");
    EXPECT_EQ(dlg->Settings().sameNetHazardLimit, 250);
    EXPECT_EQ(User().Check(1058), BST_CHECKED);
    EXPECT_FALSE(dlg->Settings().schemeChanged);
}

// A run-parameters file whose scheme name cannot be used falls back to the
// job's default scheme after the warning, and never writes outside the job.
TEST_F(InitTest, RunParametersWithoutAUsableNameFallBackToTheDefault) {
    struct Case {
        const char* line;  // the SCHEME_NAME line, or nothing
        const char* why;
    };
    const Case cases[] = {
        {"", "no scheme name at all"},
        {".SCHEME_NAME \"\"\r\n", "an empty name would write the file \".dfm\""},
        {".SCHEME_NAME \"../../outside\"\r\n", "a name that climbs out of the scheme directory"},
        {".SCHEME_NAME \"sub/inner\"\r\n", "a name with a directory in it"},
    };
    WriteJob(Signals(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Removes the scheme written by the previous pass, so that the existence check below
        // proves this pass created it.
        std::filesystem::remove(Local("(Final DFF).dfm"));
        // Binary mode keeps the \r\n endings exactly as written on every platform. The stream is a
        // temporary, so the file is flushed and closed before the dialog opens.
        std::ofstream(Local("DrcDffParameters.dat"), std::ios::binary)
            << ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n"
            << c.line << ".SCHEME_LOCATION JOB\r\n";
        Backend().ClearTranscript();
        OpenReady();
        EXPECT_EQ(Backend().Texts(eMsgKind::Warning),
                  std::vector<std::string>{
                      "Error loading settings from a previous run of Quillmark.  Using defaults."});
        EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");
        EXPECT_EQ(SchemeCombo(*dlg).GetWindowText(), "Local: (Final DFF)");
        EXPECT_TRUE(std::filesystem::exists(Local("(Final DFF).dfm")));
        EXPECT_FALSE(std::filesystem::exists(Local(".dfm")));
        // From board/Config, "../../outside" climbs two levels to the root of the tree, so that is
        // where a file written under the raw name would land.
        EXPECT_FALSE(std::filesystem::exists(tree.Root() + "/outside.dfm"));
        dlg->DestroyWindow();
        dlg = nullptr;
    }
}

TEST_F(InitTest, AMissingSchemeFolderIsNamed) {
    WriteJob(Signals(2));
    struct Case {
        const char* why;
        std::string folder;
        std::string error;
    };
    // The expected texts are put together at run time, because the folders lie in a temporary tree
    // whose path differs from run to run.
    const Case cases[] = {
        {"a job without Config", configDir,
         "The job has no folder '" + configDir + "' for its schemes; the dialog cannot be opened."},
        {"an installation without a system scheme folder", install->SystemSchemeDir(),
         "The system scheme folder '" + install->SystemSchemeDir() +
             "' of the installation does not exist; the dialog cannot be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The folder is moved aside, not deleted, so its contents can be put back for the next
        // case.
        std::filesystem::rename(c.folder, c.folder + ".away");
        Backend().ClearTranscript();
        g_closeCalls = 0;
        // Uses Open and not OpenReady, because OpenReady asserts that the dialog has not ended.
        Open("-KORLAN", &CountClose);
        EXPECT_TRUE(dlg->HasEnded());
        // The host is told once that the dialog is closing, although no user pressed Close.
        EXPECT_EQ(g_closeCalls, 1);
        EXPECT_EQ(Backend().Texts(eMsgKind::Error), std::vector<std::string>{c.error});
        dlg->DestroyWindow();
        dlg = nullptr;
        // Without this the second case would start with both folders missing and could not tell
        // which one is reported.
        std::filesystem::rename(c.folder + ".away", c.folder);
    }
}

TEST_F(InitTest, FailedInitialisationEndsTheDialogWithCodeZero) {
    struct Case {
        const char* why;
        int serverFailure;  // SetWorvelServerFailure code, 0 for none
        bool database;      // write a job database
        std::optional<int> units;
        const char* productSwitch;
        const char* error;  // the error box, empty for none
    };
    const Case cases[] = {
        {"server not registered", kWorvelClassNotRegistered, true, 3, "-KORLAN",
         "The Worvel Server is not registered!"},
        {"server does not start", kWorvelServerFailed, true, 3, "-KORLAN",
         "Error initializing Worvel database server!"},
        {"no database", 0, false, 3, "-KORLAN", "Error loading the Worvel database: %s!"},
        {"units unreadable", 0, true, std::nullopt, "-KORLAN",
         "Error retrieving Design Units from the Worvel database!"},
        // Units outside the four would be written as an empty .UNITS.
        {"units beyond the four", 0, true, 4, "-KORLAN",
         "Error retrieving Design Units from the Worvel database!"},
        {"negative units", 0, true, -1, "-KORLAN", "Error retrieving Design Units from the Worvel database!"},
        {"unrecognised switch: no system scheme directory", 0, true, 3, "-OTHER",
         "No system scheme folder was found for the product switch '-OTHER': the switch is not known or "
         "its installation is not set up; the dialog cannot be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Clears the database of the previous case; the "no database" row depends on nothing being
        // left here.
        std::filesystem::remove_all(jobDir + "/Layout");
        if (c.database) {
            WorvelJobData data = Signals(2);
            data.designUnits = c.units;
            WriteJob(data);
        }
        SetWorvelServerFailure(c.serverFailure);
        Backend().ClearTranscript();
        g_closeCalls = 0;
        Open(c.productSwitch, &CountClose);
        // The failure is needed just while the dialog opens. A failed ASSERT inside Open returns
        // from Open alone, so this reset still runs and the setting does not leak into later
        // tests.
        SetWorvelServerFailure(0);
        EXPECT_TRUE(dlg->HasEnded());
        EXPECT_EQ(dlg->GetEndCode(), 0);
        EXPECT_EQ(g_closeCalls, 1);
        std::string expected = c.error;
        // Fills in the path of the job's database, known only at run time; 2 is the length of
        // "%s".
        if (const auto at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, jobDir + "/Layout/Worvel.wvl");
        if (expected.empty())
            EXPECT_TRUE(Backend().Texts(eMsgKind::Error).empty());
        else
            EXPECT_EQ(Backend().Texts(eMsgKind::Error), std::vector<std::string>{expected});
        EXPECT_TRUE(Backend().Texts(eMsgKind::Question).empty()) << "a failed start asks nothing";
        dlg->DestroyWindow();
        dlg = nullptr;
    }
}

// A user who never set the variable is told which one to set.
TEST_F(InitTest, AnInstallationVariableNotSetIsNamed) {
    WriteJob(Signals(2));
    struct Case {
        const char* productSwitch;
        const char* variable;
    };
    for (const Case& c :
         {Case{"-KORLAN", "KVR_HOME"}, Case{"-GRISTOVAN", "KVR_HOME"}, Case{"-TELMO", "HVX_HOME"}}) {
        SavedEnvironment env;
        for (const char* v : {"KVR_HOME", "HVX_HOME"}) env.Set(v, "");
        ResetInstallRoots();
        Backend().ClearTranscript();
        Open(c.productSwitch);
        EXPECT_TRUE(dlg->HasEnded());
        EXPECT_EQ(Backend().Texts(eMsgKind::Error),
                  std::vector<std::string>{
                      "No system scheme folder was found for the product switch '" +
                      std::string(c.productSwitch) + "': " + c.variable + " is not set. Set " + c.variable +
                      " to the folder of the engine installation (the guide's \"The "
                      "installation tree\" shows what it holds) and open the dialog again."});
        dlg->DestroyWindow();
        dlg = nullptr;
        env.RestoreAll();
        ResetInstallRoots();
    }
}

// The dialog reopens where the user left it, held to the screens there are
// now: a place on a screen that is gone comes back onto the one there is.
TEST_F(InitTest, ReopensWhereTheUserLeftItOnTheScreensThereAre) {
    WriteJob(Signals(2));
    struct Case {
        const char* why;
        CRect left;  // where the user left the window
        std::vector<CRect> screens;
        CRect reopened;
    };
    OpenReady();
    const int w = dlg->GetWindowRect().Width(), h = dlg->GetWindowRect().Height();
    dlg->DestroyWindow();
    dlg = nullptr;
    const Case cases[] = {
        {"no screens known", CRect(300, 200, 300 + w, 200 + h), {}, CRect(300, 200, 300 + w, 200 + h)},
        {"on the screen",
         CRect(300, 200, 300 + w, 200 + h),
         {CRect(0, 0, 1920, 1080)},
         CRect(300, 200, 300 + w, 200 + h)},
        {"on a second screen that is gone",
         CRect(2500, 300, 2500 + w, 300 + h),
         {CRect(0, 0, 1920, 1080)},
         CRect(1920 - w, 300, 1920, 300 + h)},
        {"on the second of two",
         CRect(2500, 300, 2500 + w, 300 + h),
         {CRect(0, 0, 1920, 1080), CRect(1920, 0, 3840, 1080)},
         CRect(2500, 300, 2500 + w, 300 + h)},
        {"above the top of a smaller screen",
         CRect(10, -400, 10 + w, -400 + h),
         {CRect(0, 25, 1600, 900)},
         CRect(10, 25, 10 + w, 25 + h)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Backend().SetScreenAreas({});
        OpenReady();
        dlg->MoveWindow(c.left);  // as the user's drag ends
        dlg->DestroyWindow();
        dlg = nullptr;
        Backend().SetScreenAreas(c.screens);
        OpenReady();
        EXPECT_EQ(dlg->GetWindowRect(), c.reopened);
        dlg->DestroyWindow();
        dlg = nullptr;
    }
}

TEST_F(InitTest, SyncWithDrcWindowsGone) {
    WriteJob(Signals(2));
    OpenReady();
    ASSERT_TRUE(User().Click(1004));
    EXPECT_EQ(dlg->Settings().proximityArea, ProximityArea::DrcWindows);

    CQuillmarkDlg::DesignState none;
    dlg->Sync(none);
    const std::vector<std::string> once{
        "\"Use DRC Window\" was checked, but no DRC windows are defined.\n"
        "The setting was changed to \"Entire design\"."};
    EXPECT_EQ(Backend().Texts(eMsgKind::Plain), once);
    EXPECT_EQ(dlg->Settings().proximityArea, ProximityArea::EntireDesign);
    EXPECT_EQ(User().Check(1002), BST_CHECKED);
    EXPECT_FALSE(User().IsEnabled(1004));
    EXPECT_FALSE(User().Click(1004)) << "a disabled radio ignores the user";

    dlg->Sync(none);
    EXPECT_EQ(Backend().Texts(eMsgKind::Plain), once) << "the second sync has nothing to say";

    CQuillmarkDlg::DesignState some;
    some.drcWindows = 2;
    dlg->Sync(some);
    EXPECT_TRUE(User().IsEnabled(1004));
    EXPECT_FALSE(dlg->HasEnded());
}

TEST_F(InitTest, SyncRereadsTheLayersAndEndsWhenTheDatabaseIsGone) {
    WriteJob(Signals(2));
    OpenReady();
    std::filesystem::remove_all(jobDir + "/Layout");
    WriteJob(Signals(4));
    CQuillmarkDlg::DesignState some;
    some.drcWindows = 1;
    dlg->Sync(some);
    EXPECT_EQ(dlg->JobLayers().size(), 4u);
    EXPECT_EQ(LayerList(*dlg).GetItemCount(), 2) << "the layer list is not rebuilt";

    std::filesystem::remove_all(jobDir + "/Layout");
    dlg->Sync(some);
    EXPECT_TRUE(dlg->HasEnded());
    EXPECT_EQ(dlg->GetEndCode(), 0);
}

TEST_F(InitTest, CreationSyncIsAppliedDuringTheInitialisation) {
    WriteJob(Signals(2));
    CQuillmarkDlg::DesignState none;
    dlg = new CQuillmarkDlg("-KORLAN", kBaseUnitNanometer);
    dlg->SetJobPath(jobPath);
    dlg->SetModeless(true);
    dlg->SetCreationSync(none);
    ASSERT_TRUE(dlg->Create(CQuillmarkDlg::IDD, nullptr));
    EXPECT_FALSE(User().IsEnabled(1004));
    EXPECT_TRUE(Backend().Texts(eMsgKind::Plain).empty()) << "nothing was selected yet";
}

TEST_F(InitTest, CloseWithoutChangesCallsTheHostAndDestroysTheDialog) {
    WriteJob(Signals(2));
    Open("-KORLAN", &CountClose);
    ASSERT_TRUE(User().Click(IDCANCEL));
    EXPECT_EQ(g_closeCalls, 1);
    EXPECT_TRUE(CQuillmarkDlg::IsLive(dlg)) << "a modeless dialog closes on its posted message";
    // Delivers the posted close message; until then the dialog object still exists, although the
    // host has already been called.
    PumpMessages();
    EXPECT_FALSE(CQuillmarkDlg::IsLive(dlg));
    dlg = nullptr;
    EXPECT_TRUE(Backend().Transcript().empty());
}

TEST_F(InitTest, TitleBarCloseGoesThroughTheCloseButton) {
    WriteJob(Signals(2));
    Open("-KORLAN", &CountClose);
    ASSERT_TRUE(User().Click(1058));  // a change
    // Answering No discards the change and still lets the dialog close.
    Backend().AnswerQuestion(false, "Do you wish to save the '(Final DFF)' scheme changes?");
    User().Close();
    PumpMessages();
    EXPECT_EQ(g_closeCalls, 1);
    EXPECT_FALSE(CQuillmarkDlg::IsLive(dlg));
    dlg = nullptr;
}

TEST_F(InitTest, CloseWithChangesOffersToSave) {
    WriteJob(Signals(2));
    Open("-KORLAN", &CountClose);
    const std::string scheme = Local("(Final DFF).dfm");
    const std::string before = ReadFile(scheme);

    // Yes while nothing can be validated: the dialog stays open.
    ASSERT_EQ(Groups().Click(1, 1), eGridAction::Done);
    Backend().AnswerQuestion(true, "Do you wish to save the '(Final DFF)' scheme changes?");
    ASSERT_TRUE(User().Click(IDCANCEL));
    PumpMessages();
    EXPECT_EQ(g_closeCalls, 0);
    ASSERT_TRUE(CQuillmarkDlg::IsLive(dlg));
    EXPECT_EQ(User().Text(1064), "Please select at least 1 layer");
    EXPECT_EQ(ReadFile(scheme), before);

    // Yes, then No to the overwrite question: still open, nothing written.
    ASSERT_TRUE(User().ClickItem(1022, 0));
    EXPECT_EQ(User().Text(1064), "");
    // Answers are used in the order queued: first the save question, then the overwrite question.
    Backend().AnswerQuestion(true);
    Backend().AnswerQuestion(false, "Local scheme '(Final DFF)' already exists, overwrite?");
    ASSERT_TRUE(User().Click(IDCANCEL));
    PumpMessages();
    EXPECT_EQ(g_closeCalls, 0);
    EXPECT_EQ(ReadFile(scheme), before);

    // Yes and Yes: written, then closed.
    Backend().AnswerQuestion(true);
    Backend().AnswerQuestion(true);
    ASSERT_TRUE(User().Click(IDCANCEL));
    PumpMessages();
    EXPECT_EQ(g_closeCalls, 1);
    EXPECT_FALSE(CQuillmarkDlg::IsLive(dlg));
    dlg = nullptr;
    const std::string after = ReadFile(scheme);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find(".SIGNAL_PROXIMITY YES"), std::string::npos);
    EXPECT_NE(after.find("..LAYER 1"), std::string::npos);
}

TEST_F(InitTest, ModalDialogEndsWithCodeTwoOnClose) {
    WriteJob(Signals(2));
    // The handler is registered beforehand, because DoModal does not return until the dialog has
    // ended.
    Backend().OnModal(CQuillmarkDlg::IDD, [](HVXDialog& d) { CDialogDriver(d).Click(IDCANCEL); });
    // This dialog lives on the stack and dlg stays null, so TearDown has nothing to destroy.
    CQuillmarkDlg modal("-KORLAN", kBaseUnitNanometer);
    modal.SetJobPath(jobPath);
    modal.SetCloseFunc(&CountClose);
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    EXPECT_EQ(g_closeCalls, 1);
    EXPECT_FALSE(modal.IsWindowCreated());
}

TEST_F(InitTest, SameNetTextNeedsASameNetAnalysis) {
    WriteJob(Signals(2));
    OpenReady();
    EXPECT_FALSE(dlg->ShowSameNetText("3 same net hazards"));
    EXPECT_EQ(User().Text(1066), "None selected!");
    ASSERT_EQ(Analyses().Tick(1, 1), eGridAction::Done);  // element to element only
    EXPECT_FALSE(dlg->ShowSameNetText("3 same net hazards"));
    ASSERT_EQ(Analyses().Tick(21, 1), eGridAction::Done);  // a same-net sliver
    EXPECT_TRUE(dlg->ShowSameNetText("3 same net hazards"));
    EXPECT_EQ(User().Text(1066), "3 same net hazards");
}

TEST_F(InitTest, RulesSheetOpensOnTheJobsLayersAndUnits) {
    WorvelJobData data = Signals(2);
    data.layers[1].type = kWorvelLayerPlane;
    data.designUnits = 2;
    WriteJob(data);
    OpenReady();
    // Counts runs of the handler; if the sheet never opened, the checks inside would be skipped
    // without a failure.
    int opened = 0;
    Backend().OnModalOnce(CRulesSheetDlg::IDD, [&](HVXDialog& sheet) {
        // A cast to a reference throws if another dialog arrives under this id, so the test cannot
        // go on with the wrong type.
        auto& s = dynamic_cast<CRulesSheetDlg&>(sheet);
        EXPECT_EQ(s.layerCount, 2);
        EXPECT_EQ(s.layerNames, (std::vector<std::string>{"Layer 1", "Layer 2 Plane"}));
        EXPECT_EQ(s.unitsName, "um");
        EXPECT_EQ(s.designUnits, kDesUnitMicron);
        ++opened;
        CDialogDriver(sheet).Click(IDCANCEL);
    });
    ASSERT_TRUE(User().Click(1021));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(dlg->Settings().schemeChanged) << "Cancel changes nothing";
}

class TelmoInitTest : public InitTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which passes telmo_ to the TestInstallation it builds.
        telmo_ = true;
        InitTest::SetUp();
    }
};

TEST_F(TelmoInitTest, HiddenRowsAreTickedAndThePlaneTableIsMissing) {
    WriteJob(Signals(2));
    OpenReady("-TELMO");
    // These analyses are hidden by a row height of 0, yet stay ticked, and being read-only they
    // cannot be unticked.
    for (int row : {5, 10, 11, 12, 16}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(dlg->IsAnalysisTicked(row));
        EXPECT_EQ(AnalysisGrid(*dlg).GetRowHeight(row), 0);
        EXPECT_TRUE(AnalysisGrid(*dlg).IsItemReadOnly(row, 1));
    }
    EXPECT_EQ(GroupGrid(*dlg).GetRowHeight(2), 0);
    EXPECT_TRUE(GroupOn(2));
    EXPECT_EQ(dlg->RulesSheet().Table(kPagePlane), nullptr);
    const std::string text = ReadFile(Local("(Final DFF).dfm"));
    // The plane keywords must be absent from the scheme file as well, not just from the rules
    // sheet.
    EXPECT_EQ(text.find("PLANE_PROXIMITY"), std::string::npos);
    EXPECT_EQ(text.find("PLANE_TO_PLANE"), std::string::npos);
}

}  // namespace
}  // namespace qm::test
