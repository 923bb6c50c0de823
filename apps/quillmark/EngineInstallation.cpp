#include "EngineInstallation.h"

#include <filesystem>
#include <system_error>

#include "units/TextCase.h"

namespace qm::host {

namespace {

namespace fs = std::filesystem;

const char* KindName(eEngineKind kind) {
    switch (kind) {
        case eEngineKind::Kicad:
            return "the KiCad engine";
        case eEngineKind::Native:
            return "the native engine";
        case eEngineKind::Demo:
            break;
    }
    return "the demo engine (it only shows what it would check)";
}

bool Fits(eEngineKind kind, bool kicadJob) {
    if (kicadJob) return kind == eEngineKind::Kicad || kind == eEngineKind::Native;
    return kind == eEngineKind::Native || kind == eEngineKind::Demo;
}

// The order of preference: the engine made for the job's data first.
int Rank(eEngineKind kind, bool kicadJob) {
    switch (kind) {
        case eEngineKind::Kicad:
            return kicadJob ? 0 : 2;
        case eEngineKind::Native:
            return 1;
        case eEngineKind::Demo:
            break;
    }
    return kicadJob ? 3 : 2;
}

}  // namespace

std::vector<EngineInstallation> BundledInstallations(const std::string& shareDir,
                                                     const std::string& buildDir) {
    std::vector<EngineInstallation> found;
    if (!shareDir.empty()) {
        found.push_back({eEngineKind::Kicad, (fs::path(shareDir) / "kicad" / "kvr").string()});
        found.push_back({eEngineKind::Native, (fs::path(shareDir) / "native" / "nvr").string()});
        found.push_back({eEngineKind::Demo, (fs::path(shareDir) / "demo" / "kvr").string()});
    }
    if (!buildDir.empty()) {
        found.push_back({eEngineKind::Kicad, (fs::path(buildDir) / "engines" / "kicad" / "kvr").string()});
        found.push_back({eEngineKind::Native, (fs::path(buildDir) / "engines" / "native" / "nvr").string()});
        found.push_back({eEngineKind::Demo, (fs::path(buildDir) / "demo" / "kvr").string()});
    }
    return found;
}

bool IsInstallation(const std::string& home, const std::string& productDir) {
    std::error_code ec;
    const fs::path root(home);
    return fs::is_regular_file(root / "common" / "linux64" / "bin" / "DrcDff.exe", ec) &&
           fs::is_directory(root / "etc" / "config" / productDir, ec);
}

InstallationChoice ChooseInstallation(const std::vector<EngineInstallation>& candidates, bool kicadJob,
                                      const std::string& productDir) {
    InstallationChoice choice;
    int best = 0;
    for (const EngineInstallation& c : candidates) {
        if (!Fits(c.kind, kicadJob)) continue;
        choice.lookedIn.push_back(c.home);
        if (!IsInstallation(c.home, productDir)) continue;
        const int rank = Rank(c.kind, kicadJob);
        if (!choice.chosen || rank < best) {
            choice.chosen = c;
            best = rank;
        }
    }
    if (choice.chosen) {
        choice.message = std::string("KVR_HOME is not set: the job is checked by ") +
                         KindName(choice.chosen->kind) + " of " + choice.chosen->home + ".";
        return choice;
    }
    choice.message = std::string("KVR_HOME is not set, and no engine installation for ") +
                     (kicadJob ? "a KiCad board" : "this job") + " was found in:";
    for (const std::string& folder : choice.lookedIn) choice.message += "\n  " + folder;
    if (choice.lookedIn.empty()) choice.message += "\n  (no folder)";
    choice.message +=
        "\nSet KVR_HOME to the folder of an engine installation (it holds common/linux64/bin/"
        "DrcDff.exe and etc/config/" +
        productDir + ") and start quillmark again.";
    return choice;
}

std::string KvrProductDir(const std::string& productSwitch) {
    if (qm::EqualsNoCase(productSwitch, "-KORLAN")) return "korlan";
    if (qm::EqualsNoCase(productSwitch, "-GRISTOVAN")) return "gristovan";
    return {};
}

}  // namespace qm::host
