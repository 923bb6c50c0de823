// The job the dialog benchmarks open: a job folder with `layers` conductive
// layers (every fourth a plane), for an installation whose system scheme
// directory is empty. Returns the job path, or "" when the job database could
// not be written.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/jobdb/WorvelWriter.h"

namespace qm::bench {

inline std::string MakeJob(const std::filesystem::path& root, int layers) {
    namespace fs = std::filesystem;
    const fs::path dir = root / ("job" + std::to_string(layers));
    fs::create_directories(dir / "Config");
    fs::create_directories(dir / "Layout");
    std::ofstream(dir / "board.pcb") << "design\n";
    WorvelJobData data;
    data.designUnits = 3;
    for (int n = 1; n <= layers; ++n)
        data.layers.push_back({n, n % 4 == 0 ? kWorvelLayerPlane : kWorvelLayerSignal, ""});
    if (WriteWorvelDatabase((dir / "Layout/Worvel.wvl").string(), data) != kWorvelOk) return {};
    return (dir / "board.pcb").string();
}

// A fresh folder `name`-<pid> under the temporary directory with an empty
// korlan installation (KVR_HOME set to it) and the job of MakeJob; `job` is
// empty when the job could not be made.
struct BenchStage {
    std::filesystem::path root;
    std::string job;
};

inline BenchStage MakeStage(const std::string& name, int layers) {
    BenchStage stage;
    stage.root = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(stage.root / "kvr/etc/config/korlan");
    setenv("KVR_HOME", (stage.root / "kvr").c_str(), 1);
    stage.job = MakeJob(stage.root, layers);
    return stage;
}

}  // namespace qm::bench
