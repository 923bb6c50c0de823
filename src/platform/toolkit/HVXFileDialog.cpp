/*
 * Runs an open or save dialog through the toolkit backend and derives the file name, title,
 * extension and folder from the one chosen path. DoModal passes this object to the backend, and
 * SetChosenPath stores the choice in path_. The getters cut that string anew on each call, so they
 * follow whatever path_ holds.
 */
#include "platform/toolkit/HVXFileDialog.h"

#include "platform/toolkit/ToolkitBackend.h"

namespace {

// Accepts both slash kinds and gives 0 for a bare name: "a/b.txt" yields 2.
size_t NameStart(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

}  // namespace

HVXFileDialog::HVXFileDialog(bool openFileDialog, const std::string& defaultExt, const std::string& fileName,
                             unsigned flags, const std::string& filter, CWnd* parent)
    : open_(openFileDialog),
      defaultExt_(defaultExt),
      proposedName_(fileName),
      flags_(flags),
      filter_(filter),
      parent_(parent) {}

int HVXFileDialog::DoModal() {
    qm::IToolkitBackend* backend = qm::GetToolkitBackend();
    if (!backend) return IDCANCEL;
    // Clearing first keeps an earlier choice from passing as this run's result, since IDOK also
    // requires a path.
    path_.clear();
    const int result = backend->RunFileDialog(*this);
    return result == IDOK && !path_.empty() ? IDOK : IDCANCEL;
}

std::vector<std::pair<std::string, std::string>> HVXFileDialog::GetFilters() const {
    std::vector<std::pair<std::string, std::string>> filters;
    // "A|*.a||" splits into "A", "*.a" and an empty field, giving one pair; a label without a
    // pattern after it is dropped.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < filter_.size()) {
        const size_t bar = filter_.find('|', start);
        const size_t end = bar == std::string::npos ? filter_.size() : bar;
        parts.push_back(filter_.substr(start, end - start));
        start = end + 1;
    }
    // The list ends at the first empty field ("||").
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        filters.emplace_back(parts[i], parts[i + 1]);
    }
    return filters;
}

std::string HVXFileDialog::GetFileName() const {
    return path_.substr(NameStart(path_));
}

std::string HVXFileDialog::GetFileTitle() const {
    const std::string name = GetFileName();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string HVXFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string HVXFileDialog::GetFolderPath() const {
    const size_t start = NameStart(path_);
    return start == 0 ? std::string() : path_.substr(0, start - 1);
}

void HVXFileDialog::SetChosenPath(const std::string& path) {
    path_ = path;
    // "report" with default "txt" becomes "report.txt". "report." also has an empty extension, but
    // its dot keeps it unchanged.
    if (!open_ && !defaultExt_.empty() && !path_.empty() && GetFileExt().empty() &&
        GetFileName().find('.') == std::string::npos)
        path_ += "." + defaultExt_;
}
