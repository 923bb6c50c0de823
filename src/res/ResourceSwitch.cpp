#include "res/ResourceSwitch.h"

namespace qm {

namespace {
const ResourceModule kComponent{"Quillmark"};
const ResourceModule* g_current = nullptr;
}  // namespace

const ResourceModule* ComponentResources() {
    return &kComponent;
}

const ResourceModule* GetCurrentResources() {
    return g_current;
}

const ResourceModule* SetCurrentResources(const ResourceModule* module) {
    const ResourceModule* old = g_current;
    g_current = module;
    return old;
}

bool ComponentResourcesCurrent() {
    return g_current == nullptr || g_current == &kComponent;
}

CResourceGuard::CResourceGuard() : saved_(g_current), switched_(g_current != &kComponent) {
    if (switched_) g_current = &kComponent;
}

CResourceGuard::~CResourceGuard() {
    if (switched_) g_current = saved_;
}

}  // namespace qm
