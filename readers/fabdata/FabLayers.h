// Identifying the files of a fabrication-data set: Gerber, Excellon or the
// Gerber job file; each file's layer function and side; and the copper order.
//
// A Gerber file is identified by its header alone (its X2 .FileFunction and
// .FilePolarity, %FS and %MO), scanned up to its first graphics command; an
// Excellon file by its attribute comments, then by its name. A file whose
// header says nothing is identified by the common file-name conventions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "res/Status.h"

namespace qm::fab {

// Largest fabrication file read, in bytes.
inline constexpr size_t kMaxFabFileBytes = size_t{512} << 20;

// Reads the whole file `path` into `text`: regular files only (a named pipe,
// a device, a folder or a link to one is refused before any read), at most
// `maxBytes` bytes.
Status ReadFabFile(const std::string& path, std::string& text, size_t maxBytes = kMaxFabFileBytes);

// Reads the first `bytes` of the file `path` (regular files only, as
// ReadFabFile), whatever its size.
Status ReadFabFileHead(const std::string& path, std::string& text, size_t bytes);

enum class eFabFileKind { Unknown, Gerber, Excellon, GerberJob };

// How a file's layer was worked out.
enum class eFabIdentifiedBy {
    None,
    JobFile,       // the .gbrjob's FilesAttributes
    FileFunction,  // the file's own X2 .FileFunction (or the drill file's attribute comment)
    FileName,      // a file-name convention (`convention` says which)
};

struct FabFileInfo {
    std::string path;
    eFabFileKind kind = eFabFileKind::Unknown;
    // The .FileFunction words, e.g. {"Copper","L2","Inr","Signal"}, {"Soldermask","Top"}; empty for none.
    std::vector<std::string> fileFunction;
    std::string polarity;  // .FilePolarity: "Positive", "Negative" or ""
    std::string function;  // the first word: "Copper", "Soldermask", "Plated", ...
    std::string side;      // "Top", "Bot", "Inr" or ""
    int copperLayer = 0;   // the n of Copper,Ln; 0 when unknown
    bool drill = false;    // Excellon, or a Gerber with a Plated/NonPlated function
    eFabIdentifiedBy by = eFabIdentifiedBy::None;
    std::string convention;  // for FileName: e.g. "Protel (.gtl)", "KiCad (-F_Cu.gbr)"
    bool hasFormat = false;  // a Gerber with %FS
    std::string units;       // "mm", "inch" or "" (from %MO, or the drill file's METRIC/INCH)
};

// Identifies the file `path` from its content (the first bytes and, for a
// Gerber, its header) and then its name.
Status IdentifyFabFile(const std::string& path, FabFileInfo& out);

// Identifies text read from a file named `path` (no file is opened).
void IdentifyFabText(std::string_view text, const std::string& path, FabFileInfo& out);

// Applies the file-name conventions to `info` when its content named no
// function; returns whether a convention matched.
bool IdentifyByFileName(FabFileInfo& info);

// Splits an X2 attribute value at its commas.
std::vector<std::string> SplitAttributeFields(std::string_view value);

}  // namespace qm::fab
