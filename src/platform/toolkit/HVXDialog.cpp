#include "platform/toolkit/HVXDialog.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/msgbox/MessageBox.h"
#include "platform/toolkit/CButton.h"
#include "platform/toolkit/ControlFactory.h"
#include "platform/toolkit/ToolkitBackend.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"
#include "units/NumberText.h"

namespace {

// Window placements live in one small text file, one line per dialog:
// "<application id> <dialog id> <left> <top> <right> <bottom>".
std::filesystem::path PlacementFile() {
    std::filesystem::path dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
        dir = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::filesystem::path(home) / ".config";
    else
        return {};
    return dir / "quillmark" / "window-placement";
}

struct PlacementLine {
    long long app = 0, dialog = 0;
    CRect rect;
};

bool ParseLine(const std::string& line, PlacementLine& out) {
    std::istringstream in(line);
    std::string field[6];
    long long v[6];
    for (int i = 0; i < 6; ++i)
        if (!(in >> field[i]) || !qm::ParseDecimalInt(field[i], v[i])) return false;
    std::string extra;
    if (in >> extra) return false;
    out.app = v[0];
    out.dialog = v[1];
    out.rect =
        CRect(static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4]), static_cast<int>(v[5]));
    return !out.rect.IsRectEmpty();
}

std::vector<PlacementLine> ReadPlacements() {
    std::vector<PlacementLine> lines;
    const auto file = PlacementFile();
    if (file.empty()) return lines;
    // Only a regular file: a named pipe in its place would keep the dialog
    // from opening until someone writes to it.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        PlacementLine p;
        if (ParseLine(line, p)) lines.push_back(p);  // a damaged line costs only its dialog's placement
    }
    return lines;
}

}  // namespace

HVXDialog::HVXDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parentWnd_(parent) {}

HVXDialog::~HVXDialog() = default;

bool HVXDialog::CreateFromTemplate(UINT templateId, CWnd* parent, bool child) {
    if (IsWindowCreated()) return false;
    // The templates are the component's: with a host's resources current the
    // lookup fails, as it would in the host's framework.
    const qm::DialogTemplate* tpl =
        qm::ComponentResourcesCurrent() ? qm::FindDialogTemplate(templateId) : nullptr;
    if (!tpl) {
        std::fprintf(stderr, "Quillmark: dialog template %u not found\n", templateId);
        return false;
    }
    templateId_ = templateId;
    template_ = tpl;
    ended_ = false;
    endCode_ = 0;
    const unsigned style = child ? WS_VISIBLE : (WS_POPUP | WS_VISIBLE);
    MarkCreated(parent, child ? static_cast<int>(templateId) : 0, "#32770", tpl->caption,
                CRect(0, 0, tpl->width, tpl->height), style);
    createdRect_ = GetWindowRect();
    openedRect_ = createdRect_;
    anchors_.clear();
    for (const qm::DialogControl& c : tpl->controls) {
        CWnd* ctrl = AdoptChild(qm::CreateTemplateControl(c));
        const qm::Anchors& a = c.anchors;
        // A frame or label without an id of its own moves by its window.
        if (a.left != 0 || a.top != 0 || a.right != 0 || a.bottom != 0)
            anchors_.push_back({c.id, c.id == -1 && ctrl ? ctrl->GetSafeHwnd() : HWND{}, a});
    }
    initialising_ = true;
    const HWND self = GetSafeHwnd();
    OnInitDialog();
    if (qm::FromHandle(self) != this) return true;
    initialising_ = false;
    // A modeless dialog is made: a backend may show it now (a modal one is
    // shown by its loop).
    if (!child && !modal_ && !ended_) Changed(qm::eWndChange::Visible);
    return true;
}

int HVXDialog::DoModal() {
    qm::IToolkitBackend* backend = qm::GetToolkitBackend();
    if (!backend) {
        std::fprintf(stderr, "Quillmark: no user interface to show dialog %u in\n", templateId_);
        return -1;
    }
    modal_ = true;
    if (!CreateFromTemplate(templateId_, parentWnd_, false)) {
        modal_ = false;
        return -1;
    }
    if (!ended_) backend->RunModalLoop(*this);
    if (!ended_) EndDialog(IDCANCEL);
    const int code = endCode_;
    DestroyWindow();  // may delete this
    return code;
}

int HVXDialog::DoModal(UINT templateId) {
    templateId_ = templateId;
    return DoModal();
}

bool HVXDialog::Create(UINT templateId, CWnd* parent) {
    modal_ = false;
    parentWnd_ = parent;
    return CreateFromTemplate(templateId, parent, false);
}

void HVXDialog::EndDialog(int result) {
    ended_ = true;
    endCode_ = result;
    if (!modal_ && IsWindowCreated()) ShowWindow(SW_HIDE);
}

bool HVXDialog::UpdateData(bool saveAndValidate) {
    if (!IsWindowCreated()) return false;
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.Failed();
}

int HVXDialog::OnInitDialog() {
    UpdateData(false);
    return 1;
}

void HVXDialog::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void HVXDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void HVXDialog::OnClose() {
    SendMessage(WM_COMMAND, IDCANCEL);
}

void HVXDialog::OnHelp() {
    if (qm::IToolkitBackend* backend = qm::GetToolkitBackend()) backend->ShowHelp(appId_, templateId_);
}

void HVXDialog::OnUnmappedCommand(int id) {
    switch (id) {
        case IDOK:
            OnOK();
            break;
        case IDCANCEL:
            OnCancel();
            break;
        case ID_HELP:
            OnHelp();
            break;
        default:
            break;
    }
}

bool HVXDialog::OnChildNotify(qm::CtrlEvent& event) {
    // Every event of a modeless dialog runs with the component's resources.
    if (IsModeless()) {
        qm::CResourceGuard guard;
        return CWnd::OnChildNotify(event);
    }
    return CWnd::OnChildNotify(event);
}

LRESULT HVXDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsModeless()) {
        qm::CResourceGuard guard;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

std::string HVXDialog::GetToolTipText(int ctrlId) const {
    return ctrlId > 0 ? qm::LoadString(static_cast<unsigned>(ctrlId)) : std::string();
}

std::string HVXDialog::ToolTipFor(int ctrlId) const {
    if (!toolTips_ || !GetDlgItem(ctrlId)) return {};
    return GetToolTipText(ctrlId);
}

void HVXDialog::AddAnchor(int ctrlId, double left, double top, double right, double bottom) {
    for (Anchor& a : anchors_) {
        if (a.ctrlId == ctrlId && !a.handle) {
            a.anchors = {left, top, right, bottom};
            return;
        }
    }
    anchors_.push_back({ctrlId, HWND{}, {left, top, right, bottom}});
}

void HVXDialog::ResizeTo(int width, int height) {
    const CRect old = GetWindowRect();
    const int dx = width - old.Width();
    const int dy = height - old.Height();
    if (dx == 0 && dy == 0) return;
    for (const Anchor& a : anchors_) {
        CWnd* ctrl = a.handle ? qm::FromHandle(a.handle) : GetDlgItem(a.ctrlId);
        if (!ctrl || ctrl->GetParent() != this) continue;
        CRect r = ctrl->GetWindowRect();
        r.left += static_cast<int>(a.anchors.left * dx);
        r.right += static_cast<int>(a.anchors.right * dx);
        r.top += static_cast<int>(a.anchors.top * dy);
        r.bottom += static_cast<int>(a.anchors.bottom * dy);
        ctrl->MoveWindow(r);
    }
    MoveWindow(CRect(old.left, old.top, old.left + width, old.top + height));
}

void HVXDialog::SetOpeningRect(const CRect& rect) {
    ResizeTo(rect.Width(), rect.Height());
    MoveWindow(rect);
    openedRect_ = GetWindowRect();
}

bool HVXDialog::GetStoredPlacement(UINT dialogId, CRect* rect) const {
    for (const PlacementLine& p : ReadPlacements()) {
        if (p.app == appId_ && p.dialog == static_cast<long long>(dialogId)) {
            if (rect) *rect = p.rect;
            return true;
        }
    }
    return false;
}

bool HVXDialog::StorePlacement(UINT dialogId, const CRect& rect) const {
    const auto file = PlacementFile();
    if (file.empty() || rect.IsRectEmpty()) return false;
    std::vector<PlacementLine> lines = ReadPlacements();
    bool replaced = false;
    for (PlacementLine& p : lines) {
        if (p.app == appId_ && p.dialog == static_cast<long long>(dialogId)) {
            p.rect = rect;
            replaced = true;
        }
    }
    if (!replaced) lines.push_back({appId_, static_cast<long long>(dialogId), rect});

    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written aside and renamed, so a crash never leaves a half-written file.
    const auto temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out) return false;
        for (const PlacementLine& p : lines)
            out << qm::FormatC("%lld %lld %d %d %d %d\n", p.app, p.dialog, p.rect.left, p.rect.top,
                               p.rect.right, p.rect.bottom);
        if (!out.flush()) return false;
    }
    std::filesystem::rename(temp, file, ec);
    return !ec;
}

bool HVXDialog::RestorePlacement(UINT dialogId) {
    CRect rect;
    if (!GetStoredPlacement(dialogId, &rect)) return false;
    // Where the screens are now: one unplugged since, or a smaller one,
    // must not leave the window out of reach.
    // Not below the size it was made with, though: a window larger than the
    // screen is the backend's to fit as it opens.
    if (const qm::IToolkitBackend* backend = qm::GetToolkitBackend()) {
        rect = qm::FitToScreens(rect, backend->ScreenAreas());
        rect.right = rect.left + std::max(rect.Width(), createdRect_.Width());
        rect.bottom = rect.top + std::max(rect.Height(), createdRect_.Height());
    }
    ResizeTo(rect.Width(), rect.Height());
    // Not painted yet: the window is still being made (OnInitDialog).
    MoveWindow(rect, false);
    return true;
}

bool HVXDialog::SetButtonIcon(int ctrlId, UINT iconId, int cx, int cy) {
    auto* button = dynamic_cast<CButton*>(GetDlgItem(ctrlId));
    return button && button->SetIcon(iconId, cx, cy);
}

int HVXDialog::MessageBox(const std::string& text, const std::string& caption, UINT type) {
    qm::eMsgKind kind = qm::eMsgKind::Plain;
    if ((type & 0x0F) == MB_YESNO)
        kind = qm::eMsgKind::Question;
    else if ((type & 0xF0) == MB_ICONSTOP)
        kind = qm::eMsgKind::Error;
    else if ((type & 0xF0) == MB_ICONEXCLAMATION)
        kind = qm::eMsgKind::Warning;
    return qm::ShowMessage(kind, text, caption);
}

void HVXDialog::SetDlgItemText(int id, const std::string& text) {
    if (CWnd* ctrl = GetDlgItem(id)) ctrl->SetWindowText(text);
}

std::string HVXDialog::GetDlgItemText(int id) const {
    CWnd* ctrl = GetDlgItem(id);
    return ctrl ? ctrl->GetWindowText() : std::string();
}

void HVXDialog::CheckDlgButton(int id, int state) {
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id))) button->SetCheck(state);
}

int HVXDialog::IsDlgButtonChecked(int id) const {
    auto* button = dynamic_cast<CButton*>(GetDlgItem(id));
    return button ? button->GetCheck() : BST_UNCHECKED;
}

void HVXDialog::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id)
        if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id)))
            button->SetCheck(id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int HVXDialog::GetCheckedRadioButton(int firstId, int lastId) const {
    for (int id = firstId; id <= lastId; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
    return 0;
}

bool HVXDialog::DestroyWindow() {
    if (!IsWindowCreated()) return false;
    // Only a window the user may have moved or sized has a placement to keep.
    // A window only moved keeps its place, not the size it was fitted to at
    // opening, so the next opening fits its own contents.
    CRect rect = GetWindowRect();
    if (rect.Width() == openedRect_.Width() && rect.Height() == openedRect_.Height())
        rect = CRect(rect.left, rect.top, rect.left + createdRect_.Width(), rect.top + createdRect_.Height());
    if (template_ && !template_->child && !(GetWindowRect() == openedRect_))
        StorePlacement(templateId_, rect);
    return CWnd::DestroyWindow();
}
