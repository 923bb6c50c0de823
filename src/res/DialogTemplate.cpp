#include "res/DialogTemplate.h"

#include <algorithm>
#include <map>
#include <set>

namespace qm {

namespace {

// Every file of res/templates/, gathered by the build.
const std::vector<DialogTemplate>& BuiltInTemplates() {
    static const std::vector<DialogTemplate> templates = {
#include "res/DialogTemplateList.inc"
    };
    return templates;
}

std::map<unsigned, DialogTemplate>& RuntimeTemplates() {
    static std::map<unsigned, DialogTemplate> templates;
    return templates;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(unsigned id) {
    auto runtime = RuntimeTemplates().find(id);
    if (runtime != RuntimeTemplates().end()) return &runtime->second;
    for (const DialogTemplate& tpl : BuiltInTemplates())
        if (tpl.id == id) return &tpl;
    return nullptr;
}

bool RegisterDialogTemplate(const DialogTemplate& tpl) {
    if (tpl.id == 0) return false;
    RuntimeTemplates()[tpl.id] = tpl;
    return true;
}

void UnregisterDialogTemplate(unsigned id) {
    RuntimeTemplates().erase(id);
}

std::vector<unsigned> DialogTemplateIds() {
    std::set<unsigned> ids;
    for (const DialogTemplate& tpl : BuiltInTemplates()) ids.insert(tpl.id);
    for (const auto& [id, tpl] : RuntimeTemplates()) ids.insert(id);
    return {ids.begin(), ids.end()};
}

std::vector<std::string> CheckDialogTemplates() {
    std::vector<std::string> problems;
    std::set<unsigned> seen;
    for (const DialogTemplate& tpl : BuiltInTemplates()) {
        const std::string where = "dialog template " + std::to_string(tpl.id);
        if (tpl.id == 0) problems.push_back(where + ": id 0 is not a resource id");
        if (!seen.insert(tpl.id).second) problems.push_back(where + ": defined twice");
        if (tpl.width <= 0 || tpl.height <= 0) problems.push_back(where + ": empty size");
        std::set<int> controlIds;
        for (const DialogControl& c : tpl.controls) {
            const std::string what = where + ", control " + std::to_string(c.id);
            if (c.id != -1 && !controlIds.insert(c.id).second) problems.push_back(what + ": id used twice");
            if (c.rect.width < 0 || c.rect.height < 0) problems.push_back(what + ": negative size");
            if (c.rect.left < 0 || c.rect.top < 0 || c.rect.left + c.rect.width > tpl.width ||
                c.rect.top + c.rect.height > tpl.height)
                problems.push_back(what + ": lies outside the dialog");
            if (c.kind == eCtrlKind::Custom && c.className.empty())
                problems.push_back(what + ": custom control without a window class");
        }
    }
    return problems;
}

const char* DefaultClassName(eCtrlKind kind) {
    switch (kind) {
        case eCtrlKind::PushButton:
        case eCtrlKind::CheckBox:
        case eCtrlKind::RadioButton:
        case eCtrlKind::GroupBox:
            return "Button";
        case eCtrlKind::Static:
        case eCtrlKind::Picture:
            return "Static";
        case eCtrlKind::Edit:
            return "Edit";
        case eCtrlKind::ComboBox:
            return "ComboBox";
        case eCtrlKind::ListControl:
            return "SysListView32";
        case eCtrlKind::TabControl:
            return "SysTabControl32";
        case eCtrlKind::Progress:
            return "msctls_progress32";
        case eCtrlKind::Custom:
            return "";
    }
    return "";
}

}  // namespace qm
