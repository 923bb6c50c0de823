// Runs a program as the component runs the engine, through HVXRunExecAndWait,
// with its output and errors caught in two files of a test's folder: the shell
// only redirects, the arguments are handed on as they are.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "SchemeCliRunner.h"
#include "platform/exec/HVXRunExecAndWait.h"

namespace qm::test {

inline CliRun ExecCaught(const std::filesystem::path& dir, const std::string& program,
                         const std::vector<std::string>& args) {
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    std::vector<std::string> argv = {
        "/bin/sh", "-c", "out=$1; err=$2; shift 2; \"$@\" >\"$out\" 2>\"$err\"", "sh", out, err, program};
    argv.insert(argv.end(), args.begin(), args.end());
    HVXRunExecAndWait runner;
    CliRun r;
    if (runner.RunExec(argv, "", nullptr, 0, 1, 1, 1)) r.status = runner.GetExecStatus();
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

}  // namespace qm::test
