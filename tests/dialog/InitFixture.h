// The stage for the initialisation, selection and scheme-file tests: a
// headless session, a Korlan (or Telmo) installation, and a job folder whose
// layer stack each test chooses; the main dialog is opened on it modeless,
// as CQuillmarkApp::Create opens it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/CQuillmarkDlg.h"
#include "dialog/MainDialogControls.h"
#include "engine/TestEngine.h"
#include "env/TempTree.h"
#include "platform/grid/GridDriver.h"
#include "platform/headless/HeadlessTest.h"
#include "platform/jobdb/WorvelWriter.h"

namespace qm::test {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class InitScenario : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tree.Root().empty());
        install = std::make_unique<TestInstallation>(tree.Root(), telmo_);
        jobDir = tree.Root() + "/board";
        jobPath = jobDir + "/board.pcb";
        configDir = jobDir + "/Config";
        std::filesystem::create_directories(configDir);
        std::filesystem::create_directories(jobDir + "/LogFiles");
        std::ofstream(jobPath) << "design\n";
    }
    void TearDown() override {
        if (dlg && CQuillmarkDlg::IsLive(dlg) && dlg->IsWindowCreated()) dlg->DestroyWindow();
        if (CQuillmarkDlg::IsLive(dlg)) delete dlg;
        dlg = nullptr;
        DiscardMessages();
    }

    // The job settings database; by default three signal layers in thou.
    void WriteJob(WorvelJobData data, bool workCopy = false) {
        const std::string db = jobDir + (workCopy ? "/Work/Layout_Temp/Worvel.wvl" : "/Layout/Worvel.wvl");
        std::filesystem::create_directories(std::filesystem::path(db).parent_path());
        ASSERT_EQ(WriteWorvelDatabase(db, data), kWorvelOk);
    }
    static WorvelJobData Signals(int count) {
        WorvelJobData data;
        data.designUnits = 3;
        for (int n = 1; n <= count; ++n) data.layers.push_back({n, kWorvelLayerSignal, ""});
        return data;
    }

    // Opens the dialog; `closeFunc` is registered before the window is made.
    void Open(const std::string& productSwitch = "-KORLAN", CQuillmarkDlg::CloseFn closeFunc = nullptr) {
        dlg = new CQuillmarkDlg(productSwitch, kBaseUnitNanometer);
        dlg->SetJobPath(jobPath);
        dlg->SetModeless(true);
        dlg->SetCloseFunc(closeFunc);
        ASSERT_TRUE(dlg->Create(CQuillmarkDlg::IDD, nullptr));
    }
    void OpenReady(const std::string& productSwitch = "-KORLAN") {
        Open(productSwitch);
        ASSERT_FALSE(dlg->HasEnded()) << "the initialisation failed";
    }

    CDialogDriver User() { return CDialogDriver(*dlg); }
    GridDriver Groups() { return GridDriver::In(*dlg, CQuillmarkDlg::kIdGroupGrid); }
    GridDriver Analyses() { return GridDriver::In(*dlg, CQuillmarkDlg::kIdAnalysisGrid); }
    CHeadlessBackend& Backend() { return session.Backend(); }
    std::string Local(const std::string& file) const { return configDir + "/" + file; }

    // Analyses ticked in the grid, in row order.
    std::vector<int> Ticked() {
        std::vector<int> rows;
        for (int r = 1; r <= 24; ++r)
            if (dlg->IsAnalysisTicked(r)) rows.push_back(r);
        return rows;
    }
    static std::vector<int> Range(int first, int last) {
        std::vector<int> v;
        for (int r = first; r <= last; ++r) v.push_back(r);
        return v;
    }
    bool GroupOn(int g) { return GroupGrid(*dlg).IsItemSelected(g, 1) > 0; }

    CHeadlessTestSession session;
    TempTree tree;
    std::unique_ptr<TestInstallation> install;
    std::string jobDir, jobPath, configDir;
    CQuillmarkDlg* dlg = nullptr;
    bool telmo_ = false;
};

}  // namespace qm::test
