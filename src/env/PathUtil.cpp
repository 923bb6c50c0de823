#include "env/PathUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "res/Status.h"

namespace qm {

std::string NativePath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0;
}

bool IsSymbolicLink(const std::string& path) {
    struct stat st;
    return !path.empty() && lstat(NativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string ResolvedPath(const std::string& path) {
    if (path.empty()) return std::string();
    char* real = realpath(NativePath(path).c_str(), nullptr);
    if (!real) return std::string();
    std::string resolved(real);
    std::free(real);
    return resolved;
}

bool IsPathInside(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    const std::string p = NativePath(path);
    std::string prefix = NativePath(folder);
    if (p == prefix) return true;
    if (prefix.back() != kPathSeparator) prefix += kPathSeparator;
    return p.compare(0, prefix.size(), prefix) == 0;
}

std::optional<std::string> LinkOutOfFolder(const std::string& path, const std::string& folder) {
    if (!IsSymbolicLink(path)) return std::nullopt;
    const std::string real = ResolvedPath(path);
    if (!real.empty() && IsPathInside(real, ResolvedPath(folder))) return std::nullopt;
    if (!real.empty()) return real;
    std::vector<char> text(4096);
    const ssize_t n = ::readlink(NativePath(path).c_str(), text.data(), text.size() - 1);
    return n > 0 ? std::string(text.data(), static_cast<size_t>(n)) : std::string();
}

}  // namespace qm

namespace {

using qm::IsPathSeparator;
using qm::kPathSeparator;

size_t FindFirstSeparator(const std::string& s, size_t from = 0) {
    return s.find_first_of("\\/", from);
}

bool EndsInSeparator(const std::string& s) {
    return !s.empty() && IsPathSeparator(s.back());
}

bool IsUncStart(const std::string& s) {
    return s.size() >= 2 && IsPathSeparator(s[0]) && IsPathSeparator(s[1]);
}

// The name under which `name` is stored in `parent`: the entry spelt the same,
// or on a file system that ignores letter case the entry of another spelling
// that is the same file. False when the directory cannot be read or holds no
// such entry.
bool StoredName(const std::string& parent, const std::string& name, std::string& stored) {
    struct stat wanted;
    if (lstat((parent == "/" ? "/" + name : parent + "/" + name).c_str(), &wanted) != 0) return false;
    DIR* dir = opendir(parent.c_str());
    if (!dir) return false;
    bool found = false;
    std::string folded;
    while (dirent* entry = readdir(dir)) {
        if (name == entry->d_name) {
            stored = name;
            found = true;
            break;
        }
        if (folded.empty() && qm::EqualsNoCase(name, entry->d_name)) {
            struct stat st;
            if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino)
                folded = entry->d_name;
        }
    }
    closedir(dir);
    if (!found && !folded.empty()) {
        stored = folded;
        found = true;
    }
    return found;
}

}  // namespace

void SplitPath(const std::string& path, std::string* drive, std::string* directory, std::string* name,
               std::string* extension) {
    std::string d, dir, n, ext;
    if (path == "." || path == "..") {
        dir = path;
    } else {
        size_t pos = 0;
        size_t colon = path.find(':');
        size_t firstSep = FindFirstSeparator(path);
        // A ":" after a separator is part of a name ("/data/run:1"), not a drive.
        if (colon != std::string::npos && (firstSep == std::string::npos || colon < firstSep)) {
            pos = colon + 1;
        } else if (IsUncStart(path)) {
            size_t next = FindFirstSeparator(path, 2);
            pos = next == std::string::npos ? path.size() : next;
        }
        d = path.substr(0, pos);
        size_t lastSep = path.find_last_of("\\/");
        size_t nameStart = (lastSep == std::string::npos || lastSep < pos) ? pos : lastSep + 1;
        dir = path.substr(pos, nameStart - pos);
        std::string rest = path.substr(nameStart);
        size_t dot = rest.rfind('.');
        if (dot == std::string::npos) {
            n = rest;
        } else {
            n = rest.substr(0, dot);
            ext = rest.substr(dot + 1);
        }
    }
    if (drive) *drive = std::move(d);
    if (directory) *directory = std::move(dir);
    if (name) *name = std::move(n);
    if (extension) *extension = std::move(ext);
}

std::string MakePath(const std::string& drive, const std::string& directory, const std::string& name,
                     const std::string& extension) {
    std::string out = drive;
    if (!drive.empty() && !IsPathSeparator(drive.front()) && drive.back() != ':') out += ':';
    out += directory;
    if (!out.empty() && !IsPathSeparator(out.back())) out += kPathSeparator;
    out += name;
    std::string_view ext = extension;
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    if (!ext.empty()) {
        if (out.empty() || out.back() != '.') out += '.';
        out += ext;
    }
    return out;
}

std::string GetDirectoryPart(const std::string& path) {
    std::string drive, directory;
    SplitPath(path, &drive, &directory, nullptr, nullptr);
    if (!drive.empty() && directory.empty()) return drive + kPathSeparator;
    return drive + directory;
}

std::string GetFileTitle(const std::string& path) {
    std::string name;
    SplitPath(path, nullptr, nullptr, &name, nullptr);
    return name;
}

std::string GetFileNamePart(const std::string& path) {
    std::string name, extension;
    SplitPath(path, nullptr, nullptr, &name, &extension);
    return extension.empty() ? name : name + "." + extension;
}

std::string GetLongPathForm(const std::string& path) {
    const std::string native = qm::NativePath(path);
    // Relative paths and network paths are left as they are.
    if (native.empty() || native[0] != '/' || IsUncStart(native)) return path;

    std::string result;
    size_t pos = 0;
    while (pos < native.size()) {
        size_t end = native.find('/', pos);
        if (end == std::string::npos) end = native.size();
        if (end > pos) {
            std::string stored;
            if (!StoredName(result.empty() ? "/" : result, native.substr(pos, end - pos), stored))
                return path;
            result += '/';
            result += stored;
        }
        pos = end + 1;
    }
    if (result.empty() || native.back() == '/') result += '/';
    return result;
}

void AppendBackslash(std::string& path) {
    if (!path.empty() && !IsPathSeparator(path.back())) path += kPathSeparator;
}

void RemoveTrailingBackslash(std::string& path) {
    // A lone root separator stays: without it the path would name the
    // current directory instead of the root.
    if (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
}

void JoinPath(std::string& base, const std::string& relative) {
    std::string drive, directory, name, extension;
    SplitPath(base, &drive, &directory, &name, &extension);
    if (!extension.empty()) {
        base = MakePath(drive, directory + relative, name, extension);
        return;
    }
    // The last component is a directory: the relative path goes below it.
    std::string middle = directory;
    if (!middle.empty() && !EndsInSeparator(middle)) middle += kPathSeparator;  // "." and ".."
    middle += name;
    if (!name.empty() && !relative.empty() && !IsPathSeparator(relative.front())) middle += kPathSeparator;
    middle += relative;
    base = MakePath(drive, middle, "", "");
    RemoveTrailingBackslash(base);
}

bool IsDirectory(const std::string& path) {
    if (path.empty()) return false;
    struct stat st;
    return stat(qm::NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    if (path.empty()) return false;
    struct stat st;
    return stat(qm::NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

DirectoryPath::DirectoryPath(const std::string& path) : path_(path) {
    AppendBackslash(path_);
}

int CreateDirectoryTree(DirectoryPath& directory) {
    const std::string native = qm::NativePath(directory.Path());
    if (native.empty()) {
        directory.SetErrorText(qm::SystemErrorText(ENOENT));
        return kCreateDirFailed;
    }
    if (IsDirectory(native)) return kCreateDirExists;

    // Pass over what cannot be created: the drive, or the server and share of
    // a network path, and the root separator.
    std::string drive;
    SplitPath(native, &drive, nullptr, nullptr, nullptr);
    size_t pos = drive.size();
    if (IsUncStart(drive) && pos < native.size()) {
        size_t shareEnd = native.find('/', pos + 1);
        pos = shareEnd == std::string::npos ? native.size() : shareEnd;
    }
    while (pos < native.size() && native[pos] == '/') ++pos;

    while (pos < native.size()) {
        size_t end = native.find('/', pos);
        if (end == std::string::npos) end = native.size();
        const std::string part = native.substr(0, end);
        if (!IsDirectory(part) && mkdir(part.c_str(), 0777) != 0) {
            int error = errno;
            // Someone else may have made it in the meantime.
            if (!(error == EEXIST && IsDirectory(part))) {
                directory.SetErrorText(qm::SystemErrorText(error));
                return kCreateDirFailed;
            }
        }
        pos = end;
        while (pos < native.size() && native[pos] == '/') ++pos;
    }
    return kCreateDirDone;
}
