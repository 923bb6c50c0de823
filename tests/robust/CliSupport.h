// Runs the built quillmark-cli in a sandbox: an installation with the demo
// engine under KVR_HOME, a job made with `job create`, and a listing of every
// file of the sandbox outside the job folder, to show that a run wrote none.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SavedEnvironment.h"
#include "env/TempTree.h"

// Builds a throwaway directory tree for each test, points the environment at it and runs the
// command-line program there as a child process, handing back its exit status and captured output.
// SetUp sets the variables before it creates the first job, because the child is started with this
// process's environment as it stands at that moment. The current job name drives the path helpers,
// and also decides which folder the listing leaves out, so two listings compare only while that
// name stays the same.
extern char** environ;

namespace qm::test {

struct CliResult {
    // Stays -1 when the program could not be started.
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CliSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "kvr/common/linux64/bin");
        std::filesystem::create_directories(dir / "kvr/etc/config/korlan");
        std::filesystem::create_directories(dir / "outside");
        std::ofstream(dir / "outside/notes.txt") << "someone else's notes\n";
        std::filesystem::copy_file(QM_DEMO_ENGINE_PATH, dir / "kvr/common/linux64/bin/DrcDff.exe");
        SaveEnv("KVR_HOME", (dir / "kvr").string());
        SaveEnv("XDG_CONFIG_HOME", (dir / "config").string());
        NewJob("board");
    }

public:
    // Makes the job folder `name` with four conductive layers in millimetres
    // and makes it the current one.
    void NewJob(const std::string& name) {
        // Set before the call below, since JobDir() builds the path from it.
        jobName = name;
        const CliResult made =
            Cli({"job", "create", JobDir().string(), "--units", "mm", "--layers", "S,P,S,S"});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    void TearDown() override { env_.RestoreAll(); }

    std::filesystem::path JobDir() const { return dir / jobName; }
    // For the job "board" this is board/board.pcb under the sandbox.
    std::string Job() const { return (JobDir() / (jobName + ".pcb")).string(); }
    std::filesystem::path Config() const { return JobDir() / "Config"; }

    // Every entry of the sandbox outside the job folder, files with their content.
    std::map<std::string, std::string> Outside() const {
        std::map<std::string, std::string> entries;
        namespace fs = std::filesystem;
        const std::string skip = JobDir().string();
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
             ++it) {
            const std::string path = it->path().string();
            // The added slash keeps siblings in the listing: with the job "board", "board/x" is
            // skipped but "board2" is not.
            if (path == skip || path.rfind(skip + "/", 0) == 0) {
                if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
                continue;
            }
            if (path.rfind((dir / "config").string(), 0) == 0) continue;  // the dialog's window placement
            // Links are not followed, so a changed link target does not show here.
            entries[path] = it->is_regular_file() && !it->is_symlink() ? ReadAll(path) : "(entry)";
        }
        return entries;
    }

    CliResult Cli(const std::vector<std::string>& args) const {
        std::vector<std::string> all{QMCLI_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `all`, which must not change until the spawn is
        // done.
        for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string out = (dir / "cli.out").string(), err = (dir / "cli.err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output goes to files rather than pipes, so the child cannot block on a full pipe while
        // waitpid waits for it.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        CliResult r;
        pid_t pid = 0;
        if (posix_spawn(&pid, QMCLI_PATH, &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        // Removed so that the captures do not appear in Outside().
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        return r;
    }

    void SaveEnv(const std::string& name, const std::string& value) { env_.Set(name, value); }

private:
    qm::test::TempTree tree_;

public:
    // Initialised from `tree_`, which must therefore stay declared above it.
    std::filesystem::path dir = tree_.Root();
    std::string jobName;

private:
    qm::test::SavedEnvironment env_;
};

}  // namespace qm::test
