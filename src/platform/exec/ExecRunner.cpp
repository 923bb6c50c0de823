/*
 * Keeps the process-wide choice of runner and wait pump, where a null runner pointer stands for
 * the real one, built on first use.
 */
#include "platform/exec/ExecRunner.h"

#include <utility>

#include "platform/exec/PosixExecRunner.h"

namespace qm {

namespace {

PosixExecRunner& RealRunner() {
    static PosixExecRunner runner;
    return runner;
}

IExecRunner* g_runner = nullptr;  // nullptr: the real one
ExecPump g_pump;

}  // namespace

IExecRunner& GetExecRunner() {
    return g_runner ? *g_runner : RealRunner();
}

IExecRunner* SetExecRunner(IExecRunner* runner) {
    IExecRunner* previous = g_runner;
    // The real runner's own address is stored as null, so the next swap reports it as null.
    g_runner = (runner == &RealRunner()) ? nullptr : runner;
    return previous;
}

ExecPump SetExecPump(ExecPump pump) {
    return std::exchange(g_pump, std::move(pump));
}

const ExecPump& GetExecPump() {
    return g_pump;
}

}  // namespace qm
