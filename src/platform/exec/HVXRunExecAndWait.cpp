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

    qm::ExecResult result = qm::GetExecRunner().Run(request);
    status_ = result.started ? result.status : 0;
    error_ = result.started ? std::string() : result.error;
    return result.started ? 1 : 0;
}
