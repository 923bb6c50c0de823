// The scheme writer: the current settings, the 24 analysis ticks, the layer
// selection, the six rule tables and the page option values as a ".dfm" file
// (or the run-parameters file, which has the same content).
//
// The text depends on the settings, the scheme name and the location only,
// never on the file name. Lines end in CR LF on every platform; reals are
// written as a standard stream writes a double by default, whatever the
// process locale.
#pragma once

#include <string>
#include <string_view>

#include "model/DialogSettings.h"
#include "model/PageOptions.h"
#include "model/RuleTable.h"

namespace qm {

// What a scheme is written from. The dialog collects the analysis ticks, the
// layer selection and the Include Rule Areas box from its controls into
// `settings` before it writes.
struct SchemeSource {
    const DialogSettings& settings;
    RuleTableSet tables;
    const PageOptions& pages;
    bool telmo = false;
};

// True when `name` can stand between the double quotes of ".SCHEME_NAME" and
// read back unchanged: the writer escapes nothing, so a double quote, a
// backslash or a control character would change the file or the name, and
// the byte 0xFF (which a name can get from an escape such as \377) ends the
// text where it stands.
bool IsWritableSchemeName(std::string_view name);

// The whole file text.
std::string FormatScheme(const SchemeSource& source, const std::string& schemeName, SchemeLocation location);

// The file operations the writer needs, so a test can make any of them fail.
// The default implementation is POSIX.
class ISchemeFileOps {
public:
    virtual ~ISchemeFileOps() = default;
    // Creates a new, empty file beside `targetPath` (same directory), open for
    // writing, with the permissions the target has (or the usual ones for a
    // new file). Returns its descriptor and name, or -1.
    virtual int CreateTemporary(const std::string& targetPath, std::string& tempPath) = 0;
    virtual bool WriteAll(int fd, std::string_view data) = 0;
    virtual bool Sync(int fd) = 0;
    virtual bool Close(int fd) = 0;
    // Replaces `to` by `from` in one step.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual void Remove(const std::string& path) = 0;
    // Makes the rename itself durable; failures are not reported.
    virtual void SyncDirectory(const std::string& directory) = 0;
};

class PosixSchemeFileOps : public ISchemeFileOps {
public:
    int CreateTemporary(const std::string& targetPath, std::string& tempPath) override;
    bool WriteAll(int fd, std::string_view data) override;
    bool Sync(int fd) override;
    bool Close(int fd) override;
    bool Rename(const std::string& from, const std::string& to) override;
    void Remove(const std::string& path) override;
    void SyncDirectory(const std::string& directory) override;
};

// Writes `text` as the whole new content of `path`: into a temporary file in
// the same directory, flushed to disk, then renamed over the target. On any
// failure the temporary file is removed and an existing file at `path` is
// left as it was. A target that exists but may not be written, or that is no
// regular file (a device, a named pipe, a folder), is refused.
// A target that is a symbolic link is written through the link. True on success;
// on failure `error`, when given, receives the system error of the step that
// failed (EIO when the step set none).
bool ReplaceFileContent(const std::string& path, std::string_view text, ISchemeFileOps* ops = nullptr,
                        int* error = nullptr);

// The file operations every write uses when its caller passes none: the
// POSIX ones, unless a test installed others. Returns the ones in place before.
ISchemeFileOps* SetSchemeFileOps(ISchemeFileOps* ops);

// Installs `ops` for the lifetime of the object.
class ScopedSchemeFileOps {
public:
    explicit ScopedSchemeFileOps(ISchemeFileOps& ops) : previous_(SetSchemeFileOps(&ops)) {}
    ~ScopedSchemeFileOps() { SetSchemeFileOps(previous_); }
    ScopedSchemeFileOps(const ScopedSchemeFileOps&) = delete;
    ScopedSchemeFileOps& operator=(const ScopedSchemeFileOps&) = delete;

private:
    ISchemeFileOps* previous_;
};

// The system's text for an error number ("Permission denied").
std::string SystemErrorText(int error);

// The full path of a scheme file: `directory`, a separator and `fileName`
// (the file name alone when the directory is empty).
std::string SchemePath(const std::string& directory, const std::string& fileName);

// Writes the scheme into `directory`/`fileName`. A scheme name that
// IsWritableSchemeName refuses is not written: "Scheme name '%s' is invalid."
// in an error box, and 0. On any other failure shows "Failed to open
// Quillmark File '%s' for writing." with the full path and, on the next
// line, the system's reason in one error box and returns 0, leaving an
// existing file untouched (`reason`, when given, receives the reason);
// returns 1 when the whole file was written.
int WriteSchemeFile(const std::string& directory, const std::string& fileName, const std::string& schemeName,
                    SchemeLocation location, const SchemeSource& source, ISchemeFileOps* ops = nullptr,
                    std::string* reason = nullptr);

}  // namespace qm
