#include "dialog/CSaveSchemeDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "env/PathUtil.h"
#include "host/CVarnex.h"
#include "platform/toolkit/CEdit.h"
#include "platform/toolkit/HVXFileDialog.h"
#include "res/HelpTopics.h"
#include "res/Strings.h"

namespace {

constexpr UINT kHelpIcon = 190;
constexpr UINT kBrowseIcon = 198;
constexpr int kIconSize = 21;

std::string Trim(const std::string& text) {
    const char* blanks = " \t";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A directory as a file dialog takes it: "~" and "~/..." from the home
// directory, any other relative path from the working directory.
std::string AbsoluteDirectory(const std::string& dir) {
    if (dir.empty() || qm::IsPathSeparator(dir.front())) return dir;
    if (dir == "~" || (dir.size() > 1 && dir[0] == '~' && qm::IsPathSeparator(dir[1]))) {
        const char* home = std::getenv("HOME");
        if (home && *home) return std::string(home) + dir.substr(1);
    }
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return dir;
    std::string absolute = cwd;
    std::free(cwd);
    if (absolute.empty() || !qm::IsPathSeparator(absolute.back())) absolute += qm::kPathSeparator;
    return absolute + dir;
}

std::string WithoutTrailingSeparator(std::string path) {
    RemoveTrailingBackslash(path);
    return path;
}

// A file the user may not write: no write permission at all. Tested on the
// permission bits rather than with access(), which grants everything to root.
bool IsReadOnlyFile(const std::string& path) {
    struct stat st;
    if (stat(qm::NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

CSaveSchemeDlg::CSaveSchemeDlg(CWnd* parent) : HVXDialog(IDD, parent) {
    MapEvent(IDC_USER_BROWSE, qm::eCtrlEvent::Clicked, &CSaveSchemeDlg::OnBrowse);
    MapEvent(IDC_SAVE_USER, qm::eCtrlEvent::Clicked, &CSaveSchemeDlg::OnUserOption);
    MapEvent(ID_HELP, qm::eCtrlEvent::Clicked, [this](qm::CtrlEvent&) { OnHelp(); });
}

bool CSaveSchemeDlg::PreTranslateMessage(MSG* msg) {
    if (msg && qm::IsHelpKey(msg->message, msg->wParam)) {
        OnHelp();
        return true;
    }
    return HVXDialog::PreTranslateMessage(msg);
}

void CSaveSchemeDlg::SetScheme(const std::string& name, SchemeLocation location) {
    initialName_ = name;
    initialLocation_ = location;
}

void CSaveSchemeDlg::SetDirectories(const std::string& local, const std::string& system,
                                    const std::string& user) {
    localDir_ = local;
    systemDir_ = system;
    userDirText_ = WithoutTrailingSeparator(user);
}

bool CSaveSchemeDlg::SameDirectory(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::string x = qm::NativePath(GetLongPathForm(a));
    std::string y = qm::NativePath(GetLongPathForm(b));
    AppendBackslash(x);
    AppendBackslash(y);
    return x == y;
}

int CSaveSchemeDlg::OnInitDialog() {
    SetApplicationId(qm::kHelpAppId);
    HVXDialog::OnInitDialog();
    SetButtonIcon(ID_HELP, kHelpIcon, kIconSize, kIconSize);
    SetButtonIcon(IDC_USER_BROWSE, kBrowseIcon, kIconSize, kIconSize);

    // The whole name: a dot in it ("Rev 1.2") is no extension. A User
    // scheme is named by its file's path.
    name_ = GetFileNamePart(initialName_);
    if (name_.size() > 4 && name_.compare(name_.size() - 4, 4, ".dfm") == 0) name_.erase(name_.size() - 4);
    saveLocal_ = initialLocation_ == SchemeLocation::Local ? BST_CHECKED : BST_UNCHECKED;
    saveSystem_ = initialLocation_ == SchemeLocation::System ? BST_CHECKED : BST_UNCHECKED;
    saveUser_ = initialLocation_ == SchemeLocation::User ? BST_CHECKED : BST_UNCHECKED;
    if (!userDirText_.empty()) RememberUserDirectory(userDirText_);
    UpdateData(false);
    EnableUserControls();
    // The proposed name is selected, so what the user types replaces it.
    if (auto* nameEdit = dynamic_cast<CEdit*>(GetDlgItem(IDC_SAVE_NAME))) {
        nameEdit->SetFocus();
        nameEdit->SetSel(0, static_cast<int>(name_.size()));
    }
    return 0;
}

void CSaveSchemeDlg::DoDataExchange(CDataExchange* pDX) {
    HVXDialog::DoDataExchange(pDX);
    DDX_Control(pDX, ID_HELP, helpButton_);
    DDX_Control(pDX, IDC_USER_BROWSE, browseButton_);
    DDX_Control(pDX, IDC_SAVE_USER, userCheck_);
    DDX_Control(pDX, IDC_USER_DIR, userDirCombo_);
    DDX_Control(pDX, IDC_SAVE_LOCAL, localCheck_);
    DDX_Control(pDX, IDC_SAVE_SYSTEM, systemCheck_);
    DDX_Check(pDX, IDC_SAVE_LOCAL, saveLocal_);
    DDX_Check(pDX, IDC_SAVE_SYSTEM, saveSystem_);
    DDX_Check(pDX, IDC_SAVE_USER, saveUser_);
    DDX_Text(pDX, IDC_SAVE_NAME, name_);
    DDX_CBString(pDX, IDC_USER_DIR, userDirText_);
}

void CSaveSchemeDlg::EnableUserControls() {
    userDirCombo_.EnableWindow(saveUser_ != 0);
    browseButton_.EnableWindow(saveUser_ != 0);
}

void CSaveSchemeDlg::OnUserOption() {
    if (!UpdateData(true)) return;
    EnableUserControls();
}

void CSaveSchemeDlg::CutExtension() {
    const auto at = name_.find(".dfm", 1);
    if (at == std::string::npos) return;
    name_.erase(at);
    UpdateData(false);
}

void CSaveSchemeDlg::RememberUserDirectory(const std::string& dir) {
    // An exact match: a prefix search would take "/a/b" for "/a/bc" and
    // silently save into the other directory.
    int index = userDirCombo_.FindStringExact(-1, dir);
    if (index == CB_ERR) index = userDirCombo_.AddString(dir);
    userDirCombo_.SetCurSel(index);
}

void CSaveSchemeDlg::OnBrowse() {
    if (!UpdateData(true)) return;
    CutExtension();

    HVXFileDialog dialog(false, "dfm", name_, OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                         qm::LoadString(kStrDlgSchemeSaveFilter), this);
    dialog.SetTitle(qm::LoadString(kStrDlgSchemeSaveTitle));
    if (!userDirText_.empty()) dialog.SetInitialDir(userDirText_);
    if (dialog.DoModal() == IDOK) {
        name_ = dialog.GetFileTitle();
        userFilePath_ = dialog.GetPathName();
        userDirText_ = WithoutTrailingSeparator(dialog.GetFolderPath());
        UpdateData(false);
    }
    if (!userDirText_.empty()) RememberUserDirectory(userDirText_);
}

void CSaveSchemeDlg::OnOK() {
    if (!UpdateData(true)) return;
    CutExtension();

    // The empty name is tested first: it is no file name either, and the
    // user should hear that the field is empty rather than that '' is invalid.
    if (name_.empty()) {
        MessageBox(qm::LoadString(kStrDlgSchemeNameEmpty), "", MB_OK | MB_ICONWARNING);
        return;
    }
    if (!CVarnex(name_).IsFileName()) {
        MessageBox(qm::FormatString(kStrDlgSchemeNameInvalid, {name_}), "", MB_OK | MB_ICONWARNING);
        return;
    }
    if (!saveLocal_ && !saveSystem_ && !saveUser_) {
        MessageBox(qm::LoadString(kStrDlgSchemeNoOption), "", MB_OK | MB_ICONWARNING);
        return;
    }

    if (saveUser_) {
        std::string dir = Trim(userDirText_);
        if (dir.empty()) {
            MessageBox(qm::LoadString(kStrDlgSchemeNoUserDir), "", MB_OK | MB_ICONWARNING);
            return;
        }
        dir = WithoutTrailingSeparator(AbsoluteDirectory(dir));
        userDirText_ = dir;
        userFilePath_ = dir + qm::kPathSeparator + name_ + ".dfm";
        RememberUserDirectory(dir);

        if (!IsDirectory(dir)) {
            DirectoryPath tree(dir);
            if (CreateDirectoryTree(tree) != kCreateDirDone) {
                MessageBox(qm::LoadString(kStrDlgSchemeDirNotCreated), "", MB_OK | MB_ICONWARNING);
                return;
            }
        }
        if (IsReadOnlyFile(userFilePath_)) {
            MessageBox(qm::LoadString(kStrDlgSchemeUserReadOnly), "", MB_OK | MB_ICONWARNING);
            return;
        }
        // A "user" directory that is one of the other two locations is saved
        // as that location, so the scheme is listed under it.
        if (SameDirectory(dir, localDir_)) {
            saveLocal_ = BST_CHECKED;
            saveUser_ = BST_UNCHECKED;
        } else if (SameDirectory(dir, systemDir_)) {
            saveSystem_ = BST_CHECKED;
            saveUser_ = BST_UNCHECKED;
        }
    }
    EndDialog(IDOK);
}
