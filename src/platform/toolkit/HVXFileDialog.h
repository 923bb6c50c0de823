// The toolkit's open-file and save-file dialogs: a filter of the form
// "Label|pattern|Label|pattern||", a title, a proposed file name, an initial
// directory and flags; DoModal returns IDOK with the chosen path, or IDCANCEL.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/CWnd.h"

// Flags of a file dialog.
constexpr unsigned OFN_READONLY = 0x00000001;
constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002;
constexpr unsigned OFN_HIDEREADONLY = 0x00000004;
constexpr unsigned OFN_NOCHANGEDIR = 0x00000008;
constexpr unsigned OFN_PATHMUSTEXIST = 0x00000800;
constexpr unsigned OFN_FILEMUSTEXIST = 0x00001000;

class HVXFileDialog {
public:
    HVXFileDialog(bool openFileDialog, const std::string& defaultExt = "", const std::string& fileName = "",
                  unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const std::string& filter = "",
                  CWnd* parent = nullptr);

    void SetTitle(const std::string& title) { title_ = title; }
    void SetInitialDir(const std::string& dir) { initialDir_ = dir; }

    // Shows the dialog through the toolkit backend: IDOK or IDCANCEL (also
    // when there is no backend).
    int DoModal();

    bool IsOpenDialog() const { return open_; }
    const std::string& GetTitle() const { return title_; }
    const std::string& GetInitialDir() const { return initialDir_; }
    const std::string& GetProposedName() const { return proposedName_; }
    const std::string& GetDefaultExt() const { return defaultExt_; }
    const std::string& GetFilterText() const { return filter_; }
    unsigned GetFlags() const { return flags_; }
    CWnd* GetParentWnd() const { return parent_; }
    // The filter as (label, pattern) pairs, in order.
    std::vector<std::pair<std::string, std::string>> GetFilters() const;

    // The chosen file (after IDOK): the full path, the name with extension,
    // the name without it, the extension without the dot, the directory.
    std::string GetPathName() const { return path_; }
    std::string GetFileName() const;
    std::string GetFileTitle() const;
    std::string GetFileExt() const;
    std::string GetFolderPath() const;

    // The backend puts the user's choice here; a save dialog adds the
    // default extension to a name that has none.
    void SetChosenPath(const std::string& path);

private:
    bool open_;
    std::string defaultExt_;
    std::string proposedName_;
    unsigned flags_;
    std::string filter_;
    CWnd* parent_;
    std::string title_;
    std::string initialDir_;
    std::string path_;
};
