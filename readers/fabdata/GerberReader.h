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
inline constexpr size_t kMaxGerberApertures = 100'000;
inline constexpr size_t kMaxApertureVertices = 1'000'000;
inline constexpr size_t kMaxGerberCommandLength = 1 << 20;
inline constexpr size_t kMaxGerberCoordinateDigits = 18;
inline constexpr int kMaxGerberBlockDepth = 32;
inline constexpr size_t kMaxGerberErrors = 20;

// The bounds on what one file may make, which are also the bounds on the
// memory it takes: an object takes about 80 bytes, a region point 16, so the
// defaults keep an image under about 1.2 GB whatever the file asks for
// (copies of a step and repeat or of an aperture block included).
struct GerberLimits {
    size_t maxObjects = 10'000'000;
    size_t maxRegionPoints = 25'000'000;
    // The polygon vertices all objects make together (each flash of an
    // aperture makes its vertices anew): a bound on the work of every
    // consumer that turns the image into polygons or draws it.
    size_t maxVertices = 400'000'000;
};

// Reads the Gerber text of `fileName` (used in messages only). Returns true
// when the whole file was read; otherwise `errors` says where and what, and
// the image must not be used.
bool ReadGerberText(std::string_view text, const std::string& fileName, GerberImage& image,
                    std::vector<FabError>& errors, const GerberLimits& limits = {});

// Reads the file at `path`. Only a regular file is read: a named pipe, a
// device, a folder, or a link to one of those is refused before any read.
bool ReadGerberFile(const std::string& path, GerberImage& image, std::vector<FabError>& errors,
                    const GerberLimits& limits = {});

}  // namespace qm::fab
