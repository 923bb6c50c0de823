#include "platform/exec/HVXRunExecAndWait.h"

#include "platform/exec/ExecRunner.h"

int HVXRunExecAndWait::RunExec(const std::vector<std::string>& argv, const std::string& title,
                               const char* message, int minimized, int wait, int disableParent,
                               int showBusy) {
    qm::ExecRequest request;
    request.argv = argv;
    request.title = title;
    request.message = message ? message : "";
    request.options[0] = minimized;
    request.options[1] = wait;
    request.options[2] = disableParent;
    request.options[3] = showBusy;
    request.progressVariable = progressVariable_;
    request.progress = progress_;

    qm::ExecResult result = qm::GetExecRunner().Run(request);
    status_ = 0;
    signal_ = 0;
    if (result.started) {
        signal_ = result.signal;
        status_ = result.status;
        // The exit byte of a program that exited; a runner that hands over a
        // status outside 0..255 (a test's) is taken as it is.
        if (!signal_ && status_ >= 128 && status_ <= 255) status_ -= 256;
    }
    error_ = result.started ? std::string() : result.error;
    return result.started ? 1 : 0;
}
