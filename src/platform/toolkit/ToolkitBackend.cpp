#include "platform/toolkit/ToolkitBackend.h"

namespace qm {

namespace {
IToolkitBackend* g_backend = nullptr;
}

IToolkitBackend* GetToolkitBackend() {
    return g_backend;
}

IToolkitBackend* SetToolkitBackend(IToolkitBackend* backend) {
    IToolkitBackend* old = g_backend;
    g_backend = backend;
    return old;
}

}  // namespace qm
