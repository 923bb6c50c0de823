// Process in the main dialog: the checks before a run, the host's veto, the
// overwrite question, the files written, the engine look-up and the result
// line for each exit status. The engine is replaced by a recording runner,
// which can also give the negative statuses of the hazard counts.
#include <gtest/gtest.h>

#include <ctime>

#include "dialog/MainDialogControls.h"
#include "dialog/RunScenario.h"
#include "platform/toolkit/CProgressCtrl.h"

namespace qm::test {
namespace {

// Each test opens the main dialog on a temporary job, sets ticks and layers through the drivers,
// clicks OK and then checks what the run left: status lines, message boxes, files, recorded engine
// requests and callback counts. SetUp prepares the installation and the shared counters,
// OpenWithCallbacks makes the dialog and hooks in the two host functions, and Process does the
// click. Answers to questions are given to the backend before the click that raises them, because
// the click returns only when the run is over.
int gPreOkAnswer = 1;
// The host functions are free functions with no access to the fixture, so their answer and counts
// live at file scope and last from one test to the next.
int gPreOkCalls = 0;
int gOkCalls = 0;
// Counts the call before answering, so a veto is counted too. An answer of 1 lets the run go on
// and 0 stops it.
int PreOk() {
    ++gPreOkCalls;
    return gPreOkAnswer;
}
void Ok() {
    ++gOkCalls;
}

class RunProcessTest : public DialogScenario {
protected:
    // The base version has to come first, because it creates the installation that the next step
    // uses.
    void SetUp() override {
        DialogScenario::SetUp();
        install->InstallEngine();  // found by the look-up; the runner stands in for it
        // Without this reset, a test that vetoes would leave 0 behind and stop the runs of the
        // tests after it.
        gPreOkAnswer = 1;
        gPreOkCalls = gOkCalls = 0;
    }
    // Open puts a new dialog into dlg, so the callbacks can only be set after it and must be set
    // again for each dialog.
    void OpenWithCallbacks(const std::string& productSwitch = "-KORLAN") {
        Open(productSwitch);
        dlg->SetPreOKFunc(&PreOk);
        dlg->SetOKFunc(&Ok);
    }
    // Tells whether the click was delivered, not whether a run took place: a run stopped by a
    // check or by the host also gives true.
    bool Process() { return User().Click(IDOK); }

    RecordingRunner runner;
    // Declared after runner so that it is destroyed first; the reference it was given is then
    // valid for as long as it exists.
    ScopedExecRunner useRunner{runner};
};

TEST_F(RunProcessTest, ValidationMessagesStopTheRunBeforeAnythingIsWritten) {
    struct Case {
        const char* why;
        std::vector<int> analyses;
        std::vector<int> layers;
        std::string message;
    };
    // List items count from 0 and layers from 1, so items 1 and 2 are layers 2 and 3, both inner
    // layers of a four-layer job. In the last case analysis 2 could run on an inner layer, but 22
    // beside it still stops the whole run.
    const Case cases[] = {
        {"no layer", {1}, {}, "Please select at least 1 layer"},
        {"no analysis", {}, {0}, "Please select at least 1 analyses"},
        {"soldermask without an outer layer", {17}, {1, 2}, "Please select either layer 1 or layer 4"},
        {"silkscreen with inner layers only", {2, 22}, {1}, "Please select either layer 1 or layer 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new dialog for each case keeps the ticks and layers of the case before from counting
        // in this one.
        OpenWithCallbacks();
        for (int a : c.analyses) Tick(a);
        SelectLayers(c.layers);
        ASSERT_TRUE(Process());
        EXPECT_EQ(Line(1064), c.message);
        EXPECT_TRUE(StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eLabel).IsRed());
        // The counter is not reset between cases, so zero here means that no case so far got as
        // far as asking the host.
        EXPECT_EQ(gPreOkCalls, 0);
        EXPECT_FALSE(Exists(job->RunParametersPath()));
        EXPECT_TRUE(runner.runs.empty());
        dlg->DestroyWindow();
    }
    EXPECT_EQ(gOkCalls, 0);
    // These refusals appear only in the status line; a message box for one of them would show up
    // here.
    EXPECT_TRUE(Backend().Transcript().empty()) << Boxes();
}

TEST_F(RunProcessTest, OuterLayerAnalysisPassesWithTheLastLayerAlone) {
    OpenWithCallbacks();
    Tick(17);
    // Item 3 is layer 4, so one of the two outer layers is enough for a soldermask analysis.
    SelectLayers({3});
    // Ticking changed the scheme and its file already exists, so the run asks before writing.
    // Answering no keeps the file but does not stop the run.
    Backend().AnswerQuestion(false);
    ASSERT_TRUE(Process());
    EXPECT_EQ(runner.runs.size(), 1u);
}

TEST_F(RunProcessTest, HazardLimitOutOfRangeWarnsAndWritesNothing) {
    OpenWithCallbacks();
    ReadyToRun();
    // As a scheme file may carry it.
    dlg->Settings().sameNetHazardLimit = 1000001;
    dlg->Settings().sameNetHazardLimitText = "1000001";
    dlg->ShowSettings();
    ASSERT_TRUE(Process());
    EXPECT_EQ(Backend().Texts(eMsgKind::Warning),
              std::vector<std::string>{
                  "Enter a valid positive integer between 1 and 1000000 in the box \"Same net analysis\"."});
    EXPECT_EQ(gPreOkCalls, 0);
    EXPECT_FALSE(Exists(job->RunParametersPath()));
    EXPECT_TRUE(runner.runs.empty());
}

TEST_F(RunProcessTest, HostVetoStopsTheRunSilently) {
    OpenWithCallbacks();
    ReadyToRun();
    gPreOkAnswer = 0;
    ASSERT_TRUE(Process());
    EXPECT_EQ(gPreOkCalls, 1);
    // The line holds a single blank here, not an empty text and not an error.
    EXPECT_EQ(Line(1064), " ");
    EXPECT_TRUE(Backend().Transcript().empty()) << Boxes();
    EXPECT_FALSE(Exists(job->RunParametersPath()));
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(gOkCalls, 0);
    // Nothing was written, so the changes still count as unsaved after the veto.
    EXPECT_TRUE(dlg->Settings().schemeChanged);
}

TEST_F(RunProcessTest, OverwriteQuestionAnsweredYesWritesTheSchemeThenRuns) {
    OpenWithCallbacks();
    const std::string scheme = job->LocalScheme("(Final DFF)");
    // Replaced only after the dialog has opened, so that its initialisation does not meet this
    // text instead of a real scheme.
    std::ofstream(scheme) << "old\n";
    ReadyToRun();
    Backend().AnswerQuestion(true, "Local scheme '(Final DFF)' already exists, overwrite?");
    ASSERT_TRUE(Process());

    EXPECT_NE(Slurp(scheme), "old\n");
    EXPECT_EQ(Slurp(scheme), Slurp(job->RunParametersPath()));  // same settings, same text
    ASSERT_EQ(runner.runs.size(), 1u);
    // The scheme's path is the engine's last argument. The job folder's name has blanks and
    // quotes, so equality also shows that the path arrives whole, as one argument.
    EXPECT_EQ(runner.runs[0].argv.back(), scheme);
    EXPECT_FALSE(dlg->Settings().schemeChanged);
    EXPECT_EQ(gOkCalls, 1);
}

TEST_F(RunProcessTest, OverwriteQuestionAnsweredNoRunsOnTheFileOnDiskAndAsksNoMore) {
    OpenWithCallbacks();
    const std::string scheme = job->LocalScheme("(Final DFF)");
    // Read before anything is ticked; opening the dialog has already left a scheme file in the
    // job.
    const std::string onDisk = Slurp(scheme);
    ReadyToRun();
    Backend().AnswerQuestion(false, "Local scheme '(Final DFF)' already exists, overwrite?");
    ASSERT_TRUE(Process());

    EXPECT_EQ(Slurp(scheme), onDisk);
    // The run-parameters file has the current settings all the same.
    EXPECT_NE(Slurp(job->RunParametersPath()).find(".LAYERS_TO_CHECK \r\n..LAYER 1\r\n..LAYER 2\r\n"),
              std::string::npos);
    EXPECT_EQ(runner.runs.size(), 1u);
    // Answering no clears the flag as well, although the file lacks the changes. That is why the
    // second Process below needs no answer.
    EXPECT_FALSE(dlg->Settings().schemeChanged);

    ASSERT_TRUE(Process());  // no second question
    EXPECT_EQ(runner.runs.size(), 2u);
}

TEST_F(RunProcessTest, ExitStatusBecomesTheResultLine) {
    struct Case {
        int status;
        std::string line;
    };
    const Case cases[] = {
        {0, "No hazards found!"},
        {-1, "1 hazards found!"},
        {-10000, "10000 hazards found!"},  // exactly the element-to-element limit
        {-10001, "Hazard limit exceeded!"},
        {-2000000, "Hazard limit exceeded!"},
        {1, "Cancelled!"},
        {2, "failed!"},
        {127, "failed!"},
    };
    OpenWithCallbacks();
    ReadyToRun();
    dlg->Settings().sameNetHazardLimit = 5;  // only the element-to-element limit counts
    Backend().AnswerQuestion(false);
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        runner.status = c.status;
        ASSERT_TRUE(Process());
        EXPECT_EQ(test::ResultText(Line(1067)), c.line);
        EXPECT_EQ(Line(1064), "Element to Element analyses:");
        EXPECT_EQ(Line(1065), "             Same Net analyses:");
        EXPECT_EQ(Line(1066), "");
        EXPECT_FALSE(StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eLabel).IsRed());
        // Red for hazards and failures, not for a clean run.
        EXPECT_EQ(StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eResult).IsRed(), c.status != 0);
        EXPECT_EQ(gOkCalls, ++runs);
        EXPECT_EQ(dlg->LastRun().exitStatus, c.status);
    }
    EXPECT_FALSE(dlg->HasEnded());  // a modeless dialog stays open
}

// While the engine runs for more than a second the status area shows a bar
// with what the engine last said; it goes when the run ends.
TEST_F(RunProcessTest, ARunOfMoreThanASecondShowsTheEnginesProgress) {
    OpenWithCallbacks();
    ReadyToRun();
    Backend().AnswerQuestion(false);
    auto* bar = dynamic_cast<CProgressCtrl*>(dlg->GetDlgItem(CQuillmarkDlg::kIdRunProgress));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsWindowVisible());
    struct Step {
        long long ms;
        std::vector<std::string> lines;
        bool shown;
        bool marquee;
        int pos;
        std::string text;
    };
    const std::vector<Step> steps = {
        {200, {"progress 0.1 1 "}, false, false, 0, ""},  // a short run shows nothing
        {1200, {}, true, false, 100, "Checking Signal Proximity"},
        {2500,
         {"progress 0.42 13 layer 2 of 4", "not a progress line"},
         true,
         false,
         420,
         "Checking Drill Proximity: layer 2 of 4"},
        {2600,
         {"progress 7 13 too far", "progress 0.5 25 no such analysis"},
         true,
         false,
         420,
         "Checking Drill Proximity: layer 2 of 4"},
        {3000, {"progress - 0 refilling the zones"}, true, true, 420, "refilling the zones"},
    };
    runner.whileRunning = [&](const ExecRequest& request) {
        EXPECT_EQ(request.progressVariable, "QM_PROGRESS_FD");
        ASSERT_TRUE(request.progress);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.ms);
            request.progress(step.ms, step.lines);
            EXPECT_EQ(bar->IsWindowVisible(), step.shown);
            if (!step.shown) continue;
            EXPECT_EQ(bar->IsMarquee(), step.marquee);
            EXPECT_EQ(bar->GetPos(), step.pos);
            EXPECT_EQ(bar->GetWindowText(), step.text);
        }
    };
    ASSERT_TRUE(Process());
    EXPECT_FALSE(bar->IsWindowVisible());

    // An engine that says nothing still shows that the run goes on.
    runner.whileRunning = [&](const ExecRequest& request) {
        request.progress(1500, {});
        EXPECT_TRUE(bar->IsWindowVisible());
        EXPECT_TRUE(bar->IsMarquee());
        EXPECT_EQ(bar->GetWindowText(), "In Process...");
    };
    ASSERT_TRUE(Process());
    EXPECT_FALSE(bar->IsWindowVisible());
}

// The seconds since midnight of a "HH:MM:SS" text.
int SecondsOfDay(const std::string& text) {
    return std::stoi(text.substr(0, 2)) * 3600 + std::stoi(text.substr(3, 2)) * 60 +
           std::stoi(text.substr(6, 2));
}

TEST_F(RunProcessTest, TheResultLineSaysWhenTheRunEnded) {
    OpenWithCallbacks();
    ReadyToRun();
    Backend().AnswerQuestion(false);
    runner.status = -61;
    const auto secondsNow = [] {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    };
    const int before = secondsNow();
    ASSERT_TRUE(Process());
    const int after = secondsNow();
    const std::string line = Line(1067);
    ASSERT_EQ(test::ResultText(line), "61 hazards found!");
    const std::string time = line.substr(line.size() - 9, 8);
    EXPECT_EQ(dlg->LastRun().endedAt, time);
    const int ended = SecondsOfDay(time);
    if (before <= after) {  // not across midnight
        EXPECT_TRUE(ended >= before && ended <= after) << line;
    }
}

TEST_F(RunProcessTest, OnlySameNetAnalysesLeaveTheElementLineAtNoneSelected) {
    OpenWithCallbacks();
    Tick(6);
    SelectLayers({0});
    Backend().AnswerQuestion(false);
    // Three hazards are reported, yet the element line must not show them, since analysis 6
    // belongs to the same-net group.
    runner.status = -3;
    ASSERT_TRUE(Process());
    EXPECT_EQ(Line(1067), "None selected!");
}

TEST_F(RunProcessTest, SameNetAnalysesWithDrcWindowsAreWarnedAboutInTheSameNetLine) {
    OpenWithCallbacks();
    Tick(6);
    Tick(1);
    SelectLayers({0});
    ASSERT_TRUE(User().Click(1004));
    Backend().AnswerQuestion(false);
    ASSERT_TRUE(Process());
    EXPECT_EQ(Line(1066), "Same net analyses do not recoginze a DRC Window!");
    EXPECT_EQ(test::ResultText(Line(1067)), "No hazards found!");
}

TEST_F(RunProcessTest, EngineThatCannotRunIsReportedWithoutTheOkCallback) {
    OpenWithCallbacks();
    ReadyToRun();
    runner.started = false;
    Backend().AnswerQuestion(false);
    ASSERT_TRUE(Process());
    EXPECT_EQ(Backend().Texts(eMsgKind::Error),
              std::vector<std::string>{"Error executing the Quillmark engine."});
    EXPECT_EQ(test::ResultText(Line(1067)), "failed!");  // not left at "In Process..."
    EXPECT_TRUE(Exists(job->RunParametersPath()));
    EXPECT_EQ(gOkCalls, 0);
}

TEST_F(RunProcessTest, MissingEngineWritesBothFilesAndSaysSo) {
    struct Case {
        const char* why;
        bool installEngine;
        std::string productSwitch;
    };
    const Case cases[] = {
        {"engine not installed", false, "-KORLAN"},
        {"switch not recognised", true, "-korlan "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (!c.installEngine) std::filesystem::remove(install->EnginePath());
        OpenWithCallbacks();
        // The initialisation needs a known product; the switch of the run is what is tested.
        dlg->SetProductSwitch(ProductSwitch(c.productSwitch));
        ReadyToRun();
        // A scheme file that is gone is written without the overwrite question.
        std::filesystem::remove(job->LocalScheme("(Final DFF)"));
        // Drops any box from opening the dialog, so that exactly one box can be expected from the
        // click.
        Backend().ClearTranscript();
        ASSERT_TRUE(Process());
        ASSERT_EQ(Backend().Transcript().size(), 1u) << Boxes();
        const MessageRecord& box = Backend().Transcript()[0];
        EXPECT_EQ(box.kind, eMsgKind::Plain);
        EXPECT_EQ(box.text, "Cannot find the Batch DRC engine executable.");
        EXPECT_EQ(box.caption, "");
        // Both files are written before the engine is looked up, so a failed look-up does not cost
        // the user the settings.
        EXPECT_TRUE(Exists(job->LocalScheme("(Final DFF)")));
        EXPECT_TRUE(Exists(job->RunParametersPath()));
        EXPECT_TRUE(runner.runs.empty());
        EXPECT_TRUE(StatusLine(*dlg, CQuillmarkDlg::kIdStatusE2eLabel).IsRed());
        EXPECT_EQ(gOkCalls, 0);
        dlg->DestroyWindow();
        // The next dialog starts from the default scheme again.
        std::filesystem::remove(job->RunParametersPath());
        std::filesystem::remove(job->LocalScheme("(Final DFF)"));
    }
}

// The outcome of a run says how far it got and gives the text the user was
// shown for it, and keeps the status area as the run left it.
TEST_F(RunProcessTest, OutcomeNamesHowTheRunEndedWithTheTextShown) {
    struct Case {
        eRunStop stop;
        std::string message;
    };
    const Case cases[] = {
        {eRunStop::Invalid, "Please select at least 1 layer"},
        {eRunStop::LimitInvalid,
         "Enter a valid positive integer between 1 and 1000000 in the box \"Element to element analysis\"."},
        {eRunStop::Vetoed, ""},
        {eRunStop::EngineNotFound, "Cannot find the Batch DRC engine executable."},
        {eRunStop::EngineNotStarted, "Error executing the Quillmark engine."},
        {eRunStop::EngineRan, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        install->InstallEngine();
        gPreOkAnswer = 1;
        runner.started = true;
        runner.status = 0;
        OpenWithCallbacks();
        EXPECT_EQ(dlg->LastRun().stop, eRunStop::NotRun);
        Tick(1);
        if (c.stop != eRunStop::Invalid) SelectLayers({0, 1});
        if (c.stop == eRunStop::LimitInvalid) {  // as a scheme file may carry it
            dlg->Settings().e2eHazardLimit = 1000001;
            dlg->Settings().e2eHazardLimitText = "1000001";
            dlg->ShowSettings();
        }
        if (c.stop == eRunStop::Vetoed) gPreOkAnswer = 0;
        if (c.stop == eRunStop::EngineNotFound) std::filesystem::remove(install->EnginePath());
        if (c.stop == eRunStop::EngineNotStarted) runner.started = false;
        if (c.stop == eRunStop::EngineRan) runner.status = -3;
        // The scheme was changed: a run that gets to writing it asks first.
        if (c.stop >= eRunStop::EngineNotFound) Backend().AnswerQuestion(false);
        ASSERT_TRUE(Process());
        const RunOutcome& run = dlg->LastRun();
        EXPECT_EQ(run.stop, c.stop);
        EXPECT_EQ(run.message, c.message);
        EXPECT_EQ(run.Ran(), c.stop == eRunStop::EngineRan);
        if (c.stop == eRunStop::EngineNotStarted) {
            EXPECT_EQ(run.execError, "cannot run");
        }
        if (c.stop == eRunStop::EngineRan) {
            EXPECT_EQ(run.outcome.kind, eEngineOutcome::Hazards);
            EXPECT_EQ(run.outcome.hazards, 3);
        }
        EXPECT_EQ(run.status.e2eLabel, Line(1064));
        EXPECT_EQ(run.status.e2eResult, Line(1067));
        EXPECT_EQ(run.status.sameNetLabel, Line(1065));
        EXPECT_EQ(run.status.sameNetResult, Line(1066));
        dlg->DestroyWindow();
        std::filesystem::remove(job->RunParametersPath());
        DiscardMessages();
        Backend().ClearTranscript();
    }
}

TEST_F(RunProcessTest, RunParametersOfASystemSchemeStayWithTheJob) {
    // An empty file is enough: only its existence matters for the overwrite question.
    std::ofstream(SystemScheme("Corp")) << "";
    OpenWithCallbacks();
    dlg->Settings().schemeName = "Corp";
    dlg->Settings().schemeLocation = SchemeLocation::System;
    ReadyToRun();
    Backend().AnswerQuestion(false, "System scheme 'Corp' already exists, overwrite?");
    ASSERT_TRUE(Process());
    EXPECT_TRUE(Exists(job->RunParametersPath()));
    // The run parameters do not follow the scheme into the system directory, which other jobs
    // would share.
    EXPECT_FALSE(Exists(install->SystemSchemeDir() + "/DrcDffParameters.dat"));
    EXPECT_NE(Slurp(job->RunParametersPath()).find(".SCHEME_LOCATION PRODUCT"), std::string::npos);
    ASSERT_EQ(runner.runs.size(), 1u);
    // After a no, the engine is given the system file as it already was.
    EXPECT_EQ(runner.runs[0].argv.back(), SystemScheme("Corp"));
}

TEST_F(RunProcessTest, ModalDialogEndsAfterACompletedRunOnly) {
    // Neither SetModeless nor SetPreOKFunc is called, so this also covers a run without a host
    // check.
    CQuillmarkDlg modal("-KORLAN", kBaseUnitNanometer);
    modal.SetJobPath(job->JobPath());
    modal.SetOKFunc(&Ok);
    // DoModal does not return until the dialog ends, so the user's steps are handed over
    // beforehand and run inside it.
    Backend().OnModalOnce(CQuillmarkDlg::IDD, [&](HVXDialog& d) {
        CDialogDriver user(d);
        ASSERT_TRUE(user.Click(IDOK));  // stops at the layer check: stays open
        EXPECT_FALSE(d.HasEnded());
        ASSERT_EQ(GridDriver::In(d, 1023).Tick(1, 1), eGridAction::Done);
        ASSERT_TRUE(user.SelectItems(1022, {0}));
        ASSERT_TRUE(user.Click(IDOK));
    });
    Backend().AnswerQuestion(false);
    EXPECT_EQ(modal.DoModal(), 1);
    // Only the second click counts; the first stopped at the layer check and must not reach the
    // callback.
    EXPECT_EQ(gOkCalls, 1);
    EXPECT_EQ(runner.runs.size(), 1u);
}

// "-TELMO" holds five analyses ticked behind hidden rows; they are no choice
// of the user's and no scheme file carries them.
class RunTelmoTest : public RunProcessTest {
protected:
    // SetUp passes this flag to the installation, so it has to be set in the constructor, which
    // runs before SetUp.
    RunTelmoTest() { telmo_ = true; }
};

TEST_F(RunTelmoTest, HeldAnalysesAloneAreNoAnalysisToRun) {
    OpenWithCallbacks("-TELMO");
    SelectLayers({0});
    ASSERT_TRUE(Process());
    EXPECT_EQ(Line(1064), "Please select at least 1 analyses");
    EXPECT_TRUE(runner.runs.empty());
}

TEST_F(RunTelmoTest, HeldElementAnalysesDoNotMakeAnElementResult) {
    OpenWithCallbacks("-TELMO");
    // Analysis 7 is the only choice made by the user and it is a same-net one. If the held
    // analyses counted, the element line would show a hazard result.
    Tick(7);
    SelectLayers({0});
    Backend().AnswerQuestion(false);
    ASSERT_TRUE(Process());
    EXPECT_EQ(Line(1067), "None selected!");
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].argv[0], install->EnginePath());
}

}  // namespace
}  // namespace qm::test
