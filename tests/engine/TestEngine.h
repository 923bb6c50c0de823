// Test support for runs of a real engine process: an installation tree made
// under a scratch directory and pointed to by KVR_HOME (or HVX_HOME), with
// the test engine (tests/engine/TestEngine.cpp) installed as "DrcDff.exe"
// where the lookup finds the product's engine, and a system scheme directory.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "env/InstallTree.h"

#ifndef QM_TEST_ENGINE_PATH
#error "QM_TEST_ENGINE_PATH must name the built test engine (link qm_test_engine_support)"
#endif

namespace qm::test {

class TestInstallation {
public:
    // Makes the installation of a product under `root` and points its
    // variable at it: KVR_HOME for "-KORLAN" (product 3), HVX_HOME for
    // "-TELMO" (product 0). The environment and the lookup's cached roots are
    // put back by the destructor.
    explicit TestInstallation(const std::string& root, bool telmo = false)
        : variable_(telmo ? "HVX_HOME" : "KVR_HOME"), home_(root + (telmo ? "/hvx" : "/kvr")), telmo_(telmo) {
        if (const char* old = getenv(variable_.c_str())) oldHome_ = old;
        std::filesystem::create_directories(SystemSchemeDir());
        setenv(variable_.c_str(), home_.c_str(), 1);
        ResetInstallRoots();
    }
    ~TestInstallation() {
        if (oldHome_)
            setenv(variable_.c_str(), oldHome_->c_str(), 1);
        else
            unsetenv(variable_.c_str());
        ResetInstallRoots();
    }
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    const std::string& Home() const { return home_; }
    std::string SystemSchemeDir() const {
        return telmo_ ? home_ + "/pkgs/telmo/config/telmo" : home_ + "/etc/config/korlan";
    }
    std::string EnginePath() const {
        return telmo_ ? home_ + "/pkgs/telmo/bin/DrcDff.exe" : home_ + "/common/linux64/bin/DrcDff.exe";
    }

    // Copies the test engine into the tree; it will exit with `status`.
    void InstallEngine(int status = 0) const {
        std::filesystem::create_directories(std::filesystem::path(EnginePath()).parent_path());
        std::filesystem::copy_file(QM_TEST_ENGINE_PATH, EnginePath(),
                                   std::filesystem::copy_options::overwrite_existing);
        chmod(EnginePath().c_str(), 0755);
        SetEngineStatus(status);
    }
    void SetEngineStatus(int status) const { std::ofstream(EnginePath() + ".status") << status << '\n'; }

    // The arguments of the engine's last run (argv[0] excluded); nothing
    // when it has not run.
    std::optional<std::vector<std::string>> EngineArguments() const {
        std::ifstream in(EnginePath() + ".args", std::ios::binary);
        if (!in) return std::nullopt;
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::string::size_type start = 0;
        for (std::string::size_type nul; (nul = all.find('\0', start)) != std::string::npos; start = nul + 1)
            args.push_back(all.substr(start, nul - start));
        return args;
    }
    void ForgetEngineRun() const { std::filesystem::remove(EnginePath() + ".args"); }

private:
    std::string variable_;
    std::string home_;
    bool telmo_;
    std::optional<std::string> oldHome_;
};

}  // namespace qm::test
