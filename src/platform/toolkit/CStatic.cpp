/*
 * Holds the colours, bitmap and icon a static control shows, and reports changes to them through
 * Changed so that the backend can follow.
 */
#include "platform/toolkit/CStatic.h"

#include "res/Bitmaps.h"
#include "res/DialogTemplate.h"

CStatic::CStatic() : textColour_(GetSysColor(COLOR_WINDOWTEXT)), bkColour_(GetSysColor(COLOR_3DFACE)) {}

void CStatic::SetTextColor(COLORREF colour) {
    if (textColour_ == colour) return;
    textColour_ = colour;
    Changed(qm::eWndChange::Content);
}

void CStatic::SetBkColor(COLORREF colour) {
    if (bkColour_ == colour) return;
    bkColour_ = colour;
    Changed(qm::eWndChange::Content);
}

UINT CStatic::SetBitmap(const CBitmap* bitmap) {
    // Read before bitmap_ is overwritten; 0 when the control showed none.
    const UINT old = bitmap_.GetResourceId();
    if (bitmap && bitmap->IsLoaded())
        bitmap_ = *bitmap;
    else
        bitmap_.DeleteObject();
    Changed(qm::eWndChange::Content);
    return old;
}

bool CStatic::SetIcon(UINT iconId) {
    // 0 skips the lookup, as it means no icon rather than a resource.
    if (iconId != 0 && !qm::FindImage(iconId, qm::eImageKind::Icon)) return false;
    iconId_ = iconId;
    Changed(qm::eWndChange::Content);
    return true;
}

bool CStatic::UserClick() {
    if (!IsWindowEnabled() || !IsWindowVisible() || !(GetStyle() & qm::kTplNotify)) return false;
    NotifyParent(qm::eCtrlEvent::Clicked);
    return true;
}

void CStatic::TakeOverState(CWnd& placeholder) {
    // The colours are not taken over: `this` keeps those it was constructed with or given since.
    if (auto* s = dynamic_cast<CStatic*>(&placeholder)) {
        bitmap_ = s->bitmap_;
        iconId_ = s->iconId_;
    }
}
