// Path helpers of the component.
//
// Every helper accepts both "\" and "/" as separators, so paths written on
// either platform (a job path from a Windows host, a directory kept in a
// scheme) are taken apart the same way. Paths the helpers build use the
// native separator, "/". Tests on the last character of a path look at single
// bytes: in UTF-8 no byte of a multibyte character equals a separator.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "units/TextCase.h"  // names of files and folders compare with EqualsNoCase

namespace qm {

// The separator the helpers put into paths they build.
inline constexpr char kPathSeparator = '/';

// True for "\" and "/".
inline constexpr bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

// The path with every "\" turned into "/", as the system calls want it.
std::string NativePath(const std::string& path);

// True when something can be looked up at the path: a file, a folder, a pipe
// or a device (a link counts by what it leads to).
bool FileExists(const std::string& path);

// True when the path itself is a symbolic link, whether or not it leads
// anywhere.
bool IsSymbolicLink(const std::string& path);

// The absolute path with every link and "." or ".." resolved; empty when it
// cannot be resolved (a part is missing or cannot be read).
std::string ResolvedPath(const std::string& path);

// True when `path` is the folder `folder` or lies below it, both taken as
// given (resolve them first to ask where a path really leads). An empty path
// or folder is inside nothing.
bool IsPathInside(const std::string& path, const std::string& folder);

// Where `path` leads when it is a symbolic link out of `folder`: the
// resolved target, or the link's own text when that cannot be resolved (a
// dangling link counts as out). Nothing when `path` is no link, or one that
// stays inside `folder`.
std::optional<std::string> LinkOutOfFolder(const std::string& path, const std::string& folder);

}  // namespace qm

// Splits a path into drive, directory, name and extension; any output may be
// nullptr. "." and ".." come back whole as the directory. A drive is the text
// up to and including a ":" that stands before any separator ("C:"), or the
// server part of a UNC path ("\\server"). The directory runs up to and
// including the last separator; the extension is the text after the last "."
// of the rest, without the dot, and the name is what stands before that dot.
//   C:\jobs\board\board.pcb  ->  "C:", "\jobs\board\", "board", "pcb"
void SplitPath(const std::string& path, std::string* drive, std::string* directory, std::string* name,
               std::string* extension);

// Joins the four parts: a drive that neither starts with a separator nor ends
// in ":" gets a ":"; a separator follows the directory when the text so far is
// not empty and does not end in one; "." goes before a non-empty extension
// unless the text already ends in one.
std::string MakePath(const std::string& drive, const std::string& directory, const std::string& name,
                     const std::string& extension);

// Drive and directory of the path; the drive and a separator when the path
// has a drive but no directory ("C:file" -> "C:/"); empty for a bare name.
std::string GetDirectoryPart(const std::string& path);

// The name without directory and extension; empty for "." and "..".
std::string GetFileTitle(const std::string& path);

// The name, then "." and the extension when there is one.
std::string GetFileNamePart(const std::string& path);

// An absolute path with each component spelt as it is stored in its
// directory, joined with "/" (empty components such as in "a//b" dropped, a
// trailing separator kept). Paths that are not absolute come back unchanged,
// and so does the whole path when any component cannot be looked up. Scheme
// management compares paths in this form.
std::string GetLongPathForm(const std::string& path);

// Appends a separator to a non-empty path that does not end in one.
void AppendBackslash(std::string& path);

// Removes the separator at the end of a non-empty path.
void RemoveTrailingBackslash(std::string& path);

// Puts `relative` into `base`. When the base names a file (it has an
// extension) the relative path goes between its directory and its file name;
// otherwise the base's last component is taken as a directory and the
// relative path goes below it:
//   C:\jobs\board\ + LogFiles\Quillmark.txt -> C:\jobs\board\LogFiles\Quillmark.txt
//   C:\jobs\board.pcb + out                 -> C:\jobs\out/board.pcb
void JoinPath(std::string& base, const std::string& relative);

// True when the path can be looked up and is a directory (a link to a
// directory counts).
bool IsDirectory(const std::string& path);

// True when the path can be looked up and is a regular file (a link to one
// counts).
bool IsRegularFile(const std::string& path);

// A directory to be created: the path with a separator appended unless it
// already ends in one, and the system's text for the last error met on it.
class DirectoryPath {
public:
    explicit DirectoryPath(const std::string& path);

    const std::string& Path() const { return path_; }
    const std::string& ErrorText() const { return errorText_; }
    void SetErrorText(std::string text) { errorText_ = std::move(text); }

private:
    std::string path_;
    std::string errorText_;
};

// Results of CreateDirectoryTree.
enum eCreateDirResult : int {
    kCreateDirDone = 0,    // every missing component was created
    kCreateDirExists = 8,  // the path already named a directory; nothing was created
    kCreateDirFailed = 9,  // a creation failed; the directory's error text says why
};

// Creates the directory and every missing parent, from the root down. The
// drive with its separator, or the UNC server and share part, is passed over.
// The first failing creation stops the walk and keeps the system's message in
// `directory`'s error text. An empty path fails.
int CreateDirectoryTree(DirectoryPath& directory);
