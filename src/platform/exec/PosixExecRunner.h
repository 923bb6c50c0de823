// The real runner: fork, exec and waitpid, no shell, no threads.
#pragma once

#include "platform/exec/ExecRunner.h"

namespace qm {

// Exit status of a program ended by a signal: 128 plus the signal number, as
// shells report it; ExecResult::signal then holds the signal itself, which is
// what tells it apart from a program that exited with that byte.
constexpr int kExecSignalBase = 128;

class PosixExecRunner : public IExecRunner {
public:
    // A program that does not exist, is not a regular file or is not
    // executable counts as not started (checked before spawning, because a
    // failed exec in the child may otherwise surface only as exit status 127).
    // The child gets the default signal dispositions and an empty signal mask,
    // whatever the host has set for itself. It leads a process group of its
    // own and is sent SIGTERM when the thread that started it dies (a front
    // end killed outright). While it runs, SIGTERM, SIGINT and SIGHUP (those
    // the caller does not ignore) are passed on to its group, which is killed
    // if it has not ended 10 s later; once it has ended, the signal is raised
    // again under the caller's own disposition. Whatever the engine leaves
    // running in its group is killed when it ends.
    ExecResult Run(const ExecRequest& request) override;
};

}  // namespace qm
