#include "platform/toolkit/CProgressCtrl.h"

#include <algorithm>

void CProgressCtrl::SetRange32(int lower, int upper) {
    upper = std::max(upper, lower);
    if (lower == lower_ && upper == upper_) return;
    lower_ = lower;
    upper_ = upper;
    pos_ = std::clamp(pos_, lower_, upper_);
    Changed(qm::eWndChange::Content);
}

int CProgressCtrl::SetPos(int pos) {
    const int old = pos_;
    pos = std::clamp(pos, lower_, upper_);
    if (pos != pos_) {
        pos_ = pos;
        Changed(qm::eWndChange::Content);
    }
    return old;
}

void CProgressCtrl::SetMarquee(bool on) {
    if (on == marquee_) return;
    marquee_ = on;
    Changed(qm::eWndChange::Content);
}
