// One line of the main dialog's status area: a static text painted in one of
// two colours (red for messages and results, near-black for labels) on the
// dialog face. The colour is the line's own; the face follows the system
// colours.
#pragma once

#include "platform/toolkit/CStatic.h"

class CStatusLine : public CStatic {
public:
    static constexpr COLORREF kRed = RGB(255, 0, 0);
    static constexpr COLORREF kNormal = RGB(12, 12, 12);

    explicit CStatusLine(COLORREF colour = kNormal) : colour_(colour) { ApplyColours(); }

    // Switches the line to `colour` from now on.
    void SetColour(COLORREF colour) {
        colour_ = colour;
        ApplyColours();
    }
    COLORREF GetColour() const { return colour_; }
    bool IsRed() const { return colour_ == kRed; }

    // The system colours changed: the background takes the new dialog face.
    void OnSysColorChange() { ApplyColours(); }

protected:
    // Bound to a template control: keep our colours, not the placeholder's.
    void TakeOverState(CWnd& placeholder) override {
        CStatic::TakeOverState(placeholder);
        ApplyColours();
    }

private:
    void ApplyColours() {
        SetTextColor(colour_);
        SetBkColor(GetSysColor(COLOR_3DFACE));
    }

    COLORREF colour_;
};
