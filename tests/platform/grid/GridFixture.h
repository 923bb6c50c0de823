// A dialog window with one "HVXGRIDWND" control, as a dialog template makes
// it, and a grid bound to it; the dialog records the key messages its
// PreTranslateMessage filter sees.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/grid/GridDriver.h"
#include "platform/grid/HVXGridCtrl.h"

namespace qm::test {

constexpr int kGridId = 1023;

class GridHostDialog : public CWnd {
public:
    GridHostDialog() {
        MarkCreated(nullptr, 0, "#32770", "Host", CRect(0, 0, 400, 300), WS_VISIBLE | WS_POPUP);
        AddControl(kGridId, "HVXGRIDWND");
        AddControl(1030, "Button");
    }
    void AddControl(int id, const std::string& className) {
        auto control = std::make_unique<CWnd>();
        control->CreateChild(this, id, className, "", CRect(10, 10, 300, 200), WS_VISIBLE | WS_TABSTOP);
        AdoptChild(std::move(control));
    }

    bool PreTranslateMessage(MSG* msg) override {
        keys.push_back((msg->message == WM_KEYDOWN ? "down " : "up ") + std::to_string(msg->wParam));
        return consumeKey != 0 && msg->wParam == consumeKey;
    }

    std::vector<std::string> keys;
    unsigned consumeKey = 0;
};

}  // namespace qm::test
