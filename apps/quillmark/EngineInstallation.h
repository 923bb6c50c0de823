// The engine installations that come with Quillmark, and the one a job is
// run with when the user has not set KVR_HOME: the KiCad engine for a KiCad
// board, the native engine (on fabrication data) once it is built, and the
// demo engine, which only shows what it would check, for any other job.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm::host {

enum class eEngineKind { Kicad, Native, Demo };

struct EngineInstallation {
    eEngineKind kind;
    std::string home;  // what KVR_HOME is set to
};

// The folders looked in, in this order: those of an installed Quillmark
// (`shareDir`, share/quillmark beside the program's bin/), then those of the
// build tree (`buildDir`); either may be empty.
std::vector<EngineInstallation> BundledInstallations(const std::string& shareDir,
                                                     const std::string& buildDir);

// Whether `home` holds an engine and the system schemes of `productDir`
// ("korlan" for -KORLAN).
bool IsInstallation(const std::string& home, const std::string& productDir);

struct InstallationChoice {
    std::optional<EngineInstallation> chosen;
    std::vector<std::string> lookedIn;  // every folder looked in, in order
    // For the host's log when one was chosen, for an error box when none was.
    std::string message;
};

// The first installation that fits the job and exists. A KiCad board is
// checked by the KiCad engine or the native one, never by the demo engine.
InstallationChoice ChooseInstallation(const std::vector<EngineInstallation>& candidates, bool kicadJob,
                                      const std::string& productDir);

// The system scheme folder name of a product switch that KVR_HOME serves
// ("-KORLAN" -> "korlan"); empty for a switch served by another variable.
std::string KvrProductDir(const std::string& productSwitch);

}  // namespace qm::host
