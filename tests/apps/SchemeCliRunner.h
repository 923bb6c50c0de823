// Runs the built quillmark-cli with its output and errors caught in files, for
// the tests of the scheme subcommands.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "env/TempTree.h"

namespace qm::test {

// Spawns the command-line binary as a child with empty standard input and both output streams sent
// to files in a temporary tree, waits for it, and returns the exit status with the two texts.
// Tests prepare input through WriteAll and Path, then call Run. Each run truncates out.txt and
// err.txt, so a run's texts live on in its CliRun and not on disk.
struct CliRun {
    // Stays -1 when the spawn fails or a signal ends the child; real exit codes are 0 to 255.
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the file at `path` with `text`, byte for byte.
inline void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs `args` (args[0] the program's path) with its output and errors in
// the files `out` and `err`, and waits for it.
inline CliRun RunProgram(std::vector<std::string> args, const std::string& out, const std::string& err) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    CliRun r;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    return r;
}

class CliDir {
public:
    std::string Path(const std::string& name) const { return tree_.Path(name); }

    CliRun Run(std::vector<std::string> args) const {
        args.insert(args.begin(), QMCLI_PATH);
        return RunProgram(std::move(args), Path("out.txt"), Path("err.txt"));
    }

private:
    qm::test::TempTree tree_;
};

}  // namespace qm::test
