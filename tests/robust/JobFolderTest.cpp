// A job folder shared by two dialogs, and job folders holding files the
// reader cannot take: a scheme saved in a wide encoding, named pipes and
// devices in place of job files, scheme file names the format cannot carry,
// a "LogFiles" that links out of the job. The main dialog is opened on each
// headless; nothing may hang, be lost or be written outside the job.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dialog/MainDialogControls.h"
#include "dialog/RunScenario.h"
#include "env/JobLock.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Runs nothing; keeps the text of the scheme file each run was handed, as it
// was when the engine would have started.
class SnapshotRunner : public IExecRunner {
public:
    ExecResult Run(const ExecRequest& request) override {
        for (size_t i = 0; i + 1 < request.argv.size(); ++i)
            if (request.argv[i] == "-scheme") schemes.push_back(Slurp(request.argv[i + 1]));
        ExecResult result;
        result.started = true;
        result.status = 0;
        return result;
    }
    std::vector<std::string> schemes;
};

class JobFolderTest : public OutsideFolderScenario {
protected:
    static void Close(CQuillmarkDlg*& d) {
        if (CQuillmarkDlg::IsLive(d) && d->IsWindowCreated()) d->DestroyWindow();
        if (CQuillmarkDlg::IsLive(d)) delete d;
        d = nullptr;
    }
    bool Shown(eMsgKind kind, const std::string& part) {
        for (const std::string& text : Backend().Texts(kind))
            if (text.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (int i = 0; i < SchemeCombo(*dlg).GetCount(); ++i)
            entries.push_back(SchemeCombo(*dlg).GetLBText(i));
        return entries;
    }
    // The default scheme as the dialog writes it, copied under another name.
    void CopyDefaultScheme(const std::string& to) {
        fs::copy_file(job->LocalScheme("(Final DFF)"), to, fs::copy_options::overwrite_existing);
    }
    void WriteRunParameters(const std::string& name, const std::string& location) {
        std::ofstream(job->RunParametersPath(), std::ios::binary | std::ios::trunc)
            << RunParametersNaming(name, location);
    }

    SnapshotRunner runner;
    ScopedExecRunner useRunner{runner};
};

TEST_F(JobFolderTest, ASecondDialogOnTheJobDoesNotOpenAndTheEngineGetsItsOwnRun) {
    Open();
    CQuillmarkDlg* second = CreateOnJob();
    EXPECT_TRUE(second->HasEnded());
    const std::string inUse = "The job '" + job->JobPath() + "' is open in " +
                              CJobLock::DescribeThisProcess() +
                              ".  A job is set up in one program at a time: close it there, then try again.";
    EXPECT_TRUE(Shown(eMsgKind::Error, inUse)) << Boxes();
    Close(second);

    // The first dialog's run is its own: analysis 1 on layer 1 only.
    Tick(1);
    SelectLayers({0});
    Backend().AnswerQuestion(true);  // overwrite the scheme
    ASSERT_TRUE(User().Click(IDOK));
    ASSERT_EQ(runner.schemes.size(), 1u);
    EXPECT_NE(runner.schemes[0].find(".SIGNAL_PROXIMITY YES"), std::string::npos);
    EXPECT_NE(runner.schemes[0].find(".SIGNAL_TRACE_WIDTHS NO"), std::string::npos);
    EXPECT_NE(runner.schemes[0].find(".LAYERS_TO_CHECK \r\n..LAYER 1\r\n\r\n"), std::string::npos);

    // Once the first dialog is closed the job opens again.
    Close(dlg);
    Open();
}

TEST_F(JobFolderTest, ASchemeInAWideEncodingIsRefusedAndNotReplacedUnasked) {
    Open();
    // A scheme that an editor saved again as UTF-16.
    const std::string wide = job->LocalScheme("wide");
    std::string bytes = "\xFF\xFE";
    for (char c : Slurp(job->LocalScheme("(Final DFF)"))) bytes += {c, '\0'};
    std::ofstream(wide, std::ios::binary) << bytes;
    SchemeCombo(*dlg).AddString("Local: wide");

    ASSERT_TRUE(User().Pick(1011, "Local: wide"));
    EXPECT_TRUE(
        Shown(eMsgKind::Error, "Quillmark File '" + wide +
                                   "' is saved as UTF-16 LE text and cannot be read.  Save it again as "
                                   "8-bit text."))
        << Boxes();

    // A change, then Process: the overwrite question, then the one that
    // names the loss. No keeps the file as it was.
    ReadyToRun();
    const std::string loss =
        "Quillmark File '" + wide +
        "' could not be read.  Overwriting it replaces everything it holds by the settings "
        "shown, and its content is lost.  Overwrite it?";
    Backend().AnswerQuestion(true, "Local scheme 'wide' already exists, overwrite?");
    Backend().AnswerQuestion(false, loss);
    ASSERT_TRUE(User().Click(IDOK));
    EXPECT_EQ(Slurp(wide), bytes);

    // Yes to both replaces it with what the dialog shows.
    Tick(2);
    Backend().AnswerQuestion(true, "Local scheme 'wide' already exists, overwrite?");
    Backend().AnswerQuestion(true, loss);
    ASSERT_TRUE(User().Click(IDOK));
    EXPECT_EQ(Slurp(wide).rfind(".FILETYPE DRC_DFF_FILE", 0), 0u);
}

TEST_F(JobFolderTest, NamedPipesAndDevicesInPlaceOfJobFilesDoNotHang) {
    Open();
    Close(dlg);
    const std::string pipe = job->LocalScheme("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    struct Case {
        const char* why;
        std::string name, location;  // the run-parameters file names this scheme
        std::string message;         // part of the error shown
    };
    const Case cases[] = {
        {"a job scheme that is a named pipe", "pipe", "JOB",
         "Quillmark File '" + pipe + "' is not a regular file (a named pipe, a device or a folder)"},
        {"a user scheme that is a device", "/dev/zero", "USER",
         "Error loading settings from a previous run of Quillmark."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteRunParameters(c.name, c.location);
        Backend().ClearTranscript();
        alarm(60);  // a reader waiting on the pipe or the device ends the test here
        Open();
        alarm(0);
        EXPECT_TRUE(Shown(eMsgKind::Error, c.message) || Shown(eMsgKind::Warning, c.message)) << Boxes();
        // Not listed: the list holds regular files only.
        for (const std::string& entry : Entries()) EXPECT_NE(entry, "Local: pipe");
        Close(dlg);
        EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    }

    // The run-parameters file and the stored window placements as named pipes.
    fs::remove(job->RunParametersPath());
    ASSERT_EQ(::mkfifo(job->RunParametersPath().c_str(), 0644), 0);
    fs::create_directories(session.ConfigDir() + "/quillmark");
    ASSERT_EQ(::mkfifo((session.ConfigDir() + "/quillmark/window-placement").c_str(), 0644), 0);
    Backend().ClearTranscript();
    alarm(60);
    Open();
    alarm(0);
    EXPECT_TRUE(
        Shown(eMsgKind::Warning, "Quillmark File '" + job->RunParametersPath() + "' is not a regular file"))
        << Boxes();
    Close(dlg);
    fs::remove(session.ConfigDir() + "/quillmark/window-placement");
    fs::remove(job->RunParametersPath());

    // Browsing to a device neither reads it nor makes a scheme there.
    Open();
    Backend().ClearTranscript();
    Backend().AnswerFileDialog("/dev/zero");
    alarm(60);
    ASSERT_TRUE(User().Click(149));
    alarm(0);
    EXPECT_TRUE(Shown(eMsgKind::Error, "Quillmark File '/dev/zero' is not a regular file")) << Boxes();
    EXPECT_EQ(fs::status("/dev/zero").type(), fs::file_type::character);
    Close(dlg);

    // The job database as a named pipe.
    const std::string db = job->Dir() + "/Layout/Worvel.wvl";
    fs::remove(db);
    ASSERT_EQ(::mkfifo(db.c_str(), 0644), 0);
    Backend().ClearTranscript();
    alarm(60);
    dlg = CreateOnJob();
    alarm(0);
    EXPECT_TRUE(dlg->HasEnded());
    EXPECT_TRUE(Shown(eMsgKind::Error, "Error loading the Worvel database: " + db + "!")) << Boxes();
}

TEST_F(JobFolderTest, SchemeFileNamesTheFormatCannotCarryAreListedAsUnusable) {
    Open();
    Close(dlg);
    CopyDefaultScheme(job->LocalScheme("x\"y"));
    CopyDefaultScheme(job->LocalScheme("a\\b"));
    const std::string before = Slurp(job->LocalScheme("x\"y"));
    Open();
    const std::vector<std::string> entries = Entries();
    for (const char* expected : {"Local: a\\b  (unusable name)", "Local: x\"y  (unusable name)"})
        EXPECT_NE(std::find(entries.begin(), entries.end(), expected), entries.end()) << expected;
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "Local: b"), entries.end());

    // Picking one says why and keeps the current scheme.
    ASSERT_TRUE(User().Pick(1011, "Local: x\"y  (unusable name)"));
    EXPECT_TRUE(Shown(eMsgKind::Warning, "Quillmark File '" + job->LocalScheme("x\"y") +
                                             "' has a name that a scheme file cannot hold"))
        << Boxes();
    EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");
    EXPECT_EQ(SchemeCombo(*dlg).GetLBText(SchemeCombo(*dlg).GetCurSel()), "Local: (Final DFF)");

    // Browsing to one is refused the same way.
    Backend().ClearTranscript();
    Backend().AnswerFileDialog(job->LocalScheme("x\"y"));
    ASSERT_TRUE(User().Click(149));
    EXPECT_TRUE(Shown(eMsgKind::Warning, "has a name that a scheme file cannot hold")) << Boxes();
    EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");

    // And Process writes the scheme it has, never under such a name.
    ReadyToRun();
    Backend().AnswerQuestion(true);
    ASSERT_TRUE(User().Click(IDOK));
    EXPECT_EQ(Slurp(job->LocalScheme("x\"y")), before);
    EXPECT_EQ(Slurp(job->RunParametersPath()).find("x\"y"), std::string::npos);
}

TEST_F(JobFolderTest, ALinkedLogFilesFolderIsNotWrittenNorEmptiedNorDeleted) {
    Open();
    Close(dlg);
    fs::remove_all(job->Dir() + "/LogFiles");
    fs::create_directory_symlink(outside, job->Dir() + "/LogFiles");
    const std::string log = outside + "/Quillmark.txt";
    std::ofstream(log) << "someone else's log\n";

    // A clean read would delete the log; a read with errors would empty it.
    for (bool withErrors : {false, true}) {
        SCOPED_TRACE(withErrors ? "with errors" : "clean");
        if (withErrors)
            std::ofstream(job->LocalScheme("(Final DFF)"), std::ios::app) << ".NO_SUCH_KEYWORD YES\r\n";
        Backend().ClearTranscript();
        Open();
        EXPECT_EQ(Slurp(log), "someone else's log\n");
        if (withErrors) {
            EXPECT_TRUE(
                Shown(eMsgKind::Error, "The problems found were written to the standard error output."))
                << Boxes();
        }
        Close(dlg);
    }
}

}  // namespace
}  // namespace qm::test
