// Job folders that are broken or crafted: a run-parameters file that names a
// scheme outside the job, scheme names with separators, a job database that
// is no database, a "Config" or a log that is a link to somewhere else. The
// main dialog is opened on each headless; every case must end in a clear
// message and leave every file outside the job folder as it was (the
// sandbox is listed before and after).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "dialog/CSaveSchemeDlg.h"
#include "dialog/RunScenario.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Every entry below `root` except those below `skip`: regular files with
// their content, links with their target, folders by name.
std::map<std::string, std::string> Listing(const std::string& root, const std::string& skip) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        if (path == skip || path.rfind(skip + "/", 0) == 0) {
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink())
            entries[path] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            entries[path] = Slurp(path);
        else
            entries[path] = "(folder)";
    }
    return entries;
}

class HostileJobTest : public OutsideFolderScenario {
protected:
    void SetUp() override {
        OutsideFolderScenario::SetUp();
        std::ofstream(outside + "/notes.txt") << "someone else's notes\n";
    }
    void Snapshot() { before = Listing(tree.Root(), job->Dir()); }
    void ExpectNothingWrittenOutside() {
        const auto after = Listing(tree.Root(), job->Dir());
        for (const auto& [path, content] : after)
            EXPECT_TRUE(before.count(path) && before.at(path) == content)
                << "written outside the job: " << path;
        for (const auto& [path, content] : before) EXPECT_TRUE(after.count(path)) << "removed: " << path;
    }
    // Opens the dialog as Create does, whether or not the initialisation succeeds.
    void OpenAnyway() { dlg = CreateOnJob(); }
    bool Shown(eMsgKind kind, const std::string& text) {
        const auto texts = Backend().Texts(kind);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::map<std::string, std::string> before;
    RecordingRunner runner;
    ScopedExecRunner useRunner{runner};
};

TEST_F(HostileJobTest, RunParametersNamingASchemeOutsideTheJob) {
    struct Case {
        const char* why;
        std::string name;
        std::string location;
    };
    const std::string unusable = "Error loading settings from a previous run of Quillmark.  Using defaults.";
    const Case cases[] = {
        {"a missing user scheme would be made anew there", "OUTSIDE/evil.dfm", "USER"},
        {"a job scheme name climbing out of Config", "../../outside/evil", "JOB"},
        // Written as the writer would escape nothing: the backslashes reach the name.
        // Doubled in the file, as the parser takes a backslash as an escape.
        {"the same with the other separator", "..\\\\..\\\\outside\\\\evil", "JOB"},
        {"a product scheme name that is a full path", "OUTSIDE/evil", "PRODUCT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string name = c.name;
        if (name.rfind("OUTSIDE", 0) == 0) name.replace(0, 7, outside);
        for (const auto& e : fs::directory_iterator(job->ConfigDir())) fs::remove(e.path());
        std::ofstream(job->RunParametersPath(), std::ios::binary) << RunParametersNaming(name, c.location);
        Snapshot();
        OpenAnyway();
        ASSERT_FALSE(dlg->HasEnded()) << Boxes();
        const std::string warning =
            c.location == "USER"
                ? "The scheme 'User: " + name + "' of the previous run no longer exists.  Using defaults."
                : unusable;
        EXPECT_TRUE(Shown(eMsgKind::Warning, warning)) << Boxes();
        EXPECT_EQ(dlg->Settings().schemeName, "(Final DFF)");
        // A run then writes only into the job.
        ReadyToRun();
        Backend().AnswerQuestion(true);
        ASSERT_TRUE(User().Click(IDOK));
        EXPECT_EQ(runner.runs.size(), 1u) << Boxes();
        ExpectNothingWrittenOutside();
        dlg->DestroyWindow();
        dlg = nullptr;
        runner.runs.clear();
        Backend().ClearTranscript();
    }
}

TEST_F(HostileJobTest, RunParametersNamingAForeignFileReadsItOnly) {
    // A user scheme is named by its path, so the dialog reads it; a file
    // that is no scheme gives the reader's message and stays untouched.
    std::ofstream(job->RunParametersPath(), std::ios::binary)
        << RunParametersNaming(outside + "/notes.txt", "USER");
    Snapshot();
    OpenAnyway();
    ASSERT_FALSE(dlg->HasEnded()) << Boxes();
    const auto errors = Backend().Texts(eMsgKind::Error);
    ASSERT_EQ(errors.size(), 1u) << Boxes();
    EXPECT_EQ(errors[0].rfind("Could not read all dialog settings from the previous run of Quillmark.", 0),
              0u);
    EXPECT_TRUE(Exists(job->Dir() + "/LogFiles/Quillmark.txt"));
    ExpectNothingWrittenOutside();
}

TEST_F(HostileJobTest, SchemeNamesWithSeparatorsAreRefused) {
    Open();
    Snapshot();
    for (const std::string name : {"../../outside/evil", "..\\..\\outside\\evil", "/tmp/evil", "sub/evil"}) {
        SCOPED_TRACE(name);
        Backend().OnModalOnce(CSaveSchemeDlg::IDD, [name](HVXDialog& d) {
            CDialogDriver user(d);
            ASSERT_TRUE(user.Type(395, name));
            if (user.Check(1010) != BST_CHECKED) {
                ASSERT_TRUE(user.Click(1010));
            }
            ASSERT_TRUE(user.Click(IDOK));
            if (!d.HasEnded()) {
                ASSERT_TRUE(user.Click(IDCANCEL));
            }
        });
        ASSERT_TRUE(User().Click(147));
        EXPECT_TRUE(Shown(eMsgKind::Warning, "Scheme name '" + name + "' is invalid.")) << Boxes();
    }
    ExpectNothingWrittenOutside();
    for (const auto& e : fs::directory_iterator(job->ConfigDir())) {
        if (e.path().filename() == "Quillmark.lock") continue;  // the dialog's hold on the job
        EXPECT_EQ(e.path().filename().string(), "(Final DFF).dfm");
    }
}

TEST_F(HostileJobTest, DatabaseThatIsNoDatabase) {
    const std::string db = job->Dir() + "/Layout/Worvel.wvl";
    const std::string real = Slurp(db);
    ASSERT_GT(real.size(), 8u);
    struct Case {
        const char* why;
        std::string content;
    };
    const Case cases[] = {
        {"empty", ""},
        {"plain text", "this is not a database\n"},
        {"binary noise",
         std::string("\x00\xff\x13\x37\x00\x80\x7f\xfe\x01\x02", 10) + std::string(4096, '\xee')},
        {"cut short", real.substr(0, real.size() / 2)},
        {"header overwritten", std::string(100, '\0') + real.substr(100)},
        {"a scheme file", RunParametersNaming("x", "JOB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::ofstream(db, std::ios::binary | std::ios::trunc) << c.content;
        Snapshot();
        OpenAnyway();
        EXPECT_TRUE(dlg->HasEnded());
        EXPECT_EQ(dlg->GetEndCode(), 0);
        const auto errors = Backend().Texts(eMsgKind::Error);
        ASSERT_EQ(errors.size(), 1u) << Boxes();
        EXPECT_NE(errors[0].find("Worvel database"), std::string::npos) << errors[0];
        // Nothing was made for a job that could not be read.
        EXPECT_TRUE(fs::is_empty(job->ConfigDir()));
        ExpectNothingWrittenOutside();
        if (CQuillmarkDlg::IsLive(dlg) && dlg->IsWindowCreated()) dlg->DestroyWindow();
        if (CQuillmarkDlg::IsLive(dlg)) delete dlg;
        dlg = nullptr;
        Backend().ClearTranscript();
    }
}

TEST_F(HostileJobTest, ConfigLinkedOutOfTheJobIsRefused) {
    const std::string elsewhere = outside + "/elsewhere";
    fs::create_directories(elsewhere);
    fs::remove_all(job->ConfigDir());
    fs::create_directory_symlink(elsewhere, job->ConfigDir());
    Snapshot();
    OpenAnyway();
    EXPECT_TRUE(dlg->HasEnded());
    EXPECT_EQ(dlg->GetEndCode(), 0);
    EXPECT_TRUE(Shown(eMsgKind::Error, "The job's scheme directory '" + job->ConfigDir() + "' leads to '" +
                                           fs::canonical(elsewhere).string() +
                                           "', outside the job folder. Quillmark writes a job's files only "
                                           "inside its folder."))
        << Boxes();
    EXPECT_TRUE(fs::is_empty(elsewhere));
    ExpectNothingWrittenOutside();
}

TEST_F(HostileJobTest, ConfigLinkedWithinTheJobIsUsed) {
    const std::string real = job->Dir() + "/schemes";
    fs::rename(job->ConfigDir(), real);
    fs::create_directory_symlink("schemes", job->ConfigDir());
    Snapshot();
    Open();
    EXPECT_TRUE(Exists(real + "/(Final DFF).dfm"));
    ExpectNothingWrittenOutside();
}

TEST_F(HostileJobTest, LogLinkedToAnotherFileIsNotEmptied) {
    Open();  // writes the default scheme, which the next opening reads
    dlg->DestroyWindow();
    dlg = nullptr;
    fs::create_directories(job->Dir() + "/LogFiles");
    fs::create_symlink(outside + "/notes.txt", job->Dir() + "/LogFiles/Quillmark.txt");
    std::ofstream(job->LocalScheme("(Final DFF)"), std::ios::app) << ".NO_SUCH_KEYWORD YES\r\n";
    Snapshot();
    OpenAnyway();
    ASSERT_FALSE(dlg->HasEnded()) << Boxes();
    EXPECT_EQ(Slurp(outside + "/notes.txt"), "someone else's notes\n");
    ExpectNothingWrittenOutside();
}

TEST_F(HostileJobTest, SchemeFilesLinkedOutOfTheJobAreNotWrittenThrough) {
    const std::string kLinkOutside = "\nIt is a link to a file outside the job folder.";
    // The run-parameters file and the job's scheme as links to files of
    // someone else: a run must not replace them.
    std::ofstream(outside + "/other.dfm") << "someone else's scheme\n";
    fs::create_symlink(outside + "/notes.txt", job->RunParametersPath());
    fs::create_symlink(outside + "/other.dfm", job->LocalScheme("(Final DFF)"));
    Snapshot();
    OpenAnyway();
    ASSERT_FALSE(dlg->HasEnded()) << Boxes();
    ReadyToRun();
    Backend().AnswerQuestion(true, "Local scheme '(Final DFF)' already exists, overwrite?");
    ASSERT_TRUE(User().Click(IDOK));
    // The scheme is refused, and the run stops there.
    EXPECT_TRUE(Shown(eMsgKind::Error, "Failed to open Quillmark File '" + job->LocalScheme("(Final DFF)") +
                                           "' for writing." + kLinkOutside))
        << Boxes();
    ExpectNothingWrittenOutside();
    // Without the scheme's changes to write, the run-parameters link is refused too.
    Backend().AnswerQuestion(false, "Local scheme '(Final DFF)' already exists, overwrite?");
    ASSERT_TRUE(User().Click(IDOK));
    EXPECT_TRUE(Shown(eMsgKind::Error, "Failed to open Quillmark File '" + job->RunParametersPath() +
                                           "' for writing." + kLinkOutside))
        << Boxes();
    ExpectNothingWrittenOutside();
}

// The run-parameters file belongs to the job whatever the scheme's location:
// a run on a User scheme does not write it through a link out of the job.
TEST_F(HostileJobTest, TheRunParametersLinkIsRefusedForAUserSchemeToo) {
    const std::string userScheme = tree.MakeDir("mine") + "/Mine.dfm";
    OpenAnyway();
    ASSERT_FALSE(dlg->HasEnded()) << Boxes();
    fs::copy_file(job->LocalScheme("(Final DFF)"), userScheme);
    fs::create_symlink(outside + "/notes.txt", job->RunParametersPath());
    dlg->Settings().schemeName = userScheme;
    dlg->Settings().schemeLocation = SchemeLocation::User;
    Snapshot();
    ReadyToRun();
    Backend().AnswerQuestion(false, "User scheme '" + userScheme + "' already exists, overwrite?");
    ASSERT_TRUE(User().Click(IDOK));
    EXPECT_TRUE(Shown(eMsgKind::Error, "Failed to open Quillmark File '" + job->RunParametersPath() +
                                           "' for writing.\nIt is a link to a file outside the job folder."))
        << Boxes();
    EXPECT_TRUE(runner.runs.empty());
    ExpectNothingWrittenOutside();
}

TEST_F(HostileJobTest, NamedPipeInPlaceOfTheLogDoesNotHang) {
    Open();
    dlg->DestroyWindow();
    dlg = nullptr;
    fs::create_directories(job->Dir() + "/LogFiles");
    ASSERT_EQ(mkfifo((job->Dir() + "/LogFiles/Quillmark.txt").c_str(), 0644), 0);
    alarm(60);  // a reader waiting for someone at the other end of the pipe ends the test here
    OpenAnyway();
    alarm(0);
    EXPECT_FALSE(dlg->HasEnded()) << Boxes();
}

}  // namespace
}  // namespace qm::test
