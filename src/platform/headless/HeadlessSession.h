// One headless session: for its lifetime the headless backend is the
// toolkit backend and the message-box service, the user's configuration
// directory (XDG_CONFIG_HOME, where window placements are kept) is a fresh
// temporary directory, and no posted message or focus is left over from
// before. At its end a scripted answer that was never used is a failure, and
// everything is put back.
#pragma once

#include <optional>
#include <string>

#include "platform/headless/HeadlessBackend.h"

namespace qm {

class CHeadlessSession {
public:
    CHeadlessSession();
    ~CHeadlessSession();
    CHeadlessSession(const CHeadlessSession&) = delete;
    CHeadlessSession& operator=(const CHeadlessSession&) = delete;

    CHeadlessBackend& Backend() { return backend_; }
    // The temporary configuration directory.
    const std::string& ConfigDir() const { return configDir_; }

private:
    CHeadlessBackend backend_;
    IToolkitBackend* oldBackend_;
    IMessageService* oldService_;
    std::optional<std::string> oldXdg_;
    std::string configDir_;
};

}  // namespace qm
