/*
 * Keeps registry keys and string values in memory, one tree of nodes per root, and picks the
 * registry that readers get. Paths are cut at backslashes and names are folded before each lookup,
 * so spellings that fold alike reach the same entry. Reads walk the tree with Find and add
 * nothing, while writes go through Make, which creates the missing keys on the way. GetRegistry
 * returns the installed registry, or the process-wide store when none is installed.
 */
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "units/TextCase.h"

namespace qm {

namespace {

using qm::FoldedCase;

// The names of a key path; empty names (a doubled or trailing "\") are
// skipped, as the system does.
std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    // The views point into the caller's path, so its text must outlive the result.
    std::vector<std::string_view> names;
    size_t start = 0;
    // For "A\\B" the starts are 0, 2 and 3: "A" is taken, the empty name at 2 is skipped, "B" is
    // taken, and start 5 ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Borrowed, so whoever installs a registry keeps it alive until it is replaced.
const IRegistry* g_installed = nullptr;

}  // namespace

struct MemoryRegistry::Node {
    std::string name;
    std::map<std::string, std::unique_ptr<Node>> children;              // by folded name
    std::map<std::string, std::pair<std::string, std::string>> values;  // folded name -> (name, text)

    // A path without names yields this node itself, so a root counts as an existing key.
    const Node* Find(std::string_view path) const {
        const Node* node = this;
        for (std::string_view name : SplitKeyPath(path)) {
            auto it = node->children.find(FoldedCase(name));
            if (it == node->children.end()) return nullptr;
            node = it->second.get();
        }
        return node;
    }

    Node* Make(std::string_view path) {
        Node* node = this;
        for (std::string_view name : SplitKeyPath(path)) {
            // A reference to the map slot: filling it below links the new child into the tree. An
            // existing child keeps its first spelling.
            std::unique_ptr<Node>& child = node->children[FoldedCase(name)];
            if (!child) {
                child = std::make_unique<Node>();
                child->name = std::string(name);
            }
            node = child.get();
        }
        return node;
    }
};

MemoryRegistry::MemoryRegistry() {
    // The other methods dereference the roots unchecked, so these must exist from the start.
    Clear();
}

MemoryRegistry::~MemoryRegistry() = default;

bool MemoryRegistry::KeyExists(eRegistryRoot root, std::string_view keyPath) const {
    return roots_[static_cast<int>(root)]->Find(keyPath) != nullptr;
}

bool MemoryRegistry::EnumSubkeys(eRegistryRoot root, std::string_view keyPath,
                                 std::vector<std::string>& names) const {
    names.clear();
    const Node* node = roots_[static_cast<int>(root)]->Find(keyPath);
    if (!node) return false;
    for (const auto& [folded, child] : node->children) names.push_back(child->name);
    return true;
}

std::optional<std::string> MemoryRegistry::QueryString(eRegistryRoot root, std::string_view keyPath,
                                                       std::string_view valueName) const {
    const Node* node = roots_[static_cast<int>(root)]->Find(keyPath);
    if (!node) return std::nullopt;
    auto it = node->values.find(FoldedCase(valueName));
    if (it == node->values.end()) return std::nullopt;
    return it->second.second;
}

void MemoryRegistry::CreateKey(eRegistryRoot root, std::string_view keyPath) {
    roots_[static_cast<int>(root)]->Make(keyPath);
}

void MemoryRegistry::SetString(eRegistryRoot root, std::string_view keyPath, std::string_view valueName,
                               std::string_view value) {
    Node* node = roots_[static_cast<int>(root)]->Make(keyPath);
    // Unlike a key, a rewritten value takes the newest spelling of its name.
    node->values[FoldedCase(valueName)] = {std::string(valueName), std::string(value)};
}

bool MemoryRegistry::DeleteKey(eRegistryRoot root, std::string_view keyPath) {
    std::vector<std::string_view> names = SplitKeyPath(keyPath);
    if (names.empty()) return false;  // a root itself cannot be deleted
    std::string_view last = names.back();
    names.pop_back();
    Node* parent = roots_[static_cast<int>(root)].get();
    for (std::string_view name : names) {
        auto it = parent->children.find(FoldedCase(name));
        if (it == parent->children.end()) return false;
        parent = it->second.get();
    }
    // Erasing the node frees its whole subtree and values.
    return parent->children.erase(FoldedCase(last)) > 0;
}

void MemoryRegistry::Clear() {
    for (auto& r : roots_) r = std::make_unique<Node>();
}

MemoryRegistry& ProcessRegistry() {
    static MemoryRegistry store;
    return store;
}

const IRegistry& GetRegistry() {
    return g_installed ? *g_installed : ProcessRegistry();
}

// Null brings back the process-wide store; the returned pointer lets a caller restore the earlier
// state.
const IRegistry* SetRegistry(const IRegistry* registry) {
    const IRegistry* previous = g_installed;
    g_installed = registry;
    return previous;
}

}  // namespace qm
