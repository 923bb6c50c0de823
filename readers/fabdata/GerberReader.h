// Reads a Gerber file (RS-274X with X2 attributes, and the deprecated
// commands older files carry) into a GerberImage.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fabdata/FabTypes.h"
#include "fabdata/GerberImage.h"

namespace qm::fab {

// Bounds that keep a hostile file from taking unbounded work or memory; each
// refusal names the bound it met.
inline constexpr size_t kMaxGerberObjects = 20'000'000;
inline constexpr size_t kMaxGerberRegionPoints = 50'000'000;
inline constexpr size_t kMaxGerberApertures = 100'000;
inline constexpr size_t kMaxApertureVertices = 1'000'000;
inline constexpr size_t kMaxGerberCommandLength = 1 << 20;
inline constexpr size_t kMaxGerberCoordinateDigits = 18;
inline constexpr int kMaxGerberBlockDepth = 32;
inline constexpr size_t kMaxGerberErrors = 20;

// Reads the Gerber text of `fileName` (used in messages only). Returns true
// when the whole file was read; otherwise `errors` says where and what, and
// the image must not be used.
bool ReadGerberText(std::string_view text, const std::string& fileName, GerberImage& image,
                    std::vector<FabError>& errors);

// Reads the file at `path`. Only a regular file is read: a named pipe, a
// device, a folder, or a link to one of those is refused before any read.
bool ReadGerberFile(const std::string& path, GerberImage& image, std::vector<FabError>& errors);

}  // namespace qm::fab
