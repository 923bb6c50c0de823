// The Save Scheme dialog (template 136): the scheme name and where to save it
// (with the job, with the system files, in a directory of the user's choice).
//
// The dialog takes the current scheme and the three scheme directories,
// lets the user choose, checks the choice and hands it back through its
// getters; writing the files is the caller's.
#pragma once

#include <string>

#include "model/DialogSettings.h"
#include "platform/toolkit/CButton.h"
#include "platform/toolkit/CComboBox.h"
#include "platform/toolkit/HVXDialog.h"

class CSaveSchemeDlg : public HVXDialog {
public:
    enum : UINT { IDD = 136 };
    enum : int {
        IDC_SAVE_NAME = 395,
        IDC_SAVE_LOCAL = 1010,
        IDC_SAVE_SYSTEM = 242,
        IDC_SAVE_USER = 6240,
        IDC_USER_DIR = 6239,
        IDC_USER_BROWSE = 6241,
    };

    explicit CSaveSchemeDlg(CWnd* parent = nullptr);

    // What the dialog opens with: the current scheme (a User scheme's name
    // may be its full path; the dialog proposes its file title) and the
    // directories of the three locations (the user one may be empty).
    void SetScheme(const std::string& name, SchemeLocation location);
    void SetDirectories(const std::string& local, const std::string& system, const std::string& user);

    // The choice, after the dialog ended with IDOK: the name without ".dfm",
    // the ticked options, the user directory (no trailing separator) and, for
    // the user option, the full path of the user scheme file.
    const std::string& GetName() const { return name_; }
    bool SaveLocal() const { return saveLocal_ != 0; }
    bool SaveSystem() const { return saveSystem_ != 0; }
    bool SaveUser() const { return saveUser_ != 0; }
    const std::string& GetUserDirectory() const { return userDirText_; }
    const std::string& GetUserFilePath() const { return userFilePath_; }

    // Whether two paths name the same directory: compared as stored on disk,
    // a trailing separator ignored. Letter case counts, as it does for this
    // system's file names.
    static bool SameDirectory(const std::string& a, const std::string& b);

    // F1 anywhere in the dialog asks for help as the Help button does.
    bool PreTranslateMessage(MSG* msg) override;

protected:
    int OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void OnBrowse();
    void OnUserOption();
    void EnableUserControls();
    // Cuts a typed ".dfm" (and what follows) off the name, so the file does
    // not get the extension twice; shows the name when it changed.
    void CutExtension();
    // Puts `dir` into the user directory list unless it is there, and selects it.
    void RememberUserDirectory(const std::string& dir);

    CButton helpButton_;
    int saveLocal_ = 0;
    int saveSystem_ = 0;
    int saveUser_ = 0;
    std::string name_;
    CButton browseButton_;
    CButton userCheck_;
    CComboBox userDirCombo_;
    CButton localCheck_;
    CButton systemCheck_;
    std::string userDirText_;
    std::string userFilePath_;

    std::string initialName_;
    SchemeLocation initialLocation_ = SchemeLocation::Local;
    std::string localDir_;
    std::string systemDir_;
};
