// Fuzzes the reading of the run-parameters file ("DrcDffParameters.dat" in
// the job's Config folder), with which the main dialog starts where the last
// run left off. One dialog is opened headless on a job with three signal
// layers, as the host opens it; each input is the file, read into it after
// the run settings were put back to their defaults.
//
// Beyond the sanitizers (and any message box, which the dialog must not show
// while reading), a file that reads without error must show the dialog what
// it read, and the settings must survive the next run: what the dialog
// writes as its run-parameters file reads back to the same scheme name and
// location, proximity area, rule-area tick and hazard limits.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzFiles.h"
#include "dialog/CQuillmarkDlg.h"
#include "env/InstallTree.h"
#include "platform/headless/HeadlessSession.h"
#include "platform/jobdb/WorvelWriter.h"
#include "scheme/SchemeWriter.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

struct Stage {
    std::string config;
    CQuillmarkDlg* dlg = nullptr;
};

// A Korlan installation and a job in a scratch folder, and the dialog open on
// the job. Made once per process and never taken down.
Stage& TheStage() {
    static Stage* stage = [] {
        const std::string root = qm::fuzz::MakeScratchDir("runparams");
        namespace fs = std::filesystem;
        fs::create_directories(root + "/kvr/etc/config/korlan");
        setenv("KVR_HOME", (root + "/kvr").c_str(), 1);
        qm::ResetInstallRoots();
        const std::string job = root + "/board";
        fs::create_directories(job + "/Config");
        fs::create_directories(job + "/LogFiles");
        fs::create_directories(job + "/Layout");
        std::ofstream(job + "/board.pcb") << "design\n";
        qm::WorvelJobData data;
        data.designUnits = 3;
        for (int n = 1; n <= 3; ++n) data.layers.push_back({n, kWorvelLayerSignal, ""});
        if (qm::WriteWorvelDatabase(job + "/Layout/Worvel.wvl", data) != kWorvelOk) Fail("no job database");

        static qm::CHeadlessSession session;
        session.Backend().SetFailureHandler([](const std::string& what) { Fail("unforeseen: " + what); });
        auto* s = new Stage;
        s->config = job + "/Config";
        s->dlg = new CQuillmarkDlg("-KORLAN", kBaseUnitNanometer);
        s->dlg->SetJobPath(job + "/board.pcb");
        s->dlg->SetModeless(true);
        if (!s->dlg->Create(CQuillmarkDlg::IDD, nullptr) || s->dlg->HasEnded())
            Fail("the dialog did not open");
        return s;
    }();
    return *stage;
}

// What a run-parameters file sets.
struct RunSettings {
    std::string schemeName;
    SchemeLocation schemeLocation;
    ProximityArea proximityArea;
    bool includeRuleAreas;
    std::string e2eText, sameNetText;
    int e2e, sameNet;
    bool operator==(const RunSettings&) const = default;
};

RunSettings Current(const DialogSettings& s) {
    return {s.schemeName,         s.schemeLocation,         s.proximityArea,  s.includeRuleAreas,
            s.e2eHazardLimitText, s.sameNetHazardLimitText, s.e2eHazardLimit, s.sameNetHazardLimit};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stage& stage = TheStage();
    CQuillmarkDlg& dlg = *stage.dlg;
    const std::string path = stage.config + "/" + CQuillmarkDlg::kRunParametersFile;
    if (!qm::fuzz::WriteFile(path, data, size)) std::abort();

    // Every input starts from the same dialog.
    dlg.Settings().SetProximityArea(ProximityArea::EntireDesign);
    dlg.SetIncludeRuleAreas(false);
    dlg.Settings().e2eHazardLimit = dlg.Settings().sameNetHazardLimit = qm::kDefaultHazardLimit;
    dlg.Settings().e2eHazardLimitText = dlg.Settings().sameNetHazardLimitText = qm::kDefaultHazardLimitText;
    dlg.ShowSettings();

    // The parser's diagnostics go to the standard error stream, as in the
    // dialog; they are dropped here (the sanitizers write to the descriptor).
    bool ok = false;
    {
        qm::fuzz::QuietStderr quiet;
        ok = dlg.ReadRunParameters(path);
    }
    if (!ok) return 0;
    const RunSettings read = Current(dlg.Settings());

    // The controls show what was read: taking them back changes nothing.
    dlg.PushSettings();
    if (!(Current(dlg.Settings()) == read)) Fail("the controls do not show the settings read");

    // A name the format cannot carry (a double quote, a backslash, a control
    // character) cannot come back unchanged; the others must.
    if (!qm::IsWritableSchemeName(read.schemeName)) return 0;
    // Written as Process writes it: into the job, whatever the location.
    const std::string again = stage.config + "/Again.dat";
    if (!dlg.WriteSchemeAs(again, read.schemeName, read.schemeLocation).Ok())
        Fail("run-parameters not written");
    if (!dlg.ReadRunParameters(again)) Fail("written run-parameters do not read back");
    if (!(Current(dlg.Settings()) == read)) Fail("run settings change through the run-parameters file");
    return 0;
}
