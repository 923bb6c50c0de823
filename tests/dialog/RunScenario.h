// The stage for scenario tests of Process and of the scheme list: a headless
// session, an installation with the test engine's place, a job folder whose
// name holds blanks and quotes, and the main dialog opened modeless on it.
// A test then works in the dialog as a user would, through the drivers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <vector>
#include "RunTime.h"

#include "dialog/CQuillmarkDlg.h"
#include "dialog/CSaveSchemeDlg.h"
#include "engine/TestEngine.h"
#include "engine/TestJob.h"
#include "env/TempTree.h"
#include "platform/exec/ExecRunner.h"
#include "platform/grid/GridDriver.h"
#include "platform/headless/HeadlessTest.h"

namespace qm::test {

// Stands in for the process runner: records each run and answers with the
// status (any int, also the negative ones no POSIX process can give).
class RecordingRunner : public IExecRunner {
public:
    ExecResult Run(const ExecRequest& request) override {
        runs.push_back(request);
        if (whileRunning) whileRunning(request);
        ExecResult result;
        result.started = started;
        result.status = status;
        if (!started) result.error = "cannot run";
        return result;
    }
    std::vector<ExecRequest> runs;
    bool started = true;
    int status = 0;
    // What the engine does while it runs (its progress lines, as the runner hands them on).
    std::function<void(const ExecRequest&)> whileRunning;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// What the user fills into the Save Scheme dialog: the name, the three
// options, the user directory.
struct SaveChoice {
    SaveChoice(std::string n, bool l = false, bool s = false, bool u = false, std::string dir = "")
        : name(std::move(n)), local(l), system(s), user(u), userDir(std::move(dir)) {}
    std::string name;
    bool local;
    bool system;
    bool user;
    std::string userDir;
};

// Fills the Save Scheme dialog as the user would.
inline void FillSaveScheme(CDialogDriver& user, const SaveChoice& c) {
    auto set = [&](int id, bool on) {
        if ((user.Check(id) == BST_CHECKED) != on) {
            ASSERT_TRUE(user.Click(id));
        }
    };
    ASSERT_TRUE(user.Type(CSaveSchemeDlg::IDC_SAVE_NAME, c.name));
    set(CSaveSchemeDlg::IDC_SAVE_LOCAL, c.local);
    set(CSaveSchemeDlg::IDC_SAVE_SYSTEM, c.system);
    set(CSaveSchemeDlg::IDC_SAVE_USER, c.user);
    if (c.user) {
        ASSERT_TRUE(user.Type(CSaveSchemeDlg::IDC_USER_DIR, c.userDir));
    }
}

class DialogScenario : public ::testing::Test {
protected:
    // The job folder's name: blanks and both kinds of quotes, so a command
    // line built by pasting texts together would fall apart on it.
    static constexpr const char* kJobFolder = "my \"quoted\" job's folder";

    void SetUp() override {
        ASSERT_FALSE(tree.Root().empty());
        install = std::make_unique<TestInstallation>(tree.Root(), telmo_);
        job = std::make_unique<TestJob>(tree.Root(), kJobFolder, workCopy_);
        ASSERT_TRUE(job->Ok());
    }
    void TearDown() override {
        if (dlg && CQuillmarkDlg::IsLive(dlg) && dlg->IsWindowCreated()) dlg->DestroyWindow();
        if (CQuillmarkDlg::IsLive(dlg)) delete dlg;
        dlg = nullptr;
        DiscardMessages();
    }

    // A main dialog made modeless on the job, as CQuillmarkApp::Create makes
    // it, whether or not its initialisation succeeds.
    // `created` gets what Create returned.
    CQuillmarkDlg* CreateOnJob(const std::string& productSwitch = "-KORLAN", bool* created = nullptr) {
        auto* made = new CQuillmarkDlg(productSwitch, kBaseUnitNanometer);
        made->SetJobPath(job->JobPath());
        made->SetModeless(true);
        const bool ok = made->Create(CQuillmarkDlg::IDD, nullptr);
        if (created) *created = ok;
        return made;
    }
    // Opens the main dialog modeless, as CQuillmarkApp::Create does.
    void Open(const std::string& productSwitch = "-KORLAN") {
        bool created = false;
        dlg = CreateOnJob(productSwitch, &created);
        ASSERT_TRUE(created);
        ASSERT_FALSE(dlg->HasEnded()) << "the dialog's initialisation failed";
    }

    CDialogDriver User() { return CDialogDriver(*dlg); }
    // Every message box so far, one line each, for failure output.
    std::string Boxes() {
        std::string all;
        for (const MessageRecord& m : Backend().Transcript())
            all += std::string(MsgKindName(m.kind)) + ": " + m.text + "\n";
        return all;
    }
    CHeadlessBackend& Backend() { return session.Backend(); }
    void Tick(int analysis) { ASSERT_EQ(GridDriver::In(*dlg, 1023).Tick(analysis, 1), eGridAction::Done); }
    void SelectLayers(const std::vector<int>& items) { ASSERT_TRUE(User().SelectItems(1022, items)); }
    std::string Line(int id) { return User().Text(id); }
    std::string SystemScheme(const std::string& name) const {
        return install->SystemSchemeDir() + "/" + name + ".dfm";
    }
    // The ready state of most runs: one signal analysis, layers 1 and 2.
    void ReadyToRun() {
        Tick(1);
        SelectLayers({0, 1});
    }

    CHeadlessTestSession session;
    TempTree tree;
    std::unique_ptr<TestInstallation> install;
    std::unique_ptr<TestJob> job;
    CQuillmarkDlg* dlg = nullptr;
    bool telmo_ = false;
    bool workCopy_ = false;
};

// A run-parameters file that names only the scheme and its location.
inline std::string RunParametersNaming(const std::string& name, const std::string& location) {
    return ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n.CREATOR HALVEX\r\n\r\n.UNITS TH\r\n"
           ".SCHEME_NAME \"" +
           name + "\"\r\n.SCHEME_LOCATION " + location + "\r\n";
}

// Scenarios of crafted job folders: the test engine installed, and a folder
// beside the job that stands for someone else's files.
class OutsideFolderScenario : public DialogScenario {
protected:
    void SetUp() override {
        DialogScenario::SetUp();
        install->InstallEngine();
        outside = tree.Path("outside");
        std::filesystem::create_directories(outside);
    }
    std::string outside;
};

}  // namespace qm::test
