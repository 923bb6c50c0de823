#include <map>

#include "platform/toolkit/WinDefs.h"

namespace {

std::map<int, COLORREF>& Scheme() {
    static std::map<int, COLORREF> scheme = {
        {COLOR_WINDOW, RGB(255, 255, 255)},  {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_BTNFACE, RGB(212, 208, 200)}, {COLOR_GRAYTEXT, RGB(128, 128, 128)},
        {COLOR_BTNTEXT, RGB(0, 0, 0)},
    };
    return scheme;
}

}  // namespace

COLORREF GetSysColor(int index) {
    auto it = Scheme().find(index);
    return it == Scheme().end() ? RGB(0, 0, 0) : it->second;
}

void SetSysColor(int index, COLORREF colour) {
    Scheme()[index] = colour;
}
