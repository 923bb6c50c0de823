#include "platform/toolkit/ToolkitBackend.h"

#include <algorithm>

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

CRect FitToScreens(const CRect& rect, const std::vector<CRect>& areas) {
    if (areas.empty()) return rect;
    const CRect* best = &areas.front();
    long long most = 0;
    for (const CRect& a : areas) {
        const long long w = std::min(rect.right, a.right) - std::max(rect.left, a.left);
        const long long h = std::min(rect.bottom, a.bottom) - std::max(rect.top, a.top);
        if (w > 0 && h > 0 && w * h > most) {
            most = w * h;
            best = &a;
        }
    }
    const CRect& a = *best;
    const int width = std::min(rect.Width(), a.Width()), height = std::min(rect.Height(), a.Height());
    const int left = std::clamp(rect.left, a.left, a.right - width);
    const int top = std::clamp(rect.top, a.top, a.bottom - height);
    return CRect(left, top, left + width, top + height);
}

}  // namespace qm
