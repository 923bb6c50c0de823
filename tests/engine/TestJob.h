// A job folder for dialog tests: the design file, its "Config" scheme
// directory and a job settings database with a few signal layers, in the
// "Layout" area or in the "Work/Layout_Temp" work copy.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/jobdb/CWorvelLayer.h"
#include "platform/jobdb/WorvelWriter.h"

namespace qm::test {

class TestJob {
public:
    // Makes `root`/`folder` with the design file "board.pcb" and `layers`
    // signal layers in thousandths of an inch.
    TestJob(const std::string& root, const std::string& folder, bool workCopy = false, int layers = 4)
        : dir_(root + "/" + folder) {
        std::filesystem::create_directories(ConfigDir());
        std::ofstream(JobPath()) << "design\n";
        WorvelJobData data;
        data.designUnits = 3;
        for (int n = 1; n <= layers; ++n) data.layers.push_back({n, kWorvelLayerSignal, ""});
        const std::string db = workCopy ? dir_ + "/Work/Layout_Temp/Worvel.wvl" : dir_ + "/Layout/Worvel.wvl";
        std::filesystem::create_directories(std::filesystem::path(db).parent_path());
        ok_ = WriteWorvelDatabase(db, data) == kWorvelOk;
    }

    bool Ok() const { return ok_; }
    const std::string& Dir() const { return dir_; }
    std::string JobPath() const { return dir_ + "/board.pcb"; }
    std::string ConfigDir() const { return dir_ + "/Config"; }
    std::string RunParametersPath() const { return ConfigDir() + "/DrcDffParameters.dat"; }
    std::string LocalScheme(const std::string& name) const { return ConfigDir() + "/" + name + ".dfm"; }

private:
    std::string dir_;
    bool ok_ = false;
};

}  // namespace qm::test
