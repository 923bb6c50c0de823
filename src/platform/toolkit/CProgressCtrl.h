// A progress bar: a range, a position in it, and a text shown with it (the
// window text). A marquee bar says that work goes on without saying how far
// it has come.
#pragma once

#include "platform/toolkit/CWnd.h"

class CProgressCtrl : public CWnd {
public:
    // The range the position moves in; `upper` is held to at least `lower`.
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const {
        lower = lower_;
        upper = upper_;
    }
    // Moves to `pos`, held to the range; returns the position before.
    int SetPos(int pos);
    int GetPos() const { return pos_; }
    void SetMarquee(bool on);
    bool IsMarquee() const { return marquee_; }

private:
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
    bool marquee_ = false;
};
