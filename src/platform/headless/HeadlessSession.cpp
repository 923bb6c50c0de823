#include "platform/headless/HeadlessSession.h"

#include <cstdlib>
#include <filesystem>

namespace qm {

CHeadlessSession::CHeadlessSession()
    : oldBackend_(SetToolkitBackend(&backend_)), oldService_(SetMessageService(&backend_)) {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) oldXdg_ = xdg;
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmark-headless-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
        configDir_ = pattern;
        setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
    } else {
        backend_.Fail("cannot make a temporary configuration directory");
    }
    DiscardMessages();
    CWnd::ReleaseFocus();
}

CHeadlessSession::~CHeadlessSession() {
    for (const std::string& unused : backend_.UnusedScript()) backend_.Fail(unused);
    DiscardMessages();
    SetMessageService(oldService_);
    SetToolkitBackend(oldBackend_);
    if (oldXdg_)
        setenv("XDG_CONFIG_HOME", oldXdg_->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (!configDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(configDir_, ec);
    }
}

}  // namespace qm
