// The scheme list of the main dialog: listing, selecting, saving, browsing
// and deleting schemes.
//
// A Local or System scheme is named by its file title and lives in the
// directory of its location; a User scheme is named by the full path of its
// file, which is what its "User: " entry shows, so that selecting, deleting,
// overwriting and running it all use the file that exists.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dialog/CQuillmarkDlg.h"
#include "dialog/CSaveSchemeDlg.h"
#include "env/PathUtil.h"
#include "platform/toolkit/HVXFileDialog.h"
#include "res/ResourceSwitch.h"
#include "res/Strings.h"
#include "scheme/SchemeWriter.h"

namespace {

// The "*.dfm" files of a directory, as full paths, in name order; none when
// the directory is not set or cannot be read.
std::vector<std::string> SchemeFilesIn(const std::string& directory) {
    std::vector<std::string> files;
    if (directory.empty()) return files;
    std::error_code ec;
    std::filesystem::directory_iterator it(qm::NativePath(directory), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".dfm") != 0) continue;
        std::error_code statEc;
        if (!it->is_regular_file(statEc)) continue;
        files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The title of a listed file: its name without ".dfm". Only "/" separates:
// a "\" in the name of a file is part of the name.
std::string TitleOfListed(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return name.substr(0, name.size() - 4);
}

// The list entry of a scheme: its prefix and name, or, for a name a scheme
// file cannot hold, that text marked as unusable.
std::string ListEntry(SchemeLocation location, const std::string& name) {
    const std::string prefix = CQuillmarkDlg::LocationPrefix(location);
    if (qm::IsWritableSchemeName(name)) return prefix + name;
    return qm::FormatString(kStrDlgSchemeEntryUnusable, {prefix, name});
}

SchemeLocation LocationOfEntry(const std::string& entry) {
    if (!entry.empty() && entry[0] == 'S') return SchemeLocation::System;
    if (!entry.empty() && entry[0] == 'L') return SchemeLocation::Local;
    return SchemeLocation::User;
}

// The name of an entry: what follows the first ":" and the blank after it.
std::string NameOfEntry(const std::string& entry) {
    auto colon = entry.find(':');
    if (colon == std::string::npos) return std::string();
    auto start = colon + 1;
    if (start < entry.size() && entry[start] == ' ') ++start;
    return entry.substr(start);
}

// Adds `entry` unless the box has it already; returns its index.
int AddEntry(CComboBox& combo, const std::string& entry) {
    const int index = combo.FindStringExact(-1, entry);
    return index != CB_ERR ? index : combo.AddString(entry);
}

}  // namespace

void CQuillmarkDlg::SelectSchemeEntry(const std::string& name, SchemeLocation location) {
    schemeCombo.SetCurSel(AddEntry(schemeCombo, LocationPrefix(location) + name));
}

void CQuillmarkDlg::FillSchemeList() {
    qm::CResourceGuard resources;
    for (const std::string& file : SchemeFilesIn(job.directories.local))
        schemeCombo.AddString(ListEntry(SchemeLocation::Local, TitleOfListed(file)));
    for (const std::string& file : SchemeFilesIn(job.directories.system))
        schemeCombo.AddString(ListEntry(SchemeLocation::System, TitleOfListed(file)));
    for (const std::string& file : SchemeFilesIn(job.directories.user))
        schemeCombo.AddString(ListEntry(SchemeLocation::User, file));
    ShowSettings();
}

void CQuillmarkDlg::SelectScheme() {
    qm::CResourceGuard resources;
    // The entry the user picked, taken before the save question: saving may
    // add entries and move the selection.
    const std::string entry = schemeCombo.GetLBText(schemeCombo.GetCurSel());

    // A file whose name a scheme cannot carry is listed but never read: its
    // settings could not be saved under that name.
    if (!entry.empty() && !qm::IsWritableSchemeName(NameOfEntry(entry))) {
        const std::string mark = qm::FormatString(kStrDlgSchemeEntryUnusable, {"", ""});
        std::string name = NameOfEntry(entry);
        if (name.size() >= mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0)
            name.erase(name.size() - mark.size());
        MessageBox(qm::FormatString(kStrSchemeNameUnusable, {SchemeFileOf(name, LocationOfEntry(entry))}), "",
                   MB_OK | MB_ICONEXCLAMATION);
        SelectSchemeEntry(job.settings.schemeName, job.settings.schemeLocation);
        return;
    }

    if (job.settings.schemeChanged &&
        MessageBox(qm::FormatString(kStrDlgSchemeSaveChanges, {job.settings.schemeName}), "",
                   MB_YESNO | MB_ICONQUESTION) == IDYES) {
        eSaveOutcome outcome = eSaveOutcome::Saved;
        SaveSchemeAs(nullptr, nullptr, &outcome);
        if (outcome != eSaveOutcome::Saved) {
            // The changes were not kept: the switch is called off and the
            // list shows the scheme they belong to.
            SelectSchemeEntry(job.settings.schemeName, job.settings.schemeLocation);
            return;
        }
    }

    if (entry.empty()) return;
    job.settings.schemeLocation = LocationOfEntry(entry);
    job.settings.schemeName = NameOfEntry(entry);
    ReadNamedScheme(job.settings.schemeName, job.settings.schemeLocation);
    SelectSchemeEntry(job.settings.schemeName, job.settings.schemeLocation);
    job.settings.ClearSchemeChanged();
    UpdateDeleteButton();
}

void CQuillmarkDlg::SaveScheme() {
    qm::CResourceGuard resources;
    std::string name;
    SchemeLocation location = SchemeLocation::Local;
    eSaveOutcome outcome = eSaveOutcome::Saved;
    // Nothing is read back unless every file was written: the settings, the
    // current scheme and the changes stay as they are.
    if (SaveSchemeAs(&name, &location, &outcome).empty() || outcome != eSaveOutcome::Saved) return;

    job.settings.schemeName = name;
    job.settings.schemeLocation = location;
    ReadNamedScheme(name, location);
    job.settings.ClearSchemeChanged();
    UpdateDeleteButton();
    SelectSchemeEntry(name, location);
}

std::string CQuillmarkDlg::SaveSchemeAs(std::string* nameOut, SchemeLocation* locationOut,
                                        eSaveOutcome* outcome) {
    qm::CResourceGuard resources;
    if (outcome) *outcome = eSaveOutcome::Cancelled;
    CSaveSchemeDlg dialog(this);
    dialog.SetScheme(job.settings.schemeName, job.settings.schemeLocation);
    dialog.SetDirectories(job.directories.local, job.directories.system, job.directories.user);
    if (dialog.DoModal() != IDOK) return std::string();

    const std::string name = dialog.GetName();
    const bool local = dialog.SaveLocal();
    const bool system = dialog.SaveSystem();
    const bool user = dialog.SaveUser();
    if (user) job.directories.user = dialog.GetUserDirectory();

    const std::string fileName = name + kSchemeExtension;
    const std::string localFile = qm::SchemePath(job.directories.local, fileName);
    const std::string systemFile = qm::SchemePath(job.directories.system, fileName);
    const std::string userFile = dialog.GetUserFilePath();
    const bool localExists = IsRegularFile(localFile);
    const bool systemExists = IsRegularFile(systemFile);
    const bool userExists = user && IsRegularFile(userFile);

    // At most one question, as the options are weighed in this order.
    std::string question;
    if (local && system && user && localExists && systemExists && userExists)
        question = qm::FormatString(kStrDlgRunSchemeExists, {qm::LoadString(kStrDlgSchemeAllExist), name});
    else if (local && localExists)
        question = qm::FormatString(kStrDlgRunSchemeExists, {LocationWord(SchemeLocation::Local), name});
    else if (system && systemExists)
        question = qm::FormatString(kStrDlgRunSchemeExists, {LocationWord(SchemeLocation::System), name});
    else if (system && userExists)
        question = qm::FormatString(kStrDlgRunSchemeExists, {LocationWord(SchemeLocation::User), userFile});
    if (!question.empty() && MessageBox(question, "", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return std::string();

    // Each location is written even when another one failed; only a file
    // that was written gets its entry.
    bool allWritten = true;
    if (local) {
        if (WriteScheme(fileName, name, SchemeLocation::Local).Ok())
            AddEntry(schemeCombo, LocationPrefix(SchemeLocation::Local) + name);
        else
            allWritten = false;
    }
    if (system) {
        if (WriteScheme(fileName, name, SchemeLocation::System).Ok())
            AddEntry(schemeCombo, LocationPrefix(SchemeLocation::System) + name);
        else
            allWritten = false;
    }
    if (user) {
        if (WriteSchemeAs(userFile, userFile, SchemeLocation::User).Ok())
            AddEntry(schemeCombo, LocationPrefix(SchemeLocation::User) + userFile);
        else
            allWritten = false;
    }
    if (!allWritten) {
        if (outcome) *outcome = eSaveOutcome::Failed;
        return std::string();
    }
    if (outcome) *outcome = eSaveOutcome::Saved;

    const SchemeLocation location =
        local ? SchemeLocation::Local : (system ? SchemeLocation::System : SchemeLocation::User);
    if (nameOut) *nameOut = location == SchemeLocation::User ? userFile : name;
    if (locationOut) *locationOut = location;
    return name;
}

void CQuillmarkDlg::BrowseScheme() {
    qm::CResourceGuard resources;
    HVXFileDialog dialog(true, "", "", OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                         qm::LoadString(kStrDlgSchemeOpenFilter), this);
    dialog.SetTitle(qm::LoadString(kStrDlgSchemeOpenTitle));
    dialog.SetInitialDir(job.directories.local);
    if (dialog.DoModal() != IDOK) return;

    const std::string path = dialog.GetPathName();
    const std::string title = dialog.GetFileTitle();
    if (title.empty()) return;
    std::string directory = dialog.GetFolderPath();
    RemoveTrailingBackslash(directory);

    // Only the job directory itself makes a Local scheme; anywhere else,
    // the system directory included, the file is a User scheme.
    const bool local = CSaveSchemeDlg::SameDirectory(directory, job.directories.local) &&
                       GetFileNamePart(path) == title + kSchemeExtension;
    // The name the scheme would be saved under must be one a scheme file can
    // hold: the file's name, and for a User scheme its whole path.
    if (!qm::IsWritableSchemeName(path.substr(path.find_last_of('/') + 1)) ||
        (!local && !qm::IsWritableSchemeName(path))) {
        MessageBox(qm::FormatString(kStrSchemeNameUnusable, {path}), "", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    job.directories.user = directory;
    job.settings.schemeLocation = local ? SchemeLocation::Local : SchemeLocation::User;
    job.settings.schemeName = local ? title : path;
    ReadNamedScheme(job.settings.schemeName, job.settings.schemeLocation);
    job.settings.ClearSchemeChanged();
    UpdateDeleteButton();
    SelectSchemeEntry(job.settings.schemeName, job.settings.schemeLocation);
}

void CQuillmarkDlg::DeleteScheme() {
    qm::CResourceGuard resources;
    const SchemeLocation location = job.settings.schemeLocation;
    const unsigned word = location == SchemeLocation::Local    ? kStrDlgSchemeDeleteLocal
                          : location == SchemeLocation::System ? kStrDlgSchemeDeleteSystem
                                                               : kStrDlgSchemeDeleteUser;
    const std::string name = job.settings.schemeName;
    if (MessageBox(qm::FormatString(kStrDlgSchemeDeleteAsk, {qm::LoadString(word), name}), "",
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    if (std::remove(qm::NativePath(SchemeFileOf(name, location)).c_str()) != 0) {
        MessageBox(qm::FormatString(kStrDlgSchemeDeleteFailed, {name}), "", MB_OK | MB_ICONSTOP);
        return;
    }

    int index = schemeCombo.FindStringExact(-1, LocationPrefix(location) + name);
    if (index == CB_ERR) index = schemeCombo.GetCurSel();
    if (index != CB_ERR) schemeCombo.DeleteString(index);
    job.settings.ClearSchemeChanged();
    if (schemeCombo.GetCount() > 0) {
        schemeCombo.SetCurSel(0);
        SelectScheme();
    }
}
