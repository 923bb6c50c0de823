/*
 * Keeps the installed service in one process-wide pointer that is borrowed, not owned: whoever
 * installs a service must put the old one back before its own is destroyed.
 */
#include "platform/msgbox/MessageBox.h"

#include <cstdio>

namespace qm {

namespace {
IMessageService* g_service = nullptr;
}

IMessageService* GetMessageService() { return g_service; }

IMessageService* SetMessageService(IMessageService* service) {
    IMessageService* old = g_service;
    g_service = service;
    return old;
}

int ShowMessage(eMsgKind kind, const std::string& text, const std::string& caption) {
    if (g_service) return g_service->Show(kind, text, caption);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return kind == eMsgKind::Question ? kMsgNo : kMsgOk;
}

}  // namespace qm
