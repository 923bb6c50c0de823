// Help: where the user guide opens for each dialog and rule page, and where
// the guide is. The dialogs ask the toolkit backend for help with their help
// application id and a help context, the template id of the dialog or of the
// rule page the user is on; a backend that shows the guide turns the context
// into a section of it with HelpTopicFor.
#pragma once

#include <string>

namespace qm {

// The help application id of every dialog of the component.
constexpr int kHelpAppId = 45;

// The Help key, F1, as the virtual key code of a key-down message.
constexpr unsigned kHelpKeyCode = 0x70;
constexpr unsigned kKeyDownMessage = 0x0100;

// Whether a keyboard message asks for help: F1 pressed (key-down).
constexpr bool IsHelpKey(unsigned message, unsigned long long keyCode) {
    return message == kKeyDownMessage && keyCode == kHelpKeyCode;
}

// The anchor (the HTML id, without "#") of the guide's section for a help
// context: 103 the main dialog, 136 Save Scheme, 143 the rules sheet, 144 to
// 149 the rule pages. Any other context opens the guide at its introduction.
const char* HelpTopicFor(int dialogOrPageId);

// The section on quillmark-cli, which its --help points to.
const char* HelpBatchTopic();

// The guide's HTML file: in the directory named by QM_GUIDE_DIR when that is
// set, else the installed guide, else the guide of the build tree when the
// component runs from there. When none of them exists the installed path is
// returned, so that a message can name where the guide was looked for.
std::string HelpGuideFile();

// A file URL of the guide at the section for `dialogOrPageId`.
std::string HelpUrlFor(int dialogOrPageId);
// The same for a section named by its anchor.
std::string HelpUrlForTopic(const std::string& anchor);

}  // namespace qm
