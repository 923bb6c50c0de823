// Static controls: texts (in a colour of their own on a background colour,
// which the status lines use), frames and dividers, and picture controls
// that hold a bitmap or an icon by resource id.
#pragma once

#include "platform/toolkit/CBitmap.h"
#include "platform/toolkit/CWnd.h"

class CStatic : public CWnd {
public:
    CStatic();

    void SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return textColour_; }
    void SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return bkColour_; }

    // Shows `bitmap` (copied: the picture stays when the caller's object is
    // deleted, as the control keeps its own handle); nullptr or an unloaded
    // bitmap empties the control. Returns the id shown before.
    UINT SetBitmap(const CBitmap* bitmap);
    UINT GetBitmapId() const { return bitmap_.GetResourceId(); }
    const CBitmap& GetBitmap() const { return bitmap_; }
    // Shows icon resource `iconId` (0: none); false when there is no such icon.
    bool SetIcon(UINT iconId);
    UINT GetIconId() const { return iconId_; }

    // The user clicks the static; only a static with the notify style tells
    // its parent. False when it ignores the click.
    bool UserClick();

protected:
    void TakeOverState(CWnd& placeholder) override;

private:
    COLORREF textColour_;
    COLORREF bkColour_;
    CBitmap bitmap_;
    UINT iconId_ = 0;
};
