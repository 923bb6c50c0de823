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
#include "res/Status.h"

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

// The step of a file replacement that failed.
enum class eReplaceStep : int {
    Open,    // the file may not be written, or the new file could not be made beside it
    Write,   // the content could not be written (or closing the new file lost it)
    Sync,    // the content could not be flushed to the disk
    Rename,  // the new file could not take the old one's place
};

// Writes `text` as the whole new content of `path`: into a temporary file in
// the same directory, flushed to disk, then renamed over the target. On any
// failure the temporary file is removed and an existing file at `path` is
// left as it was. A target that exists but may not be written, or that is no
// regular file (a device, a named pipe, a folder), is refused.
// A target that is a symbolic link is written through the link. True on success;
// on failure `error`, when given, receives the system error of the step that
// failed (EIO when the step set none), and `failedStep` that step.
bool ReplaceFileContent(const std::string& path, std::string_view text, ISchemeFileOps* ops = nullptr,
                        int* error = nullptr, eReplaceStep* failedStep = nullptr);

// What to tell the user when writing `path` failed at `step` with the system
// error `error`: "Failed to open Quillmark File '%s' for writing." for the
// open, else what failed (writing, flushing to the disk, putting the new
// file in place), each followed by the system's reason on the next line.
Status FileWriteFailure(const std::string& path, eReplaceStep step, int error);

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

// The full path of a scheme file: `directory`, a separator and `fileName`
// (the file name alone when the directory is empty).
std::string SchemePath(const std::string& directory, const std::string& fileName);

// Writes the scheme into `directory`/`fileName`; shows nothing. Returns 1
// when the whole file was written, else 0 with `status` (when given) saying
// why, for the caller to show: a scheme name that IsWritableSchemeName
// refuses ("Scheme name '%s' is invalid.", nothing written); or a step of the
// replacement that failed, with the full path, the system error and its
// text: "Failed to open Quillmark File '%s' for writing." when the file could
// not be opened, else what failed (writing, flushing to the disk, putting the
// new file in place). An existing file is left untouched on every failure.
int WriteSchemeFile(const std::string& directory, const std::string& fileName, const std::string& schemeName,
                    SchemeLocation location, const SchemeSource& source, ISchemeFileOps* ops = nullptr,
                    Status* status = nullptr);

}  // namespace qm
