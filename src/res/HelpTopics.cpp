#include "res/HelpTopics.h"

#include <sys/stat.h>
#include <cstdlib>

// Set by docs/guide/CMakeLists.txt; the fallbacks keep a build without the
// guide's folder compiling.
#ifndef QM_GUIDE_INSTALL_DIR
#define QM_GUIDE_INSTALL_DIR "/usr/local/share/doc/Quillmark/guide"
#endif
#ifndef QM_GUIDE_BUILD_DIR
#define QM_GUIDE_BUILD_DIR ""
#endif

namespace {

struct HelpTopic {
    int context;
    const char* anchor;
};

// One row per dialog template and rule page template that has a Help button
// or takes F1; the anchors are the explicit section ids of docs/guide/.
constexpr HelpTopic kHelpTopics[] = {
    {103, "main-dialog"},        // Quillmark (the setup dialog)
    {136, "save-scheme"},        // Save Scheme
    {143, "rules-sheet"},        // DFF Rules and Clearance
    {144, "rules-signal"},       // Signal page
    {145, "rules-drill"},        // Drill page
    {146, "rules-plane"},        // Plane page
    {147, "rules-silkscreen"},   // Silkscreen page
    {148, "rules-soldermask"},   // Soldermask page
    {149, "rules-solderpaste"},  // Solderpaste page
};

constexpr const char* kIntroductionTopic = "introduction";
constexpr const char* kBatchTopic = "batch";
constexpr const char* kGuideFileName = "index.html";

bool IsFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string InDirectory(std::string dir) {
    if (dir.empty()) return {};
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir + kGuideFileName;
}

// A path as the path of a file URL: every byte but the unreserved ones and
// "/" percent-encoded, so blanks, "#" and "%" in a directory name cannot
// change where the URL points.
std::string EncodePath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else if (c == '\\') {
            out += '/';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

namespace qm {

const char* HelpTopicFor(int dialogOrPageId) {
    for (const HelpTopic& topic : kHelpTopics)
        if (topic.context == dialogOrPageId) return topic.anchor;
    return kIntroductionTopic;
}

const char* HelpBatchTopic() {
    return kBatchTopic;
}

std::string HelpGuideFile() {
    if (const char* dir = std::getenv("QM_GUIDE_DIR"); dir && *dir) return InDirectory(dir);
    const std::string installed = InDirectory(QM_GUIDE_INSTALL_DIR);
    if (IsFile(installed)) return installed;
    const std::string built = InDirectory(QM_GUIDE_BUILD_DIR);
    if (IsFile(built)) return built;
    return installed;
}

std::string HelpUrlFor(int dialogOrPageId) {
    return HelpUrlForTopic(HelpTopicFor(dialogOrPageId));
}

std::string HelpUrlForTopic(const std::string& anchor) {
    std::string path = EncodePath(HelpGuideFile());
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    return "file://" + path + "#" + anchor;
}

}  // namespace qm
