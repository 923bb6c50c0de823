// Creates job databases. Only the command line and tests write them; the
// component itself only reads (CWorvel).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/jobdb/CWorvelLayer.h"
#include "platform/jobdb/WorvelResult.h"
#include "platform/jobdb/WorvelSchema.h"

namespace qm {

// A missing value (std::nullopt) is written as NULL, so tests can make files
// in which a single value cannot be read.
struct WorvelLayerRecord {
    std::optional<int> number;
    std::optional<int> type;  // kWorvelLayerPlane or kWorvelLayerSignal
    std::string name;
};

struct WorvelUserLayerRecord {
    std::optional<int> number;
    std::optional<std::string> name;
};

struct WorvelJobData {
    std::optional<int> designUnits;
    std::vector<WorvelLayerRecord> layers;
    std::vector<WorvelUserLayerRecord> userLayers;
    int schemaVersion = kWorvelSchemaVersion;  // tests write other versions
};

// Writes `data` as a new database at `path`. The file appears whole or not at
// all (written beside it under another name, then renamed); an existing file
// is never replaced. Returns kWorvelOk, kWorvelExists or kWorvelWriteFailed,
// with the reason in `error` when given.
int WriteWorvelDatabase(const std::string& path, const WorvelJobData& data, std::string* error = nullptr);

}  // namespace qm
