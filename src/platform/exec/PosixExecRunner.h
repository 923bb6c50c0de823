// The real runner: posix_spawn and waitpid, no shell, no threads.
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
    // whatever the host has set for itself.
    ExecResult Run(const ExecRequest& request) override;
};

}  // namespace qm
