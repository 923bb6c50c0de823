// Message boxes: the three kinds the component shows (error, warning,
// question) and a plain one. The component calls the free functions below;
// the toolkit backend in use (headless for tests, Qt for users) installs the
// service that actually shows them.
#pragma once

#include <string>

namespace qm {

enum class eMsgKind {
    Error,     // stop icon, OK button
    Warning,   // exclamation icon, OK button
    Question,  // question icon, Yes and No buttons
    Plain,     // no icon, OK button
};

// Results, with the values a dialog framework's message box returns.
enum eMsgResult : int {
    kMsgOk = 1,
    kMsgCancel = 2,
    kMsgYes = 6,
    kMsgNo = 7,
};

class IMessageService {
public:
    virtual ~IMessageService() = default;
    // Shows one box and returns the button pressed.
    virtual int Show(eMsgKind kind, const std::string& text, const std::string& caption) = 0;
};

// The service in use; nullptr when none is installed. SetMessageService
// returns the one it replaces.
IMessageService* GetMessageService();
IMessageService* SetMessageService(IMessageService* service);

// Shows a box through the service in use. With no service installed the text
// goes to the standard error stream and a question is answered No.
int ShowMessage(eMsgKind kind, const std::string& text, const std::string& caption = "Quillmark");
inline int ShowError(const std::string& text) { return ShowMessage(eMsgKind::Error, text); }
inline int ShowWarning(const std::string& text) { return ShowMessage(eMsgKind::Warning, text); }
inline bool AskYesNo(const std::string& text) { return ShowMessage(eMsgKind::Question, text) == kMsgYes; }

}  // namespace qm
